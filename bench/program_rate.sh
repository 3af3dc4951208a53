#!/usr/bin/env bash
# The whole program in fast mode on the layered circuit of bench_step: clock cycles per second,
# read from the counters' state in the side file after timed runs under Xvfb. A short and a long
# run each start from a count of 0; their difference leaves out loading, preparing and stopping.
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
project="$work/Layered.prj"
side="$work/LAYERED_Default.set"
QT_QPA_PLATFORM=offscreen "$bench" --write-layered "$project" || exit 1

# The value of key $3 in section $2 of the INI file $1.
ini_value() {
    tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3=" '$0 == s { f = 1; next } /^\[/ { f = 0 }
        f && index($0, k) == 1 { print substr($0, length(k) + 1); exit }'
}

# Clock cycles counted by a run of $1 seconds after the start.
cycles_after() {
    local seconds=$1 pid i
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

a=$(cycles_after "$short")
b=$(cycles_after "$long")
echo "whole program, fast mode, layered sheet: $(((b - a) / (long - short))) clock cycles per second" \
    "($a after ${short} s, $b after ${long} s)"
