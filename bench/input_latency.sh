#!/usr/bin/env bash
# How soon the front panel shows the answer to an input while a large circuit runs in fast
# mode: the fixture "Input while running.prj" (1,000 gates beside a switch and an LED) started
# with /RUN under Xvfb; the hotkey M turns the switch S1 on, a click on S1 turns it off, and the
# LED behind it changes. The time from the input reaching the X server to the LED's pixel
# changing, best and worst of five rounds each. The budget: 50 ms.
#
#   input_latency.sh <pixel_latency> <built executable> <fixture project>
set -uo pipefail

probe=$1
exe=$2
fixture=$3

unset QT_QPA_PLATFORM
if [ -z "${ZEN_LATENCY_INSIDE_X:-}" ]; then
    if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
        echo "input latency: xvfb-run or xdotool is missing"
        exit 0
    fi
    export ZEN_LATENCY_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prog"
cp "$exe" "$work/prog/zenvarit40"
folder=$(dirname "$exe")
cp "$folder/SPRACHE.INI" "$folder/TITEL.BMP" "$work/prog/" 2>/dev/null
cp -r "$folder/VLQ_BIBO" "$work/prog/" 2>/dev/null
cp "$fixture" "$work/"
project="$work/$(basename "$fixture")"
(cd "$work" && ZEN_SIMULATED_PORTS=1 exec "$work/prog/zenvarit40" "$project" /RUN) >"$work/log" 2>&1 &
pid=$!
panel=""
for ((i = 0; i < 600; i++)); do
    panel=$(xdotool search --onlyvisible --name '^Input while running$' 2>/dev/null | head -1)
    [ -n "$panel" ] && [ -f "$work/prog/Backup.prj" ] && break
    sleep 0.1
done
if [ -z "$panel" ]; then
    echo "input latency: the front panel did not show"
    kill -TERM "$pid"
    wait "$pid"
    exit 1
fi
sleep 1
xdotool windowactivate --sync "$panel" 2>/dev/null || xdotool windowfocus --sync "$panel"
# The LED covers 130..178 x 44..92 of the page, S1 24..86 x 24..112; the page starts below the
# 25-pixel tool strip.
keys=() clicks=()
for round in 1 2 3 4 5; do
    keys+=("$("$probe" "$panel" 154 93 2000 xdotool key --window "$panel" m)")
    clicks+=("$("$probe" "$panel" 154 93 2000 xdotool mousemove --window "$panel" 55 93 click 1)")
    sleep 0.3
done
kill -TERM "$pid"
wait "$pid"
summary() {
    printf '%s\n' "$@" | awk '$1 == "timeout" { t++; next } { n++; s = n == 1 || $1 < s ? $1 : s; w = $1 > w ? $1 : w }
        END { printf "best %s ms, worst %s ms%s", n ? s : "-", n ? w : "-", t ? ", " t " without an answer in 2 s" : "" }'
}
echo "input while 1,000 gates run in fast mode (budget 50 ms): hotkey $(summary "${keys[@]}"); click $(summary "${clicks[@]}")"
