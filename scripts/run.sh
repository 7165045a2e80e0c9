#!/usr/bin/env bash
# The program's main job.
#   scripts/run.sh                 build Pelmora.exe and start it (under Wine;
#                                  with no display: screenshots of its windows)
#   scripts/run.sh [options] DOC…  extract the media of the documents with the
#                                  command line (see --help)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh >&2
if [ $# -gt 0 ]; then
  bash scripts/build.sh native >/dev/null
  exec "$root/build/native/cli/pelmora-cli" "$@"
fi
source scripts/wine-env.sh
bash scripts/build.sh win32 >/dev/null
[ "$PELMORA_WIN_TRIPLE" = i686-w64-mingw32 ] || bash scripts/build.sh win64 >/dev/null
exe=$PELMORA_WIN_BUILD/main/Pelmora.exe
if [ ! -f "$exe" ] || [ ! -f scripts/run-gui.sh ]; then
  echo "run.sh: the window program is not built yet; give documents to use the command line" >&2
  exit 2
fi
exec bash scripts/run-gui.sh "$exe"
