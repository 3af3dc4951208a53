#!/usr/bin/env bash
# Runs a command on a private X server of its own:
#   with_display.sh [--auto-repeat] <command> [arguments...]
# With --auto-repeat the server repeats a held key as a keyboard does; without it, it does not.
# Its screen is 1280 x 1024 pixels unless ZEN_E2E_SCREEN names another size ("WxHxDEPTH").
# The server picks a free display number itself (-displayfd), so any number of cases, from any
# number of build folders, can run at the same time without racing for a number.
#
# It listens on its abstract socket only (-nolisten unix), never on a file in /tmp/.X11-unix.
# Such a file outlives a server that is killed, is unlinked by a server that ends while
# another one has just taken its number, and is replaced by a server in another network
# namespace: a case reaching its server through the file lost it whenever another case's
# server came or went. The abstract socket lives exactly as long as its server, and no two
# servers can hold the same one; it belongs to a network namespace, so a case with a network
# of its own starts its server inside it (run_program.sh does).
set -uo pipefail

# Without auto-repeat (-r): a case holds a key for a fraction of a second, and on a loaded
# machine the release can come later than the repeat delay, which would type the key twice.
# A case about held keys asks for the keyboard's repeat.
repeat=-r
if [ "${1:-}" = --auto-repeat ]; then
    repeat=""
    shift
fi

numfile=$(mktemp)
xpid=""
trap '[ -z "$xpid" ] || { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; }; rm -f "$numfile"' EXIT

# Starts the server; sets display, or says why it could not.
start_server() {
    local i
    : >"$numfile"
    Xvfb -displayfd 3 -screen 0 "${ZEN_E2E_SCREEN:-1280x1024x24}" -nolisten tcp -nolisten unix -noreset ${repeat:+"$repeat"} \
        3>"$numfile" 2>/dev/null &
    xpid=$!
    for ((i = 0; i < 300; i++)); do
        [ -s "$numfile" ] && break
        if ! kill -0 "$xpid" 2>/dev/null; then
            echo "with_display: Xvfb did not start"
            return 1
        fi
        sleep 0.1
    done
    display=$(head -1 "$numfile")
    if [ -z "$display" ]; then
        echo "with_display: Xvfb gave no display number"
        return 1
    fi
    # The number is written once the server listens; a client must get through all the same.
    if ! DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
        echo "with_display: the X server on :$display is not reachable"
        return 1
    fi
}

if ! start_server; then
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    echo "with_display: starting another X server"
    start_server || exit 1
fi

DISPLAY=":$display" "$@"
