#!/usr/bin/env bash
# Cross-builds PCRE2 (16-bit) and libzip from Debian's source packages into
# build/deps/<triple>. Reused when already present.
set -euo pipefail
triple=${1:?usage: build-deps.sh TRIPLE}
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$root/build/deps
prefix=$deps/$triple
stamp=$prefix/.complete-v1
[ -f "$stamp" ] && exit 0

src=$deps/src
mkdir -p "$src"
if [ ! -d "$src/pcre2" ] || [ ! -d "$src/libzip" ]; then
  tmp=$(mktemp -d "$deps/fetch.XXXX")
  (cd "$tmp" && apt-get source -qq pcre2 libzip >/dev/null 2>&1) || {
    echo "build-deps: 'apt-get source pcre2 libzip' failed (is a deb-src entry configured?)" >&2; exit 1; }
  rm -rf "$src/pcre2" "$src/libzip"
  mv "$tmp"/pcre2-*/ "$src/pcre2"
  mv "$tmp"/libzip-*/ "$src/libzip"
  rm -rf "$tmp"
fi

tc=$root/cmake/mingw.cmake
common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$tc" -DPELMORA_MINGW_TRIPLE="$triple"
        -DPELMORA_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
        -DBUILD_SHARED_LIBS=OFF)
jobs=$(nproc)

b=$deps/build-$triple
rm -rf "$b"; mkdir -p "$b"
log=$deps/build-$triple.log
: > "$log"
# The libraries' own warnings go to the log; it is shown when a step fails.
quiet() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "build-deps: failed: $*" >&2; exit 1; }; }
echo "build-deps: building PCRE2 and libzip for $triple" >&2
quiet cmake -S "$src/pcre2" -B "$b/pcre2" "${common[@]}" \
  -DBUILD_STATIC_LIBS=ON -DPCRE2_BUILD_PCRE2_8=OFF -DPCRE2_BUILD_PCRE2_16=ON \
  -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_SUPPORT_JIT=ON \
  -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
quiet cmake --build "$b/pcre2" -j"$jobs"
quiet cmake --install "$b/pcre2"

quiet cmake -S "$src/libzip" -B "$b/libzip" "${common[@]}" \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
quiet cmake --build "$b/libzip" -j"$jobs"
quiet cmake --install "$b/libzip"

rm -rf "$b"
touch "$stamp"
