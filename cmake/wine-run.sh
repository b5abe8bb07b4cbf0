#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the windows-cross build.
# Quiet (WINEDEBUG=-all) and in a scratch prefix of its own (ZT_WINEPREFIX, by default
# $TMPDIR/zt-wineprefix-$UID), made once and shared by the test programs that run in parallel.
set -euo pipefail
wine=""
for candidate in /usr/lib/wine/wine64 wine64 wine; do
  if command -v "$candidate" >/dev/null 2>&1; then wine=$candidate; break; fi
done
if [ -z "$wine" ]; then
  echo "wine-run.sh: no wine64 found (tools/setup.sh installs it)" >&2
  exit 127
fi
export WINEDEBUG=-all
export WINEPREFIX=${ZT_WINEPREFIX:-${TMPDIR:-/tmp}/zt-wineprefix-$(id -u)}
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers in a fresh prefix
if [ ! -f "$WINEPREFIX/.zt-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.zt-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      touch "$WINEPREFIX/.zt-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
