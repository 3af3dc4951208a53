#!/usr/bin/env bash
# Whole-program cases: the real executable is copied into a temporary program folder, started
# under Xvfb, ended with SIGTERM as a session end would, and what it wrote is inspected.
#
#   run_program.sh <case> <built executable> <built program folder>
#
# The fixtures in fixtures/ are project files written by the program's own writer: "Two
# labels.prj" holds two text labels, "comp.mod" the same project as a stand-alone application
# stores it.
set -uo pipefail

case_name=$1
exe=$2
program_dir=$3
here=$(cd "$(dirname "$0")" && pwd)

# The program runs on the private X server, never on the offscreen platform of the unit tests.
unset QT_QPA_PLATFORM

# Start a private X server first, then run this script inside it.
if [ -z "${ZEN_E2E_INSIDE_X:-}" ]; then
    export ZEN_E2E_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A program folder of its own: the executable under `name`, the language file and the picture.
make_program_folder() {
    local name=$1
    mkdir -p "$work/prog"
    cp "$exe" "$work/prog/$name"
    cp "$program_dir/SPRACHE.INI" "$program_dir/TITEL.BMP" "$work/prog/" 2>/dev/null || true
    cp -r "$program_dir/VLQ_BIBO" "$work/prog/" 2>/dev/null || true
}

# Titles of the program's windows that are on the screen.
shown_windows() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null | grep -o '^ *0x[0-9a-f]* "Zenvarit[^"]*"' | awk '{print $1}'); do
        if xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
            xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: [0-9a-fx]* //p'
        fi
    done
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
    local what=$1 seconds=$2 i
    for ((i = 0; i < seconds * 10; i++)); do
        if eval "$what"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# SIGTERM, then the exit code (or 124 when the program does not end within 30 s).
terminate() {
    local pid=$1 i
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 300; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    return 124
}

# The program $1 ends by itself within 10 s with exit code 0; otherwise fails with $2.
expect_exit() {
    local pid=$1 code
    if wait_for '! kill -0 $pid 2>/dev/null' 10; then
        wait "$pid"
        code=$?
        [ "$code" -eq 0 ] || fail "exit code $code"
    else
        fail "$2"
        terminate "$pid"
    fi
}

# Key=value line of an INI file (CRLF line ends).
has_line() {
    grep -q "^$2"$'\r'"\?$" "$1"
}

# The value of key $3 in section $2 of the INI file $1.
ini_value() {
    tr -d '\r' <"$1" | awk -v s="[$2]" -v k="$3=" '$0 == s { f = 1; next } /^\[/ { f = 0 }
        f && index($0, k) == 1 { print substr($0, length(k) + 1); exit }'
}

case "$case_name" in
editor_start_and_close)
    make_program_folder zenvarit40
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    wait_for '[ -n "$(shown_windows)" ]' 60 || fail "the editor showed no window"
    terminate "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code"
    ini="$work/prog/Settings/VELQAR.INI"
    if [ -f "$ini" ]; then
        # The panel window is at least as wide as its tool strip, so its width is not checked.
        for line in '\[OPTIONS\]' 'FPGrid=16' 'FPGridColor=12632256' 'FPX=185' 'FPY=80' 'FPW=[0-9][0-9]*' 'FPH=200' \
            'COMPONENTHINT=1' 'HINT=1' '\[HAUPTFENSTER\]' 'MAX=1' '\[DIRECTORIES\]' '\[History\]'; do
            has_line "$ini" "$line" || fail "VELQAR.INI lacks $line"
        done
        grep -q $'\r$' "$ini" || fail "VELQAR.INI has no CRLF line ends"
    else
        fail "Settings/VELQAR.INI was not written"
    fi
    ;;

