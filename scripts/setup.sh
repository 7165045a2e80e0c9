#!/usr/bin/env bash
# Everything the build and the tests need, on a fresh Debian 12 machine.
# A second run on a set-up machine only checks and takes seconds.
set -euo pipefail
here=$(dirname "$0")
bash "$here/setup-system.sh"
bash "$here/build-deps.sh" i686-w64-mingw32
bash "$here/build-deps.sh" x86_64-w64-mingw32
bash "$here/build-deps-olecf.sh" i686-w64-mingw32
bash "$here/build-deps-olecf.sh" x86_64-w64-mingw32
bash "$here/setup-wine.sh"
