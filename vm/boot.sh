#!/usr/bin/env bash
# Boots the 32-bit test machine once: its init runs SHARE/command.sh from the
# shared folder and powers off. Prints the machine's console as it comes and
# exits with the command's status.
#   boot.sh IMAGE_DIR SHARE SECONDS [--write]
# SECONDS bounds the command inside the machine; the host gives the whole boot
# a little more and then kills qemu, so a hung machine never outlives this
# script. Without --write the image is opened read-only (changes go to a
# temporary overlay that qemu deletes); --write keeps them (the image build).
set -euo pipefail
image=${1:?usage: boot.sh IMAGE_DIR SHARE SECONDS [--write]}
share=$(cd "${2:?}" && pwd)
limit=${3:?}
snapshot=-snapshot
[ "${4:-}" = --write ] && snapshot=
for f in vmlinuz initrd.img rootfs.img; do
  [ -f "$image/$f" ] || { echo "boot.sh: $image/$f is missing" >&2; exit 1; }
done
rm -f "$share/status"
console=$share.console
: >"$console"

# Boot and power-off take about 20 s under emulation; allow for a busy host.
host_limit=$((limit + 180))
# -cpu max alone: the guest kernel faults at the return into 32-bit Wine code
# (SMAP); qemu's temporary overlay goes to TMPDIR.
timeout -k 10 "$host_limit" qemu-system-x86_64 \
  -accel tcg,thread=multi -cpu max,-smap -smp 2 -m 3G -M pc \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "console=ttyS0 root=/dev/vda rw init=/sbin/pelmora-init quiet panic=-1 pelmora.limit=$limit" \
  -drive "file=$image/rootfs.img,if=virtio,format=raw" $snapshot \
  -virtfs "local,path=$share,mount_tag=share,security_model=none" \
  -display none -serial "file:$console" -monitor none -no-reboot -nic none </dev/null &
qemu=$!
trap 'kill "$qemu" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
start=$SECONDS
tail -n +1 -f --pid="$qemu" "$console" | sed -u 's/\r$//' &
printer=$!
rc=0
wait "$qemu" || rc=$?
wait "$printer" 2>/dev/null || true
trap - EXIT INT TERM
took=$((SECONDS - start))

if [ $rc = 124 ] || [ $rc = 137 ]; then
  echo "boot.sh: the test machine did not power off within $host_limit s; qemu was killed" >&2
  exit 1
fi
if [ $rc != 0 ]; then
  echo "boot.sh: qemu failed (exit status $rc) after $took s; see $console" >&2
  exit 1
fi
if [ ! -f "$share/status" ]; then
  echo "boot.sh: the test machine stopped after $took s without finishing its command; see $console" >&2
  exit 1
fi
status=$(cat "$share/status")
echo "boot.sh: the machine ran for $took s; command status $status"
exit "$status"
