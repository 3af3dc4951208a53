#!/usr/bin/env bash
# Runs a command on a private X server of its own:
#   with_display.sh <command> [arguments...]
# The server picks a free display number itself (-displayfd), so any number of cases, from any
# number of build folders, can run at the same time without racing for a number.
set -uo pipefail

numfile=$(mktemp)
# Without auto-repeat (-r): a case holds a key for a fraction of a second, and on a loaded
# machine the release can come later than the repeat delay, which would type the key twice.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -r 3>"$numfile" 2>/dev/null &
xpid=$!
trap 'kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$numfile"' EXIT

for ((i = 0; i < 100; i++)); do
    [ -s "$numfile" ] && break
    if ! kill -0 "$xpid" 2>/dev/null; then echo "with_display: Xvfb did not start"; exit 1; fi
    sleep 0.1
done
display=$(head -1 "$numfile")
if [ -z "$display" ]; then echo "with_display: Xvfb gave no display number"; exit 1; fi

DISPLAY=":$display" "$@"