runtime_runs_comp_mod)
    make_program_folder motor
    cp "$here/fixtures/comp.mod" "$work/prog/comp.mod"
    mkdir -p "$work/prog/Settings"
    printf '[stale]\r\nkey=1\r\n' >"$work/prog/Settings/HARDWARE.INI"
    (cd "$work" && exec "$work/prog/motor") &
    pid=$!
    sleep 3
    # It read its project and runs: it has not closed, and the editor never showed.
    kill -0 "$pid" 2>/dev/null || fail "the application closed by itself"
    shown=$(shown_windows)
    [ -z "$shown" ] || fail "windows shown: $shown"
    terminate "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code"
    # At closing the hardware settings of the project replace the old file; the editor's
    # settings and the backup copy belong to the editor.
    [ ! -f "$work/prog/Settings/HARDWARE.INI" ] || ! grep -q stale "$work/prog/Settings/HARDWARE.INI" ||
        fail "Settings/HARDWARE.INI was not rewritten"
    [ ! -f "$work/prog/Settings/VELQAR.INI" ] || fail "a stand-alone application wrote VELQAR.INI"
    [ ! -f "$work/prog/Backup.prj" ] || fail "a stand-alone application wrote Backup.prj"
    ;;

runtime_empty_folder_closes)
    make_program_folder motor
    rm -rf "$work/prog/SPRACHE.INI" "$work/prog/TITEL.BMP" "$work/prog/VLQ_BIBO"
    (cd "$work" && exec "$work/prog/motor") &
    pid=$!
    expect_exit "$pid" "the application without comp.mod did not close"
    left=$(ls -A "$work/prog" | grep -v '^motor$')
    [ -z "$left" ] || fail "files written: $left"
    ;;

runtime_not_a_runtime_project)
    # An ordinary project renamed to comp.mod: the application says what is wrong, closes when
    # the message is answered, and leaves the file alone.
    make_program_folder motor
    cp "$here/fixtures/Two labels.prj" "$work/prog/comp.mod"
    (cd "$work" && exec "$work/prog/motor") &
    pid=$!
    box=""
    wait_for 'box=$(xdotool search --onlyvisible --name "^Zenvarit$" | head -1); [ -n "$box" ]' 30 ||
        fail "no message was shown"
    if [ -n "$box" ]; then
        # The box lies on the screen, where it can be answered.
        eval "$(xdotool getwindowgeometry --shell "$box")"
        [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
            fail "the message lies off the screen at $X,$Y"
        xdotool windowfocus --sync "$box" key Return
    fi
    expect_exit "$pid" "the application did not close after the message"
    cmp -s "$here/fixtures/Two labels.prj" "$work/prog/comp.mod" || fail "comp.mod was changed"
    [ ! -f "$work/prog/Settings/HARDWARE.INI" ] || fail "hardware settings were written"
    ;;

command_line_run)
    make_program_folder zenvarit40
    mkdir -p "$work/My Dir"
    cp "$here/fixtures/Two labels.prj" "$work/My Dir/My Project.prj"
    # The shell splits the path at its blanks; the program joins the parameters again.
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/My" "Dir/My" "Project.prj" /run) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "no Backup.prj: the simulation did not start"
    terminate "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code"
    if [ -f "$work/prog/Backup.prj" ]; then
        [ "$(od -An -tx1 -j3 -N2 "$work/prog/Backup.prj" | tr -d ' ')" = "2a00" ] ||
            fail "Backup.prj does not carry version 42"
        # The backup holds the project that was opened: its two text labels.
        [ "$(grep -ao TText "$work/prog/Backup.prj" | wc -l)" -eq 2 ] || fail "Backup.prj lacks the project's labels"
    fi
    grep -q "My Dir/My Project.prj" "$work/prog/Settings/VELQAR.INI" 2>/dev/null ||
        fail "the project is not among the recent projects"
    ;;

