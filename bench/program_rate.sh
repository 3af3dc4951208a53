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
. "$(dirname "$0")/rate_runs.sh"
run_inside_x "program rate" "$0" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_rate_program_folder "$exe"
QT_QPA_PLATFORM=offscreen "$bench" --write-layered "$work/Layered.prj" || exit 1
QT_QPA_PLATFORM=offscreen "$bench" --write-clock "$work/Clock.prj" || exit 1

layered=$(rate_of Layered)
echo "whole program, fast mode, layered sheet: ${layered%% *} clock cycles per second (${layered#* (}"
clock=$(rate_of Clock)
# Two steps per clock cycle; a turn every 17 steps.
echo "whole program, fast mode, clock and counters alone: ${clock%% *} clock cycles per second;" \
    "17 steps and one event-loop turn take $(awk -v r="${clock%% *}" 'BEGIN { printf "%.2f", 17e6 / (2 * r) }') us"
