#!/usr/bin/env bash
# What the data links cost a run of the whole program in fast mode under Xvfb: clock cycles per
# second of two fixtures (tests/e2e/fixtures), read from their counters' state in the side file
# after timed runs as bench/program_rate.sh reads them.
#   - "TCP clients.prj", the TCP example with both links as clients of the ports 30000 and 31000:
#     with nobody listening (the links wait and try again once a second) against a peer that
#     listens on both ports (tcp_sink). Budget: waiting costs at most 20 % of the connected rate.
#   - "MIDI flood.prj", the MIDI example's reception (the note held and shown, the LED lit while
#     it sounds), with the stand-in of the MIDI library preloaded: a note every half second
#     against 10,000 messages a second. Budget: the flood costs at most 20 % of the rate.
# The runs take a network of their own where the system gives one, so that the fixed ports meet
# no other program.
#
#   link_rate.sh <built executable> <fixture folder> <tcp_sink> <stub folder> [short s] [long s]
set -uo pipefail

# Absolute: the runs start in a folder of their own.
exe=$(realpath "$1")
fixtures=$(realpath "$2")
sink=$(realpath "$3")
stubs=$(realpath "$4")
short=${5:-2}
long=${6:-6}

unset QT_QPA_PLATFORM
if [ -z "${ZEN_LINK_RATE_OWN_NETWORK:-}" ] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
    export ZEN_LINK_RATE_OWN_NETWORK=1
    exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
. "$(dirname "$0")/rate_runs.sh"
run_inside_x "link rate" "$0" "$@"

work=$(mktemp -d)
sinkPid=""
trap '[ -n "$sinkPid" ] && kill "$sinkPid" 2>/dev/null; rm -rf "$work"' EXIT
make_rate_program_folder "$exe"
mkdir -p "$work/prog/Settings"
# The fixtures reach the network: the user has let them run.
trust="$work/prog/Settings/TRUST.INI"
printf '[Projects]\r\n' >"$trust"
n=0
for f in "TCP clients" "MIDI flood"; do
    cp "$fixtures/$f.prj" "$work/"
    n=$((n + 1))
    printf '%s=%s %s\r\n' "$n" "$(sha256sum "$work/$f.prj" | cut -d' ' -f1)" "$work/$f.prj" >>"$trust"
done

# Prints a row: what was measured, the two rates and the cost of the second against the first.
row() {
    awk -v what="$1" -v base="$2" -v other="$3" -v a="$4" -v b="$5" 'BEGIN {
        cost = base > 0 ? 100 * (base - other) / base : 0
        printf "%s: %d clock cycles per second %s, %d %s: %.0f %% (budget 20 %%: %s)\n",
            what, base, a, other, b, cost, cost <= 20 ? "met" : "NOT met" }'
}

waiting=$(rate_of "TCP clients" ZEN_SIMULATED_PORTS=1)
waiting=${waiting%% *}
"$sink" 30000 31000 >"$work/sink.txt" &
sinkPid=$!
for ((i = 0; i < 100; i++)); do
    grep -q listening "$work/sink.txt" 2>/dev/null && break
    sleep 0.05
done
connected=$(rate_of "TCP clients" ZEN_SIMULATED_PORTS=1)
connected=${connected%% *}
kill "$sinkPid" 2>/dev/null
wait "$sinkPid" 2>/dev/null
sinkPid=""
row "whole program, TCP example as clients" "$connected" "$waiting" "connected" "with nobody listening"

few=$(rate_of "MIDI flood" LD_PRELOAD="$stubs/libzenrtmidi.so")
few=${few%% *}
flood=$(rate_of "MIDI flood" LD_PRELOAD="$stubs/libzenrtmidi.so" ZEN_STUB_MIDI_RATE=10000)
flood=${flood%% *}
row "whole program, MIDI reception" "$few" "$flood" "with a note every 0.5 s" "with 10,000 messages a second"
