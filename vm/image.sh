#!/usr/bin/env bash
# Builds the image of the 32-bit test machine, or finds it built, and prints
# its folder: a minimal Debian 12 amd64 system with the i386 architecture,
# 32-bit Wine, the Chinese font and locale, Xvfb and xdotool, a win32 Wine
# prefix made with scripts/setup-wine.sh, and our own init (vm/init). Its
# kernel and initrd sit beside the disk image and are booted directly.
#
# Kept outside the clone, under /var/cache/pelmora/vm32-KEY, the key being the
# package list and the content of the scripts that make the image: a second
# test run reuses it, a change to any of them builds a new one (and removes
# the old). Packages come through this machine's configured Debian sources.
# Every step has a time limit; a failure says which step and why.
set -euo pipefail
{  # read whole before it runs: an edit during a build cannot change it
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
if [ "$(id -u)" != 0 ]; then exec sudo bash "$0" "$@"; fi

cache=${PELMORA_VM_CACHE:-/var/cache/pelmora}
inputs=("$here/packages" "$here/image.sh" "$here/init"
        "$root/scripts/setup-wine.sh" "$root/scripts/wine-env.sh")
key=$(cat "${inputs[@]}" | sha256sum | cut -c1-16)
image=$cache/vm32-$key
mkdir -p "$cache"
exec 9>"$cache/vm32.lock"
flock 9  # another test run may be building the same image
if [ -f "$image/ready" ]; then
  echo "$image"
  exit 0
fi

log() { echo "vm/image.sh: $*" >&2; }
fail() { log "$*"; exit 1; }
work=$image.build
sysroot=$work/root
cleanup() {
  for m in proc sys dev/pts dev; do
    mountpoint -q "$sysroot/$m" 2>/dev/null && umount -l "$sysroot/$m"
  done
  return 0
}
trap 'cleanup' EXIT
trap 'exit 130' INT TERM
cleanup
start=$SECONDS
# A disk already made for this key (its first boot failed or ran out of
# time) only needs the first boot again: setup-wine.sh starts the prefix anew.
if [ ! -f "$work/disk-made" ]; then
rm -rf "$work"
mkdir -p "$work"
log "building the 32-bit test machine in $image (4 to 15 minutes)"

# The Debian mirror and suites this machine's apt is configured with.
suite=bookworm
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
                         'Target-Of: deb' 'Identifier: Packages' |
                       awk -v s="$suite" '$2 == s || index($2, s "-") == 1' | sort -u)
[ ${#sources[@]} -gt 0 ] || fail "no Debian $suite source in this machine's apt configuration"
mirror=$(printf '%s\n' "${sources[@]}" | awk -v s="$suite" '$2 == s { print $1; exit }')
[ -n "$mirror" ] || fail "no $suite suite in this machine's apt configuration"

step() {  # seconds, description, command...
  local limit=$1 what=$2 rc=0
  shift 2
  log "$what"
  timeout -k 10 "$limit" "$@" >>"$work/build.log" 2>&1 || rc=$?
  if [ $rc != 0 ]; then
    tail -n 20 "$work/build.log" >&2
    [ $rc = 124 ] && fail "$what: not done within $limit s (log: $work/build.log)"
    fail "$what: failed with status $rc (log: $work/build.log)"
  fi
}

step 900 "debootstrap $suite from $mirror" debootstrap --variant=minbase --arch=amd64 "$suite" "$sysroot" "$mirror"
printf '%s\n' "${sources[@]}" | awk '{ c[$1 " " $2] = c[$1 " " $2] " " $3 } END { for (k in c) print "deb " k c[k] }' \
  >"$sysroot/etc/apt/sources.list"
printf '#!/bin/sh\nexit 101\n' >"$sysroot/usr/sbin/policy-rc.d"  # start no services
chmod +x "$sysroot/usr/sbin/policy-rc.d"
mount -t proc proc "$sysroot/proc"
mount -t sysfs sysfs "$sysroot/sys"
mount --bind /dev "$sysroot/dev"
mount --bind /dev/pts "$sysroot/dev/pts"
in_root=(chroot "$sysroot" env DEBIAN_FRONTEND=noninteractive LC_ALL=C)
mapfile -t packages < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages")
"${in_root[@]}" dpkg --add-architecture i386
step 600 "apt-get update in the image" "${in_root[@]}" apt-get update
# Some i386 maintainer scripts print "Exec format error" here (this host runs
# no 32-bit code); the packages are installed all the same.
step 1200 "installing ${packages[*]}" "${in_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
for loc in zh_CN de_DE; do
  step 300 "locale $loc.UTF-8" "${in_root[@]}" localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
done
"${in_root[@]}" apt-get clean
rm -rf "$sysroot"/var/lib/apt/lists/* "$sysroot/usr/sbin/policy-rc.d"
cleanup

install -m 755 "$here/init" "$sysroot/sbin/pelmora-init"
mkdir -p "$sysroot/opt/pelmora/scripts"
cp "$root/scripts/setup-wine.sh" "$root/scripts/wine-env.sh" "$sysroot/opt/pelmora/scripts/"
echo pelmora32 >"$sysroot/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\tpelmora32\n' >"$sysroot/etc/hosts"  # Wine looks its host name up
kernel=$(ls "$sysroot"/boot/vmlinuz-* | sort -V | tail -n 1)
[ -f "$kernel" ] || fail "no kernel in the image"
cp "$kernel" "$work/vmlinuz"
cp "$sysroot/boot/initrd.img-${kernel##*/vmlinuz-}" "$work/initrd.img"

# Room for the tests' files, among them a stored entry larger than 4 GiB
# extracted to the machine's own disk; the file stays sparse on the host.
truncate -s 12G "$work/rootfs.img"
step 600 "making the ext4 disk image" mkfs.ext4 -q -F -L pelmora -d "$sysroot" "$work/rootfs.img"
rm -rf "$sysroot"
touch "$work/disk-made"
fi

# The Wine prefix is made by booting the machine once and keeping its disk.
mkdir -p "$work/share"
cat >"$work/share/command.sh" <<'EOF'
set -e
echo "vm32: making the win32 Wine prefix"
bash /opt/pelmora/scripts/setup-wine.sh
source /opt/pelmora/scripts/wine-env.sh
test "$WINEARCH" = win32 && test -f "$WINEPREFIX/.pelmora-v1"
"$WINELOADER" cmd /c ver </dev/null
"$WINESERVER" -k || true
EOF
log "first boot: the win32 Wine prefix (1 to 15 minutes)"
bash "$here/boot.sh" "$work" "$work/share" 1800 --write >>"$work/build.log" 2>&1 ||
  { tail -n 20 "$work/build.log" >&2; fail "the first boot of the test machine failed (log: $work/build.log)"; }
rm -rf "$work/share" "$work/share.console"

rm -f "$work/disk-made" "$work/build.log"
touch "$work/ready"
for old in "$cache"/vm32-*; do
  [ "$old" = "$work" ] || [ "$old" = "$image" ] || rm -rf "$old"
done
rm -rf "$image"
mv "$work" "$image"
log "built in $((SECONDS - start)) s"
echo "$image"
exit 0
}
