# Sourced by the benchmarks that time runs of the whole program (program_rate.sh,
# link_rate.sh): a program folder of its own in $work/prog, and the clock cycles a run of a
# project counts, read from its side file, where its clock's two 16-bit counters keep them ("Z" of
# MAIN.Z16BIN1 and MAIN.Z16BIN2). A short and a long run each start from a count of 0; their
# difference leaves out loading, preparing and stopping. Needs $work, $short and $long.

# Runs this script again under Xvfb, unless it already runs there: "$@" is the script and its
# arguments, $1 before them the benchmark's name for the note that xvfb-run is missing.
run_inside_x() {
    local name=$1
    shift
    [ -n "${ZEN_RATE_INSIDE_X:-}" ] && return 0
    if ! command -v xvfb-run >/dev/null; then
        echo "$name: xvfb-run is missing"
        exit 0
    fi
    export ZEN_RATE_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# The program $1 in $work/prog, with the program folder as shipped: without its library folder
# the editor stops to ask.
make_rate_program_folder() {
    local folder
    folder=$(dirname "$1")
    mkdir -p "$work/prog"
    cp "$1" "$work/prog/zenvarit40"
    cp "$folder/SPRACHE.INI" "$folder/TITEL.BMP" "$work/prog/" 2>/dev/null
    cp -r "$folder/VLQ_BIBO" "$work/prog/" 2>/dev/null
}

# The value of key $3 in section $2 of the INI file $1.
ini_value() {
    tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3=" '$0 == s { f = 1; next } /^\[/ { f = 0 }
        f && index($0, k) == 1 { print substr($0, length(k) + 1); exit }'
}

# Clock cycles counted by a run of the project $work/$1.prj for $2 seconds after the start; the
# arguments after them are the run's environment.
cycles_after() {
    local name=$1 seconds=$2 pid i
    shift 2
    local side="$work/${name^^}_Default.set"
    rm -f "$side" "$work/prog/Backup.prj"
    (cd "$work" && exec env "$@" "$work/prog/zenvarit40" "$work/$name.prj" /RUN) >"$work/log" 2>&1 &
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
    echo $((${high:-0} * 65536 + ${low:-0}))
}

# Clock cycles per second of the project $work/$1.prj, run with the environment given after it:
# the rate, then the two counts in brackets.
rate_of() {
    local a b
    a=$(cycles_after "$1" "$short" "${@:2}")
    b=$(cycles_after "$1" "$long" "${@:2}")
    echo "$(((b - a) / (long - short))) ($a after ${short} s, $b after ${long} s)"
}