example_counter_chain)
    # A shipped example started from the command line: at SIGTERM the counts of its two
    # cascaded counters are in the side file, and the next run goes on from them. The second
    # run is the shorter one, so that only a restored count can end above the first.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Zaehlerkette.prj" "$work/Zaehlerkette.prj"
    side="$work/ZAEHLERKETTE_Default.set"
    # The key "Z" of a section of the side file.
    count_of() {
        ini_value "$side" "$1" Z
    }
    previous=0
    run=0
    for seconds in 3 1; do
        run=$((run + 1))
        rm -f "$work/prog/Backup.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Zaehlerkette.prj" /RUN) &
        pid=$!
        wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "run $run: the simulation did not start"
        sleep "$seconds"
        terminate "$pid"
        code=$?
        [ "$code" -eq 0 ] || fail "run $run: exit code $code"
        low=$(count_of MAIN.Z16BIN1)
        high=$(count_of MAIN.Z16BIN2)
        if [ -z "$low" ] || [ -z "$high" ]; then
            fail "run $run: the side file lacks the counters' Z keys"
            break
        fi
        total=$((high * 65536 + low))
        [ "$total" -gt "$previous" ] || fail "run $run: count $total did not grow beyond $previous"
        previous=$total
    done
    ;;

example_switch_and_lamp)
    # The switch example started from the command line: the real pointer clicks the panel's
    # switch S1, which lights the circuit behind it; at SIGTERM the side file holds the switch
    # on (the example keeps the last settings) and the flip-flop the switch has set.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Schalter und Lampe.prj" "$work/"
    side="$work/SCHALTER UND LAMPE_Default.set"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Schalter und Lampe.prj" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    panel=""
    wait_for 'panel=$(xdotool search --onlyvisible --name "^Schalter und Lampe$" | head -1); [ -n "$panel" ]' 30 ||
        fail "the front panel is not shown"
    if [ -n "$panel" ]; then
        # The panel opens below the editor's default window area, clear of its menu bar and
        # toolbar, where the example put it.
        eval "$(xdotool getwindowgeometry --shell "$panel")"
        [ "$X" -eq 185 ] && [ "$Y" -eq 710 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
            fail "the panel lies at $X,$Y ${WIDTH}x$HEIGHT"
        # S1 covers 24..86 x 24..112 of the page, which starts below the 25-pixel tool strip.
        sleep 1
        xdotool mousemove --window "$panel" 59 96 click 1
        sleep 1
    fi
    terminate "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code"
    if [ -f "$side" ]; then
        [ "$(ini_value "$side" "MainModul.Schalter und Lampe.S1" Status)" = 1 ] || fail "S1 is not on in the side file"
        [ "$(ini_value "$side" MAIN.RS1 Q)" = 1 ] || fail "the flip-flop was not set"
    else
        fail "no side file"
    fi
    ;;

save_as_unchanged)
    # An example opened from the command line and saved under a new name through the file
    # menu and the save dialog, as a user does it: the new file has the same bytes.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Schalter und Lampe.prj" "$work/Original.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Original.prj") &
    pid=$!
    main=""
    wait_for 'main=$(xdotool search --onlyvisible --name "^Zenvarit 4.0 - " | head -1); [ -n "$main" ]' 60 ||
        fail "the editor did not show the project"
    if [ -n "$main" ]; then
        # The menu is opened by its key as a user would; a slow start may swallow the first try.
        dialog=""
        for attempt in 1 2 3; do
            sleep 1
            xdotool windowfocus --sync "$main"
            xdotool key --clearmodifiers alt+d
            sleep 1
            xdotool key u
            if wait_for 'dialog=$(xdotool search --onlyvisible --name "^Projekt speichern$" | head -1); [ -n "$dialog" ]' 10; then
                break
            fi
            xdotool key Escape Escape
        done
        [ -n "$dialog" ] || fail "the save dialog did not open"
        if [ -n "$dialog" ]; then
            xdotool windowfocus --sync "$dialog"
            sleep 0.5
            xdotool type --delay 20 "$work/Copy.prj"
            xdotool key Return
            wait_for '[ -f "$work/Copy.prj" ]' 20 || fail "nothing was saved"
        fi
    fi
    terminate "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "exit code $code"
    if [ -f "$work/Copy.prj" ]; then
        cmp -s "$work/Original.prj" "$work/Copy.prj" || fail "the saved copy differs: $(cmp "$work/Original.prj" "$work/Copy.prj")"
    fi
    ;;

*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
    echo "$case_name: $failures failure(s)"
    exit 1
fi
echo "$case_name: passed"
