#!/usr/bin/env bash
# Runs a Windows build tree's tests under Wine, with the server kept alive so
# each test does not wait for Wine's background processes.
set -euo pipefail
tree=${1:?usage: wine-ctest.sh BUILD_TREE}
source "$(dirname "$0")/wine-env.sh"
"$WINESERVER" -p || true  # already running is fine
"$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
ctest --test-dir "$tree" || status=$?
# Again under a locale whose decimal separator is a comma.
if [ $status = 0 ]; then
  LC_ALL=de_DE.UTF-8 ctest --test-dir "$tree" -L locale || status=$?
fi
"$WINESERVER" -k || true
exit $status
