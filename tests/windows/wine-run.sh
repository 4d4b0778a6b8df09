#!/usr/bin/env bash
# Runs a Windows test program under Wine in a prefix of its own.
#   wine-run.sh --init       create the prefix (a few seconds)
#   wine-run.sh prog.exe ..  run a program in it
#   wine-run.sh --end        wait for the prefix's Wine server to end
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${ZORVIK_WINEPREFIX:-${TMPDIR:-/tmp}/zorvik-wine-$(id -u)}
if [ "${1:-}" = "--end" ]; then
    # The server outlives the last program by a few seconds and then writes
    # the registry into the prefix: nothing of it may still run when the
    # suite is over and its folders are removed.
    [ -d "$WINEPREFIX" ] && wineserver -w
    exit 0
fi
if [ "${1:-}" = "--init" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    exit 0
fi
[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
status=0
wine "$@" || status=$?
exit $status
