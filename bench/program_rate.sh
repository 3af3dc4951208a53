#!/usr/bin/env bash
# The whole program in fast mode on the layered circuit of bench_step: clock cycles per second,
# read from the counters' state in the side file after timed runs under Xvfb. A short and a long
# run each start from a count of 0; their difference leaves out loading, preparing and stopping.
# The same on the clock and counters alone gives the time of 17 steps of three components and
# one turn of the event loop, which the fast loop takes every 17 steps.
#
#   program_rate.sh <bench_step> <built executable> [short seconds] [long seconds]
set -uo pipefail

bench=$1
exe=$2
short=${3:-2}
long=${4:-6}

unset QT_QPA_PLATFORM
if [ -z "${ZEN_RATE_INSIDE_X:-}" ]; then
    if ! command -v xvfb-run >/dev/null; then
        echo "program rate: xvfb-run is missing"
        exit 0
    fi
    export ZEN_RATE_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prog"
cp "$exe" "$work/prog/zenvarit40"
# The program folder as shipped: without its library folder the editor stops to ask.
folder=$(dirname "$exe")
cp "$folder/SPRACHE.INI" "$folder/TITEL.BMP" "$work/prog/" 2>/dev/null
cp -r "$folder/VLQ_BIBO" "$work/prog/" 2>/dev/null
QT_QPA_PLATFORM=offscreen "$bench" --write-layered "$work/Layered.prj" || exit 1
QT_QPA_PLATFORM=offscreen "$bench" --write-clock "$work/Clock.prj" || exit 1

# The value of key $3 in section $2 of the INI file $1.
ini_value() {
    tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3=" '$0 == s { f = 1; next } /^\[/ { f = 0 }
        f && index($0, k) == 1 { print substr($0, length(k) + 1); exit }'
}

# Clock cycles counted by a run of project $1 for $2 seconds after the start.
cycles_after() {
    local project="$work/$1.prj" seconds=$2 pid i
    local side="$work/${1^^}_Default.set"
    rm -f "$side" "$work/prog/Backup.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$project" /RUN) >"$work/log" 2>&1 &
    pid=$!
    for ((i = 0; i < 600; i++)); do
        [ -f "$work/prog/Backup.prj" ] && break
        sleep 0.05
    done
    sleep "$seconds"
    kill -TERM "$pid"
    wait "$pid"
    local low high
    low=$(ini_value "$side" MAIN.Z16BIN1 Z)
    high=$(ini_value "$side" MAIN.Z16BIN2 Z)
    echo $((high * 65536 + low))
}

# Clock cycles per second of project $1: prints the rate and the two counts.
rate_of() {
    local a b
    a=$(cycles_after "$1" "$short")
    b=$(cycles_after "$1" "$long")
    echo "$(((b - a) / (long - short))) ($a after ${short} s, $b after ${long} s)"
}

layered=$(rate_of Layered)
echo "whole program, fast mode, layered sheet: ${layered%% *} clock cycles per second (${layered#* (}"
clock=$(rate_of Clock)
# Two steps per clock cycle; a turn every 17 steps.
echo "whole program, fast mode, clock and counters alone: ${clock%% *} clock cycles per second;" \
    "17 steps and one event-loop turn take $(awk -v r="${clock%% *}" 'BEGIN { printf "%.2f", 17e6 / (2 * r) }') us"
