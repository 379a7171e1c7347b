#!/usr/bin/env bash
# Runs a cross-built Windows program under wine: CTest's emulator for the
# Windows build. WINEPREFIX comes from the caller (tools/run-windows-tests.sh
# makes a fresh one); wine's own chatter stays off unless WINEDEBUG says.
export WINEDEBUG="${WINEDEBUG:--all}"
exec /usr/lib/wine/wine64 "$@"
