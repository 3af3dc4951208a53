#!/usr/bin/env bash
# Whole-program cases: the real executable is copied into a temporary program folder, started
# under Xvfb, ended with SIGTERM as a session end would, and what it wrote is inspected.
#
#   run_program.sh <case> <built executable> <built program folder>
#
# The fixtures in fixtures/ are project files written by the program's own writer: "Two
# labels.prj" holds two text labels, "comp.mod" the same project as a stand-alone application
# stores it; "Run program.prj", "Filling data.prj" and the other circuits are built by a unit
# test (tests/components/analog/WholeProgramFixturesTest.cpp, where they are described); "Macro in
# macro.prj", which needs the real front panel, by tests/instruments/InstrumentsInMacrosTest.cpp.
set -uo pipefail

case_name=$1
exe=$2
program_dir=$3
here=$(cd "$(dirname "$0")" && pwd)

# The program runs on the private X server, never on the offscreen platform of the unit tests.
unset QT_QPA_PLATFORM
# Every case runs on the simulated port space: the build machines run as root, and no case may
# reach a real I/O port.
export ZEN_SIMULATED_PORTS=1

# A case whose program serves fixed TCP ports gets a network of its own where the system allows
# one, so that runs side by side on one machine never meet on those ports.
case $case_name in example_tcp | mail_project_asks | mail_to_a_silent_server | mail_attachment_links_out | mail_stopped_during_a_send | tcp_server_under_a_flood | tcp_port_taken_is_told | crawl) own_network=1 ;;
*) own_network="" ;;
esac
if [ -n "$own_network" ] && [ -z "${ZEN_E2E_OWN_NETWORK:-}" ] && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    export ZEN_E2E_OWN_NETWORK=1
    exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi

# Then a private X server, inside that network when the case has one: the server is reached
# through its abstract socket, which belongs to the network it was started in.
# A case about held keys has the server repeat a held key as a keyboard does.
if [ -z "${ZEN_E2E_INSIDE_X:-}" ]; then
    export ZEN_E2E_INSIDE_X=1
    # The crawl puts the front panel below the editor: a taller screen shows the whole of the
    # tallest example's panel there, its status bar's tools too.
    [ "$case_name" = crawl ] && export ZEN_E2E_SCREEN=1280x1600x24
    case $case_name in held_key_steps_once) exec "$here/with_display.sh" --auto-repeat "$0" "$@" ;; esac
    exec "$here/with_display.sh" "$0" "$@"
fi

work=$(mktemp -d)
trap 'umount "$work/disk" "$work/prog/Data" "$work/prog" 2>/dev/null; rm -rf "$work"' EXIT

# A check of the cases themselves: with ZEN_E2E_HOLD_BACK set, every program a case starts from
# its program folder is stopped for 300 ms of every 500 ms, as a machine loaded far beyond its
# cores holds it back. The cases pass all the same, since they wait for the states they check.
# Run it from a shell that waits for it: a stopped program in a process group whose shell has
# gone is sent a hangup by the system.
if [ -n "${ZEN_E2E_HOLD_BACK:-}" ]; then
    script=$$
    (
        while kill -0 "$script" 2>/dev/null; do
            held=()
            for child in $(pgrep -P "$script"); do
                case $(readlink "/proc/$child/exe" 2>/dev/null) in "$work/prog/"*) held+=("$child") ;; esac
            done
            if [ ${#held[@]} -gt 0 ]; then
                kill -STOP "${held[@]}" 2>/dev/null
                sleep 0.3
                kill -CONT "${held[@]}" 2>/dev/null
            fi
            sleep 0.2
        done
    ) >/dev/null 2>&1 &
fi
# A temporary folder of its own, so that cases running side by side share no file.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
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

# Milliseconds of the clock since some fixed moment, for the bounds below: a bound is a time,
# never a count of tries, which a loaded machine makes longer each.
now_ms() {
    echo $((${EPOCHREALTIME/./} / 1000))
}

# Waits for the command $1 to succeed, up to $2 seconds but never less than 30: a loaded
# machine may take that long for what an idle one does at once.
wait_for() {
    local what=$1 seconds=$2 wait_end
    [ "$seconds" -ge 30 ] || seconds=30
    wait_end=$(($(now_ms) + seconds * 1000))
    while :; do
        if eval "$what"; then return 0; fi
        (($(now_ms) < wait_end)) || return 1
        sleep 0.1
    done
}

# SIGTERM (or the signal $2), then the exit code (or 124 when the program does not end within
# 30 s).
terminate() {
    local pid=$1 signal=${2:-TERM} end
    kill -"$signal" "$pid" 2>/dev/null
    end=$(($(now_ms) + 30000))
    while kill -0 "$pid" 2>/dev/null; do
        if (($(now_ms) >= end)); then
            kill -KILL "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
            return 124
        fi
        sleep 0.1
    done
    wait "$pid"
}

# Answers every error box of the program ("Zenvarit" alone in its title) that shows within $1
# seconds of the last one (never less than 8: a loaded machine may show the next one late), and
# prints how many there were. How many boxes a start shows is told by the time that passes
# without one: that quiet time is what the count needs, the rest waits for each box to go.
answer_boxes() {
    local quiet=$1 count=0 box last
    [ "$quiet" -ge 8 ] || quiet=8
    last=$(now_ms)
    while (($(now_ms) - last < quiet * 1000)); do
        box=$(xdotool search --onlyvisible --name '^Zenvarit$' 2>/dev/null | head -1)
        if [ -n "$box" ]; then
            count=$((count + 1))
            xdotool windowfocus --sync "$box" 2>/dev/null
            xdotool key Return
            box_gone "$box"
            last=$(now_ms)
        else
            sleep 0.1
        fi
    done
    echo "$count"
}

# Waits until the box $1 of the program is no longer shown (30 s at most); fails otherwise.
box_gone() {
    local gone=$1
    wait_for '! xdotool search --onlyvisible --name "^Zenvarit\$" 2>/dev/null | grep -qx "$gone"' 30
}

# How many windows are shown: a menu that opens is one more.
windows_shown() {
    xdotool search --onlyvisible --name '' 2>/dev/null | wc -l
}

# Opens the file menu of the editor's window $1 with its key (Alt+D), as a user does, once the
# program has handled what the window was sent before, and waits until the menu shows. Succeeds
# when it shows.
open_file_menu() {
    local before
    window_ready "$1"
    before=$(windows_shown)
    xdotool key --clearmodifiers alt+d
    wait_for '[ "$(windows_shown)" -gt "$before" ]' 30
}

# Opens the file menu of the main window $1 and presses the key $2 in it; a key sent before
# the window could take it is tried again. Succeeds when the command $3 then succeeds within
# 30 s.
file_menu_key() {
    local main=$1 key=$2 what=$3 attempt
    for attempt in 1 2 3; do
        if open_file_menu "$main"; then
            xdotool key "$key"
            if wait_for "$what" 30; then return 0; fi
        fi
        xdotool key Escape Escape
    done
    return 1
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

# Scripted fake serial devices on COM 5 and COM 6 of the program folder, logging what they
# receive to com5.log and com6.log; dev5 and dev6 are theirs. One after the other: both write
# the same mapping file.
start_com5_com6_devices() {
    local device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    "$device" --folder "$work/prog" --com 5 --log "$work/com5.log" &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    "$device" --folder "$work/prog" --com 6 --log "$work/com6.log" &
    dev6=$!
    wait_for '[ -f "$work/com6.log" ]' 20 || fail "the COM 6 device did not start"
}

# Waits until the terminals have read CTS high $2 times in all, as the modem log $1 tells: the
# circuit has stepped that often with the line up. Fails when they did not within 60 s.
cts_read() {
    local log=$1 times=$2
    wait_for '[ "$(grep -c "^get 020 " "$log" 2>/dev/null)" -ge "$times" ]' 60
}

# Starts the project $1 in $work with /RUN, its terminals given modem lines by the preloaded
# library: the input lines named in the script file $2 (empty at first), the line requests
# logged to $3; pid is the program's.
start_with_modem_lines() {
    local modem=${ZEN_FAKE_MODEM_LINES:?the modem line library}
    rm -f "$work/prog/Backup.prj"
    : >"$2"
    (cd "$work" && LD_PRELOAD="$modem" ZEN_FAKE_MODEM_SCRIPT="$2" ZEN_FAKE_MODEM_LOG="$3" \
        exec "$work/prog/zenvarit40" "$work/$1" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
}

# Starts the example project $1, copied into $work beforehand, in the editor with /RUN; pid is
# the program's. The backup the editor writes as the run starts tells that it started; without
# it within 60 s fails with $2.
start_example() {
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/$1" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "${2:-the simulation did not start}"
}

# Ends the program $1 with SIGTERM; fails with $2 and the code unless it exits with code 0.
end_program() {
    local code
    terminate "$1"
    code=$?
    [ "$code" -eq 0 ] || fail "${2:-exit code} $code"
}

# Starts the example project $1 with /RUN, lets it run $2 seconds and ends it; ran is the
# seconds from the start of the run to its end, the time SIGTERM took included.
run_example() {
    local started
    start_example "$1"
    started=$(date +%s)
    sleep "$2"
    end_program "$pid"
    ran=$(($(date +%s) - started))
}

# Waits up to $2 seconds for a shown window whose title matches $1 and prints its id; fails
# when there is none.
window_shown() {
    local pattern=$1 id=""
    wait_for 'id=$(xdotool search --onlyvisible --name "$pattern" | head -1); [ -n "$id" ]' "$2"
    echo "$id"
    [ -n "$id" ]
}

# Waits until the program ($2, the one of pid unless given) has handled what its window $1 was
# sent and what that asked for (a dialog to open, a key to reach its elements): the X helper
# asks the window for an answer through the program's event queue. Fails when it gives no
# answer within 30 s.
settle() {
    printf 'settle %s 30000\n' "$1" | "${ZEN_CRAWL_X:?the X helper}" serve "${2:-${pid:-0}}" | grep -q '^no answer' && return 1
    return 0
}

# Waits until the program has handled what its window $1 was sent (settle); fails with
# "$2the program did not answer" otherwise. During a run the steps that follow are run too:
# each answer comes from the event loop, which the run enters between its batches of steps.
handled() {
    settle "$1" || fail "${2:-}the program did not answer after what its window was sent"
}

# A window just shown takes keys once the program has handled what showing it asked for:
# waits for that (settle), then gives the window the keyboard. Fails when the program gives
# no answer.
window_ready() {
    local ready=0
    settle "$1" "${2:-${pid:-0}}" || ready=1
    focus_window "$1" || true
    return "$ready"
}

# How many dialogs the program shows, and the first of them (empty when there is none).
dialogs_shown() {
    "${ZEN_CRAWL_X:?the X helper}" windows | awk '$2 == "dialog"' | wc -l
}
first_dialog() {
    "${ZEN_CRAWL_X:?the X helper}" windows | awk '$2 == "dialog" { print $1; exit }'
}

# Gives the window $1 the keyboard: activated where the window manager lets it, else focused.
focus_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}

# Waits up to 30 s for the front panel titled $1 (panel is its id) and, once the program has
# handled its showing, gives it the keyboard; fails only when it is not shown: the case's keys
# are sent even where the focus could not be given.
focused_panel() {
    panel=$(window_shown "^$1\$" 30) || { fail "the front panel is not shown"; return 1; }
    window_ready "$panel" || fail "the program did not answer once its front panel showed"
}

# Opens the project $1 in the editor and builds it through the file menu and the build dialog
# as a user does, taking the proposed folder (the expected $2) and name; then closes the editor.
# A project whose card reaches the stand-in of its library (LD_LIBRARY_PATH at the stand-ins,
# their calls logged to $log) run with /RUN: the editor asks first and the library is not even
# loaded before "Run"; the simulation runs until a line matching $2 is logged $3 times (8 unless
# given: the card's loop has gone round through the library a few times), then SIGTERM. A card
# that writes its line once (1) loops inside the library, where nothing is logged: its run goes
# on 1 s after the line. With $4, a command, the run goes on until that succeeds too (60 s at
# most).
#   run_library_project <project> <written line regex> [<times>] [<state awaited>]
run_library_project() {
    local pid
    (cd "$work" && LD_LIBRARY_PATH="$stubs" ZEN_STUB_LOG="$log" exec "$work/prog/zenvarit40" "$work/$1" /RUN) &
    pid=$!
    let_the_project_run '[ ! -s "$log" ] || fail "the library was loaded before the user let the project run"'
    wait_for "grep -q '$2' \"\$log\" 2>/dev/null" 30 || fail "the card was never written"
    if [ "${3:-8}" -gt 1 ]; then
        wait_for "[ \"\$(grep -c '$2' \"\$log\" 2>/dev/null)\" -ge ${3:-8} ]" 60 || fail "the card was written only once"
    else
        sleep 1
    fi
    [ -z "${4:-}" ] || wait_for "$4" 60 || fail "the run did not reach: $4"
    end_program "$pid"
}

# Starts the mail project $2 with /RUN in the folder $1 (its error output to "$work/errors")
# and answers its question with "Ausführen"; fails when it does not ask.
run_mail_project() {
    local dialog
    (cd "$1" && exec "$work/prog/zenvarit40" "$2" /RUN 2>"$work/errors") &
    pid=$!
    if dialog=$(window_shown '^Projekt ausf' 60); then
        window_ready "$dialog"
        xdotool key alt+u
    else
        fail "the mail project did not ask"
    fi
}

# Succeeds once the InterfaceKit's stand-in (its calls in $log) has given input 0 low and then
# high, each read answering what output 0 was last set to, and the input was read once more
# after that: a counter the input clocks has counted, and the circuit has stepped on. The card
# reads its inputs far less often than it writes its outputs, so a count of writes says nothing
# of the reads.
phidget_input_rose() {
    awk 'BEGIN { level = "0" }
        /^CPhidgetInterfaceKit_setOutputState\(7,0,[01]\)$/ { level = substr($0, length($0) - 1, 1) }
        /^CPhidgetInterfaceKit_getInputState\(7,0,&\)$/ {
            if (rose) { found = 1; exit }
            if (level == "0") low = 1
            else if (low) rose = 1
        }
        END { exit !found }' "$log" 2>/dev/null
}

# Answers the question before the start of a project that reaches a library with "Run" (after
# the command $1, when given) and waits for the run to start; fails otherwise.
let_the_project_run() {
    local dialog
    if dialog=$(window_shown '^Projekt ausf' 60); then
        window_ready "$dialog"
        [ -z "${1:-}" ] || eval "$1"
        focus_window "$dialog"
        xdotool key alt+u
    else
        fail "no question before the start"
    fi
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
}

# Waits up to 60 s for the editor's window whose title matches $1 and, once the program has
# handled its showing, gives it the keyboard; main is its id. Fails with "$2the editor did not
# show the project" otherwise.
focused_editor() {
    if main=$(window_shown "$1" 60); then
        window_ready "$main" || fail "$2the editor did not answer once it showed the project"
    else
        fail "$2the editor did not show the project"
        return 1
    fi
}

# Waits for the editor's window whose title matches $1 and duplicates everything on its sheet
# (Ctrl+A, Ctrl+D), so that two labels become four; fails with "$2the editor did not show the
# project" otherwise. main is the window.
duplicate_labels() {
    focused_editor "$1" "$2" || return 1
    xdotool key ctrl+a ctrl+d
    keys_taken "$main" || fail "$2the editor did not take the keys"
}

# Succeeds once the editor's window $1 has handled every key sent to it before: a window takes
# its keys in the order they were sent, so its file menu (Alt+D) showing means the keys before it
# were handled. The menu is closed again.
keys_taken() {
    local before
    focus_window "$1" || true
    before=$(windows_shown)
    xdotool key --clearmodifiers alt+d
    wait_for '[ "$(windows_shown)" -gt "$before" ]' 30 || return 1
    xdotool key Escape
    wait_for '[ "$(windows_shown)" -le "$before" ]' 30
}

# Waits for the editor's window on "Two labels.prj" and duplicates both labels (Ctrl+A, Ctrl+D),
# so that the sheet holds four; fails with "$1: the editor did not show the project" otherwise.
# main is the window.
duplicate_both_labels() {
    duplicate_labels '^Zenvarit 4.0 - ' "$1"
}

# Waits up to 60 s for a box of the program ("Zenvarit" alone in its title) and answers it with
# Return; fails with $1 when none shows.
answer_box() {
    local box
    if box=$(window_shown '^Zenvarit$' 60); then
        window_ready "$box"
        xdotool key Return
    else
        fail "$1"
    fi
}

# Waits up to 60 s for a box of the program ("Zenvarit" alone in its title) and until the program
# has handled its showing; fails with $1 when none shows.
box_standing() {
    local box
    if box=$(window_shown '^Zenvarit$' 60); then
        handled "$box"
    else
        fail "$1"
    fi
}

# Answers the box of the program that tells kept edits, once it shows, with the key $1 (Return
# opens the copy, alt+v drops the edits, Escape leaves them for later) and waits until it has
# gone; fails with $2 when none shows.
answer_kept_box() {
    local box
    if box=$(window_shown '^Zenvarit$' 60); then
        window_ready "$box"
        xdotool key "$1"
        box_gone "$box" || fail "$2: the box did not close"
    else
        fail "$2"
    fi
}

# Starts the editor on "Run program.prj" copied as Teile.prj (the view of its sheet spans
# 247..985 x 56..658 of the editor's window, empty below 320; "LED" tops the palette) and moves
# the empty panel window, which opens over the palette, below the editor. pid is the editor's,
# main its window; fails when the editor does not show the project.
start_on_parts_project() {
    cp "$here/fixtures/Run program.prj" "$work/Teile.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Teile.prj") &
    pid=$!
    main=$(window_shown '^Zenvarit 4.0 - ' 60) || return 1
    if panel=$(window_shown '^Frontplatte$' 30); then
        xdotool windowmove "$panel" 0 720
    fi
    window_ready "$main"
}

# Takes "LED", the first item of the palette, in the main window $main: the part hangs at the
# view's centre (as in palette_part_hangs_at_the_mouse) and drops at the next click, centred at
# the mouse at (400, 500).
drop_palette_led() {
    xdotool mousemove --window "$main" 133 150 click 1
    wait_for 'eval "$(xdotool getmouselocation --shell)"; [ "$X,$Y" = "615,357" ]' 10 ||
        fail "the part taken from the palette does not hang at the view's centre"
    xdotool mousemove --window "$main" 350 450
    settle "$main"
    xdotool mousemove --window "$main" 400 500
    settle "$main"
    xdotool click 1
    settle "$main"
}

# Starts the editor without a project, its error output into $work/errors, and ends it by
# SIGTERM while the box that tells kept edits is shown, so that the error output has the box's
# text; fails with "$1: ..." when no box shows.
start_while_the_box_is_shown() {
    local pid box
    (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
    pid=$!
    box=$(window_shown '^Zenvarit$' 60) || fail "$1: no box tells the kept edits"
    [ -z "$box" ] || settle "$box" || fail "$1: the program did not answer with the box shown"
    end_program "$pid" "$1: exit code"
}

# Starts the editor without a project, drops ("Verwerfen") the kept edits each of the $1 boxes
# it shows tells, one after the other, and ends it; fails with "$2: ..." otherwise.
start_and_drop_kept_edits() {
    local pid i main
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    for ((i = 1; i <= $1; i++)); do answer_kept_box alt+v "$2: no box $i"; done
    # The answers are handled once the editor's window stands and answers.
    if main=$(window_shown '^Zenvarit 4.0' 60); then
        settle "$main" || fail "$2: the editor did not answer"
    else
        fail "$2: the editor showed no window"
    fi
    end_program "$pid" "$2: exit code"
}

# Answers every box of the program ("Zenvarit" alone in its title) that shows within 8 s of the
# last one with Escape (a box that tells kept edits leaves them for later), and prints how many
# there were.
escape_boxes() {
    local count=0 box last
    last=$(now_ms)
    while (($(now_ms) - last < 8000)); do
        box=$(xdotool search --onlyvisible --name '^Zenvarit$' 2>/dev/null | head -1)
        if [ -n "$box" ]; then
            count=$((count + 1))
            window_ready "$box"
            xdotool key Escape
            box_gone "$box"
            last=$(now_ms)
        else
            sleep 0.1
        fi
    done
    echo "$count"
}

# Starts the editor without a project and ends it; fails with $1 when it shows a box within 3 s
# of its window having answered (the time that tells that none comes).
start_without_box() {
    local pid main
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    if main=$(window_shown '^Zenvarit 4.0' 60); then
        settle "$main" || fail "the last start did not answer"
        sleep 3
        [ -z "$(xdotool search --onlyvisible --name '^Zenvarit$' 2>/dev/null)" ] || fail "$1"
    else
        fail "the last start showed no window"
    fi
    end_program "$pid" "last start: exit code"
}

# The number of text labels in the project file $1, or of those with the text $2.
labels_in() {
    grep -ao "${2:-TText}" "$1" 2>/dev/null | wc -l
}

# Fails with "$1Backup.prj holds N labels, not $2" unless the program folder's Backup.prj holds
# $2 labels.
backup_holds_labels() {
    local labels
    labels=$(labels_in "$work/prog/Backup.prj")
    [ "$labels" -eq "$2" ] || fail "$1Backup.prj holds $labels labels, not $2"
}

# A program folder, "Labels.prj" with two labels and "A.prj" whose labels read "Aaaa"; a first
# session duplicates the two labels of "Labels.prj" and ends by SIGTERM, which keeps the four
# labels in "Backup.prj".
first_session_keeps_its_edits() {
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    perl -0777 -pe 's/\x04Text\x00/\x04Aaaa\x00/g' "$here/fixtures/Two labels.prj" >"$work/A.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Labels.prj") &
    pid=$!
    duplicate_both_labels "session 1: "
    end_program "$pid" "session 1: exit code"
    backup_holds_labels "session 1: " 4
}

# Starts the editor on the project $1, duplicates its two labels and, once the kept copy $2 in
# the program folder holds the four, kills it (SIGKILL): the kept edits stay behind, noted.
killed_after_keeping_edits() {
    local copy=$2
    (cd "$work" && exec "$work/prog/zenvarit40" "$1") &
    pid=$!
    duplicate_both_labels "session 1: "
    wait_for '[ "$(labels_in "$work/prog/$copy")" -eq 4 ]' 10 || fail "the edits were not kept a moment after they were made"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
}

# A slow disk for the program $1: each of its writes to the disk (fsync) is held $2 seconds by the
# system-call tracer, from now until the program ends; tracer is the tracer's pid. Fails when the
# tracer does not hold every thread of the program.
hold_disk_writes() {
    strace -f -qq -o /dev/null -p "$1" -e trace=fsync -e inject=fsync:delay_enter="$(($2 * 1000000))" &
    tracer=$!
    wait_for "! grep -q '^TracerPid:[[:space:]]*0\$' /proc/$1/task/*/status" 30 ||
        fail "the tracer does not hold the program's writes"
}

# Starts the editor in the folder $1 with the project $2 (its error output into $work/errors) and
# opens the build dialog through the file menu: pid is the editor's, dialog the dialog's window
# (empty when it did not open).
open_build_dialog() {
    local main
    (cd "$1" && exec "$work/prog/zenvarit40" "$2" 2>"$work/errors") &
    pid=$!
    dialog=""
    if main=$(window_shown '^Zenvarit 4.0 - ' 60); then
        file_menu_key "$main" c 'dialog=$(xdotool search --onlyvisible --name "^Compiler$" | head -1); [ -n "$dialog" ]' ||
            fail "${3:-}the build dialog did not open"
    else
        fail "${3:-}the editor did not show the project"
    fi
}

build_in_editor() {
    local project=$1 target=$2 main dialog=""
    (cd "$work" && exec "$work/prog/zenvarit40" "$project") &
    pid=$!
    main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "the editor did not show the project"
    if [ -n "$main" ]; then
        file_menu_key "$main" c 'dialog=$(xdotool search --onlyvisible --name "^Compiler$" | head -1); [ -n "$dialog" ]' ||
            fail "the build dialog did not open"
        if [ -n "$dialog" ]; then
            window_ready "$dialog"
            # Return presses "Compilieren".
            xdotool key Return
            wait_for '[ -f "$target/comp.mod" ]' 30 || fail "the build did not finish"
            xdotool key Escape
        fi
    fi
    end_program "$pid" "editor exit code"
}

# Ends the program $1 with the signal $2 and fails with $3 unless it exits with code 0 (or $5)
# within $4 ms (10000 unless given), well before the guard's cap: a close whose thread is held
# ends 4 s after its last sign of life (5 s in all on an idle machine), a close that never ended
# would take the cap of 20 s. took is the milliseconds it took.
end_before_the_cap() {
    local code started limit=${4:-10000}
    started=$(date +%s%N)
    terminate "$1" "$2"
    code=$?
    took=$((($(date +%s%N) - started) / 1000000))
    echo "$3: exit code $code after $took ms"
    [ "$code" -eq "${5:-0}" ] || fail "$3: exit code $code"
    [ "$took" -le "$limit" ] || fail "$3: $2 took $took ms"
}

# Opens the file menu of the window $1 with its key, as a user does, and measures how long the
# menu takes to show (took, in ms; empty when it never shows within 60 s); then closes it and
# waits until it has gone. Succeeds when it showed within $2 ms.
menu_answers_within() {
    local main=$1 limit=$2 before started
    focus_window "$main" || true
    before=$(windows_shown)
    started=$(now_ms)
    xdotool key --clearmodifiers alt+d
    took=""
    while (($(now_ms) - started < 60000)); do
        if [ "$(windows_shown)" -gt "$before" ]; then
            took=$(($(now_ms) - started))
            break
        fi
        sleep 0.02
    done
    xdotool key Escape
    wait_for '[ "$(windows_shown)" -le "$before" ]' 30
    [ -n "$took" ] && [ "$took" -le "$limit" ]
}

# The most memory the running program $1 has held, in kB.
peak_memory() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}

# Writes "$work/Projektor.prj": the projector example, its media player naming the medium $1
# (a name of fewer than 128 bytes) instead of "Ton.wav", its slides beside it.
projector_naming() {
    local example="$program_dir/Beispiele/Projektor.prj" p
    cp "$program_dir"/Beispiele/Dia?.bmp "$work/"
    p=$(grep -obUa 'Ton\.wav' "$example" | head -1 | cut -d: -f1)
    if [ -z "$p" ] || [ "$(byte_at "$example" $((p - 1)))" -ne 7 ]; then
        fail "the example names no medium \"Ton.wav\""
        return 1
    fi
    { bytes_of "$example" 0 $((p - 1)); printf "\\x$(printf %02x "${#1}")"; printf '%s' "$1"; tail -c +$((p + 8)) "$example"; } >"$work/Projektor.prj"
}

# Writes the project "Two labels.prj" as $1 with its front panel's left edge at 3000, beyond
# the right edge of the screen: opening it moves the panel onto the screen.
two_labels_panel_off_screen() {
    local fixture="$here/fixtures/Two labels.prj" p
    # The window record: left, top, width, height, then the title field ("Frontplatte", length
    # byte first, padded with zero bytes).
    p=$(grep -obUaP '\x0bFrontplatte\x00' "$fixture" | head -1 | cut -d: -f1)
    [ -n "$p" ] || return 1
    p=$((p - 8))
    { bytes_of "$fixture" 0 "$p"; printf '\xb8\x0b'; tail -c +$((p + 3)) "$fixture"; } >"$1"
}

# The byte at offset $2 of the file $1, as a number.
byte_at() {
    od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '
}

# $3 bytes of the file $1 from offset $2.
bytes_of() {
    tail -c +$(($2 + 1)) "$1" | head -c "$3"
}

# A tagged string of at most 255 bytes: tag 6, the length, the bytes.
tagged_string() {
    printf '\x06'
    printf "\\x$(printf %02x "${#1}")"
    printf '%s' "$1"
}

# The offset of the panel's first option (DlgBtn) in the window record of the project $1, after
# the panel title $2; then follow OpenBtn, SaveBtn, HelpBtn, ToolTitel, Skalierbar, AutoSave,
# one byte each, and the help file.
panel_options_at() {
    local file=$1 title=$2 p n i
    p=$(grep -obUa "$title" "$file" | tail -1 | cut -d: -f1)
    # The title field: a length byte and 50 bytes; then the pages, each a tagged string.
    p=$((p - 1 + 51))
    [ "$(byte_at "$file" "$p")" -eq 2 ] || return 1
    n=$(byte_at "$file" $((p + 1)))
    p=$((p + 2))
    for ((i = 0; i < n; i++)); do p=$((p + 2 + $(byte_at "$file" $((p + 1))))); done
    # After the selected page.
    echo $((p + 2))
}

# Writes the project $1 with the help file $3, the icon file $4 and the help button of its
# panel (window record after the panel title $2, stored with empty help and icon names).
with_help_and_icon() {
    local file=$1 p
    p=$(panel_options_at "$file" "$2") || return 1
    [ "$(bytes_of "$file" $((p + 7)) 2 | od -An -tx1 | tr -d ' ')" = "0600" ] || return 1
    [ "$(bytes_of "$file" $((p + 13)) 2 | od -An -tx1 | tr -d ' ')" = "0600" ] || return 1
    bytes_of "$file" 0 $((p + 3))
    printf '\x09'
    bytes_of "$file" $((p + 4)) 3
    tagged_string "$3"
    # Show hints, HintBtn, PrintBtn, CopyBtn; then the icon file.
    bytes_of "$file" $((p + 9)) 4
    tagged_string "$4"
    tail -c +$((p + 16)) "$file"
}

# Writes the project $1 with its panel's option "Letzte Einstellung merken" (AutoSave) set
# (window record after the panel title $2).
with_autosave() {
    local file=$1 p
    p=$(panel_options_at "$file" "$2") || return 1
    # A Boolean is its tag alone: 8 false, 9 true.
    [ "$(byte_at "$file" $((p + 6)))" -eq 8 ] || [ "$(byte_at "$file" $((p + 6)))" -eq 9 ] || return 1
    bytes_of "$file" 0 $((p + 6))
    printf '\x09'
    tail -c +$((p + 8)) "$file"
}

# Opens the macro on the sheet of the editor's window $1 with "Makro bearbeiten", the last
# entry of the block's menu (the block, alone on the sheet, fills the middle of the view), and
# brings its design up in the panel window $2 with F12. Succeeds when the panel shows it.
open_macro_design() {
    local main=$1 panel=$2 attempt
    for attempt in 1 2 3; do
        xdotool windowraise "$main"
        window_ready "$main"
        xdotool mousemove --window "$main" 650 380 click 3
        settle "$main"
        xdotool key Up Return
        if wait_for '[ "$(xdotool getwindowname "$panel")" = "MAKRO 1: REC" ]' 30; then
            xdotool key F12
            settle "$panel"
            return 0
        fi
        xdotool key Escape
    done
    return 1
}

# A drag with the left button in the window $1 from $2,$3 to $4,$5. The press that selects
# hands the rest of the press to the element's new frame, whose drag starts at the first move:
# one pixel first, then the whole way.
drag_in_window() {
    xdotool mousemove --window "$1" "$2" "$3"
    settle "$1"
    xdotool mousedown 1
    settle "$1"
    xdotool mousemove --window "$1" "$2" $(($3 + 1))
    settle "$1"
    xdotool mousemove --window "$1" $((($2 + $4) / 2)) $((($3 + $5) / 2 + 1))
    settle "$1"
    xdotool mousemove --window "$1" "$4" $(($5 + 1))
    settle "$1"
    xdotool mouseup 1
    settle "$1"
}

# A double-click in the window $1 at $2,$3; prints the id of the window titled like $4 that it
# opens within 30 s, and fails when none does.
double_click_for_window() {
    xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 80 1
    window_shown "$4" 30
}

# ---------------------------------------------------------------- the crawl of every command

# Every command the crawl tries on an example in edit mode, in the order it tries them. Each
# line says where a user finds the command:
#   menu MENU ITEM              an item of a menu of the menu bar
#   popup KIND ITEM [ITEM2]     an item of the popup that a right click on an object of the kind
#                               opens: on the sheet a component with properties, a hardware
#                               component, a wire, a label, a macro block or the background; on
#                               the front panel an element (one of a component), a decor element
#                               (the label the crawl added) or an instrument during a run; ITEM2
#                               is an item of the submenu that ITEM opens (page-N: the submenu's
#                               item of page N, page-element: of the element's page)
#   button NAME                 a button of the editor's toolbar or of its tool column
#   panelbutton NAME            a button of the panel window's toolbar or status bar, where the
#                               mode the row runs in shows it
#   key WINDOW KEYS             keys (as xdotool names them) pressed in the editor (main) or
#                               the panel window (panel)
#   click KIND                  a left click on the object of the kind (it selects it); mover:
#                               the switch the crawl added to the panel, placed with room around;
#                               drop: what the pastes dropped there
#   tab PAGE                    a click on the tab of the page (page-N; page+N: the N-th page the
#                               rows added; page-element: the element's page)
#   tabpopup PAGE ITEM          that tab clicked, then an item of its popup
#   double WHERE                a double click on every component of the sheet (WHERE is
#                               sheet) or every element of the front panel (panel), one after
#                               the other (on an example not crawled in full, the first of
#                               each kind), or on the decor element (decor); one without
#                               properties must open nothing, the others their own dialog
# and may end in what the row expects beside a command that is shown, enabled and closes its
# menu:
#   @window:TITLE               a window titled so opens (a pattern; %panel stands for the
#                               panel's title, %title for the title of the object's own dialog);
#                               it is left once with Escape (Cancel) and, on an example crawled
#                               in full, the command pressed again, once with Return (OK)
#   @asks:WHY                   a box asks a question, for the reason given; it is left with
#                               Escape (Cancel)
#   @box:WHY                    an error box may show, for the reason given
#   @says:TEXT                  the box's text, copied from it as a user copies it, holds TEXT
#   @greyed:WHY                 the item is greyed out here, for the reason given
#   @menu                       a menu opens (closed again with Escape)
#   @opener:TEXT                the desktop's opener of files and addresses (a stand-in that
#                               logs them) is handed something that holds TEXT
#   @clipboard:image            a picture (text: a text) is put on the clipboard
#   @saved:CHECK                the project is saved (as "Speichern" saves it) and read again;
#                               what the row changed shows there against the last reading:
#                               mirrored (the object's mirror flag turned), last or first (the
#                               object's place in the sheet's order), added or removed (an
#                               object more, the object gone), renamed:NAME (the macro block's
#                               name), element-last and element-first (the element's place in
#                               the stacking order), decor-added[:CLASS] and decor-removed (a
#                               decor element more, of the class, or one fewer), pages:+1 and
#                               pages:-1, element-page:N (the element's page: a number, last or
#                               element, the page it started on), moved:DX,DY (the mover, G a
#                               grid step), aligned:SIDE (the mover's edge or centre on the grid),
#                               swapped:A,B (two pages' captions, pages as for tab)
#   @later                      its @saved check is made with the next row's, in the project
#                               saved once for both (the two change different objects)
#   @type:TEXT                  in the window the row opens, TEXT replaces what the field that
#                               has the keyboard holds, and the window is left with Return
#   @button:NAME                a panel key: it acts only where the panel shows the button; where
#                               it does not, it must open nothing
#   @hangs                      the sheet waits for a label's place: a right click beside it
#                               ends that
#   @drops                      what the command pastes hangs at the pointer: a click on a free
#                               place of the sheet (the drop place, not the background's; for a
#                               popup row on an object, the place measured for copies of its
#                               kind) drops it there, selected
#   @full                       tried on the examples crawled in full only (the same command
#                               on a component, or in a menu, is tried on every example)
# Before the pass the example gets what it may lack (tests/tools/crawl_targets.cpp): a switch
# (a component with properties and a panel element), a wire, a label, a macro block and a decor
# label on the panel, each object on a free place.
# The order keeps each command meaningful: the file commands come while the sheet holds the
# example, so that "Neu" and "Beenden" ask whether to save it and are cancelled; what copies
# comes before what pastes, what deletes an object last among its rows; the panel's page rows
# follow each other as the pages they add, and the designer's rows that add decor come after the
# rows on the element, the decor label and the switch, whose places the new decor may cover
# (the program puts it where it puts every new element); the macro's tab is opened, stepped through and closed
# again before the macro block is deleted, so that "Speichern", which the saved checks press, is
# offered again; the toolbar's rows then act on what the pastes dropped at the drop place; the
# menu's rows that paste everything, which move every object, come after all rows on an object;
# the run's own buttons last.
crawl_table() {
    cat <<'EOF'
double sheet @window:%title
double panel @window:%title
menu Datei1 ffnen2 @window:Öffnen
menu Datei1 Speichernals1 @window:Projekt speichern
menu Datei1 Beispiele1 @window:Öffnen
menu Datei1 Makroimportieren1 @window:Öffnen
menu Datei1 MakroSpeichern1 @window:Als Makro speichern*
menu Datei1 Drucken1 @window:PDF
menu Datei1 Compilieren1 @window:Compiler
menu Datei1 Speichern1
menu Datei1 History1 @asks:the example was edited; opening it again asks whether to save it @says:*aktuelle Schaltung speichern*
menu Datei1 History2 @asks:the example was edited; opening another project asks whether to save it @says:*aktuelle Schaltung speichern*
menu Datei1 History3 @asks:the example was edited; opening another project asks whether to save it @says:*aktuelle Schaltung speichern* @full
menu Datei1 History4 @asks:the example was edited; opening another project asks whether to save it @says:*aktuelle Schaltung speichern* @full
popup component Eigenschaften @window:%title
popup component Hilfe2 @opener:Zenvarit40.CHM
popup hardware WeitereInformationen1 @window:*
popup component Tauschen @saved:mirrored @later
popup label Eigenschaften @window:%title
popup macro Eigenschaften @window:%title
popup macro Hilfe2 @opener:Zenvarit40.CHM
popup macro Tauschen @saved:mirrored @later
popup macro Eigenschaften @window:%title @type:Kurz @saved:renamed:Kurz
menu Datei1 DateiNeu @asks:the example was edited; a new project asks whether to save it @says:*aktuelle Schaltung speichern*
menu Datei1 Beenden1 @asks:the example was edited; the end asks whether to save it @says:*aktuelle Schaltung speichern*
popup component Kopieren2
popup component NachVorn @saved:last
popup component NachHinten @saved:first
popup component Duplizieren2 @drops @saved:added
popup component Einfgen2 @drops @saved:added
popup wire Kopieren2 @full
popup wire NachVorn @saved:last @full
popup wire NachHinten @saved:first @full
popup wire Duplizieren2 @drops @saved:added @full
popup wire Einfgen2 @drops @saved:added @full
popup label Kopieren2 @full
popup label NachVorn @saved:last @full
popup label NachHinten @saved:first @full
popup label Duplizieren2 @drops @saved:added @full
popup label Einfgen2 @drops @saved:added @full
popup wire Lschen2 @saved:removed
popup label Ausschneiden2 @saved:removed
popup component Ausschneiden2 @saved:removed
popup background Einfgen2 @drops @saved:added
popup element Eigenschaften... @window:%title
popup element Rahmen_&_Hintergrund... @window:Rahmen & Hintergrund*
popup element Nach_vorne_holen @saved:element-last
popup element Nach_hinten_setzen @saved:element-first
popup element Löschen @greyed:the element belongs to a component, only decor is deleted here
popup element Duplizieren @greyed:the element belongs to a component, only decor is duplicated here
popup decor Eigenschaften... @window:%title
double decor @window:%title
popup decor Rahmen_&_Hintergrund... @window:Rahmen & Hintergrund*
popup decor Duplizieren @saved:decor-added
popup decor Löschen @saved:decor-removed
popup element NEUEFP @saved:pages:+1
tab page-element
popup element FPLSUB Neue_Frontplatte_hinzufügen @saved:element-page:last
popup element FPLSUB page-element @saved:element-page:element
tabpopup page+1 Nach_rechts_setzen @saved:swapped:+1,+2
tabpopup page+2 Nach_links_setzen @saved:swapped:+1,+2
tabpopup page+2 Neue_Frontplatte_hinzufügen @saved:pages:+1
tabpopup page+3 Frontplatte_löschen @saved:pages:-1
tabpopup page-element Frontplatte_löschen @window:Frontplatte löschen @says:*nur leere Frontplatten*
tabpopup page-element Eigenschaften... @window:%panel
click mover
panelbutton SB_Right @saved:moved:G,0
key panel Down @saved:moved:0,G
key panel ctrl+Up @saved:moved:0,-1
panelbutton SB_Left @saved:moved:-G,0 @full
panelbutton SB_Up @saved:moved:0,-G @full
panelbutton SB_R32 @full
panelbutton SB_Down @saved:moved:0,32 @full
panelbutton SB_R16 @full
panelbutton SB_Raster @full
panelbutton SB_Right @saved:moved:1,0 @full
panelbutton SB_Raster @full
panelbutton ar_Links_Btn @saved:aligned:left
panelbutton ar_Oben_Btn @saved:aligned:top
panelbutton ar_Rechts_Btn @saved:aligned:right @full
panelbutton ar_Unten_Btn @saved:aligned:bottom @full
panelbutton SpeedButton3 @saved:aligned:hcentre @full
panelbutton SpeedButton4 @saved:aligned:vcentre @full
panelbutton SB_ZeichneRaster
panelbutton SB_ZeichneRaster
panelbutton GridColorBtn @window:Farbauswahl
popup element Neuer_Text @saved:decor-added:TBeschriftung @later
popup element Neue_Fläche @saved:decor-added:TFlaeche @later
popup element Neuer_Rahmen @saved:decor-added:TRahmen @later
popup element Neue_Bitmap @saved:decor-added:TLogo @later
popup element Neue_Skale @saved:decor-added:TSkale
panelbutton DlgBtn @window:%panel
panelbutton PrintBtn @window:PDF @full
panelbutton CopyBtn @clipboard:image
panelbutton InternalBtn @window:Konfiguration @full
panelbutton HWBtn @window:Hardware @full
panelbutton HelpBtn @opener:Zenvarit40.CHM
key panel F1 @opener:Zenvarit40.CHM
menu Frontplatte1 Eigenschaften1 @window:%panel
menu Frontplatte1 NeueFrontplatteerzeugen1 @saved:pages:+1
menu Frontplatte1 Lschen3 @saved:pages:-1
menu Frontplatte1 FPAnzeigen
menu Frontplatte1 Drucken2 @window:PDF
menu Frontplatte1 Zwischenablage1 @clipboard:image
key main ctrl+l @window:Öffnen
key main ctrl+b @window:Öffnen @full
key main ctrl+m @window:Als Makro speichern* @full
key main ctrl+f @window:%panel @full
key main ctrl+i @window:Konfiguration @full
key main ctrl+h @window:Hardware @full
key main F1 @opener:Zenvarit40.CHM
popup macro Kopieren2 @full
popup macro NachVorn @saved:last @full
popup macro NachHinten @saved:first @full
popup macro Duplizieren2 @drops @saved:added @full
popup macro Einfgen2 @drops @saved:added @full
popup macro Bearbeiten2
menu Fenster1 naechstes1
menu Fenster1 naechstes1
menu Fenster1 Makrofensterschliessen1
popup macro Lschen2 @saved:removed
button tb_Neu @asks:the example was edited; a new project asks whether to save it @says:*aktuelle Schaltung speichern* @full
button tb_Open @window:Öffnen @full
button tb_Save @full
button tb_Print @window:PDF @full
click drop @full
button tb_Copy @full
button tb_Paste @drops @saved:added @full
button tb_Duplicate @drops @saved:added @full
button tb_Cut @saved:removed @full
button tb_Paste @drops @saved:added @full
button tb_Delete @saved:removed @full
button SB_Text @hangs
button SB_Raster
button tb_SList @window:Stückliste
button tb_ZoomPlus
button tb_ZoomMinus
button tb_ZoomAll
button tb_ZoomObjects
button tb_ZoomMarked
button tb_Frontplatte @window:%panel
button tb_Config @window:Konfiguration
button tb_ConfigHW @window:Hardware
button tb_Compile @window:Compiler
menu Bearbeiten1 Allesauswhlen1
menu Bearbeiten1 Kopieren1
menu Bearbeiten1 Einfgen1 @drops @saved:added
menu Bearbeiten1 Duplizieren1 @drops @saved:added
menu Bearbeiten1 nachvornesetzen1
menu Bearbeiten1 Nachhintensetzen1
menu Bearbeiten1 Lschen1 @saved:removed
menu Bearbeiten1 Allesauswhlen1
menu Bearbeiten1 Ausschneiden1 @saved:removed
menu Bearbeiten1 Einfgen1 @drops @saved:added
menu Bearbeiten1 Aufrumen1
menu Konfiguration1 Anwendung1 @window:Konfiguration
menu Konfiguration1 Hardware2 @window:Hardware
menu Optionen1 Raster1
menu Optionen1 Hinweistexte
menu Optionen1 Stckliste1 @window:Stückliste
menu Hilfe1 Index @opener:Zenvarit40.CHM
menu Hilfe1 UnterstuetzteHardware1 @box:the overview of supported hardware is a library of its maker, not installed here @says:*
menu Hilfe1 InternetUpdate1 @window:Internet Update
menu Hilfe1 InternetForum1 @opener:http*
menu Hilfe1 Info1 @window:Info
button StandardBtn
button LineBtn
button ZoomBtn
button SB_HILO
button SB_Status
button SB_Front
button HintBtn
button BiboButton @menu
button SB_BiboPlus
button SB_BiboMinus @full
button CB_NurText @full
button CB_NurText @full
button SearchBtn @full
button SearchBtn @full
button CloseBibo
button SB_Stop
button SB_Start
EOF
}

# What each kind of instrument offers in its popup during a run, in the order the crawl tries
# it: the list the popup the program shows is held to (an item it lacks or one it shows beyond
# these fails), and the rows of the run pass for every instrument of the kind (but those marked
# @listed: the table's hand-overs start programs of the desktop, which the crawl leaves alone). "Laden..." is
# offered only while the recorder neither records nor plays back, so that it tells whether
# "Aufnahme" started a recording and "Stop" ended it; "Wiedergabe" only where the recorder's
# component allows playback (@playback).
crawl_instrument_table() {
    cat <<'EOF'
TFPGraf Aufnahme
TFPGraf Laden... @greyed:the recorder records; it loads a file only while stopped
TFPGraf Stop
TFPGraf Laden... @window:Öffnen
TFPGraf Zoom_reset
TFPGraf Zoom_alles
TFPGraf Einstellungen... @window:Y(t)-Schreiber
TFPGraf Speichern... @window:Speichern unter
TFPGraf Drucken... @window:PDF
TFPGraf Zwischenablage @clipboard:image
TFPGraf Wiedergabe @playback
TFPGraf Laden... @greyed:the recorder plays back; it loads a file only while stopped @playback
TFPGraf Stop
TFPXY Reset
TFPXY Eigenschaften... @window:XY-Schreiber
TFPXY Drucken... @window:PDF
TFPXY Zwischenablage @clipboard:image
TTabelle Exportieren @window:Speichern unter
TTabelle Kopieren @clipboard:text
TTabelle Erzeugen... @listed
TStiftplotter Kopieren @clipboard:image
TStiftplotter Reset
TStiftplotter Speichern_als... @window:Speichern unter
TStiftplotter Drucken... @window:PDF
TStopUhr Start
TStopUhr Stop
TStopUhr Reset
EOF
}

# What an example does at its run that the crawl would otherwise fail:
#   @run-ends:WHY               the run ends by itself before the run pass, for the reason given
#   @run-asks:WHY               a question keeps the run from starting, for the reason given
crawl_example_table() {
    cat <<'EOF'
Speicher.prj @run-ends:its stop component ends the run once the memory has been read through
EOF
}

# The commands tried during a run. First what the run is for: every element of the panel
# operated (a click, a key, a wheel turn), the popup of every instrument (its items from the
# fixed list of its kind), the panel's keys and toolbar, double clicks on the elements (on an
# example not crawled in full, the first element of each kind). Then the menus and buttons of
# the edit pass, which the run locks, so that they may find nothing (the sheet and the designer
# have no popup during a run: those rows are left out); then whether the run still steps,
# before its own buttons stop it.
#   operate WHERE               a click, a key and a wheel turn on every element of the panel
#                               (as double WHERE picks them)
#   check stepping              the LED of the clock added to the example still blinks, or the
#                               rate of steps changes
# The run's own rows end in @strict: what they do not find fails the case as in the edit pass.
crawl_run_table() {
    local key kind
    echo "operate panel @strict"
    for key in $(printf '%s\n' "${!crawl_place[@]}" | sed -n 's/^target \(instrument-[0-9]*\)$/\1/p' | sort -t- -k2 -n); do
        kind=${crawl_kind[$key]:-}
        crawl_instrument_table | grep -v ' @listed' | sed -n "s/^$kind \(.*\)/popup $key \1 @strict/p" |
            if [ "${crawl_playback[$key]:-0}" = 1 ]; then sed 's/ @playback//'; else grep -v ' @playback'; fi
    done
    cat <<'EOF'
key panel F1 @button:HelpBtn @strict
key panel F2 @button:SaveBtn @window:Speichern unter @strict
key panel F3 @button:OpenBtn @window:Öffnen @strict
key panel F4 @button:CopyBtn @clipboard:image @strict
key panel F5 @button:PrintBtn @window:PDF @strict
key panel F6 @button:HWBtn @window:Hardware @strict
key panel F7 @button:DlgBtn @window:%panel @strict
key panel F8 @button:HintBtn @strict
panelbutton OpenBtn @window:Öffnen @strict @full
panelbutton SaveBtn @window:Speichern unter @strict @full
panelbutton PrintBtn @window:PDF @strict @full
panelbutton CopyBtn @clipboard:image @strict @full
panelbutton DlgBtn @window:%panel @strict
panelbutton HWBtn @window:Hardware @strict @full
panelbutton InternalBtn @window:Konfiguration @strict @full
panelbutton HintBtn @strict @full
EOF
    echo "double panel"
    if [ -n "$crawl_full" ]; then
        crawl_table | grep -v '^double \|^popup \|^click \|^tab\|^panelbutton \|^key panel \|^button SB_Start \|^button SB_Stop '
    else
        # The run locks the menus and the toolbar: on the other examples the first item of
        # each menu tells so, the buttons are left out.
        crawl_table | grep '^menu ' | awk '!seen[$2]++'
    fi
    echo "check stepping @strict"
    echo "button SB_Stop"
    echo "button SB_Start"
}

# The objects of $1 (sheet or panel) the targets tool found, in their order: every one on an
# example crawled in full, the first of each kind on the others.
crawl_objects() {
    local key kind
    local -A seen=()
    for key in $(printf '%s\n' "${!crawl_place[@]}" | sed -n "s/^double \($1-[0-9]*\)$/\1/p" | sort -t- -k2 -n); do
        kind=${crawl_object[$key]%% *}
        if [ -z "$crawl_full" ]; then
            [ -z "${seen[$kind]:-}" ] || continue
            seen[$kind]=1
        fi
        echo "$key"
    done
}

# Prints the log line of a row: what it pressed and what it saw.
crawl_said() {
    local what=$1 pressed=$2 began=$3 seen=""
    [ "${#crawl_seen[@]}" -eq 0 ] || printf -v seen '%s; ' "${crawl_seen[@]}"
    seen=${seen%; }
    echo "  $what: pressed $pressed; saw ${seen:-nothing open} ($(((${EPOCHREALTIME/./} - ${began/./}) / 1000)) ms)"
}

# A click, a key and a wheel turn (away and back) on every element of the panel.
crawl_operate() {
    local key at x y found=0 began
    for key in $(crawl_objects panel); do
        found=1
        began=$EPOCHREALTIME
        at=${crawl_place[double $key]}
        read -r x y <<<"$at"
        crawl_row_begin
        crawl_look "$panel" $x $y 1
        crawl_settle "a click on the ${crawl_object[$key]}"
        # The click gave the element the keyboard.
        xdotool key space
        crawl_look
        crawl_settle "a key on the ${crawl_object[$key]}"
        crawl_look "$panel" $x $y 4
        crawl_settle "a wheel turn on the ${crawl_object[$key]}"
        crawl_look "$panel" $x $y 5
        crawl_settle "a wheel turn back on the ${crawl_object[$key]}"
        crawl_said "operate panel" "a click, the space key and a wheel turn each way on the ${crawl_object[$key]} at $x,$y" "$began"
        [ -z "$crawl_stuck" ] || return 0
    done
    ((found == 1)) || fail "operate: no element on the panel"
}

# Whether the run steps: within $1 seconds (30 unless given) the LED the added clock lights
# blinks, or the display of the steps a second shows another rate (a stopped or stuck run shows
# neither). Fails (status 1) when neither changed.
crawl_steps() {
    local first="" now line where end
    [ -n "${crawl_fact[stepping]:-}" ] && [ -n "$panel" ] && [ -n "${crawl_fact[rate]:-}" ] || return 1
    end=$(($(now_ms) + ${1:-30} * 1000))
    while (($(now_ms) < end)); do
        now=""
        for where in "$panel ${crawl_fact[stepping]}" "$main ${crawl_fact[rate]}"; do
            crawl_ask "pixels $where" || return 1
            for line in "${crawl_answer[@]}"; do
                [[ $line == "pixels "* ]] && now+=" ${line#pixels }"
            done
        done
        [ -n "$now" ] || return 1
        if [ -z "$first" ]; then
            first=$now
        elif [ "$now" != "$first" ]; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The last row of the run: whether the run still steps after the pass.
crawl_check_stepping() {
    local began=$EPOCHREALTIME
    crawl_row_begin
    if [ -n "${crawl_expects[run-ends]:-}" ]; then
        crawl_seen=("does not apply: ${crawl_expects[run-ends]}")
    elif [ -z "${crawl_fact[stepping]:-}" ] || [ -z "$panel" ] || [ -z "${crawl_fact[rate]:-}" ]; then
        fail "no LED and no rate to see the run step by"
    elif crawl_steps; then
        crawl_seen=("the LED of the added clock or the rate changed: the run steps")
    else
        fail "the run no longer steps after the pass: the LED of the added clock and the rate stay as they are"
        crawl_seen=("the LED and the rate unchanged for 30 s")
    fi
    crawl_said "check stepping" "nothing: the LED of the added clock and the rate are watched" "$began"
}

# Reads what the targets tool measured: places ("KIND NAME... X Y") into crawl_place, keyed by
# everything before the two numbers; "object KIND TEXT" into crawl_object, "greyed MENU ITEM"
# into crawl_greyed, "caption MENU ITEM TEXT" into crawl_caption, "title KIND TEXT" into crawl_title, "identity KIND KEY" into
# crawl_identity, "kind instrument-N CLASS" into crawl_kind, the other lines ("panel TITLE")
# into crawl_fact.
crawl_read_targets() {
    local line
    declare -gA crawl_place=() crawl_fact=() crawl_object=() crawl_greyed=() crawl_quiet=() crawl_title=()
    declare -gA crawl_identity=() crawl_kind=() crawl_playback=() crawl_items=() crawl_caption=()
    while read -r line; do
        if [[ $line =~ ^object\ ([^ ]*)\ (.*)$ ]]; then
            crawl_object[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^title\ ([^ ]*)\ (.*)$ ]]; then
            crawl_title[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^identity\ ([^ ]*)\ (.*)$ ]]; then
            crawl_identity[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^kind\ ([^ ]*)\ (.*)$ ]]; then
            crawl_kind[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^playback\ ([^ ]*)\ (.*)$ ]]; then
            crawl_playback[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^caption\ ([^ ]*\ [^ ]*)\ (.*)$ ]]; then
            crawl_caption[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^greyed\ (.*)$ ]]; then
            crawl_greyed[${BASH_REMATCH[1]}]=1
        elif [[ $line =~ ^(stepping|rate)\ (.*)$ ]]; then
            crawl_fact[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
        elif [[ $line =~ ^quiet\ (.*)$ ]]; then
            crawl_quiet[${BASH_REMATCH[1]}]=1
        elif [[ $line =~ ^(.*)\ (-?[0-9]+)\ (-?[0-9]+)$ ]]; then
            crawl_place[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
            [[ ${BASH_REMATCH[1]} =~ ^item\ (instrument-[0-9]+)\ (.*)$ ]] &&
                crawl_items[${BASH_REMATCH[1]}]+=" ${BASH_REMATCH[2]}"
        else
            crawl_fact[${line%% *}]=${line#* }
        fi
    done <"$work/targets"
}

# Whether the popup of every instrument shows what the fixed list of its kind holds, no more and
# no less (Wiedergabe only where its component allows playback).
crawl_check_instruments() {
    local key kind want got item
    for key in "${!crawl_kind[@]}"; do
        kind=${crawl_kind[$key]}
        want=$(crawl_instrument_table | awk -v k="$kind" '$1 == k {print $2 (/ @playback/ ? " @playback" : "")}' |
            if [ "${crawl_playback[$key]:-0}" = 1 ]; then sed 's/ @playback//'; else grep -v ' @playback'; fi | sort -u)
        got=$(printf '%s\n' ${crawl_items[$key]:-} | sort -u)
        if [ -z "$want" ]; then
            fail "the ${crawl_object[$key]} has a popup, but the crawl knows no items of a $kind"
            continue
        fi
        for item in $(comm -23 <(echo "$want") <(echo "$got")); do
            fail "the popup of the ${crawl_object[$key]} lacks \"${item//_/ }\" during the run"
        done
        for item in $(comm -13 <(echo "$want") <(echo "$got")); do
            fail "the popup of the ${crawl_object[$key]} shows \"${item//_/ }\", which a $kind does not offer"
        done
    done
}

# Waits until the program has handled what it was sent (30 s at most) and reads the windows
# shown then that the crawl did not start with, tool tips aside, into crawl_shown ("id type x y
# width height title" each, bottom to top), and how often each window has been mapped into
# crawl_maps; crawl_answered is empty when no answer came. With "WINDOW X Y BUTTON" it clicks
# first: at X,Y of that window (0: the screen); with "double" before them it clicks twice. The
# X helper serves the whole pass, so that no process is started for a look.
crawl_look() {
    local line id type x y wait="$main 30000" request
    request="settle $wait"
    if [ "${1:-}" = double ]; then
        shift
        request="double $* $wait"
    elif [ $# -gt 0 ]; then
        request="click $* $wait"
    fi
    crawl_shown=()
    crawl_answered=1
    if ! crawl_ask "$request"; then
        crawl_answered=""
        return
    fi
    for line in "${crawl_answer[@]}"; do
        if [ "$line" = "no answer" ] || [ "$line" = "bad request" ]; then
            crawl_answered=""
            continue
        fi
        if [[ $line == "mapped "* ]]; then
            read -r _ id x <<<"$line"
            crawl_maps[$id]=$x
            continue
        fi
        read -r id type x y _ <<<"$line"
        if [ "$id" = "$crawl_panel_hex" ] && [ "$x $y" != "${crawl_place[place panel]}" ]; then
            # A command moved the front panel: it goes back below the editor.
            xdotool windowmove "$panel" ${crawl_place[place panel]}
        fi
        [[ -z ${crawl_base[$id]:-} && $type != *tooltip ]] && crawl_shown+=("$line")
    done
}

# Asks the X helper what the clipboard holds into crawl_clip (its lines), or clears it ($1
# "clear").
crawl_clipboard() {
    crawl_clip=()
    crawl_ask "clipboard ${1:-}" && crawl_clip=("${crawl_answer[@]}")
}

# Sends the X helper the request $1 and reads its answer, the lines before its "end", into
# crawl_answer. The helper bounds every wait of its own (30 s); an answer that does not come
# within 120 s means it is lost: the case fails once and the pass ends (crawl_stuck), so that no
# later request reads what an earlier one left behind. Fails when there is no answer.
crawl_ask() {
    local line
    crawl_answer=()
    [ -n "${crawl_helper[0]:-}" ] && [ -n "${crawl_helper[1]:-}" ] || return 1
    printf '%s\n' "$1" 1>&"${crawl_helper[1]}" 2>/dev/null || return 1
    while :; do
        if ! IFS= read -r -t 120 line <&"${crawl_helper[0]}"; then
            fail "the X helper gave no answer to \"$1\" within 120 s"
            crawl_stuck=1
            crawl_helper_end
            return 1
        fi
        [ "$line" = end ] && return 0
        crawl_answer+=("$line")
    done
}

# The lines of the file $1 into crawl_file_lines (none when it does not exist). Read by the shell
# itself: a row looks at three logs, and on a loaded machine every process started costs more
# than the row's clicks.
crawl_read_lines() {
    crawl_file_lines=()
    [ -f "$1" ] && mapfile -t crawl_file_lines <"$1"
}

# Where a row begins: what it sees, and where the logs of the desktop's opener, of the boxes'
# texts and of the error output stand, so that what the row adds to them is told.
crawl_row_begin() {
    crawl_seen=()
    crawl_read_lines "$work/opened.log"
    crawl_opener_before=${#crawl_file_lines[@]}
    crawl_read_lines "$work/boxes.log"
    crawl_boxes_before=${#crawl_file_lines[@]}
    crawl_read_lines "$work/stderr.$crawl_mode"
    crawl_errors_before=${#crawl_file_lines[@]}
}

# The texts of the boxes the program built since the row began (the preloaded box_texts logs
# them, after each box's title and a tab), "/" between two, into crawl_box_says.
crawl_box_texts() {
    local line
    crawl_box_says=""
    crawl_read_lines "$work/boxes.log"
    for line in "${crawl_file_lines[@]:crawl_boxes_before}"; do
        crawl_box_says+="${crawl_box_says:+/}${line#*$'\t'}"
    done
}

# Ends the X helper of the last pass: it ends when its requests end.
crawl_helper_end() {
    [ -n "${crawl_helper_PID:-}" ] || return 0
    [ -z "${crawl_helper[1]:-}" ] || eval "exec ${crawl_helper[1]}>&-"
    wait "$crawl_helper_PID" 2>/dev/null
    crawl_helper_PID=""
}

# A dialog that first reads its files beside the window (the projector's slides) shows after
# the program has answered the click: looked for up to 30 s more, and closed as crawl_settle
# closes, before the command $1 is said to open none.
crawl_late_window() {
    local end
    end=$(($(now_ms) + 30000))
    while (($(now_ms) < end)); do
        crawl_look
        [ -n "$crawl_answered" ] || return 0
        if [ "${#crawl_shown[@]}" -gt 0 ]; then
            crawl_settle "$1" "$2"
            return 0
        fi
        sleep 0.5
    done
}

# After a command: closes what it opened, newest first, until only the windows of the crawl's
# start are shown: a menu with Escape, a window with Escape (with Return first when $2 is "ok",
# after typing crawl_type into it when that is set) and, where that does not close it, with the
# window manager's close. Fails and sets crawl_stuck when the program stops answering or a window
# stays. The first round takes what the command's own click saw; crawl_opened counts the windows
# (menus aside) it found there, crawl_menus the menus, and crawl_titles keeps their titles; the texts of the boxes go into
# crawl_box_says. An error box ("Zenvarit" alone in its title) fails unless crawl_box_ok
# says why it may show, and a window that opens again once it was closed with Cancel, or a new
# one that opens after it, fails: one command, one window.
crawl_settle() {
    local what=$1 leave=${2:-} round id type title line closing=0
    local -A first_maps=()
    crawl_opened=0
    crawl_menus=0
    crawl_titles=()
    crawl_box_says=""
    for ((round = 0; round < 16; round++)); do
        ((round == 0)) || crawl_look
        if [ -z "$crawl_answered" ]; then
            kill -0 "$pid" 2>/dev/null || return 0
            fail "the program gave no answer for 30 s after $what"
            crawl_stuck=1
            return 0
        fi
        [ "${#crawl_shown[@]}" -gt 0 ] || return 0
        for line in "${crawl_shown[@]}"; do
            read -r id type _ _ _ _ title <<<"$line"
            if [[ $type == popup:* ]]; then
                ((round == 0)) && crawl_menus=$((crawl_menus + 1))
                continue
            fi
            if ((round == 0)); then
                first_maps[$id]=${crawl_maps[$id]:-1}
                crawl_opened=$((crawl_opened + 1))
                crawl_titles+=("$title")
                crawl_seen+=("$type \"$title\"")
                crawl_box_texts
                [ -z "$crawl_box_says" ] || crawl_seen+=("its text \"$crawl_box_says\"")
                if [ "$title" = Zenvarit ] && [ -z "${crawl_box_ok:-}" ]; then
                    fail "$what showed an error box: \"$crawl_box_says\""
                fi
            elif [ -z "${first_maps[$id]:-}" ] || ((${crawl_maps[$id]:-1} > ${first_maps[$id]})); then
                # After OK a window may follow (what the command does then); after Cancel none,
                # but for the dialog a box told something before (a hardware component's missing
                # driver), which has a title of its own.
                if [ "$leave" = ok ]; then
                    crawl_seen+=("then $type \"$title\"")
                elif [ -n "$crawl_box_says" ] && [ "$title" != "${crawl_titles[0]}" ]; then
                    crawl_seen+=("after the box $type \"$title\"")
                else
                    fail "$what opened a second window \"$title\" once the first was closed"
                    crawl_seen+=("then once more $type \"$title\"")
                fi
                first_maps[$id]=${crawl_maps[$id]:-1}
            fi
        done
        read -r id type _ _ _ _ title <<<"${crawl_shown[-1]}"
        case $type in
        popup:*) xdotool key Escape ;;
        *)
            if [ "$leave" = ok ] && ((closing == 0)); then
                if [ -n "${crawl_type:-}" ]; then
                    xdotool windowfocus --sync "$id" key ctrl+a type "$crawl_type" 2>/dev/null
                fi
                xdotool windowfocus --sync "$id" key Return 2>/dev/null
            elif ((closing % 2 == 0)); then
                xdotool windowfocus --sync "$id" key Escape 2>/dev/null
            else
                "$wm_close" "$id" 2>/dev/null
            fi
            closing=$((closing + 1))
            ;;
        esac
    done
    fail "after $what the window \"$title\" ($type) could not be closed"
    crawl_stuck=1
}

# Succeeds when the editor's window $1 shows the example; answers the boxes its start shows
# before that.
crawl_opened() {
    local id type
    [[ $(xdotool getwindowname "$1" 2>/dev/null) == "Zenvarit 4.0 - "* ]] && return 0
    while read -r id type _; do
        [ "$type" = dialog ] && xdotool windowfocus --sync "$id" key Escape 2>/dev/null
    done < <("$crawl_x" windows)
    return 1
}

# Looks again until a menu is shown (crawl_menu_line), up to 10 s: a popup that opens a moment
# after its click.
crawl_menu_awaited() {
    local end
    end=$(($(now_ms) + 10000))
    crawl_menu_shown
    while [ -z "$crawl_menu_line" ] && [ -n "$crawl_answered" ] && (($(now_ms) < end)); do
        sleep 0.2
        crawl_look
        crawl_menu_shown
    done
}

# The menu that opened last (a popup window): its line of crawl_shown into crawl_menu_line, or
# nothing.
crawl_menu_shown() {
    local entry
    crawl_menu_line=""
    for entry in "${crawl_shown[@]}"; do [[ $entry == *" popup:"* ]] && crawl_menu_line=$entry; done
}

# Clicks the item ITEM of the menu that opened last (its place under MENU lies inside it), and
# looks again. Succeeds when it clicked. crawl_greyed_now is set when the menu stayed open and no
# other opened: a greyed item closes nothing, an item that opens a submenu opens a second menu
# beside it (crawl_submenu then holds its line). With $3 "submenu" the item is one that opens a
# submenu, which a menu shows a moment after the click: it is waited for up to 10 s before the
# item is said to be greyed out.
crawl_click_item() {
    local menu=$1 item=$2 at line id x y w h dx dy entry end
    at=${crawl_place[item $menu $item]:-}
    crawl_greyed_now=""
    crawl_submenu=""
    crawl_menu_shown
    line=$crawl_menu_line
    [ -n "$line" ] && [ -n "$at" ] || return 1
    read -r id _ x y w h _ <<<"$line"
    read -r dx dy <<<"$at"
    # A negative place is measured from the menu's bottom.
    ((dy >= 0)) || dy=$((h + dy))
    ((dx < w && dy > 0 && dy < h)) || return 1
    crawl_look 0 $((x + dx)) $((y + dy)) 1
    crawl_menu_shown
    line=$crawl_menu_line
    if [ "${3:-}" = submenu ]; then
        end=$(($(now_ms) + 10000))
        while [[ -n $line && ${line%% *} == "$id" ]] && [ -n "$crawl_answered" ] && (($(now_ms) < end)); do
            sleep 0.2
            crawl_look
            crawl_menu_shown
            line=$crawl_menu_line
        done
    fi
    if [[ -n $line && ${line%% *} == "$id" ]]; then
        crawl_greyed_now=1
    elif [ -n "$line" ]; then
        for entry in "${crawl_shown[@]}"; do
            [[ $entry == "$id "* ]] && crawl_submenu=$line
        done
        [ -n "$crawl_submenu" ] || crawl_greyed_now=""
    fi
    return 0
}

# The pattern $1 of a row with its placeholders filled in, into crawl_pattern_text: %panel the
# panel's title, %title the title of the dialog of the object the row acts on ($2).
crawl_pattern() {
    crawl_pattern_text=${1//%panel/${crawl_fact[panel]:-}}
    [ -z "$2" ] || crawl_pattern_text=${crawl_pattern_text//%title/${crawl_title[$2]:-%title}}
}

# The page a row names ($1: page-N, page+N for the N-th page the rows added, page-element) as
# its number from 1, into crawl_page_number.
crawl_page() {
    case $1 in
    page-element) crawl_page_number=${crawl_fact[page]#element } ;;
    page+*) crawl_page_number=$((${crawl_fact[pages]:-1} + ${1#page+})) ;;
    *) crawl_page_number=${1#page-} ;;
    esac
}

# Starts the reader of saved projects (project_facts) for the whole case.
crawl_facts_start() {
    rm -f "$work/facts.in" "$work/facts.out"
    mkfifo "$work/facts.in" "$work/facts.out"
    "$facts" --serve <"$work/facts.in" >"$work/facts.out" 2>/dev/null &
    crawl_facts_pid=$!
    exec {crawl_facts_w}>"$work/facts.in"
    exec {crawl_facts_r}<"$work/facts.out"
}

# The facts of the project file $1 into crawl_facts_now: its sheet's objects and its panel, as
# project_facts prints them after "sheet", "page" and "element". A reader that gives no answer
# within 120 s is started afresh, so that no later reading gets what this one left behind.
crawl_read_facts() {
    local line
    crawl_facts_now=()
    printf '%s\n' "$1" >&"$crawl_facts_w" 2>/dev/null || return 1
    while IFS= read -r -t 120 line <&"$crawl_facts_r"; do
        [ "$line" = end ] && return 0
        [ "$line" = failed ] && return 1
        [[ $line =~ ^(sheet|page|element)\  ]] && crawl_facts_now+=("$line")
    done
    exec {crawl_facts_w}>&- {crawl_facts_r}<&-
    kill "$crawl_facts_pid" 2>/dev/null
    wait "$crawl_facts_pid" 2>/dev/null
    crawl_facts_start
    return 1
}

# The line of the facts ($1: now or before) whose object (after "sheet N") begins with $2, into
# crawl_fact_line; fails when there is none.
crawl_fact_of() {
    local -n facts=crawl_facts_$1
    local line
    crawl_fact_line=""
    for line in "${facts[@]}"; do
        [[ $line =~ ^sheet\ [0-9]+\ (.*)$ && "${BASH_REMATCH[1]} " == "$2 "* ]] && crawl_fact_line=$line && return 0
    done
    return 1
}

# The line of the facts ($1) of the element of class and name $2 ("CLASS NAME"), into
# crawl_fact_line; fails when there is none.
crawl_element_of() {
    local -n facts=crawl_facts_$1
    local line class name
    read -r class name <<<"$2"
    crawl_fact_line=""
    for line in "${facts[@]}"; do
        [[ $line =~ ^element\ [0-9]+\ "$class"\ .*\ "$name"$ ]] && crawl_fact_line=$line && return 0
    done
    return 1
}

# How many lines of the facts ($1) match the pattern $2, into crawl_fact_count.
crawl_count() {
    local -n facts=crawl_facts_$1
    local line
    crawl_fact_count=0
    for line in "${facts[@]}"; do
        [[ $line =~ $2 ]] && crawl_fact_count=$((crawl_fact_count + 1))
    done
}

# The caption of page $2 (from 1) in the facts ($1), into crawl_fact_line.
crawl_page_caption() {
    local -n facts=crawl_facts_$1
    local line
    crawl_fact_line=""
    for line in "${facts[@]}"; do
        [[ $line == "page $(($2 - 1)) "* ]] && crawl_fact_line=${line#page * } && return 0
    done
    return 1
}

# Saves the project as "Speichern" does (its menu item clicked) and reads it again; checks the
# change $1 the row $2 made to its object $3 against the last reading (see @saved), tells what
# it saw into crawl_seen and fails when the change is not there. The program has handled the
# row once it answers; a change it makes later still (a loaded machine) is waited for, saving
# again, up to 30 s.
crawl_check_saved() {
    local entry check what kind end facts_read seen=("${crawl_seen[@]}")
    end=$(($(now_ms) + 30000))
    while :; do
        # The toolbar's "Speichern", as "Speichern" of the file menu saves.
        crawl_look "$main" ${crawl_place[button tb_Save]} 1
        crawl_settle "the save after $2"
        facts_read=""
        crawl_read_facts "$work/prog/Beispiele/$crawl_example" && facts_read=1
        [ -n "$facts_read" ] && [ -z "$crawl_stuck" ] && (($(now_ms) < end)) || break
        crawl_facts_missing=""
        crawl_facts_quiet=1
        for entry in "${crawl_later[@]}" "$1|$2|$3"; do
            IFS='|' read -r check what kind <<<"$entry"
            crawl_check_fact "$check" "$what" "$kind"
        done
        crawl_facts_quiet=""
        crawl_seen=("${seen[@]}")
        [ -n "$crawl_facts_missing" ] || break
        sleep 0.5
    done
    if [ -z "$facts_read" ]; then
        fail "$2: the saved project could not be read"
    else
        for entry in "${crawl_later[@]}" "$1|$2|$3"; do
            IFS='|' read -r check what kind <<<"$entry"
            crawl_check_fact "$check" "$what" "$kind"
        done
    fi
    crawl_later=()
    crawl_facts_before=("${crawl_facts_now[@]}")
}

# Checks the change $1 the row $2 made to its object $3 between the last two readings of the
# saved project (see @saved), tells what it saw into crawl_seen and fails when the change is not
# there.
crawl_check_fact() {
    local check=$1 what=$2 kind=$3 key="" got="" want n before now
    local -a f0=() f1=()
    [ -z "$kind" ] || key=${crawl_identity[$kind]:-}
    case $check in
    mirrored)
        # The flag follows the place: "sheet N macro X Y FLAG", "sheet N component CLASS X Y FLAG".
        n=5
        [ "$kind" = macro ] || n=6
        crawl_fact_of before "$key" && read -r -a f0 <<<"$crawl_fact_line"
        crawl_fact_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        [ -n "${f0[n]:-}" ] && [ -n "${f1[n]:-}" ] && [ "${f0[n]}" != "${f1[n]}" ] && got=1
        crawl_seen+=("the saved project has the $kind's mirror flag at ${f1[n]:-none}, ${f0[n]:-none} before")
        ;;
    last | first)
        crawl_fact_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        crawl_count now '^sheet '
        if [ "$check" = first ]; then want=0; else want=$((crawl_fact_count - 1)); fi
        [ "${f1[1]:-none}" = "$want" ] && got=1
        crawl_seen+=("the saved project has the $kind at place ${f1[1]:-none} of the sheet's order")
        ;;
    added | removed)
        crawl_count before '^sheet '
        before=$crawl_fact_count
        crawl_count now '^sheet '
        now=$crawl_fact_count
        if [ "$check" = added ]; then
            ((now > before)) && got=1
        else
            ((now < before)) && { [ -z "$key" ] || ! crawl_fact_of now "$key"; } && got=1
        fi
        crawl_seen+=("the saved project holds $now objects, $before before")
        ;;
    renamed:*)
        crawl_fact_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        [ "${f1[*]:6}" = "${check#renamed:}" ] && got=1
        crawl_seen+=("the saved project names the macro \"${f1[*]:6}\"")
        ;;
    element-last | element-first)
        crawl_element_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        crawl_count now '^element '
        if [ "$check" = element-first ]; then want=0; else want=$((crawl_fact_count - 1)); fi
        [ "${f1[1]:-none}" = "$want" ] && got=1
        crawl_seen+=("the saved panel has the element at place ${f1[1]:-none} of its stacking order")
        ;;
    decor-added* | decor-removed)
        # One decor element of the class more (any class when none is named), or one fewer.
        n=${check#decor-added:}
        [[ $check == decor-added:* ]] || n='[A-Za-z]+'
        crawl_count before "^element [0-9]+ $n .* decor "
        before=$crawl_fact_count
        crawl_count now "^element [0-9]+ $n .* decor "
        now=$crawl_fact_count
        if [ "$check" = decor-removed ]; then ((now == before - 1)) && got=1; else ((now == before + 1)) && got=1; fi
        n=${check#decor-added}
        crawl_seen+=("the saved panel holds $now decor elements${n#decor-removed}, $before before")
        ;;
    pages:*)
        crawl_count before '^page '
        before=$crawl_fact_count
        crawl_count now '^page '
        now=$crawl_fact_count
        ((now == before ${check#pages:})) && got=1
        crawl_seen+=("the saved panel has $now pages, $before before")
        ;;
    element-page:*)
        want=${check#element-page:}
        case $want in
        last)
            crawl_count now '^page '
            want=$crawl_fact_count
            ;;
        element)
            crawl_page page-element
            want=$crawl_page_number
            ;;
        esac
        crawl_element_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        n=none
        [ -z "${f1[3]:-}" ] || n=$((f1[3] + 1))
        [ "$n" = "$want" ] && got=1
        crawl_seen+=("the saved panel has the element on page $n")
        ;;
    moved:*)
        local dx dy grid=${crawl_fact[grid]:-16}
        IFS=, read -r dx dy <<<"${check#moved:}"
        dx=${dx//G/$grid}
        dy=${dy//G/$grid}
        crawl_element_of before "$key" && read -r -a f0 <<<"$crawl_fact_line"
        crawl_element_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        [ -n "${f0[5]:-}" ] && [ -n "${f1[5]:-}" ] && ((f1[4] - f0[4] == dx && f1[5] - f0[5] == dy)) && got=1
        crawl_seen+=("the saved panel has the $kind moved by $((${f1[4]:-0} - ${f0[4]:-0})),$((${f1[5]:-0} - ${f0[5]:-0}))")
        ;;
    aligned:*)
        local grid=${crawl_fact[grid]:-16} edge=""
        crawl_element_of now "$key" && read -r -a f1 <<<"$crawl_fact_line"
        if [ -n "${f1[7]:-}" ]; then
            case ${check#aligned:} in
            left) edge=${f1[4]} ;;
            right) edge=$((f1[4] + f1[6])) ;;
            top) edge=${f1[5]} ;;
            bottom) edge=$((f1[5] + f1[7])) ;;
            # Half the size rounded as the designer rounds it: halves to the even number.
            hcentre) edge=$((f1[4] + f1[6] / 2 + ((f1[6] % 2 == 1 && (f1[6] / 2) % 2 == 1) ? 1 : 0))) ;;
            vcentre) edge=$((f1[5] + f1[7] / 2 + ((f1[7] % 2 == 1 && (f1[7] / 2) % 2 == 1) ? 1 : 0))) ;;
            esac
        fi
        [ -n "$edge" ] && ((edge % grid == 0)) && got=1
        crawl_seen+=("the saved panel has the $kind's ${check#aligned:} at ${edge:-none}")
        ;;
    swapped:*)
        local a b a0 b0 a1 b1
        IFS=, read -r a b <<<"${check#swapped:}"
        crawl_page "page$a"
        a=$crawl_page_number
        crawl_page "page$b"
        b=$crawl_page_number
        crawl_page_caption before "$a" && a0=$crawl_fact_line
        crawl_page_caption before "$b" && b0=$crawl_fact_line
        crawl_page_caption now "$a" && a1=$crawl_fact_line
        crawl_page_caption now "$b" && b1=$crawl_fact_line
        [ -n "${a0:-}" ] && [ "${a0:-}" != "${b0:-}" ] && [ "${a1:-}" = "${b0:-}" ] && [ "${b1:-}" = "${a0:-}" ] && got=1
        crawl_seen+=("the saved panel's pages $a and $b are named \"${a1:-}\", \"${b1:-}\", \"${a0:-}\", \"${b0:-}\" before")
        ;;
    esac
    if [ -n "${crawl_facts_quiet:-}" ]; then
        [ -n "$got" ] || crawl_facts_missing=1
        return 0
    fi
    [ -n "$got" ] || fail "$what: the saved project does not show it ($check): ${crawl_seen[-1]:-}"
}

# Tries one row of the table, once or (a row that opens a window) twice, and closes what it
# opened. In edit mode a row fails when its object or its command is not there, when the
# command is greyed out where the row does not say why or offered where it says it is greyed,
# when it opens no window or another than the one it names, when the box it expects says
# something else, when the opener, the clipboard or the saved project do not show what it did,
# or when it shows an error box or writes to the error output; what the row says may happen is
# told instead.
crawl_command() {
    local line=$1 word expect_window="" greyed_ok="" leave strict_row="" asks="" hangs="" kind a b c
    local opener="" clipboard="" saved="" button="" want_menu="" later=""
    local -a flags=()
    crawl_box_ok=""
    crawl_says=""
    crawl_type=""
    # The command's words come before the first " @", the flags after it, each with its text.
    read -r kind a b c <<<"${line%% @*}"
    if [[ $line == *" @"* ]]; then
        word="@${line#* @}"
        IFS=$'\x01' read -r -a flags <<<"${word// @/$'\x01'}"
    fi
    for word in "${flags[@]}"; do
        word=${word#@}
        case $word in
        window:*) expect_window=${word#window:} ;;
        greyed:*) greyed_ok=${word#greyed:} ;;
        box:*) crawl_box_ok=${word#box:} ;;
        asks:*)
            crawl_box_ok=${word#asks:}
            asks=1
            ;;
        says:*) crawl_says=${word#says:} ;;
        opener:*) opener=${word#opener:} ;;
        clipboard:*) clipboard=${word#clipboard:} ;;
        saved:*) saved=${word#saved:} ;;
        type:*) crawl_type=${word#type:} ;;
        button:*) button=${word#button:} ;;
        menu) want_menu=1 ;;
        later) later=1 ;;
        hangs) hangs=3 ;;
        drops) hangs=drop ;;
        strict) strict_row=1 ;;
        esac
    done
    if [ "$kind" = double ]; then
        crawl_doubles "$a"
    elif [ "$kind" = operate ]; then
        crawl_operate
    elif [ "$kind" = check ]; then
        crawl_check_stepping
    elif [ "$crawl_mode" = edit ] && [ -n "$expect_window" ] && [ -z "$crawl_type" ]; then
        for leave in cancel ${crawl_full:+ok}; do crawl_once "$kind" "$a" "$b" "$c" "$leave"; done
    elif [ -n "$crawl_type" ]; then
        crawl_once "$kind" "$a" "$b" "$c" ok
    else
        crawl_once "$kind" "$a" "$b" "$c" cancel
    fi
}

crawl_once() {
    local kind=$1 a=$2 b=$3 c=$4 leave=$5 at window began=$EPOCHREALTIME what strict="" pressed=""
    local target="" sub key pattern title ok offered got line
    what="$kind $a${b:+ $b}${c:+ $c}"
    [ "$crawl_mode" = edit ] || [ -n "$strict_row" ] && strict=1
    crawl_row_begin
    [ -z "$clipboard" ] || crawl_clipboard clear
    case $kind in
    menu)
        at=${crawl_place[menu $a]}
        if [ -z "${crawl_place[item $a $b]:-}" ]; then
            if [ -n "$strict" ]; then fail "the menu $a does not show $b"; else crawl_seen=("not shown"); fi
            crawl_said "$what" "nothing" "$began"
            return 0
        fi
        pressed="\"${crawl_caption[$a $b]:-$b}\" in the menu \"${crawl_caption[menu $a]:-$a}\""
        crawl_look "$main" $at 1
        # During a run the editor's menus are locked. In edit mode a part that hangs at the
        # pointer after a paste is dropped by the first click.
        if ! crawl_click_item "$a" "$b" && [ -n "$strict" ]; then
            crawl_look "$main" $at 1
            crawl_click_item "$a" "$b" || fail "the menu $a did not open"
        fi
        ;;
    popup)
        at=${crawl_place[target $a]:-}
        window=$main
        [[ $a == element || $a == decor || $a == instrument-* ]] && window=$panel
        if [ -z "$at" ] || [ -z "$window" ]; then
            if [ "$a" = hardware ]; then
                crawl_seen=("does not apply: the example has no hardware component")
            elif [ -n "$strict" ]; then
                fail "$what: no $a to right-click"
            else
                crawl_seen=("not shown")
            fi
            crawl_said "$what" "nothing" "$began"
            return 0
        fi
        target=$a
        sub=$c
        if [[ $sub == page-* || $sub == page+* ]]; then
            crawl_page "$sub"
            sub="page-$crawl_page_number"
        fi
        pressed="\"${crawl_caption[$a $b]:-${b//_/ }}\"${c:+ → \"${sub//_/ }\"} in the popup of the ${crawl_object[$a]:-$a} at ${at/ /,}"
        if [ -z "${crawl_place[item $a $b]:-}" ]; then
            if [ -n "$strict" ]; then fail "the popup of the $a does not show $b"; else crawl_seen=("not shown"); fi
            crawl_said "$what" "nothing" "$began"
            return 0
        fi
        crawl_look "$window" $at 3
        # A right click drops what hangs at the pointer after a paste; the next one opens the
        # popup. During a run the sheet has no popup, and an element may have one of its own.
        crawl_menu_shown
        if [ -z "$crawl_menu_line" ] && [ -n "$strict" ]; then
            crawl_look "$window" $at 3
            crawl_menu_shown
            [ -n "$crawl_menu_line" ] || fail "$what: the popup did not open"
        fi
        if crawl_click_item "$a" "$b" ${c:+submenu} && [ -n "$c" ]; then
            if [ -n "$crawl_greyed_now" ] || [ -z "$crawl_submenu" ]; then
                # The submenu's parent is greyed out: its item is out of reach.
                crawl_greyed_now=1
                crawl_seen+=("\"${b//_/ }\" greyed out, no submenu")
            else
                crawl_click_item "$b" "$sub"
            fi
        fi
        ;;
    button)
        at=${crawl_place[button $a]:-}
        if [ -z "$at" ]; then
            fail "no button $a"
            return 0
        fi
        pressed="the button $a at ${at/ /,}"
        crawl_look "$main" $at 1
        ;;
    panelbutton)
        if [ "$crawl_mode" = edit ]; then at=${crawl_place[button panel $a]:-}; else at=${crawl_place[button panel-run $a]:-}; fi
        if [ -z "$at" ] || [ -z "$panel" ]; then
            crawl_seen=("does not apply: the panel shows no $a in $crawl_mode mode")
            crawl_said "$what" "nothing" "$began"
            return 0
        fi
        pressed="the panel's button $a at ${at/ /,}"
        target=mover
        crawl_look "$panel" $at 1
        ;;
    key)
        window=$main
        [ "$a" = panel ] && window=$panel
        if [ -z "$window" ]; then
            fail "$what: no panel window"
            return 0
        fi
        pressed="$b in the $a window"
        target=mover
        xdotool windowfocus --sync "$window" key "$b" 2>/dev/null
        crawl_look
        ;;
    click)
        at=${crawl_place[target $a]:-}
        # What the pastes dropped lies where the last drop was.
        [ "$a" = drop ] && [ -n "${crawl_drop_at:-}" ] && at=$crawl_drop_at
        window=$main
        [ "$a" = mover ] && window=$panel
        if [ -z "$at" ]; then
            if [ "$a" = mover ]; then
                crawl_seen=("does not apply: the panel had no room for the switch the crawl added")
            else
                fail "$what: no $a to click"
            fi
            crawl_said "$what" "nothing" "$began"
            return 0
        fi
        local clicked="the ${crawl_object[$a]:-$a}"
        [ "$a" = drop ] && [ -n "${crawl_drop_at:-}" ] && clicked=$crawl_drop_what
        pressed="a click on ${clicked} at ${at/ /,}"
        crawl_look "$window" $at 1
        ;;
    tab | tabpopup)
        crawl_page "$a"
        key="tab page-$crawl_page_number"
        at=${crawl_place[$key]:-}
        if [ -z "$at" ] || [ -z "$panel" ]; then
            # The targets tool measures every tab the strip shows once the rows have added
            # their pages; one it did not has no room there, even on the widened panel.
            crawl_seen=("does not apply: the panel's tab strip has no room for the tab of page $crawl_page_number")
            crawl_said "$what" "nothing" "$began"
            return 0
        fi
        pressed="the tab of page $crawl_page_number at ${at/ /,}"
        crawl_look "$panel" $at 1
        if [ "$kind" = tabpopup ]; then
            pressed+=", then \"${b//_/ }\" in its popup"
            crawl_look "$panel" $at 3
            crawl_menu_awaited
            crawl_click_item tabs "$b" || fail "$what: the tab's popup did not open or lacks $b"
        fi
        ;;
    esac
    if [ -n "$strict" ] && [ -n "$crawl_greyed_now" ]; then
        if [ -n "$greyed_ok" ]; then
            crawl_seen+=("greyed out: $greyed_ok")
        elif [ "$crawl_mode" = run ] && [ -z "$strict_row" ]; then
            crawl_seen+=("greyed out during the run")
        else
            fail "$what is greyed out"
        fi
    elif [ -n "$strict" ] && [ -n "$greyed_ok" ] && [ "$kind" != key ]; then
        fail "$what is offered, though the row says it is greyed out here: $greyed_ok"
    fi
    crawl_settle "$what" "$leave"
    offered=1
    [ -z "$button" ] || [ -n "${crawl_place[button panel-run $button]:-}" ] || offered=""
    if [ -n "$strict" ] && [ -n "$expect_window$asks" ] && [ -z "$crawl_greyed_now" ] && ((crawl_opened == 0)) &&
        [ -n "$offered" ]; then
        crawl_late_window "$what" "$leave"
        ((crawl_opened > 0)) || fail "$what opened no window"
    fi
    if [ -z "$offered" ]; then
        # The panel offers no such button in this mode: its key does nothing.
        ((crawl_opened == 0)) || fail "$what opened a window, though the panel shows no $button"
        crawl_seen+=("(the panel shows no $button)")
    elif [ -n "$strict" ] && [ -z "$crawl_greyed_now" ]; then
        if [ -n "$expect_window" ] && ((crawl_opened > 0)); then
            crawl_pattern "$expect_window" "$target"
            pattern=$crawl_pattern_text
            ok=""
            for title in "${crawl_titles[@]}"; do
                # shellcheck disable=SC2053
                [[ $title == $pattern ]] && ok=1
            done
            [ -n "$ok" ] || fail "$what opened \"${crawl_titles[0]}\", not \"$pattern\""
        fi
        if [ -n "$crawl_says" ] && ((crawl_opened > 0)); then
            # shellcheck disable=SC2053
            [[ ${crawl_box_says,,} == ${crawl_says,,} ]] || fail "$what: the box says \"$crawl_box_says\", not \"$crawl_says\""
        fi
        if [ -n "$want_menu" ]; then
            if ((crawl_menus > 0)); then crawl_seen+=("a menu"); else fail "$what opened no menu"; fi
        fi
        if [ -n "$opener" ]; then
            if wait_for 'crawl_read_lines "$work/opened.log"; [ "${#crawl_file_lines[@]}" -gt "$crawl_opener_before" ]' 10; then
                got="${crawl_file_lines[*]:crawl_opener_before}"
                crawl_seen+=("the opener got $got")
                # shellcheck disable=SC2053
                [[ $got == *$opener* ]] || fail "$what handed the opener $got, not $opener"
            else
                fail "$what handed the opener nothing"
            fi
        fi
        if [ -n "$clipboard" ]; then
            crawl_clipboard
            if [ "$clipboard" = image ] && [[ " ${crawl_clip[*]} " == *" image/"* ]]; then
                crawl_seen+=("a picture on the clipboard")
            elif [ "$clipboard" = text ] && [[ " ${crawl_clip[*]} " == *" UTF8_STRING "* ]]; then
                crawl_seen+=("text on the clipboard")
            else
                fail "$what put no $clipboard on the clipboard (${crawl_clip[*]})"
            fi
        fi
    fi
    if [ "$hangs" = drop ] && [ -n "${crawl_place[target drop]:-}" ] && [ "$crawl_mode" = edit ] &&
        [ -z "$crawl_stuck" ] && [ -z "$crawl_greyed_now" ] && kill -0 "$pid" 2>/dev/null; then
        # The drop place: a click there drops what hangs at the pointer, each drop a little
        # beside the last, so that a wire dropped is not laid on one dropped before (the two
        # would become one): six steps down to the right, then six down to the left, so that
        # the second six lie on none of the first (a wire through the middle of a block
        # dropped later takes the click meant for the block).
        # A popup row on an object drops its copies at the place measured for that kind of
        # object, where they cover neither the example nor the copies of another kind; the
        # others (the background's, the toolbar's and the menu's pastes) at the drop place.
        local seen=("${crawl_seen[@]}") dx dy step side=1 place=drop n
        [ "$kind" = popup ] && [ -n "${crawl_place[target drop-$a]:-}" ] && place=drop-$a
        read -r dx dy <<<"${crawl_place[target $place]}"
        n=$(((${crawl_drops[$place]:-0} + 1) % 12))
        crawl_drops[$place]=$n
        step=$((n % 6))
        ((n < 6)) || side=-1
        crawl_drop_at="$((dx + side * 12 * step)) $((dy + 12 * step))"
        crawl_drop_what="what the last paste dropped on ${crawl_object[$place]:-the drop place}"
        crawl_look "$main" $crawl_drop_at 1
        crawl_settle "the click that drops what $what left hanging"
        crawl_seen=("${seen[@]}" "a click on the drop place dropped what hung at the pointer")
    elif [ -n "$hangs" ] && [ -n "$crawl_rest" ] && [ "$crawl_mode" = edit ] && [ -z "$crawl_stuck" ] &&
        kill -0 "$pid" 2>/dev/null; then
        # Where the pointer rests: a right click there ends a placement (or, with nothing
        # hanging, opens a popup that is closed again).
        local seen=("${crawl_seen[@]}")
        crawl_look 0 $crawl_rest 3
        crawl_settle "the click that ends what $what left hanging"
        crawl_seen=("${seen[@]}" "a right click beside it ended the placement")
    fi
    if [ -n "$saved" ] && [ "$crawl_mode" = edit ] && [ -z "$crawl_stuck" ] && [ -z "$crawl_greyed_now" ] &&
        kill -0 "$pid" 2>/dev/null; then
        [[ $kind == popup || $kind == click ]] && target=$a
        if [ -n "$later" ]; then
            # Checked with the saved project of the next row that saves it.
            crawl_later+=("$saved|$what|$target")
            crawl_seen+=("(checked in the project the next check saves)")
        else
            crawl_check_saved "$saved" "$what" "$target"
        fi
    fi
    # The machine has no sound device and no MIDI sequencer: the sound and MIDI libraries say
    # so on the error output, and so does a pasted media element's player ("media: Kein
    # Audiogerät", the device, not the program); the media library tells there which file it
    # opens (a pasted media element's, through the program's gate).
    if [ -n "$strict" ]; then
        crawl_read_lines "$work/stderr.$crawl_mode"
        for line in "${crawl_file_lines[@]:crawl_errors_before}"; do
            [[ -z $line || $line == "media: Kein Audiogerät"* || $line =~ ^(ALSA\ lib\ |PulseAudioService:\ |Midi[A-Za-z]*Alsa::|\[[A-Za-z0-9_]*\ @\ 0x[0-9a-f]*\]\ Opening\ ) ]] && continue
            fail "$what wrote to the error output: ${crawl_file_lines[*]:crawl_errors_before:5}"
            break
        done
    fi
    crawl_said "$what${expect_window:+ ($leave)}" "${pressed:-nothing}" "$began"
}

# Where the pointer rests between clicks: on the free place of the sheet the targets tool
# found, on the screen, so that what hangs at the pointer after a paste stays inside the sheet's
# view, away from the edges where the view would scroll on its own. The X helper is told.
crawl_set_rest() {
    local X Y bx by
    crawl_rest=""
    eval "$(xdotool getwindowgeometry --shell "$main" 2>/dev/null | grep '^[XY]=')"
    [ -n "${X:-}" ] && [ -n "${crawl_place[target background]:-}" ] || return 0
    read -r bx by <<<"${crawl_place[target background]}"
    crawl_rest="$((X + bx)) $((Y + by))"
    crawl_ask "rest $crawl_rest"
}

# A double click on every object of $1 (sheet or panel) the targets tool found (decor: on the
# decor element the popup's rows added), each left once with Cancel and once with OK; one
# without properties must open nothing, the others the dialog of their own.
crawl_doubles() {
    local where=$1 key window=$main at leave found=0 began pattern title ok keys
    [ "$where" = sheet ] || window=$panel
    if [ "$where" = decor ]; then keys=decor; else keys=$(crawl_objects "$where"); fi
    for key in $keys; do
        if [ "$where" = decor ]; then at=${crawl_place[target decor]:-}; else at=${crawl_place[double $key]}; fi
        [ -n "$at" ] || continue
        found=1
        for leave in cancel ${crawl_full:+ok}; do
            began=$EPOCHREALTIME
            crawl_row_begin
            crawl_look double "$window" $at 1
            crawl_settle "a double click on the ${crawl_object[$key]}" "$leave"
            if [ "$crawl_mode" != edit ]; then
                :
            elif [ -n "${crawl_quiet[$key]:-}" ]; then
                ((crawl_opened == 0)) || fail "a double click on the ${crawl_object[$key]}, which has no properties, opened a window"
            else
                ((crawl_opened > 0)) || crawl_late_window "a double click on the ${crawl_object[$key]}" "$leave"
                if ((crawl_opened == 0)); then
                    fail "a double click on the ${crawl_object[$key]} opened no window"
                else
                    crawl_pattern "%title" "$key"
                    pattern=$crawl_pattern_text
                    ok=""
                    for title in "${crawl_titles[@]}"; do [ "$title" = "$pattern" ] && ok=1; done
                    [ -n "$ok" ] || fail "a double click on the ${crawl_object[$key]} opened \"${crawl_titles[0]}\", not its own \"$pattern\""
                fi
            fi
            crawl_said "double $where ($leave)" "twice on the ${crawl_object[$key]} at ${at/ /,}" "$began"
            [ "$crawl_mode" = edit ] || break
        done
        [ -z "$crawl_stuck" ] || return 0
    done
    if ((found == 0)); then
        if [ "$crawl_mode" = edit ]; then fail "double $where: nothing to double-click"; else echo "  double $where: not shown"; fi
    fi
}

# What the example's row (crawl_example_table) expects of its run, into crawl_expects.
crawl_read_expects() {
    local line word
    declare -gA crawl_expects=()
    line=$(crawl_example_table | grep -F "$1 @" | head -1)
    [ -n "$line" ] || return 0
    while IFS= read -r word; do
        [[ $word =~ ^(run-ends|run-asks):(.*)$ ]] && crawl_expects[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
    done < <(sed 's/ @/\n/g' <<<"${line#* @}")
}

# Waits for the run to start: the safety copy it writes, or a window that asks something
# first. Succeeds when the run started; a question is named, closed, and ends the pass unless
# the example's row expects it.
crawl_run_started() {
    local line id type title end
    end=$(($(now_ms) + 60000))
    while (($(now_ms) < end)); do
        [ -f "$work/prog/Backup.prj" ] && return 0
        while read -r id type _ _ _ _ title; do
            [ "$type" = dialog ] || continue
            crawl_box_texts
            if [ -n "${crawl_expects[run-asks]:-}" ]; then
                echo "  run: \"$title\" asks before the run starts${crawl_box_says:+: \"$crawl_box_says\"}; as the example's row expects: ${crawl_expects[run-asks]}"
            else
                fail "run: \"$title\" kept the run from starting${crawl_box_says:+: \"$crawl_box_says\"}"
            fi
            xdotool windowfocus --sync "$id" key Escape 2>/dev/null
            return 1
        done < <("$crawl_x" windows)
        sleep 0.1
    done
    fail "run: the simulation did not start"
    return 1
}

# One pass of the table over the example $1 in the program folder's examples: in edit mode, or
# during a run when $2 is "run". The program must survive every command and end with SIGTERM
# within the close guard's time, with exit code 0.
crawl_pass() {
    local example=$1 mode=$2 line started code title
    crawl_mode=$mode
    crawl_example=$example
    rm -f "$work/prog/Backup.prj"
    declare -gA crawl_maps=()
    # The texts of the boxes are logged by the preloaded box_texts; under the sanitizers it
    # comes before their run-time library, which then lets it be.
    (
        cd "$work" || exit 1
        export LD_PRELOAD="$box_texts" ZEN_BOX_TEXTS="$work/boxes.log"
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
        if [ "$mode" = run ]; then
            exec "$work/prog/zenvarit40" "$work/prog/Beispiele/$example" /RUN 2>"$work/stderr.$mode"
        else
            exec "$work/prog/zenvarit40" "$work/prog/Beispiele/$example" 2>"$work/stderr.$mode"
        fi
    ) &
    pid=$!
    crawl_helper_end
    coproc crawl_helper { exec "$crawl_x" serve "$pid"; }
    # The box that tells of edits kept at the last end comes before the example is open.
    main=$(window_shown '^Zenvarit 4.0' 60)
    if ! wait_for 'crawl_opened "$main"' 60; then
        fail "$mode: the editor did not show the example"
        end_program "$pid"
        return
    fi
    if [ "$mode" = run ] && ! crawl_run_started; then
        end_program "$pid"
        return
    fi
    title=${crawl_fact[panel]:-}
    panel=$(xdotool search --onlyvisible --name "^$(printf '%s' "$title" | sed 's/[][\.*^$]/\\&/g')\$" | head -1)
    crawl_panel_hex=""
    declare -gA crawl_base=()
    crawl_base[$(printf '0x%x' "$main")]=1
    if [ -n "$panel" ]; then
        # Where the targets were measured: below the editor.
        crawl_panel_hex=$(printf '0x%x' "$panel")
        crawl_base[$crawl_panel_hex]=1
        xdotool windowmove "$panel" ${crawl_place[place panel]}
    fi
    crawl_set_rest
    # What the start shows beside its windows (boxes of devices that are not there) is closed.
    crawl_look
    crawl_box_ok="the start tells of devices that are not there"
    crawl_row_begin
    crawl_says=""
    crawl_settle "$mode: the start"
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "$mode: the program ended at its start with code $?"
        return
    fi
    if [ "$mode" = run ] && ! crawl_steps 30; then
        if [ -n "${crawl_expects[run-ends]:-}" ]; then
            echo "  run: the run has ended before its pass, as the example's row expects: ${crawl_expects[run-ends]}"
        else
            fail "run: the run has ended before its pass (neither the LED of the added clock nor the rate changes)"
        fi
        terminate "$pid"
        return
    fi
    [ "$mode" = edit ] && crawl_read_facts "$work/prog/Beispiele/$example" && crawl_facts_before=("${crawl_facts_now[@]}")
    started=$(date +%s)
    crawl_stuck=""
    while read -r line; do
        crawl_command "$line"
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            code=$?
            fail "$mode: the program ended at \"$line\" with code $code"
            # A sanitizer's report is shown from its start, where it names the fault.
            if grep -q 'ERROR: \|runtime error' "$work/stderr.$mode"; then
                grep -A40 -m1 'ERROR: \|runtime error' "$work/stderr.$mode"
            else
                tail -20 "$work/stderr.$mode"
            fi
            return
        fi
        [ -z "$crawl_stuck" ] || break
    done < <(if [ "$mode" = run ]; then crawl_run_table; else crawl_table; fi |
        if [ -n "$crawl_full" ]; then cat; else grep -v ' @full'; fi)
    echo "$mode: the commands took $(($(date +%s) - started)) s"
    started=$(date +%s)
    terminate "$pid"
    code=$?
    [ "$code" -eq 0 ] || fail "$mode: SIGTERM ended the program with code $code"
    (($(date +%s) - started <= 20)) || fail "$mode: the close took $(($(date +%s) - started)) s"
    ! grep -q "did not end in time" "$work/stderr.$mode" || fail "$mode: the close guard had to end the program"
}

# A medium of some 20 KB (written by the media fixture tool) whose video track's sample tables
# claim 80,000,000 samples of one byte, named by the projector example's media player ($1 = player)
# or by the measurement example's sound module, which plays it at every edge of its clock ($1 =
# sound_module). The program refuses it as it opens it and tells why on its error output, never
# holds 400 MB over 20 s (looked at every half second; past that the run ends at once), and
# SIGTERM ends it as usual.
media_index_bomb() {
    local where=$1 limit=$((400 * 1024)) peak=0 i name
    make_program_folder zenvarit40
    "${ZEN_MEDIA_FIXTURE:?the media fixture tool}" index-bomb "$work/clip.mp4" || fail "the medium was not written"
    if [ "$where" = player ]; then
        projector_naming clip.mp4 || return
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Projektor.prj" 2>"$work/errors") &
        pid=$!
        window_shown '^Projektor$' 60 >/dev/null || fail "the project did not open"
    else
        cp "$work/clip.mp4" "$work/clip.wav"
        # The sound module's file name: a raw block of a length byte and 255 bytes after its
        # caption "Soundmodul".
        name=$(grep -obUa 'Soundmodul' "$program_dir/Beispiele/Messwerte.prj" | head -1 | cut -d: -f1)
        [ -n "$name" ] || fail "the measurement example has no sound module"
        name=$((name + 10))
        { bytes_of "$program_dir/Beispiele/Messwerte.prj" 0 "$name"; printf '\x08clip.wav'; head -c 247 /dev/zero
          tail -c +$((name + 257)) "$program_dir/Beispiele/Messwerte.prj"; } >"$work/Messwerte.prj"
        rm -f "$work/prog/Backup.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Messwerte.prj" /RUN 2>"$work/errors") &
        pid=$!
        wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the run did not start"
    fi
    for ((i = 0; i < 40; i++)); do
        peak=$(peak_memory "$pid")
        [ "${peak:-0}" -lt "$limit" ] || break
        sleep 0.5
    done
    echo "$where: the program held at most $((peak / 1024)) MB"
    [ "${peak:-0}" -lt "$limit" ] || fail "$where: the program held $((peak / 1024)) MB"
    grep -qE 'Tabellen der Datei|tables of the file|tables du fichier' "$work/errors" ||
        fail "$where: the refusal was not told: $(head -c 400 "$work/errors")"
    end_before_the_cap "$pid" TERM "$where"
}

# The mail project whose attachment "Messdaten.csv" is a file of 200 MB (sparse) beside the
# project, mailed at every clock edge to a mail server that reads a message's text at about a
# megabyte a second. Escape stops the run while the first attachment is under way: the send is
# cut, the server never gets the line that ends that message (nor any other) and keeps
# nothing; SIGTERM then ends the program as usual.
mail_stopped_during_a_send() {
    local smtp=${ZEN_FAKE_SMTP:?the fake mail server} log="$work/smtp.log" server main
    make_program_folder zenvarit40
    mkdir -p "$work/proj"
    cp "$here/fixtures/Mail attachment.prj" "$work/proj/Mail.prj"
    truncate -s 200M "$work/proj/Messdaten.csv"
    "$smtp" 2525 "$log" slow &
    server=$!
    wait_for 'grep -q LISTENING "$log" 2>/dev/null' 10 || fail "the fake mail server did not start"
    run_mail_project "$work/proj" "$work/proj/Mail.prj"
    wait_for 'grep -q "^DATA-BYTES" "$log"' 60 || fail "no attachment went to the server: $(tail -5 "$log")"
    if main=$(window_shown '^Zenvarit 4.0 - ' 10); then
        focus_window "$main" || true
        xdotool key Escape
    else
        fail "the main window is not shown"
    fi
    wait_for 'grep -q "^CUT" "$log"' 30 || fail "the stop did not cut the send: $(tail -5 "$log")"
    echo "cut after $(grep '^DATA-BYTES' "$log" | tail -1)"
    ! grep -q "^END-OF-DATA" "$log" || fail "the server got the end of a message cut short ($(grep -c '^END-OF-DATA' "$log") times)"
    end_before_the_cap "$pid" TERM "after the stop"
    ! grep -q "^END-OF-DATA" "$log" || fail "the server got the end of a message at the close"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
}

# Starts the project $1 (in $work) with /RUN on the stand-ins of the vendor libraries, their
# calls logged to $log and the entries $2 (comma-separated) held from the moment the file
# $work/hold exists: for ever, or $3 ms when given. The error output goes to $work/errors; pid
# is the program's. Answers the question before the start; fails when the run does not start.
run_with_held_calls() {
    rm -f "$work/hold"
    (cd "$work" && LD_LIBRARY_PATH="$stubs" ZEN_STUB_LOG="$log" ZEN_STUB_PHIDGET_COUNTS=8,8,8 ZEN_STUB_HOLD="$2" \
        ZEN_STUB_HOLD_FROM="$work/hold" ZEN_STUB_HOLD_MS="${3:-}" exec "$work/prog/zenvarit40" "$work/$1" /RUN \
        2>"$work/errors") &
    pid=$!
    let_the_project_run
}

# The exit code of a forced end: a card was left in a call that did not return, or the close
# guard ended the program.
kForcedEnd=1

# The calls of the LabJack U3's library.
u3_calls='^(OpenLabJack|eGet|ePut|AddRequest|GoOne|GetResult)\('

# The project of labjack_phidgets_loopback run with the entries $1 held from $work/hold on (for
# $2 ms each, or for ever); returns once the first counter has counted (the InterfaceKit's output,
# its Q1, went high a second time).
run_labjack_phidgets_held() {
    make_program_folder zenvarit40
    cp "$here/fixtures/LabJack Phidgets.prj" "$work/LabJack Phidgets.prj"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    run_with_held_calls "LabJack Phidgets.prj" "$1" "${2:-}"
    wait_for '[ "$(grep -c "^CPhidgetInterfaceKit_setOutputState(7,0,1)" "$log" 2>/dev/null)" -ge 2 ]' 30 ||
        fail "the cards were never written"
}

# Holds the U3's calls from now on and waits until the running step is held in one of them (the
# stand-in tells it); held_at is that call's line in $log.
hold_a_u3_step() {
    : >"$work/hold"
    wait_for 'held_at=$(grep -nE "^# held ${u3_calls#^}" "$log" | head -1 | cut -d: -f1); [ -n "$held_at" ]' 30 ||
        fail "no call of the U3 was held"
}

# A ROBO Interface beside a relay card whose relays are on until the stop (the project of
# robo_quancom), the stand-in of one of their libraries holding one call of the stop for ever:
# SIGTERM switches the relays off before any card's stop, still stops and closes the other card,
# names the card whose call did not return in the error output, writes the side file, and the
# program ends by itself (not by the close guard) with the exit code of a forced end.
card_holds_the_stop_beside_relays() {
    local row held card relays robo off stop
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    for row in "StopFtTransferArea|ROBO Interface|QAPIExtOpenCard(64,0) QAPIExtWriteDO8(16,0,255,0) QAPIExtWriteDO8(16,0,0,0) QAPIExtCloseCard(16) |StopFtTransferArea(0) " \
        "QAPIExtWriteDO8|Quancom USBREL8|QAPIExtOpenCard(64,0) QAPIExtWriteDO8(16,0,255,0) QAPIExtWriteDO8(16,0,0,0) |StopFtTransferArea(0) CloseFtDevice(0) "; do
        IFS='|' read -r held card relays robo <<<"$row"
        # A program folder of its own for each: the first run asks before it starts.
        rm -rf "$work/prog" "$work/ROBO_Default.set"
        make_program_folder zenvarit40
        cp "$here/fixtures/ROBO.prj" "$work/ROBO.prj"
        log="$work/stub-$held.log"
        run_with_held_calls ROBO.prj "$held"
        wait_for "grep -q '^QAPIExtWriteDO8(16,0,255,0)' \"\$log\" 2>/dev/null" 30 || fail "$held: the relays were never switched on"
        : >"$work/hold"
        end_before_the_cap "$pid" TERM "$held held at the stop" 30000 "$kForcedEnd"
        grep -q "^Zenvarit: $card ([^)]*): the call $held did not return within 10 s; the card gets no further calls.$" \
            "$work/errors" || fail "$held: the card was not named: $(head -c 400 "$work/errors")"
        ! grep -q "did not end in time" "$work/errors" || fail "$held: the close guard ended the program"
        [ "$(grep '^QAPIExt' "$log" | tr '\n' ' ')" = "$relays" ] ||
            fail "$held: the relay card's calls: $(grep '^QAPIExt' "$log" | tr '\n' ' ')"
        [ "$(grep -E '^(StopFtTransferArea|CloseFtDevice)' "$log" | tr '\n' ' ')" = "$robo" ] ||
            fail "$held: the interface's stop: $(grep -E '^(StopFtTransferArea|CloseFtDevice)' "$log" | tr '\n' ' ')"
        off=$(grep -n '^QAPIExtWriteDO8(16,0,0,0)' "$log" | cut -d: -f1)
        stop=$(grep -n '^StopFtTransferArea' "$log" | cut -d: -f1)
        [ -n "$off" ] && [ -n "$stop" ] && [ "$off" -lt "$stop" ] ||
            fail "$held: the relays did not drop before the interface's stop (lines ${off:-none}, ${stop:-none})"
        [ -n "$(ini_value "$work/ROBO_Default.set" MAIN.Z8BIN2 Z)" ] || fail "$held: the side file was not written"
    done
}

# The project of labjack_phidgets_loopback, every call of whose U3 library takes 5 s once the
# run is under way, as a device that runs into its time-out: SIGTERM while a step is in such a
# call ends the run once the call has returned, without a further call of that step or a further
# step; the side file is written, the U3's stop call (5 s, within its bound) and the
# InterfaceKit's close are made, and the program ends by itself with exit code 0.
library_slow_when_closed() {
    local after
    run_labjack_phidgets_held OpenLabJack,eGet,ePut,AddRequest,GoOne,GetResult 5000
    hold_a_u3_step
    end_before_the_cap "$pid" TERM "SIGTERM while a U3 call takes 5 s" 30000
    ! grep -q "did not end in time" "$work/errors" || fail "the close guard ended the program"
    after=$(tail -n +$((${held_at:-0} + 1)) "$log")
    [ "$(grep -E "$u3_calls" <<<"$after" | tr '\n' ' ')" = "ePut(1,1000,1000,0,0) " ] ||
        fail "the U3's calls after the held one: $(grep -E "$u3_calls" <<<"$after" | tr '\n' ' ')"
    grep -q '^CPhidgetInterfaceKit_close(7)$' <<<"$after" || fail "the InterfaceKit was not closed"
    # The first counter runs on a free-running clock: its count is the run's.
    [ "$(ini_value "$work/LABJACK PHIDGETS_Default.set" MAIN.Z8BIN1 Z)" -gt 0 ] 2>/dev/null ||
        fail "the side file was not written"
}

# The same, every call of the U3 library held for ever once the run is under way: SIGTERM while
# a step is held in one. Nothing can stop the run; the close guard ends the program once the
# call's bound has passed, names the card and the call, and writes the side file from the states
# the run had at most a second before (taken after batches of steps), with the exit code of a
# forced end.
library_holds_a_step_when_closed() {
    local asked
    run_labjack_phidgets_held OpenLabJack,eGet,ePut,AddRequest,GoOne,GetResult
    # The states are taken after the first batch of steps that called a library: more than two
    # batches of 17 steps have ended once the U3 was asked that much more.
    asked=$(grep -c '^GoOne(' "$log")
    wait_for '[ "$(grep -c "^GoOne(" "$log")" -gt $((asked + 40)) ]' 30 || fail "the U3 was not stepped on"
    hold_a_u3_step
    end_before_the_cap "$pid" TERM "SIGTERM while a U3 call does not return" 30000 "$kForcedEnd"
    grep -q "^Zenvarit: LabJack U3 ([^)]*): the call [A-Za-z]* did not return within 10 s; the program ends now.$" \
        "$work/errors" || fail "the card was not named: $(head -c 400 "$work/errors")"
    [ "$(ini_value "$work/LABJACK PHIDGETS_Default.set" MAIN.Z8BIN1 Z)" -gt 0 ] 2>/dev/null ||
        fail "the side file was not written from the states taken"
}

# The DDE example with 1,024 descriptors, and a crowd of 1,100 partners that connect to its
# socket and say nothing: the program keeps at most 64 of them and its descriptors well below its
# limit, tells once (the error output and a box beside the run) that it closes the others, and
# keeps its socket. Once the crowd is gone an honest partner is served; SIGTERM ends the program
# with 0 and it writes its side file.
case_dde_server_under_a_flood() {
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/DDE.prj" "$work/"
    local partner=${ZEN_DDE_PEER:?the scripted DDE partner} socket="$work/run/zv-dde-zenvarit40-dde" crowd
    mkdir -m 700 "$work/run"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && ulimit -n 1024 && XDG_RUNTIME_DIR="$work/run" exec "$work/prog/zenvarit40" "$work/DDE.prj" /RUN \
        2>"$work/errors") &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ] && [ -S "$socket" ]' 60 || fail "the simulation did not start"
    (ulimit -n 4096 && exec "$partner" --crowd "$socket" 1100) >"$work/crowd.txt" 2>&1 &
    crowd=$!
    wait_for 'grep -q "^opened" "$work/crowd.txt"' 120 || fail "the crowd did not connect"
    grep -q "^opened 1100$" "$work/crowd.txt" || fail "the crowd: $(cat "$work/crowd.txt")"
    window_shown '^Zenvarit$' 30 >/dev/null || fail "no box tells of the partners closed"
    local descriptors
    descriptors=$(ls "/proc/$pid/fd" | wc -l)
    echo "with the crowd connected the program holds $descriptors descriptors"
    [ "$descriptors" -le 960 ] || fail "the program holds $descriptors descriptors"
    [ "$(grep -c "DDE" "$work/errors")" -eq 1 ] || fail "closed partners not told once: $(head -3 "$work/errors")"
    kill "$crowd" 2>/dev/null
    wait "$crowd" 2>/dev/null
    [ -S "$socket" ] || fail "the program's socket is gone"
    "$partner" "$socket" 4 "ADVISE MAIN_DDES1_S0" >"$work/partner.txt" || fail "the honest partner found no server"
    grep -q $'^DATA MAIN_DDES1_S0\t42,5$' "$work/partner.txt" ||
        fail "the honest partner got: $(tr '\t\n' '  ' <"$work/partner.txt")"
    [ "$(answer_boxes 8)" -eq 1 ] || fail "not exactly one box"
    end_program "$pid"
    [ -f "$work/DDE_Default.set" ] || fail "the side file was not written"
}

# The TCP example while another program holds its port 30000: the run goes on without that
# listener and the user is told once, in a box beside the run and on the error output. Started
# again once the port is free, the example listens on it and tells nothing.
case_tcp_port_taken_is_told() {
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/TCP.prj" "$work/prog/Beispiele/"
    local sink=${ZEN_TCP_SINK:?the TCP peer that holds ports} holder
    listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
    wait_for '! listening 30000 && ! listening 31000' 120 || fail "the ports 30000 and 31000 stay in use"
    "$sink" 30000 >"$work/sink.txt" &
    holder=$!
    wait_for 'grep -q listening "$work/sink.txt"' 30 || fail "the port 30000 could not be taken"
    for run in taken free; do
        rm -f "$work/prog/Backup.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/prog/Beispiele/TCP.prj" /RUN 2>"$work/errors.$run") &
        pid=$!
        wait_for '[ -f "$work/prog/Backup.prj" ] && listening 31000' 60 || fail "$run: the simulation did not start"
        local boxes
        boxes=$(answer_boxes 8)
        if [ "$run" = taken ]; then
            [ "$boxes" -eq 1 ] || fail "taken: $boxes boxes, not one"
            [ "$(grep -c 30000 "$work/errors.taken")" -eq 1 ] ||
                fail "taken: the port not told once: $(head -3 "$work/errors.taken")"
            kill -0 "$pid" 2>/dev/null || fail "taken: the program ended"
            end_program "$pid"
            kill "$holder" 2>/dev/null
            wait "$holder" 2>/dev/null
            wait_for '! listening 30000' 30 || fail "the holder kept the port"
        else
            [ "$boxes" -eq 0 ] || fail "free: $boxes boxes"
            listening 30000 || fail "free: the value link does not listen"
            grep -q 30000 "$work/errors.free" && fail "free: $(head -3 "$work/errors.free")"
            end_program "$pid"
        fi
    done
}

case "$case_name" in
editor_start_and_close)
    make_program_folder zenvarit40
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    wait_for '[ -n "$(shown_windows)" ]' 60 || fail "the editor showed no window"
    end_program "$pid"
    ini="$work/prog/Settings/VELQAR.INI"
    if [ -f "$ini" ]; then
        # The panel window keeps its default width, narrower than the tools of its strips.
        for line in '\[OPTIONS\]' 'FPGrid=16' 'FPGridColor=12632256' 'FPX=185' 'FPY=80' 'FPW=300' 'FPH=200' \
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
    # It read its project and runs: it has not closed, and the editor never showed, for 3 s (the
    # time that check needs).
    sleep 3
    kill -0 "$pid" 2>/dev/null || fail "the application closed by itself"
    shown=$(shown_windows)
    [ -z "$shown" ] || fail "windows shown: $shown"
    end_program "$pid"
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
    box=$(window_shown '^Zenvarit$' 30) || fail "no message was shown"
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
    end_program "$pid"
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
    # cascaded counters are in the side file, and the next run goes on from them. The later
    # runs are the shorter ones, so that only a restored count can end above the first. A loaded
    # machine may take a whole short run to start: the short run is tried up to four times, each
    # going on from the count saved before.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Zaehlerkette.prj" "$work/Zaehlerkette.prj"
    side="$work/ZAEHLERKETTE_Default.set"
    # The key "Z" of a section of the side file.
    count_of() {
        ini_value "$side" "$1" Z
    }
    first=""
    grown=""
    for run in 1 2 3 4 5; do
        if [ -z "$first" ]; then seconds=3; else seconds=1; fi
        start_example "Zaehlerkette.prj" "run $run: the simulation did not start"
        sleep "$seconds"
        end_program "$pid" "run $run: exit code"
        low=$(count_of MAIN.Z16BIN1)
        high=$(count_of MAIN.Z16BIN2)
        if [ -z "$low" ] || [ -z "$high" ]; then
            fail "run $run: the side file lacks the counters' Z keys"
            break
        fi
        total=$((high * 65536 + low))
        echo "run $run ($seconds s): count $total"
        if [ -z "$first" ]; then
            [ "$total" -gt 0 ] && first=$total
        elif [ "$total" -gt "$first" ]; then
            grown=$total
            break
        fi
    done
    [ -n "$first" ] || fail "the counters did not count"
    [ -z "$first" ] || [ -n "$grown" ] || fail "the count did not grow beyond $first in the next runs"
    ;;

build_application)
    # The counter-chain example opened in the editor and built through the file menu and the
    # build dialog as a user does; the editor closed. The built program, started from its
    # folder, runs the project in run-time mode (no editor window) and at SIGTERM keeps the
    # counters' counts in its own side file.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Zaehlerkette.prj" "$work/Zaehlerkette.prj"
    target="$work/compilation_zaehlerkette"
    build_in_editor "$work/Zaehlerkette.prj" "$target"
    [ -x "$target/zaehlerkette" ] || fail "no executable program in the built folder"
    [ -f "$target/comp.mod" ] || fail "no comp.mod in the built folder"
    [ -d "$target/Data" ] || fail "no Data folder in the built folder"
    if [ -x "$target/zaehlerkette" ]; then
        side="$target/COMP_Default.set"
        # A loaded machine may take a whole run to start counting: the next run goes on from the
        # saved counts, at most four runs.
        for run in 1 2 3 4; do
            (cd "$target" && exec ./zaehlerkette) &
            pid=$!
            sleep 4
            # It read its project and runs: it has not closed, and the editor never showed.
            kill -0 "$pid" 2>/dev/null || fail "the built program closed by itself"
            shown=$(shown_windows)
            [ -z "$shown" ] || fail "the built program showed: $shown"
            end_program "$pid" "built program exit code"
            low=$(ini_value "$side" MAIN.Z16BIN1 Z)
            high=$(ini_value "$side" MAIN.Z16BIN2 Z)
            [ -n "$low" ] && [ -n "$high" ] && [ $((high * 65536 + low)) -gt 0 ] && break
        done
        if [ -z "$low" ] || [ -z "$high" ]; then
            fail "the built program's side file lacks the counters' Z keys"
        elif [ $((high * 65536 + low)) -le 0 ]; then
            fail "the built program did not count"
        fi
    fi
    ;;

build_application_panel)
    # An example whose 600 x 300 panel lies low on a 1024-pixel screen, given a help file, an
    # icon and the help button, is built into a stand-alone application; then the originals of
    # the help file and the icon are moved away. The application opens its panel at 600 x 300
    # on the screen with the icon of its own folder, F1 hands the help file of its own folder
    # to the desktop, and at SIGTERM its side file keeps the panel's size.
    make_program_folder zenvarit40
    mkdir -p "$work/files" "$work/bin"
    printf 'Hilfe\r\n' >"$work/files/Hilfe.txt"
    ppmmake red 24 24 | ppmtowinicon >"$work/files/Lampe.ico" 2>/dev/null
    with_help_and_icon "$program_dir/Beispiele/Schalter und Lampe.prj" "Schalter und Lampe" \
        "$work/files/Hilfe.txt" "$work/files/Lampe.ico" >"$work/Lampe.prj" || fail "the example's panel record was not found"
    target="$work/compilation_lampe"
    build_in_editor "$work/Lampe.prj" "$target"
    [ -f "$target/Hilfe.txt" ] || fail "the help file was not copied"
    [ -f "$target/Lampe.ico" ] || fail "the icon was not copied"
    mv "$work/files" "$work/moved"
    # The desktop's opener, as the application calls it, writes down what it was given.
    printf '#!/bin/sh\necho "$1" >>"%s"\n' "$work/opened" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    if [ -x "$target/lampe" ]; then
        (cd "$target" && PATH="$work/bin:$PATH" exec ./lampe) &
        pid=$!
        if focused_panel "Schalter und Lampe"; then
            info=$(xwininfo -id "$panel")
            x=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
            y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
            width=$(echo "$info" | sed -n 's/^ *Width: *//p')
            height=$(echo "$info" | sed -n 's/^ *Height: *//p')
            [ "$width x $height" = "600 x 300" ] || fail "the panel opened at $width x $height"
            screen=$(xwininfo -root | sed -n 's/^ *Height: *//p')
            [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((y + height)) -le "$screen" ] ||
                fail "the panel at $x,$y with height $height leaves the screen of height $screen"
            xprop -id "$panel" _NET_WM_ICON | grep -q 'Icon (24 x 24)' || fail "the panel does not show the icon of its folder"
            xdotool key F1
            if wait_for '[ -s "$work/opened" ]' 10; then
                grep -qF "$target/Hilfe.txt" "$work/opened" ||
                    fail "F1 opened $(cat "$work/opened"), not the help file of the application's folder"
            else
                fail "F1 opened nothing"
            fi
        fi
        end_program "$pid" "application exit code"
        side="$target/COMP_Default.set"
        [ "$(ini_value "$side" Zenvarit Height)" = "300" ] || fail "the side file keeps Height=$(ini_value "$side" Zenvarit Height)"
        [ "$(ini_value "$side" Zenvarit Width)" = "600" ] || fail "the side file keeps Width=$(ini_value "$side" Zenvarit Width)"
    else
        fail "no executable program in the built folder"
    fi
    ;;

example_signals)
    # The signals example started from the command line: the incrementer counts one pulse a
    # second, so its count saved at SIGTERM grew with the seconds the simulation ran; the
    # two-position controller's state is saved beside it.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Signale.prj" "$work/Signale.prj"
    side="$work/SIGNALE_Default.set"
    # A loaded machine may take seconds of a run to start and stop: the next run goes on from
    # the saved count, for at most four runs until it reaches 3.
    total=0
    for run in 1 2 3 4; do
        run_example "Signale.prj" 6
        total=$((total + ran))
        count=$(ini_value "$side" MAIN.INC1 Z)
        [[ "$count" =~ ^[0-9]+$ ]] && [ "$count" -ge 3 ] && break
    done
    ran=$total
    status=$(ini_value "$side" MAIN.2HYS-1 Status)
    [ -n "$status" ] || fail "the side file lacks the two-position controller's Status"
    if [ -z "$count" ]; then
        fail "the side file lacks the incrementer's count Z"
    else
        awk -v z="$count" -v t="$ran" 'BEGIN { exit !(z >= 3 && z <= t + 2) }' ||
            fail "count $count does not fit $ran s of running"
    fi
    ;;

example_compute)
    # The computing example started from the command line: the sample-and-hold follows the
    # converted sine for half a second and then holds about 5 sin(pi/4); at SIGTERM the side
    # file's "Hold" key keeps that frozen value. The hold takes the value of the last step before
    # half a second, which on a loaded machine may lie a few hundred milliseconds earlier, down
    # to the very first step (the sine's start, 0 V, converted to the raw step just below it); a
    # sample-and-hold still following would hold a value well below 0 by then (the sine's
    # second half), so the start or any value of the first quarter wave shows the freeze.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Rechnen.prj" "$work/Rechnen.prj"
    side="$work/RECHNEN_Default.set"
    run_example "Rechnen.prj" 3
    held=$(ini_value "$side" 'MAIN.S&H1' Hold | tr ',' '.')
    if [ -z "$held" ]; then
        fail "the side file lacks the sample-and-hold's Hold"
    else
        awk -v v="$held" 'BEGIN { exit !(v > -0.05 && v <= 5.0) }' || fail "held value $held is not of the sine's first quarter"
    fi
    ;;

example_user_library)
    # The user-library example started from the command line: the sample library of the
    # program folder adds its two constants; at SIGTERM the side file's "Hold" of the
    # sample-and-hold behind it keeps the library's sum.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Data"
    cp "$program_dir/Data/Summe.so" "$work/prog/Data/"
    # A shipped example runs without the question in the program folder's "Beispiele" only.
    mkdir -p "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/Benutzerbibliothek.prj" "$work/prog/Beispiele/"
    side="$work/prog/Beispiele/BENUTZERBIBLIOTHEK_Default.set"
    # On a loaded machine a short run may end before the hold took the sum: at most four runs.
    for run in 1 2 3 4; do
        run_example "prog/Beispiele/Benutzerbibliothek.prj" 2
        held=$(ini_value "$side" 'MAIN.S&H1' Hold | tr ',' '.')
        [ "$held" = "3.5" ] && break
    done
    [ "$held" = "3.5" ] || fail "the side file's Hold is '$held', not the library's sum 3.5"
    ;;

user_library_fewer_pins)
    # The user-library example started from the command line with its library rebuilt to report
    # fewer pins than the project stored (1 in / 1 out, 2 / 0, 0 / 1): the start takes the
    # library's counts, the run goes on, and SIGTERM ends it with code 0 and its side file.
    counts=${ZEN_USER_LIBRARY_COUNTS:?the libraries of fewer pins}
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Data" "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/Benutzerbibliothek.prj" "$work/prog/Beispiele/"
    side="$work/prog/Beispiele/BENUTZERBIBLIOTHEK_Default.set"
    for variant in 1_1 2_0 0_1; do
        cp "$counts/$variant/Summe.so" "$work/prog/Data/Summe.so"
        rm -f "$side"
        start_example "prog/Beispiele/Benutzerbibliothek.prj" "with the library $variant the simulation did not start"
        # The run goes on 2 s with the library's counts (the time that check needs).
        sleep 2
        end_program "$pid" "with the library $variant: exit code"
        [ -f "$side" ] || fail "with the library $variant no side file was written"
    done
    ;;

example_control_loop)
    # The control-loop example started from the command line: after some seconds of real time
    # the PT1 plant's state, saved at SIGTERM, lies near the set point 2 that the PI controller
    # holds it at (the loop settles with 1 s), and the controller's integral is saved beside it.
    # A loaded machine may take seconds of the run to start and stop: the next run goes on from
    # the saved states, for at most five runs until the plant is near the set point.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Regelkreis.prj" "$work/Regelkreis.prj"
    side="$work/REGELKREIS_Default.set"
    near() { awk -v v="$1" 'BEGIN { exit !(v > 1.9 && v < 2.1) }'; }
    for run in 1 2 3 4 5; do
        run_example "Regelkreis.prj" 8
        plant=$(ini_value "$side" MAIN.PT1-1 Value)
        [ -n "$plant" ] && near "$plant" && break
        echo "run $run: the plant's state is '$plant'"
    done
    integral=$(ini_value "$side" MAIN.PI-1 Value)
    [ -n "$integral" ] || fail "the side file lacks the PI controller's integral"
    if [ -z "$plant" ]; then
        fail "the side file lacks the PT1 plant's state"
    else
        near "$plant" || fail "PT1 state $plant is not near the set point 2"
    fi
    ;;

input_while_large_circuit_runs)
    # The fixture "Input while running.prj" started from the command line, its 1,000 gates
    # running in fast mode: the hotkey M turns the switch S1 on, a click on S1 turns it off, and
    # the LED behind it shows each, round after round. The LED covers 130..178 x 44..92 of the
    # page, S1 24..86 x 24..112; the page starts below the 25-pixel tool strip. How soon it
    # shows them is the benchmark's matter (bench/input_latency.sh).
    make_program_folder zenvarit40
    cp "$here/fixtures/Input while running.prj" "$work/"
    start_example "Input while running.prj"
    if focused_panel "Input while running"; then
        for round in 1 2 3; do
            key=$("$ZEN_PIXEL_LATENCY" "$panel" 154 93 30000 xdotool key --window "$panel" m)
            click=$("$ZEN_PIXEL_LATENCY" "$panel" 154 93 30000 xdotool mousemove --window "$panel" 55 93 click 1)
            echo "round $round: the LED answered the key after $key ms, the click after $click ms"
            [[ "$key" =~ ^[0-9.]+$ ]] || fail "round $round: the LED did not answer the hotkey ($key)"
            [[ "$click" =~ ^[0-9.]+$ ]] || fail "round $round: the LED did not answer the click ($click)"
            handled "$panel" "round $round: "
        done
    fi
    end_program "$pid"
    ;;

example_switch_and_lamp)
    # The switch example started from the command line: the real pointer clicks the panel's
    # switch S1, which lights the circuit behind it; at SIGTERM the side file holds the switch
    # on (the example keeps the last settings) and the flip-flop the switch has set.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Schalter und Lampe.prj" "$work/"
    side="$work/SCHALTER UND LAMPE_Default.set"
    start_example "Schalter und Lampe.prj"
    panel=$(window_shown '^Schalter und Lampe$' 30) || fail "the front panel is not shown"
    if [ -n "$panel" ]; then
        # The panel opens below the editor's default window area, clear of its menu bar and
        # toolbar, where the example put it.
        eval "$(xdotool getwindowgeometry --shell "$panel")"
        [ "$X" -eq 185 ] && [ "$Y" -eq 710 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
            fail "the panel lies at $X,$Y ${WIDTH}x$HEIGHT"
        # S1 covers 24..86 x 24..112 of the page, which starts below the 25-pixel tool strip.
        handled "$panel"
        xdotool mousemove --window "$panel" 59 96 click 1
        handled "$panel"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        [ "$(ini_value "$side" "MainModul.Schalter und Lampe.S1" Status)" = 1 ] || fail "S1 is not on in the side file"
        [ "$(ini_value "$side" MAIN.RS1 Q)" = 1 ] || fail "the flip-flop was not set"
    else
        fail "no side file"
    fi
    ;;

example_operator_elements)
    # The example of the operator elements started from the command line: the real mouse drags
    # the potentiometer, the keyboard presses its "= MAX" hotkey (M) and the joystick's "= NE"
    # hotkey (9), the real mouse wheel turns the thumbwheel one notch. At SIGTERM the side file holds the
    # potentiometer at its maximum, the joystick at 100/100 and the counter behind the wheel at 1.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Einsteller.prj" "$work/"
    side="$work/EINSTELLER_Default.set"
    start_example "Einsteller.prj"
    panel=$(window_shown '^Einsteller$' 30) || fail "the front panel is not shown"
    if [ -n "$panel" ]; then
        handled "$panel"
        # A drag on the potentiometer (20..84 x 20..84 of the page) turns it and puts the
        # pointer back where the drag began.
        xdotool mousemove --window "$panel" 52 77
        handled "$panel"
        eval "$(xdotool getmouselocation --shell)"
        start="$X,$Y"
        xdotool mousedown 1
        xdotool mousemove_relative -- 0 -20
        handled "$panel"
        xdotool mouseup 1
        handled "$panel"
        wait_for 'eval "$(xdotool getmouselocation --shell)"; [ "$X,$Y" = "$start" ]' 30 ||
            fail "the pointer stands at $X,$Y after the drag, not back at $start"
        # The wheel covers 280..296 x 24..56 of the page, which starts below the 25-pixel tool
        # strip; the pointer rests on it while the mouse wheel turns one notch up.
        xdotool mousemove --window "$panel" 288 65 click 4
        handled "$panel"
        focus_window "$panel"
        xdotool key --window "$panel" --delay 100 m 9
        handled "$panel"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" "MainModul.Einsteller.PT1" Value)
        [ "$value" = 5 ] || fail "the potentiometer holds \"$value\", not its maximum 5"
        [ "$(ini_value "$side" "MainModul.Einsteller.JST1" ValueX)" = 100 ] || fail "the joystick's X is not 100"
        [ "$(ini_value "$side" "MainModul.Einsteller.JST1" ValueY)" = 100 ] || fail "the joystick's Y is not 100"
        [ "$(ini_value "$side" MAIN.ZBIN1 Z)" = 1 ] || fail "the counter did not count the notch once"
    else
        fail "no side file"
    fi
    ;;

example_numbers)
    # The number example started from the command line: the hex selector's "= MAX" hotkey (X),
    # then "12,5" and Return typed into the numeric input. At SIGTERM the side file holds the
    # entry, the selector at 15 and the panel counter's count.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Zahlen.prj" "$work/"
    side="$work/ZAHLEN_Default.set"
    start_example "Zahlen.prj"
    if focused_panel "Zahlen"; then
        xdotool key --window "$panel" x
        handled "$panel"
        # The numeric input covers 300..396 x 220..241 of the page, below the 25-pixel tool strip.
        xdotool mousemove --window "$panel" 330 255 click 1
        handled "$panel"
        xdotool type --delay 100 "12,5"
        xdotool key Return
        handled "$panel"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" "MainModul.Zahlen.NE1" Value)
        [ "$value" = 12.5 ] || fail "the numeric input holds \"$value\", not 12.5"
        value=$(ini_value "$side" "MainModul.Zahlen.HI1" Value)
        [ "$value" = 15 ] || fail "the hex selector holds \"$value\", not 15"
        value=$(ini_value "$side" "MainModul.Zahlen.CO1" Count)
        [ -n "$value" ] && [ "$value" -gt 0 ] || fail "the counter holds \"$value\""
    else
        fail "no side file"
    fi
    ;;

example_displays)
    # The display example started from the command line: the hotkey "M" turns its knob to the
    # maximum; at SIGTERM the side file holds the knob's value (the example keeps the last
    # settings) and the count of the counter that drives the 7-segment display.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Anzeigen.prj" "$work/"
    side="$work/ANZEIGEN_Default.set"
    start_example "Anzeigen.prj"
    if focused_panel "Anzeigen"; then
        xdotool key --window "$panel" m
        xdotool key m
        handled "$panel"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" "MainModul.Anzeigen.PT1" Value)
        [ "$value" = 100 ] || fail "the knob's value in the side file is '$value', not 100"
        count=$(ini_value "$side" MAIN.ZBIN1 Z)
        [[ "$count" =~ ^[0-9]+$ ]] && [ "$count" -le 15 ] || fail "the counter's count in the side file is '$count'"
    else
        fail "no side file"
    fi
    ;;

example_combinational)
    # The combinational example started from the command line: it runs, its panel is shown
    # where the example put it, the backup written at the start has the example's own bytes
    # (opened and saved back unchanged), and SIGTERM ends it cleanly. It keeps no state.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Kombinatorik.prj" "$work/"
    start_example "Kombinatorik.prj"
    if panel=$(window_shown '^Kombinatorik$' 30); then
        handled "$panel"
    else
        fail "the front panel is not shown"
    fi
    end_program "$pid"
    cmp -s "$work/Kombinatorik.prj" "$work/prog/Backup.prj" ||
        fail "the backup differs from the example: $(cmp "$work/Kombinatorik.prj" "$work/prog/Backup.prj")"
    ;;

example_texts)
    # The text example started from the command line: the selection list's "= MAX" hotkey (M),
    # then "Hallo" typed into the keyboard element, each key held 0.2 s so that the circuit sees
    # it held and released. At SIGTERM the side file holds the keyboard's last code ("o") and the
    # list's entry. With ZEN_E2E_SCREENSHOT set, the panel is dumped there (xwd) before the end.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Texte.prj" "$program_dir/Beispiele/Minimum.EST" \
        "$program_dir/Beispiele/Maximum.EST" "$work/"
    side="$work/TEXTE_Default.set"
    start_example "Texte.prj"
    if focused_panel "Texte"; then
        xdotool key --window "$panel" m
        handled "$panel"
        # The keyboard covers 24..204 x 24..56 of the page, below the 25-pixel tool strip.
        xdotool mousemove --window "$panel" 100 65 click 1
        handled "$panel"
        # Each key is down while the circuit steps, and up while it steps again.
        for key in shift+h a l l o; do
            xdotool keydown "$key"
            handled "$panel"
            xdotool keyup "$key"
            handled "$panel"
        done
        if [ -n "${ZEN_E2E_SCREENSHOT:-}" ]; then
            xwd -silent -id "$panel" -out "$ZEN_E2E_SCREENSHOT" || fail "no screenshot"
        fi
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" "MainModul.Texte.KB1" Value)
        [ "$value" = 111 ] || fail "the keyboard holds \"$value\", not 111"
        value=$(ini_value "$side" "MainModul.Texte.LI1" Value)
        [ "$value" = 3 ] || fail "the selection list holds \"$value\", not 3"
    else
        fail "no side file"
    fi
    ;;

held_key_steps_once)
    # The example of the operator elements running on a server that repeats a held key: U, the
    # thumbwheel's "= INC" hotkey, held down for 3 s steps the wheel once however busy the run
    # keeps the program, and a second press after the release steps it again. At SIGTERM the
    # side file holds the counter behind the wheel at 2.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Einsteller.prj" "$work/"
    side="$work/EINSTELLER_Default.set"
    start_example "Einsteller.prj"
    if focused_panel "Einsteller"; then
        xdotool keydown u
        sleep 3
        xdotool keyup u
        settle "$panel" || fail "the program did not answer after the held key"
        xdotool key u
        settle "$panel" || fail "the program did not answer after the second press"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" MAIN.ZBIN1 Z)
        [ "$value" = 2 ] || fail "the counter behind the wheel holds \"$value\", not 2 (one step for the held key, one for the press)"
    else
        fail "no side file"
    fi
    ;;

panel_key_opens_one_dialog)
    # The text example running, its panel focused: F7 opens the panel's properties and F2 the
    # dialog that saves its settings, each once: once it is left with Escape, no second one
    # follows.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Texte.prj" "$work/"
    start_example "Texte.prj"
    if focused_panel "Texte"; then
        for key in F7 F2; do
            xdotool key "$key"
            if wait_for '[ "$(dialogs_shown)" -ge 1 ]' 30; then
                settle "$panel" || fail "$key: the program did not answer with its dialog open"
                [ "$(dialogs_shown)" = 1 ] || fail "$key: $(dialogs_shown) dialogs are shown"
                # Every dialog shown is left with Escape, the next one only once the one before
                # has gone; there must be one.
                count=0
                while dialog=$(first_dialog) && [ -n "$dialog" ] && [ "$count" -lt 5 ]; do
                    count=$((count + 1))
                    focus_window "$dialog" || true
                    xdotool key Escape
                    wait_for '[ "$(first_dialog)" != "$dialog" ]' 30 || fail "$key: the dialog did not close"
                    settle "$panel" || fail "$key: the program did not answer after Escape"
                done
                [ "$count" = 1 ] || fail "$key: $count dialogs opened one after the other"
            else
                fail "$key: no dialog opened"
            fi
            focus_window "$panel" || true
        done
    fi
    end_program "$pid"
    ;;

example_projector)
    # The projector example started from the command line with its slides and tone beside it:
    # the hotkey "M" turns the knob to its maximum, which shows slide 5; at SIGTERM the side
    # file holds the knob's value. With ZEN_E2E_SHOT set, the panel window is saved there (xwd).
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Projektor.prj" "$program_dir"/Beispiele/Dia?.bmp "$program_dir/Beispiele/Ton.wav" "$work/"
    side="$work/PROJEKTOR_Default.set"
    start_example "Projektor.prj"
    if focused_panel "Projektor"; then
        xdotool key --window "$panel" m
        xdotool key m
        handled "$panel"
        [ -n "${ZEN_E2E_SHOT:-}" ] && xwd -silent -id "$panel" -out "$ZEN_E2E_SHOT"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" "MainModul.Projektor.PT1" Value)
        [ "$value" = 5 ] || fail "the knob's value in the side file is '$value', not 5"
    else
        fail "no side file"
    fi
    ;;

example_timers)
    # The timing example started from the command line: the hotkey "S" (= RUN) starts the stop
    # watch; at SIGTERM the side file holds the running watch with a time above zero, and the
    # alarm time (07:00) and the day timer's program (on 08:00, off 18:00) as the project holds
    # them: the first run, without a side file, keeps them. With ZEN_E2E_SHOT set, the panel
    # window is saved there (xwd).
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Zeitgeber.prj" "$work/"
    side="$work/ZEITGEBER_Default.set"
    start_example "Zeitgeber.prj"
    if focused_panel "Zeitgeber"; then
        xdotool key --window "$panel" s
        xdotool key s
        handled "$panel"
        [ -n "${ZEN_E2E_SHOT:-}" ] && xwd -silent -id "$panel" -out "$ZEN_E2E_SHOT"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        running=$(ini_value "$side" MAIN.Stp1 Running)
        [ "$running" = 1 ] || fail "the stop watch is not saved as running ('$running')"
        low=$(ini_value "$side" MAIN.Stp1 TimeL)
        [ "${low:-0}" -gt 0 ] 2>/dev/null || fail "the stop watch's time in the side file is '$low'"
        for pair in Hour=7 Minute=0 Second=0 Day=0; do
            value=$(ini_value "$side" MainModul.Zeitgeber.Ti1 "${pair%=*}")
            [ "$value" = "${pair#*=}" ] || fail "the alarm clock's ${pair%=*} in the side file is '$value', not ${pair#*=}"
        done
        for pair in ActionCount=2 Hour1=8 Minute1=0 Action1=1 Hour2=18 Minute2=0 Action2=0; do
            value=$(ini_value "$side" MainModul.Zeitgeber.DTi1 "${pair%=*}")
            [ "$value" = "${pair#*=}" ] || fail "the day timer's ${pair%=*} in the side file is '$value', not ${pair#*=}"
        done
    else
        fail "no side file"
    fi
    ;;

unnamed_project_keeps_its_settings)
    # The editor started without a project, from another working folder: the new project has
    # "Letzte Einstellung merken" on, so a run started with F9 and ended by SIGTERM leaves its
    # side file, with the panel's settings, as UNSAVED_Default.set in the program folder and
    # nowhere else.
    make_program_folder zenvarit40
    side="$work/prog/UNSAVED_Default.set"
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    if main=$(window_shown '^Zenvarit 4.0$' 60); then
        window_ready "$main"
        xdotool key F9
        wait_for '[ -f "$work/prog/Backup.prj" ]' 30 || fail "F9 did not start the simulation"
        handled "$main"
    else
        fail "the editor did not show its window"
    fi
    end_program "$pid"
    if [ -f "$side" ]; then
        value=$(ini_value "$side" Zenvarit AutoSave)
        [ "$value" = 1 ] || fail "the side file's AutoSave is '$value', not 1"
    else
        fail "no UNSAVED_Default.set in the program folder"
    fi
    others=$(cd "$work" && find . -iname '*_Default.set' ! -path ./prog/UNSAVED_Default.set)
    [ -z "$others" ] || fail "side files elsewhere: $others"
    ;;

panel_language)
    # The editor started in English and in French (SPRACHE.INI): without a project the panel
    # window has the new panel's title in that language. (From outside only window titles can
    # be read: the texts of the panel's menus, hints and dialogs are read back from the widgets,
    # on the switch example, by the in-process panel language test.)
    make_program_folder zenvarit40
    for language in 1 2; do
        if [ "$language" = 1 ]; then title="Front panel"; else title="Panneau de contrôle"; fi
        printf '[Sprache]\r\nSprache=%s\r\n' "$language" >"$work/prog/SPRACHE.INI"
        (cd "$work" && exec "$work/prog/zenvarit40") &
        pid=$!
        window_shown "^$title\$" 60 >/dev/null || fail "language $language: no panel window titled \"$title\""
        end_program "$pid" "language $language: exit code"
    done
    ;;

save_as_unchanged | save_as_narrow_panel)
    # An example opened from the command line and saved under a new name through the file
    # menu and the save dialog, as a user does it: the new file has the same bytes. The second
    # case first makes the example's panel window 300 pixels wide, narrower than its tools.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Schalter und Lampe.prj" "$work/Original.prj"
    if [ "$case_name" = save_as_narrow_panel ]; then
        # The window record ends the file: raw left, top, width, height, then the title with
        # its length byte. The width is two bytes, little-endian.
        title=$(grep -obUa "Schalter und Lampe" "$work/Original.prj" | tail -1 | cut -d: -f1)
        printf '\x2c\x01' | dd of="$work/Original.prj" bs=1 seek=$((title - 5)) conv=notrunc status=none
        [ "$(od -An -tu2 -j $((title - 5)) -N2 "$work/Original.prj" | tr -d ' ')" = 300 ] ||
            fail "the example's panel width could not be set"
    fi
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Original.prj") &
    pid=$!
    main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "the editor did not show the project"
    if [ -n "$main" ]; then
        # The menu is opened by its key as a user would.
        dialog=""
        file_menu_key "$main" u 'dialog=$(xdotool search --onlyvisible --name "^Projekt speichern$" | head -1); [ -n "$dialog" ]' ||
            fail "the save dialog did not open"
        if [ -n "$dialog" ]; then
            window_ready "$dialog"
            xdotool type --delay 20 "$work/Copy.prj"
            xdotool key Return
            wait_for '[ -f "$work/Copy.prj" ]' 20 || fail "nothing was saved"
        fi
    fi
    end_program "$pid"
    if [ -f "$work/Copy.prj" ]; then
        cmp -s "$work/Original.prj" "$work/Copy.prj" || fail "the saved copy differs: $(cmp "$work/Original.prj" "$work/Copy.prj")"
    fi
    ;;

full_disk_keeps_files)
    # The program runs with a file-size limit below the size of the project and of its
    # settings: every write of them comes up short, as on a full disk. The old files keep
    # their bytes, nothing half-written is left beside them, and each failure is told in a
    # box and in the error output.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Schalter und Lampe.prj" "$work/Original.prj"
    cp "$work/Original.prj" "$work/original.copy"
    mkdir -p "$work/prog/Settings"
    {
        printf '[History]\r\nD1=\r\nD2=\r\nD3=\r\nD4=\r\n[Notes]\r\n'
        for i in $(seq 1 60); do printf 'Line%d=kept as it was before the program started\r\n' "$i"; done
    } >"$work/prog/Settings/VELQAR.INI"
    cp "$work/prog/Settings/VELQAR.INI" "$work/velqar.copy"
    limit=2048
    [ "$(stat -c %s "$work/Original.prj")" -gt "$limit" ] || fail "the project is not larger than the limit"
    (cd "$work" && exec prlimit --fsize=$limit -- "$work/prog/zenvarit40" "$work/Original.prj" 2>"$work/errors") &
    pid=$!
    # The recent list is written at the start and when the project enters it: the settings
    # that cannot be written are told in one box.
    boxes=$(answer_boxes 5)
    main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "the editor did not show the project"
    boxes=$((boxes + $(answer_boxes 2)))
    [ "$boxes" -eq 1 ] || fail "$boxes boxes about the settings"
    if [ -n "$main" ]; then
        xdotool windowfocus --sync "$main"
        xdotool key --clearmodifiers ctrl+s
        window_shown '^Zenvarit$' 20 >/dev/null || fail "no box after saving"
        answer_boxes 2 >/dev/null
    fi
    end_program "$pid"
    cmp -s "$work/Original.prj" "$work/original.copy" || fail "the project was changed"
    cmp -s "$work/prog/Settings/VELQAR.INI" "$work/velqar.copy" || fail "VELQAR.INI was changed"
    left=$(find "$work" -name '*.tmp')
    [ -z "$left" ] || fail "left behind: $left"
    for file in "$work/Original.prj" "$work/prog/Settings/VELQAR.INI"; do
        grep -qF "Die Datei \"$file\" kann nicht geschrieben werden:" "$work/errors" ||
            fail "no message about $file in: $(cat "$work/errors")"
    done
    grep -qF "Die Datei überschreitet die erlaubte Grösse." "$work/errors" || fail "the reason is not given"

    # Where a file system may be mounted (as root), the project is also saved on one that
    # holds it but not a second copy: the disk is full half-way through.
    mkdir -p "$work/disk"
    if mount -t tmpfs -o size=4k tmpfs "$work/disk" 2>/dev/null; then
        cp "$work/original.copy" "$work/disk/Original.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/disk/Original.prj" 2>"$work/errors") &
        pid=$!
        answer_boxes 3 >/dev/null
        main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "the editor did not show the project on the small disk"
        answer_boxes 2 >/dev/null
        if [ -n "$main" ]; then
            xdotool windowfocus --sync "$main"
            xdotool key --clearmodifiers ctrl+s
            window_shown '^Zenvarit$' 20 >/dev/null || fail "no box after saving on the small disk"
            answer_boxes 2 >/dev/null
        fi
        end_program "$pid" "small disk: exit code"
        cmp -s "$work/disk/Original.prj" "$work/original.copy" || fail "the project on the small disk was changed"
        [ "$(ls -A "$work/disk")" = "Original.prj" ] || fail "left on the small disk: $(ls -A "$work/disk")"
        grep -qF "Die Datei \"$work/disk/Original.prj\" kann nicht geschrieben werden:" "$work/errors" &&
            grep -qF "Der Datenträger ist voll." "$work/errors" ||
            fail "no message about the full disk in: $(cat "$work/errors")"
        umount "$work/disk"
    else
        echo "no small file system could be mounted: only the file-size limit was tried"
    fi
    ;;

close_save_fails_keeps_edits)
    # A project on a file system that holds it but not a second copy: an edit, then the close
    # answered "Ja". The save fails on the full disk; the program stays open with the edit and
    # the old file keeps its bytes. Given room, the same close saves the edit and ends.
    make_program_folder zenvarit40
    mkdir -p "$work/disk"
    if ! mount -t tmpfs -o size=4k tmpfs "$work/disk" 2>/dev/null; then
        echo "no small file system could be mounted: the case needs the right to mount one"
    else
        project="$work/disk/Lampe.prj"
        cp "$program_dir/Beispiele/Schalter und Lampe.prj" "$project"
        cp "$project" "$work/original.copy"
        (cd "$work" && exec "$work/prog/zenvarit40" "$project" 2>"$work/errors") &
        pid=$!
        main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "the editor did not show the project"
        if [ -n "$main" ]; then
            # The edit: every object sent to the back, which turns their order round.
            window_ready "$main"
            xdotool key --clearmodifiers ctrl+a
            handled "$main"
            xdotool key --clearmodifiers shift+Next
            handled "$main"
            # "Beenden", the last item of the file menu; Return answers "Ja" and then the error.
            quit_by_menu() {
                open_file_menu "$main" || fail "the file menu did not open"
                xdotool key Up Return
            }
            quit_by_menu
            window_shown '^Zenvarit$' 20 >/dev/null || fail "no question before closing"
            boxes=$(answer_boxes 3)
            [ "$boxes" -eq 2 ] || fail "$boxes boxes, not the question and the message"
            kill -0 "$pid" 2>/dev/null || fail "the program closed although the save failed"
            [ -n "$(xdotool search --onlyvisible --name '^Zenvarit 4.0 - ' | head -1)" ] ||
                fail "the editor window is gone"
            cmp -s "$project" "$work/original.copy" || fail "the project on the full disk was changed"
            [ "$(ls -A "$work/disk")" = "Lampe.prj" ] || fail "left on the full disk: $(ls -A "$work/disk")"
            grep -qF "Der Datenträger ist voll." "$work/errors" || fail "the full disk was not told: $(cat "$work/errors")"
            # Room on the disk: the same answer saves the kept edit and the program ends.
            mount -o remount,size=64k "$work/disk"
            quit_by_menu
            window_shown '^Zenvarit$' 20 >/dev/null || fail "no question at the second close"
            answer_boxes 2 >/dev/null
            expect_exit "$pid" "the program did not close once the save could be written"
            cmp -s "$project" "$work/original.copy" && fail "the edit was not saved"
            [ "$(stat -c %s "$project")" -eq "$(stat -c %s "$work/original.copy")" ] ||
                fail "the saved project is not the reordered original"
        else
            end_program "$pid"
        fi
        umount "$work/disk"
    fi
    ;;

recent_non_ascii_path)
    # A project in a folder whose name Windows-1252 cannot hold enters the recent list; the
    # next start opens it from there.
    make_program_folder zenvarit40
    dir="$work/Проект 工程"
    mkdir -p "$dir"
    cp "$here/fixtures/Two labels.prj" "$dir/Схема.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$dir/Схема.prj") &
    pid=$!
    # The caption shows the name as it is written.
    shown='[ -n "$(xdotool search --onlyvisible --name "Проект 工程/Схема.prj" | head -1)" ]'
    wait_for "$shown" 60 || fail "the project was not opened from the command line"
    end_program "$pid" "first run: exit code"
    grep -qaF "D1=$(printf '\xEF\xBB\xBF')$dir/Схема.prj"$'\r' "$work/prog/Settings/VELQAR.INI" ||
        fail "the recent list does not hold the path in UTF-8: $(grep -a '^D1=' "$work/prog/Settings/VELQAR.INI" | od -c | head -3)"
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    main=$(window_shown '^Zenvarit 4.0$' 60) || fail "the editor did not start"
    if [ -n "$main" ]; then
        file_menu_key "$main" 1 "$shown" || fail "the first recent project did not open"
    fi
    end_program "$pid" "second run: exit code"
    ;;

example_recorders)
    # The recorder example started from the command line: its ramp starts the y(t) recorder
    # after about 2.5 s; at SIGTERM the simulation stops and the recorder exports its recording
    # to "Data/Schreiber.GRF" in the program folder: the PT2 in channel 1 and the ramp in
    # channel 2, the two unwired channels empty. A loaded machine may take seconds of the run to
    # start: without a recording the example runs again from the start, each time for longer.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Schreiber.prj" "$work/"
    grf="$work/prog/Data/Schreiber.GRF"
    # Sample counts of the channels, read along the file's lines, then "index" and the
    # time-base index.
    grf_counts() {
        tr -d '\r' <"$grf" | awk '
            NR == 1 { index0 = $0 }
            NR == 12 { if ($0 !~ /#FileVersion40$/) bad = 1 }
            NR == 15 { c = $1; line = 15 + c + 1; next }
            line && NR == line { n = $1; ch = 0; at = NR + 1 }
            line && NR > line && ch < n && NR == at + 3 { printf "%s ", $1; at = NR + 1 + 2 * $1; ch++ }
            END { if (bad) print "bad"; else print "index " index0 }'
    }
    for seconds in 6 12 24; do
        rm -f "$work/SCHREIBER_Default.set" "$grf"
        start_example "Schreiber.prj"
        sleep "$seconds"
        panel=$(xdotool search --onlyvisible --name "^Schreiber$" | head -1)
        [ -n "$panel" ] || fail "the front panel is not shown"
        end_program "$pid"
        if [ -f "$grf" ]; then
            first=$(grf_counts | awk '{ print $1 }')
            [[ "$first" =~ ^[0-9]+$ ]] && [ "$first" -gt 10 ] && break
        fi
        echo "no recording of more than 10 samples after a run of $seconds s"
    done
    if [ -f "$grf" ]; then
        counts=$(grf_counts)
        set -- $counts
        [ "$#" -eq 6 ] || fail "unexpected recorder file: $counts"
        if [ "$#" -eq 6 ]; then
            [ "$1" -gt 10 ] || fail "channel 1 holds $1 samples"
            [ "$2" = "$1" ] || fail "channel 2 holds $2 samples, channel 1 $1"
            [ "$3" = 0 ] && [ "$4" = 0 ] || fail "unwired channels hold $3 and $4 samples"
            [ "$6" = 6 ] || fail "time-base index $6"
        fi
        head -c 2 "$grf" | od -An -c | grep -q '6  \\r' || fail "the first line does not end in CR LF"
    else
        fail "no exported recording: $(ls "$work/prog" "$work/prog/Data" 2>&1 | tr '\n' ' ')"
    fi
    ;;

example_serial_relays)
    # The serial example against two scripted fake devices: the relay cards on COM 5, the COM
    # lines on COM 6, whose CTS rises once the run is under way and sets the flip-flop. After SIGTERM
    # the COM 5 log holds the start frame, then one frame per changed card: 03, the card, its
    # pattern and the check byte; card 1's pattern is the count's low byte and goes up by one
    # from frame to frame.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    cp "$program_dir/Beispiele/Serielle Relaiskarte.prj" "$work/Relais.prj"
    start_com5_com6_devices
    # The COM 6 terminal gets modem lines from the preloaded library: CTS from a script file.
    start_with_modem_lines Relais.prj "$work/com6.lines" "$work/com6.modem"
    wait_for '[ "$(tr -d " \n" <"$work/com5.log" | wc -c)" -ge 40 ]' 20 || fail "no pattern frames on COM 5"
    # The COM lines' open outputs read high: DTR and RTS are set and break is on in every step.
    wait_for 'grep -q "^break-on" "$work/com6.modem" 2>/dev/null' 20 || fail "no line changes on COM 6"
    echo CTS >"$work/com6.lines"
    cts_read "$work/com6.modem" 20 || fail "CTS was never read"
    end_program "$pid"
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    terminate "$dev6" || fail "the COM 6 device did not end cleanly"
    bytes=$(tr '\n' ' ' <"$work/com5.log" | tr -s ' ')
    echo "COM 5 received: ${bytes:0:200}"
    check_relay_frames() {
        local -a b=($1)
        local i count previous=0
        if [ "${#b[@]}" -lt 8 ] || [ $((${#b[@]} % 4)) -ne 0 ]; then
            echo "${#b[@]} bytes: not a start frame and whole frames"; return 1
        fi
        [ "${b[*]:0:4}" = "01 01 00 00" ] || { echo "start frame ${b[*]:0:4}"; return 1; }
        for ((i = 4; i < ${#b[@]}; i += 4)); do
            if ((0x${b[i]} != 3 || 0x${b[i + 1]} < 1 || 0x${b[i + 1]} > 2 ||
                 0x${b[i + 3]} != (0x${b[i]} ^ 0x${b[i + 1]} ^ 0x${b[i + 2]}))); then
                echo "frame ${b[*]:i:4}"; return 1
            fi
            # Card 2 carries the high byte; it changes only every 256 counts.
            ((0x${b[i + 1]} == 1)) || continue
            count=$((0x${b[i + 2]}))
            [ "$count" -eq $(((previous + 1) % 256)) ] || { echo "count $count after $previous"; return 1; }
            previous=$count
        done
    }
    why=$(check_relay_frames "$bytes") || fail "the frames on COM 5 are wrong: $why"
    [ ! -s "$work/com6.log" ] || fail "bytes were sent to the COM lines: $(cat "$work/com6.log")"
    grep -q "^set 002" "$work/com6.modem" || fail "DTR was never set"
    grep -q "^set 004" "$work/com6.modem" || fail "RTS was never set"
    [ "$(ini_value "$work/RELAIS_Default.set" MAIN.RS1 Q)" = 1 ] ||
        fail "CTS did not set the flip-flop: $(cat "$work/RELAIS_Default.set" 2>&1 | tr '\r\n' '  ')"
    ;;

example_serial_instruments)
    # The example with a thermometer on COM 5, a humidity sensor on COM 6 and a power supply on
    # COM 7, each played by a scripted fake device: the thermometer answers every "A" with 23.5,
    # the sensor sends its humidity line every 50 ms, the supply only listens. After SIGTERM the
    # side file keeps both readings, and the supply got the settings of its open inputs (5 V,
    # 2.5 A, keyboard enabled) first and the keyboard released last, at the stop.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    project="Messgeraete seriell.prj"
    cp "$program_dir/Beispiele/$project" "$work/"
    device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    # One device after the other: they write the same mapping file.
    "$device" --folder "$work/prog" --com 5 --log "$work/com5.log" --answer 41=32332c350d0a &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    "$device" --folder "$work/prog" --com 6 --log "$work/com6.log" --stream 563032334139380d@50 &
    dev6=$!
    wait_for '[ -f "$work/com6.log" ]' 20 || fail "the COM 6 device did not start"
    "$device" --folder "$work/prog" --com 7 --log "$work/com7.log" &
    dev7=$!
    wait_for '[ -f "$work/com7.log" ]' 20 || fail "the COM 7 device did not start"
    side="$work/MESSGERAETE SERIELL_Default.set"
    asked() { tr '\n' ' ' <"$work/com5.log" | tr -s ' '; }
    # A loaded machine may take longer than a run to take both readings: the next run goes on
    # from the saved holds, at most three runs.
    for run in 1 2 3; do
        start_example "$project"
        wait_for 'asked | grep -q "41"' 30 || fail "the thermometer was never asked"
        # Asked again once its answer was taken: a few rounds of both readings have gone by.
        wait_for '[ "$(asked | grep -o 41 | wc -l)" -ge 4 ]' 30 || fail "the thermometer was not asked again"
        end_program "$pid"
        [ "$(ini_value "$side" 'MAIN.S&H1' Hold)" = "23.5" ] && [ "$(ini_value "$side" 'MAIN.S&H2' Hold)" = "75" ] &&
            break
    done
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    terminate "$dev6" || fail "the COM 6 device did not end cleanly"
    terminate "$dev7" || fail "the COM 7 device did not end cleanly"
    [ ! -s "$work/com6.log" ] || fail "bytes were sent to the sensor: $(cat "$work/com6.log")"
    supplied=$(tr '\n' ' ' <"$work/com7.log" | tr -s ' ')
    echo "COM 7 received: $supplied"
    for command in "56 30 35 30 0d 0a" "43 32 35 30 0d 0a" "45 0d"; do
        echo "$supplied" | grep -q "$command" || fail "the supply never got $command"
    done
    # Its first command carries the circuit's 5 V, not what its pins held before the run.
    case "$supplied" in
    "56 30 35 30 0d 0a"*) ;;
    *) fail "the supply's first command is not the circuit's 5 V" ;;
    esac
    case "$supplied" in
    *"45 0d" | *"45 0d ") ;;
    *) fail "the supply's keyboard was not released at the stop" ;;
    esac
    value=$(ini_value "$side" 'MAIN.S&H1' Hold)
    [ "$value" = "23.5" ] || fail "the temperature kept is \"$value\", not 23.5"
    value=$(ini_value "$side" 'MAIN.S&H2' Hold)
    [ "$value" = "75" ] || fail "the humidity kept is \"$value\", not 75"
    cmp -s "$program_dir/Beispiele/$project" "$work/$project" || fail "the project was changed"
    ;;

example_vmodul)
    # The VModul example on two pseudo-terminals whose modem lines come from the preloaded
    # library: the VModul on COM 5, the SERAI 8-12 on COM 6, both reading CTS from one script.
    # CTS comes up once the relays have been written a few times: opto 1 then sets the
    # flip-flop and the SERAI reads full scale into the sample-and-hold. After SIGTERM the log
    # holds, on COM 5's terminal, the relay words framed by RTS (16 break pulses each, DTR the
    # bit, each word other than the one before), and the side file the flip-flop and the value.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    cp "$program_dir/Beispiele/VModul.prj" "$work/VModul.prj"
    start_com5_com6_devices
    tty5=$(ini_value "$work/prog/Settings/SerialPorts.ini" COM 5)
    [ -n "$tty5" ] || fail "no terminal for COM 5"
    start_with_modem_lines VModul.prj "$work/lines" "$work/modem.log"
    wait_for '[ "$(grep -c "^clear 004 $tty5\$" "$work/modem.log" 2>/dev/null)" -ge 8 ]' 30 ||
        fail "the relays were not written"
    echo CTS >"$work/lines"
    # A whole conversion of the SERAI reads CTS many times.
    cts_read "$work/modem.log" 400 || fail "CTS was never read"
    end_program "$pid"
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    terminate "$dev6" || fail "the COM 6 device did not end cleanly"
    # One line per relay frame: the word and its number of clock pulses.
    frames=$(awk -v t="$tty5" '$3 != t { next }
        $1 == "set" && $2 == "004" { rts = 1; w = 0; b = 0; next }
        $1 == "clear" && $2 == "004" { if (rts) print w, b; rts = 0; next }
        $1 == "set" && $2 == "002" { dtr = 1 }
        $1 == "clear" && $2 == "002" { dtr = 0 }
        $1 == "break-on" { if (rts && !brk) { if (dtr) w += 2 ^ b; b++ } brk = 1 }
        $1 == "break-off" { brk = 0 }' "$work/modem.log")
    echo "relay frames: $(echo "$frames" | head -20 | tr '\n' ' ')"
    # The frame under way when SIGTERM arrives may end early, as at a stop pressed in the middle
    # of one; every other frame is whole.
    why=$(echo "$frames" | awk 'NF != 2 { next } { n++ }
        $2 > 16 { print "a frame of " $2 " clocks"; exit 1 }
        $2 < 16 && cut++ { print "a second frame of " $2 " clocks"; exit 1 }
        $2 < 16 { next }
        whole++ && $1 == last { print "word " $1 " sent twice in a row"; exit 1 }
        { last = $1 }
        END { if (whole < 2) { print whole + 0 " whole frames"; exit 1 } }') ||
        fail "the relay frames on COM 5 are wrong: $why"
    [ ! -s "$work/com5.log" ] || fail "bytes were sent to the VModul: $(head -c 200 "$work/com5.log")"
    side="$work/VMODUL_Default.set"
    [ "$(ini_value "$side" MAIN.RS1 Q)" = 1 ] ||
        fail "opto 1 did not set the flip-flop: $(tr '\r\n' '  ' <"$side" 2>&1)"
    held=$(ini_value "$side" 'MAIN.S&H1' Hold | tr ',' '.')
    awk -v h="$held" 'BEGIN { exit !(h > 4.09 && h < 4.1) }' ||
        fail "the sample-and-hold holds '$held', not the SERAI's full scale"
    ;;

example_elv_weather)
    # The example with an I/O box on COM 5 and a weather receiver on COM 6, each played by a
    # scripted fake device: the box acknowledges every frame and reports input IA0 high, the
    # receiver hears an outdoor sensor at -0.5 degrees every 50 ms. After SIGTERM the side file
    # keeps the temperature and the input, and the box got its reset, the requests for its inputs
    # and its output frame (all outputs open, so high).
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    project="ELV und Wettersensor.prj"
    cp "$program_dir/Beispiele/$project" "$work/"
    device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    # One device after the other: both write the same mapping file.
    "$device" --folder "$work/prog" --com 5 --log "$work/com5.log" --answer 01464704=0110810004 --answer 04=04 &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    "$device" --folder "$work/prog" --com 6 --log "$work/com6.log" --stream 02017f7b00000003@50 &
    dev6=$!
    wait_for '[ -f "$work/com6.log" ]' 20 || fail "the COM 6 device did not start"
    side="$work/ELV UND WETTERSENSOR_Default.set"
    sent() { tr '\n' ' ' <"$work/com5.log" | tr -s ' '; }
    # A loaded machine may take longer than a run to take both readings: the next run goes on
    # from the saved holds, at most three runs.
    for run in 1 2 3; do
        start_example "$project"
        wait_for 'sent | grep -q "01 43 ff ff 42 04"' 30 || fail "no output frame on COM 5"
        # The box's inputs asked for again after the frame: a few rounds have gone by.
        wait_for '[ "$(sent | grep -o "01 46 47 04" | wc -l)" -ge 4 ]' 30 || fail "the box's inputs were not asked for again"
        end_program "$pid"
        [ "$(ini_value "$side" 'MAIN.S&H1' Hold)" = "-0.5" ] && [ "$(ini_value "$side" 'MAIN.S&H2' Hold)" = "5" ] &&
            break
    done
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    terminate "$dev6" || fail "the COM 6 device did not end cleanly"
    bytes=$(sent)
    echo "COM 5 received: ${bytes:0:200}"
    case "$bytes" in
    "01 53 52 04 "*) ;;
    *) fail "the box's first frame is no reset" ;;
    esac
    echo "$bytes" | grep -q "01 46 47 04" || fail "the box's inputs were never asked for"
    [ ! -s "$work/com6.log" ] || fail "bytes were sent to the receiver: $(cat "$work/com6.log")"
    value=$(ini_value "$side" 'MAIN.S&H1' Hold)
    [ "$value" = "-0.5" ] || fail "the temperature kept is \"$value\", not -0.5"
    value=$(ini_value "$side" 'MAIN.S&H2' Hold)
    [ "$value" = "5" ] || fail "the input kept is \"$value\", not 5"
    cmp -s "$program_dir/Beispiele/$project" "$work/$project" || fail "the project was changed"
    ;;

example_plotter)
    # The pen-plotter example started from the command line: two generators draw a Lissajous
    # figure; "S" pressed on the panel saves the picture as "Data/Stiftplotter <date> <time>.JPG".
    # With ZEN_SCREENSHOTS set that picture is copied there.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Stiftplotter.prj" "$work/"
    start_example "Stiftplotter.prj"
    panel=$(window_shown '^Stiftplotter$' 30) || fail "the front panel is not shown"
    if [ -n "$panel" ]; then
        window_ready "$panel"
        xdotool key --clearmodifiers s
        wait_for 'ls "$work/prog/Data/"Stiftplotter\ *.JPG >/dev/null 2>&1' 10 || fail "no picture after S"
    fi
    end_program "$pid"
    set -- "$work/prog/Data/"Stiftplotter\ *.JPG
    if [ -f "$1" ]; then
        # A JPEG file (FF D8 at the start), named by date and time with "_" for ":".
        [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "not a JPEG: $1"
        basename "$1" | grep -Eq '^Stiftplotter [^/:]+ [^/:]*[0-9]_[0-9]{2}_[0-9]{2}[^/:]*\.JPG$' ||
            fail "unexpected name: $(basename "$1")"
        if [ -n "${ZEN_SCREENSHOTS:-}" ]; then
            mkdir -p "$ZEN_SCREENSHOTS"
            cp "$1" "$ZEN_SCREENSHOTS/plotter_e2e.jpg"
        fi
    else
        fail "no saved picture: $(ls "$work/prog" "$work/prog/Data" 2>&1 | tr '\n' ' ')"
    fi
    ;;

example_oscilloscope)
    # The oscilloscope example started from the command line: the sine triggers sweeps on the
    # oscilloscope and the logic analyser captures the counter in a loop; at SIGTERM the side
    # file holds the oscilloscope's seven keys and the analyser's 24, with the settings the
    # example gave them. With ZEN_SCREENSHOTS set, a picture of the panel (xwd) is left there.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Oszilloskop.prj" "$work/"
    side="$work/OSZILLOSKOP_Default.set"
    start_example "Oszilloskop.prj"
    panel=$(window_shown '^Oszilloskop$' 30) || fail "the front panel is not shown"
    [ -z "$panel" ] || handled "$panel"
    if [ -n "${ZEN_SCREENSHOTS:-}" ] && [ -n "$panel" ] && command -v xwd >/dev/null; then
        mkdir -p "$ZEN_SCREENSHOTS"
        xwd -silent -id "$panel" -out "$ZEN_SCREENSHOTS/scope_example.xwd" || fail "no screenshot"
    fi
    end_program "$pid"
    # The keys of a section in file order.
    section_keys() {
        tr -d '\r' <"$side" | awk -v s="[$1]" -F= '$0 == s { f = 1; next } /^\[/ { f = 0 } f && NF > 1 { printf "%s ", $1 }'
    }
    scope=MainModul.Oszilloskop.SCP1
    analyser=MainModul.Oszilloskop.AN1
    if [ -f "$side" ]; then
        keys=$(section_keys "$scope")
        expected="TimebaseIndex TriggerSignal TriggerPositiv RangeAIndex RangeBIndex ToolsVisible Triggervoltage "
        [ "$keys" = "$expected" ] || fail "the oscilloscope's keys are '$keys'"
        [ "$(ini_value "$side" "$scope" TimebaseIndex)" = 6 ] || fail "time base $(ini_value "$side" "$scope" TimebaseIndex)"
        [ "$(ini_value "$side" "$scope" TriggerSignal)" = 2 ] || fail "trigger $(ini_value "$side" "$scope" TriggerSignal)"
        [ "$(ini_value "$side" "$scope" RangeAIndex)" = 19 ] || fail "range A $(ini_value "$side" "$scope" RangeAIndex)"
        keys=$(section_keys "$analyser")
        expected="TriggerPositiv ToolsVisible TriggerSignal SysClock TimeClock ExtClock SysClockIndex TimeClockIndex "
        for k in 0 1 2 3 4 5 6 7; do expected+="ChName$k ChColour$k "; done
        [ "$keys" = "$expected" ] || fail "the analyser's keys are '$keys'"
        [ "$(ini_value "$side" "$analyser" TriggerSignal)" = 1 ] || fail "analyser trigger $(ini_value "$side" "$analyser" TriggerSignal)"
        [ "$(ini_value "$side" "$analyser" ChName0)" = Q7 ] || fail "channel 0 is '$(ini_value "$side" "$analyser" ChName0)'"
        [ "$(ini_value "$side" "$analyser" SysClock)" = 1 ] || fail "the system clock is not chosen"
    else
        fail "no side file"
    fi
    ;;

runtime_hardware_ini)
    # A stand-alone copy of the serial example whose "Settings/HARDWARE.INI" moves the COM lines
    # to no port (COM=0) and keeps the relay cards on COM 5: the cards send their start frame to
    # the fake device on COM 5, nothing needs COM 6, and after SIGTERM the file the application
    # writes back holds the keys it read.
    make_program_folder relais
    mkdir -p "$work/prog/Settings"
    # A stand-alone application's project is the project after the run-time prefix.
    { printf 'Zenvarit-RT-4.0\x1a'; cat "$program_dir/Beispiele/Serielle Relaiskarte.prj"; } >"$work/prog/comp.mod"
    printf '[1.SREL1]\r\nName=Karten\r\nCOM=5\r\n[1.COMD2]\r\nName=Leitungen\r\nCOM=0\r\n' \
        >"$work/prog/Settings/HARDWARE.INI"
    device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    "$device" --folder "$work/prog" --com 5 --log "$work/com5.log" &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    (cd "$work" && exec "$work/prog/relais") &
    pid=$!
    wait_for '[ "$(tr -d " \n" <"$work/com5.log" | wc -c)" -ge 8 ]' 30 || fail "nothing reached COM 5"
    end_program "$pid"
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    start=$(tr '\n' ' ' <"$work/com5.log" | tr -s ' ' | cut -d' ' -f1-4)
    [ "$start" = "01 01 00 00" ] || fail "COM 5 began with '$start'"
    hw="$work/prog/Settings/HARDWARE.INI"
    [ "$(ini_value "$hw" 1.SREL1 COM)" = 5 ] || fail "HARDWARE.INI lost COM=5: $(tr '\r\n' '  ' <"$hw")"
    [ "$(ini_value "$hw" 1.COMD2 COM)" = 0 ] || fail "the COM lines did not take COM=0: $(tr '\r\n' '  ' <"$hw")"
    [ -n "$(ini_value "$hw" 1.SREL1 Name)" ] || fail "HARDWARE.INI has no Name for the relay cards"
    ;;

example_multimeter)
    # The meter example against the scripted meter on COM 5, which answers each "D" with the
    # line "DC -1.234  mV": after SIGTERM the side file holds the reading in the first
    # sample-and-hold and a low "Error" in the second, and the project is unchanged.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    cp "$program_dir/Beispiele/Multimeter.prj" "$work/"
    device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    "$device" --folder "$work/prog" --com 5 --log "$work/com5.log" \
        --answer 44=$(printf 'DC -1.234  mV\r' | od -An -tx1 | tr -d ' \n') &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    start_example "Multimeter.prj"
    wait_for 'grep -q "44" "$work/com5.log"' 20 || fail "the meter was never asked"
    # Asked and answered over and over: a few cycles of 200 ms.
    wait_for '[ "$(grep -c 44 "$work/com5.log")" -ge 4 ]' 20 || fail "the meter was not asked again"
    end_program "$pid"
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    side="$work/MULTIMETER_Default.set"
    [ "$(ini_value "$side" 'MAIN.S&H1' Hold)" = "-0.001234" ] ||
        fail "the reading is not in the side file: $(tr '\r\n' '  ' <"$side" 2>&1)"
    [ "$(ini_value "$side" 'MAIN.S&H2' Hold)" = "0" ] ||
        fail "\"Error\" is not low in the side file: $(tr '\r\n' '  ' <"$side" 2>&1)"
    cmp -s "$program_dir/Beispiele/Multimeter.prj" "$work/Multimeter.prj" || fail "the project was changed"
    ;;

example_vc820_serial)
    # The segment-telegram meter example against the scripted VC 820 on COM 5, which streams its
    # telegram of "-12.34 mV" every 250 ms unasked: after SIGTERM the side file holds the
    # reading in the first sample-and-hold and a low "Error" in the second, and the project is
    # unchanged.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    cp "$program_dir/Beispiele/VC820 seriell.prj" "$work/"
    device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    "$device" --folder "$work/prog" --com 5 --log "$work/com5.log" --stream 152835455b697f8297a0b8c0d4e8@250 &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    side="$work/VC820 SERIELL_Default.set"
    # A few telegrams of 250 ms; a loaded machine may take a whole run to start reading: the
    # next run goes on from the saved holds, at most four runs.
    for run in 1 2 3 4; do
        start_example "VC820 seriell.prj"
        sleep 3
        end_program "$pid"
        [ "$(ini_value "$side" 'MAIN.S&H1' Hold)" = "-0.01234" ] && [ "$(ini_value "$side" 'MAIN.S&H2' Hold)" = "0" ] &&
            break
    done
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    [ "$(ini_value "$side" 'MAIN.S&H1' Hold)" = "-0.01234" ] ||
        fail "the reading is not in the side file: $(tr '\r\n' '  ' <"$side" 2>&1)"
    [ "$(ini_value "$side" 'MAIN.S&H2' Hold)" = "0" ] ||
        fail "\"Error\" is not low in the side file: $(tr '\r\n' '  ' <"$side" 2>&1)"
    [ ! -s "$work/com5.log" ] || fail "the meter was sent: $(head -3 "$work/com5.log")"
    cmp -s "$program_dir/Beispiele/VC820 seriell.prj" "$work/VC820 seriell.prj" || fail "the project was changed"
    ;;

example_usb_multimeter)
    # The USB meter example with the HID library's functions replaced by a scripted meter,
    # which answers each request 00 41 41 with its two reports of 1.234 V: after SIGTERM the side
    # file holds the reading in the first sample-and-hold and a low "Error" in the second, and
    # the project is unchanged. The devices were walked once, for the start: neither the
    # program's start nor reading the project walks them.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/USB-Multimeter.prj" "$work/"
    fake=${ZEN_FAKE_HIDAPI:?the stand-in of the HID library}
    log="$work/hid.log"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && LD_PRELOAD="$fake" ZEN_FAKE_HID_LOG="$log" exec "$work/prog/zenvarit40" "$work/USB-Multimeter.prj" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    # Asked and answered over and over: a few polls of 200 ms.
    wait_for '[ "$(grep -c "^w 00 41 41$" "$log" 2>/dev/null)" -ge 5 ]' 20 || fail "the meter was not polled"
    end_program "$pid"
    walks=$(grep -c '^enumerate$' "$log")
    [ "$walks" = "1" ] || fail "the HID devices were walked $walks times, not once for the start"
    side="$work/USB-MULTIMETER_Default.set"
    [ "$(ini_value "$side" 'MAIN.S&H1' Hold)" = "1.234" ] ||
        fail "the reading is not in the side file: $(tr '\r\n' '  ' <"$side" 2>&1)"
    [ "$(ini_value "$side" 'MAIN.S&H2' Hold)" = "0" ] ||
        fail "\"Error\" is not low in the side file: $(tr '\r\n' '  ' <"$side" 2>&1)"
    cmp -s "$program_dir/Beispiele/USB-Multimeter.prj" "$work/USB-Multimeter.prj" || fail "the project was changed"
    ;;

example_intelligent_interface)
    # The construction-kit example against the scripted device on COM 1, which answers each
    # command (C9h or C5h, then the motor byte) with three bytes: E1 on after C9h, off after
    # C5h. After SIGTERM the counter on E1 has counted in the side file, the device has seen
    # two-byte commands whose command bytes alternate from C9h, and the project is unchanged.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    cp "$program_dir/Beispiele/Intelligent Interface.prj" "$work/"
    device=${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}
    "$device" --folder "$work/prog" --com 1 --log "$work/com1.log" --answer C9=010000 --answer C5=000000 &
    dev1=$!
    wait_for '[ -f "$work/com1.log" ]' 20 || fail "the COM 1 device did not start"
    start_example "Intelligent Interface.prj"
    # A command every 21 ms or more: a few dozen within seconds.
    wait_for '[ "$(tr -d " \n" <"$work/com1.log" | wc -c)" -ge 80 ]' 30 || fail "too few commands on COM 1"
    end_program "$pid"
    terminate "$dev1" || fail "the COM 1 device did not end cleanly"
    bytes=$(tr '\n' ' ' <"$work/com1.log" | tr -s ' ')
    echo "COM 1 received: ${bytes:0:120}"
    check_commands() {
        local -a b=($1)
        local i expected=c9
        [ "${#b[@]}" -ge 20 ] && [ $((${#b[@]} % 2)) -eq 0 ] || { echo "${#b[@]} bytes"; return 1; }
        for ((i = 0; i < ${#b[@]}; i += 2)); do
            [ "${b[i]}" = "$expected" ] || { echo "command ${b[i]} at byte $i, $expected expected"; return 1; }
            [ "${b[i + 1]}" = 00 ] || { echo "motor byte ${b[i + 1]} at byte $i"; return 1; }
            if [ "$expected" = c9 ]; then expected=c5; else expected=c9; fi
        done
    }
    why=$(check_commands "$bytes") || fail "the commands on COM 1 are wrong: $why"
    side="$work/INTELLIGENT INTERFACE_Default.set"
    count=$(ini_value "$side" MAIN.Z8BIN1 Z)
    echo "E1 counted: $count"
    [ "${count:-0}" -gt 0 ] 2>/dev/null || fail "the counter on E1 did not count: $(tr '\r\n' '  ' <"$side" 2>&1)"
    cmp -s "$program_dir/Beispiele/Intelligent Interface.prj" "$work/Intelligent Interface.prj" ||
        fail "the project was changed"
    ;;

pmd_loopback)
    # A PMD-1024 reached through the stand-in of its vendor library (LD_LIBRARY_PATH at the
    # stand-ins, their calls logged to a file). The project opened in the editor loads nothing;
    # run with /RUN, it asks first (it loads a library), and once let run the board is
    # configured at the start, port A carries the first counter's Q0, and port B, read back by
    # the stand-in, clocks the second counter, whose count the side file keeps after SIGTERM.
    make_program_folder zenvarit40
    cp "$here/fixtures/PMD.prj" "$work/PMD.prj"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    (cd "$work" && LD_LIBRARY_PATH="$stubs" ZEN_STUB_LOG="$log" exec "$work/prog/zenvarit40" "$work/PMD.prj") &
    pid=$!
    window_shown '^Zenvarit 4.0 - ' 60 >/dev/null || fail "the editor did not show the project"
    end_program "$pid" "editor exit code"
    [ ! -s "$log" ] || fail "opening the project reached the library: $(head -3 "$log" | tr '\n' ' ')"
    rm -f "$work/prog/Backup.prj"
    run_library_project PMD.prj '^cbDOut(0,10,'
    [ "$(head -1 "$log")" = "# cbw32 loaded" ] || fail "the log begins with: $(head -1 "$log")"
    configuration=$(grep -v '^#' "$log" | head -4 | tr '\n' ' ')
    [ "$configuration" = "cbDConfigPort(0,10,1) cbDConfigPort(0,11,2) cbDConfigPort(0,12,2) cbDConfigPort(0,13,2) " ] ||
        fail "the calls begin with: $configuration"
    [ "$(grep -c '^cbDConfigPort' "$log")" -eq 4 ] || fail "the board was configured more than once"
    side="$work/PMD_Default.set"
    first=$(ini_value "$side" MAIN.Z8BIN1 Z)
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    echo "counts: first ${first:-none}, second ${second:-none}"
    [ "${second:-0}" -gt 0 ] 2>/dev/null || fail "the second counter's Z is ${second:-missing}"
    ;;

meilhaus_loopback)
    # An ME-4600 reached through the stand-in of the card's library, as pmd_loopback: nothing is
    # loaded before the user lets the project run; then port A, an output, carries the first
    # counter's Q0, and port B, read back by the stand-in, clocks the second counter, whose
    # count the side file keeps after SIGTERM.
    make_program_folder zenvarit40
    cp "$here/fixtures/ME4600.prj" "$work/ME4600.prj"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    run_library_project ME4600.prj '^me4000DIOSetByte(0,0,'
    [ "$(head -1 "$log")" = "# me4000 loaded" ] || fail "the log begins with: $(head -1 "$log")"
    configuration=$(grep -v '^#' "$log" | head -4 | tr '\n' ' ')
    [ "$configuration" = "me4000DIOConfig(0,0,0x40202) me4000DIOConfig(0,1,0x40201) me4000DIOConfig(0,2,0x40201) me4000DIOConfig(0,3,0x40201) " ] ||
        fail "the calls begin with: $configuration"
    side="$work/ME4600_Default.set"
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    echo "second counter: ${second:-none}"
    [ "${second:-0}" -gt 0 ] 2>/dev/null || fail "the second counter's Z is ${second:-missing}"
    ;;

labjack_phidgets_loopback)
    # A LabJack U3 and an InterfaceKit reached through the stand-ins of their libraries, as
    # pmd_loopback: nothing is loaded before the user lets the project run; then the U3's
    # FIO4, a digital output, carries the first counter's Q2 and its FIO5, read back by the
    # stand-in, clocks the second counter; the InterfaceKit's output 0 carries Q1 and its input
    # 0, read back likewise, clocks the third. Both counts are in the side file after SIGTERM,
    # and the U3's calls begin with its start: open, reset, configuration, one round trip.
    make_program_folder zenvarit40
    cp "$here/fixtures/LabJack Phidgets.prj" "$work/LabJack Phidgets.prj"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    # An InterfaceKit with eight channels of each kind answers the start's count query.
    export ZEN_STUB_PHIDGET_COUNTS=8,8,8
    run_library_project "LabJack Phidgets.prj" '^CPhidgetInterfaceKit_setOutputState(7,0,1)' 8 phidget_input_rose
    start=$(grep -v '^#' "$log" | grep -v '^CPhidget' | head -8 | tr '\n' ' ')
    [ "$start" = 'OpenLabJack(3,1,"0",0,&) ePut(1,2017,0,0,0) AddRequest(1,1000,1003,0,0,0) AddRequest(1,1000,1002,1,0,0) AddRequest(1,1000,1001,12,0,0) AddRequest(1,1000,1000,0,0,0) AddRequest(1,2002,1,1,0,0) GoOne(1) ' ] ||
        fail "the U3's calls begin with: $start"
    grep -q '^CPhidgetInterfaceKit_open(&,0,-1)$' "$log" || fail "the InterfaceKit was not opened as any device"
    side="$work/LABJACK PHIDGETS_Default.set"
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    third=$(ini_value "$side" MAIN.Z8BIN3 Z)
    echo "counts: U3 ${second:-none}, InterfaceKit ${third:-none}"
    [ "${second:-0}" -gt 0 ] 2>/dev/null || fail "the second counter's Z is ${second:-missing}"
    [ "${third:-0}" -gt 0 ] 2>/dev/null || fail "the third counter's Z is ${third:-missing}"
    ;;

robo_quancom)
    # A ROBO Interface and a relay card reached through the stand-ins of their libraries: nothing
    # is loaded before the user lets the project run; then O1 carries the first counter's Q0,
    # the stand-in's own thread copies it to E1, which clocks the second counter, whose count the
    # side file keeps after SIGTERM. The relays, held on by unconnected inputs, drop before the
    # card is closed.
    make_program_folder zenvarit40
    cp "$here/fixtures/ROBO.prj" "$work/ROBO.prj"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    run_library_project ROBO.prj '^QAPIExtWriteDO8(16,0,255,0)' 1
    grep -q '^OpenFtUsbDevice(0)$' "$log" || fail "the interface was never opened"
    relays=$(grep '^QAPIExt' "$log" | tr '\n' ' ')
    [ "$relays" = "QAPIExtOpenCard(64,0) QAPIExtWriteDO8(16,0,255,0) QAPIExtWriteDO8(16,0,0,0) QAPIExtCloseCard(16) " ] ||
        fail "the relay card's calls: $relays"
    robo=$(grep -E '^(StopFtTransferArea|CloseFtDevice)' "$log" | tr '\n' ' ')
    [ "$robo" = "StopFtTransferArea(0) CloseFtDevice(0) " ] || fail "the interface's stop: $robo"
    side="$work/ROBO_Default.set"
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    echo "second counter: ${second:-none}"
    [ "${second:-0}" -gt 0 ] 2>/dev/null || fail "the second counter's Z is ${second:-missing}"
    ;;

example_parallel_port)
    # The parallel-port example on the simulated port space (no case reaches a real port):
    # the first counter's byte goes to 0378, the register reads the data latch back there, and
    # its bit 3 clocks the second counter, whose count the side file keeps after SIGTERM. The
    # backup written at the start has the example's own bytes.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Parallelport.prj" "$work/"
    side="$work/PARALLELPORT_Default.set"
    # The second counter counts once the first has passed 16, some 4 s into the run.
    run_example "Parallelport.prj" 6
    cmp -s "$work/Parallelport.prj" "$work/prog/Backup.prj" ||
        fail "the backup differs from the example: $(cmp "$work/Parallelport.prj" "$work/prog/Backup.prj")"
    cmp -s "$program_dir/Beispiele/Parallelport.prj" "$work/Parallelport.prj" || fail "the project was changed"
    first=$(ini_value "$side" MAIN.Z8BIN1 Z)
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    echo "counts: first ${first:-none}, second ${second:-none}"
    [ "${second:-0}" -gt 0 ] 2>/dev/null || fail "the second counter's Z is ${second:-missing}"
    ;;

pio32_loopback)
    # A PIO-32 card at 0300 on the simulated port space (no case reaches a real port): the first
    # counter's byte goes out as the card's output word, the simulated space keeps the word's two
    # bytes, the card's inputs read them back, and bit 3 clocks the second counter, whose count
    # the side file keeps after SIGTERM.
    make_program_folder zenvarit40
    cp "$here/fixtures/PIO32.prj" "$work/PIO32.prj"
    side="$work/PIO32_Default.set"
    run_example "PIO32.prj" 3
    cmp -s "$here/fixtures/PIO32.prj" "$work/PIO32.prj" || fail "the project was changed"
    first=$(ini_value "$side" MAIN.Z8BIN1 Z)
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    echo "counts: first ${first:-none}, second ${second:-none}"
    [ "${second:-0}" -gt 0 ] 2>/dev/null || fail "the second counter's Z is ${second:-missing}"
    ;;

example_lcd)
    # The LCD example on the simulated port space (no case reaches a real port): the counter's
    # percentage goes to the display at 0378 line by line, and the 16-bit counter counts the
    # pulses of the enable line. The bytes written to the port, decoded as the display takes
    # them, leave on the screen what the project's screen 255 shows for the percentage there:
    # "Zaehler:" with the number in three places and "%", a bar of a block per 5 %, an empty
    # line and the title. The pulse count kept in the side file after SIGTERM holds at least the
    # initialisation's nine pulses and those of one line (an address and 20 characters). The
    # backup written at the start has the example's own bytes.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/LCD.prj" "$work/"
    side="$work/LCD_Default.set"
    export ZEN_SIMULATED_PORT_LOG="$work/ports.log"
    run_example "LCD.prj" 3
    unset ZEN_SIMULATED_PORT_LOG
    cmp -s "$work/LCD.prj" "$work/prog/Backup.prj" ||
        fail "the backup differs from the example: $(cmp "$work/LCD.prj" "$work/prog/Backup.prj")"
    cmp -s "$program_dir/Beispiele/LCD.prj" "$work/LCD.prj" || fail "the project was changed"
    pulses=$(ini_value "$side" MAIN.Z16BIN1 Z)
    echo "pulses of E: ${pulses:-none}"
    [ "${pulses:-0}" -ge 30 ] 2>/dev/null || fail "the pulse counter's Z is ${pulses:-missing}"
    screen=$("${ZEN_LCD_SCREEN:?the display decoder}" 378 20 4 <"$work/ports.log") ||
        fail "the display could not follow the port"
    percent=$(sed -n '1s/^.\{9\}\(...\).*/\1/p' <<<"$screen" | tr -d ' ')
    if [[ "$percent" =~ ^[0-9]+$ ]] && [ "$percent" -le 100 ]; then
        # rint(percent / 5): a fifth of a whole number never ends in a half.
        blocks=$(((percent + 2) / 5))
        bar=$(printf '\\xFF%.0s' $(seq 1 "$blocks"))
        [ "$blocks" -gt 0 ] || bar=""
        expected=$(printf 'Zaehler: %3d %%      \n%s%*s\n%20s\n%-20s' "$percent" "$bar" $((20 - blocks)) "" "" \
            "Zenvarit LCD")
        [ "$screen" = "$expected" ] ||
            fail "the screen shows"$'\n'"$screen"$'\n'"where the project shows"$'\n'"$expected"
    else
        fail "no percentage on the screen:"$'\n'"$screen"
    fi
    ;;

example_joystick)
    # The joystick example with no controller attached (as on a build machine): the game pad
    # stays idle, the run goes on with its panel shown, and SIGTERM closes it cleanly.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Joystick.prj" "$work/"
    start_example "Joystick.prj"
    if panel=$(window_shown '^Joystick$' 30); then
        handled "$panel"
    else
        fail "the front panel is not shown"
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    end_program "$pid"
    cmp -s "$program_dir/Beispiele/Joystick.prj" "$work/Joystick.prj" || fail "the project was changed"
    ;;

example_measurements)
    # The measurement example started from the command line, without any sound device: the
    # recorder creates the missing "Data" folder and writes a line per falling clock edge (sine,
    # constant, time, date), and the byte writer appends a byte per rising edge.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Messwerte.prj" "$work/Messwerte.prj"
    run_example "Messwerte.prj" 3
    text="$work/prog/Data/Messwerte.TXT"
    if [ ! -f "$text" ]; then
        fail "no Data/Messwerte.TXT"
    else
        lines=$(grep -c $'\r$' "$text")
        [ "$lines" -ge 2 ] || fail "only $lines CR LF lines in Messwerte.TXT"
        bad=$(awk -F';' 'NF != 4 || $1 !~ /^[ -][0-9][0-9][0-9][0-9],[0-9][0-9]$/ || $2 != " 0002,50" || $4 !~ /\r$/' "$text")
        [ -z "$bad" ] || fail "lines with wrong fields: $bad"
    fi
    size=$(stat -c %s "$work/prog/Data/BYTES.TXT" 2>/dev/null || echo 0)
    [ "$size" -ge 2 ] || fail "the byte file holds $size bytes"
    ;;

example_registers)
    # The register example started from the command line: the backup written at the start has
    # the example's own bytes; the hotkey "S" switches S1 on and off, and its fall shows the
    # panel's second page (with ZEN_SCREENSHOTS set, a picture of the panel is left there).
    # At SIGTERM the side file holds the words of the shift register, the register (with the
    # sampled one) and the latch.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Register.prj" "$work/"
    side="$work/REGISTER_Default.set"
    start_example "Register.prj"
    if focused_panel "Register"; then
        xdotool key --window "$panel" s
        handled "$panel"
        xdotool key --window "$panel" s
        handled "$panel"
        if [ -n "${ZEN_SCREENSHOTS:-}" ] && command -v xwd >/dev/null; then
            mkdir -p "$ZEN_SCREENSHOTS"
            xwd -silent -id "$panel" | xwdtopnm 2>/dev/null | pnmtopng >"$ZEN_SCREENSHOTS/register_e2e.png" ||
                fail "no picture of the panel"
        fi
    fi
    end_program "$pid"
    cmp -s "$work/Register.prj" "$work/prog/Backup.prj" ||
        fail "the backup differs from the example: $(cmp "$work/Register.prj" "$work/prog/Backup.prj")"
    if [ -f "$side" ]; then
        # One lit bit in the shift register; the register sampled 8 at Q3's rise and shows it;
        # the latch follows 8 .. 15 and holds 15.
        [[ "$(ini_value "$side" MAIN.SR-1 State)" =~ ^(1|2|4|8)$ ]] || fail "shift register State is not one bit"
        [ "$(ini_value "$side" MAIN.4REG1 State)" = 8 ] || fail "register State is not 8"
        [ "$(ini_value "$side" MAIN.4REG1 StateInternal)" = 8 ] || fail "register StateInternal is not 8"
        [[ "$(ini_value "$side" MAIN.4LAT1 State)" =~ ^(8|9|1[0-5])$ ]] || fail "latch State is not 8 .. 15"
        [ "$(ini_value "$side" "MainModul.Register.S1" Status)" = 0 ] || fail "S1 is not off in the side file"
    else
        fail "no side file"
    fi
    ;;

example_memory)
    # The memory example started from the command line: the ROM reads its memory file beside
    # the project, the counter runs to 128, where the stop component ends the run by itself.
    # The side file is there before any SIGTERM, with the count of the step that stopped; the
    # editor stays open. The backup written at the start has the example's own bytes.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Speicher.prj" "$program_dir/Beispiele/Speicher.hex" "$work/"
    side="$work/SPEICHER_Default.set"
    start_example "Speicher.prj"
    wait_for '[ -f "$side" ]' 30 || fail "the run did not stop by itself: no side file"
    kill -0 "$pid" 2>/dev/null || fail "the editor closed"
    [ "$(ini_value "$side" MAIN.Z8BIN1 Z)" = 128 ] || fail "the counter's Z is \"$(ini_value "$side" MAIN.Z8BIN1 Z)\", not 128"
    end_program "$pid"
    cmp -s "$work/Speicher.prj" "$work/prog/Backup.prj" ||
        fail "the backup differs from the example: $(cmp "$work/Speicher.prj" "$work/prog/Backup.prj")"
    ;;

runtime_memory_stops)
    # The memory example as the project of a stand-alone application: the stop component ends
    # the program by itself with exit code 0, after it wrote the side file.
    make_program_folder motor
    mkdir -p "$work/prog/Data"
    { printf 'Zenvarit-RT-4.0\032'; cat "$program_dir/Beispiele/Speicher.prj"; } >"$work/prog/comp.mod"
    cp "$program_dir/Beispiele/Speicher.hex" "$work/prog/Data/"
    (cd "$work" && exec "$work/prog/motor") &
    pid=$!
    if wait_for '! kill -0 $pid 2>/dev/null' 60; then
        wait "$pid"
        code=$?
        [ "$code" -eq 0 ] || fail "exit code $code"
    else
        fail "the application did not end by itself"
        terminate "$pid"
    fi
    [ "$(ini_value "$work/prog/COMP_Default.set" MAIN.Z8BIN1 Z)" = 128 ] ||
        fail "the side file lacks the count 128: $(tr '\r\n' '  ' <"$work/prog/COMP_Default.set" 2>&1)"
    ;;

example_strings)
    # The text example started from the command line: "Hallo Welt" typed into the text input
    # and accepted with Return, then Ctrl+B held and released, which writes the text into the
    # buffer. At SIGTERM the side file holds the text in the hold's "Hold" and the buffer's
    # "Buffer".
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/Zeichenketten.prj" "$work/"
    side="$work/ZEICHENKETTEN_Default.set"
    start_example "Zeichenketten.prj"
    if focused_panel "Zeichenketten"; then
        # The text input covers 24..224 x 24..48 of the page, below the 25-pixel tool strip.
        xdotool mousemove --window "$panel" 100 61 click 1
        handled "$panel"
        xdotool type --delay 50 "Hallo Welt"
        xdotool key Return
        handled "$panel"
        # Down while the circuit steps, then up.
        xdotool keydown ctrl+b
        handled "$panel"
        xdotool keyup ctrl+b
        handled "$panel"
    fi
    end_program "$pid"
    value=$(ini_value "$side" 'MAIN.$HLD1' Hold)
    [ "$value" = "Hallo Welt" ] || fail "the hold keeps \"$value\", not \"Hallo Welt\""
    value=$(ini_value "$side" 'MAIN.$BUF1' Buffer)
    [ "$value" = "Hallo Welt" ] || fail "the buffer keeps \"$value\", not \"Hallo Welt\""
    ;;

markup_name_beside_a_fifo)
    # An unreadable project whose name holds an image tag, beside a FIFO of the tag's source in
    # the working folder: the error box shows the name as it stands (nothing opens the FIFO),
    # and SIGTERM with the box shown ends the program within seconds.
    make_program_folder zenvarit40
    project="$work/Demo <img src=q>.prj"
    printf 'x' >"$project"
    mkfifo "$work/q"
    (cd "$work" && exec "$work/prog/zenvarit40" "$project" 2>"$work/errors") &
    pid=$!
    window_shown '^Zenvarit$' 60 >/dev/null || fail "no box tells the unreadable project"
    end_before_the_cap "$pid" TERM "markup name"
    # The box the signal closed is written out with its text.
    grep -qF "Zenvarit: Die Datei \"$project\" kann nicht gelesen werden:" "$work/errors" ||
        fail "the box did not name the project: $(head -5 "$work/errors")"
    [ -p "$work/q" ] || fail "the FIFO was replaced or removed"
    ;;

byte_writer_names_a_markup_folder)
    # A run whose byte writer names the folder "sub\<img src=q>", a FIFO "q" in the project's
    # folder: the refused write is told with the name as it stands, without a question before
    # (the folder lies inside the project's), and SIGTERM ends the program within seconds.
    make_program_folder zenvarit40
    cp "$here/fixtures/Markup folder.prj" "$work/Markup.prj"
    mkdir -p "$work/sub/<img src=q>"
    mkfifo "$work/q"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Markup.prj" /RUN 2>"$work/errors") &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    window_shown '^Zenvarit$' 20 >/dev/null || fail "no box tells the refused write"
    [ -z "$(xdotool search --onlyvisible --name '^Projekt ausf' 2>/dev/null)" ] || fail "the run asked first"
    end_before_the_cap "$pid" TERM "markup folder"
    grep -qF "Zenvarit: Die Datei \"$work/sub/<img src=q>\" kann nicht geschrieben werden:" "$work/errors" ||
        fail "the box did not name the folder: $(head -5 "$work/errors")"
    [ -d "$work/sub/<img src=q>" ] && [ -p "$work/q" ] || fail "the folder or the FIFO was changed"
    ;;

build_refuses_a_data_file_named_like_the_program)
    # "Speicher.prj", whose ROM loads "speicher", an executable script beside it, built with
    # "Compilieren + Starten" as proposed (program "speicher"): the build tells that the data
    # file would take the program's place, naming both, builds and starts nothing.
    make_program_folder zenvarit40
    cp "$here/fixtures/Speicher.prj" "$work/Speicher.prj"
    printf '#!/bin/sh\ntouch "%s"\n' "$work/ran.marker" >"$work/speicher"
    chmod +x "$work/speicher"
    target="$work/compilation_speicher"
    open_build_dialog "$work" "$work/Speicher.prj"
    if [ -n "$dialog" ]; then
        # "Compilieren + Starten", the rightmost button (its letter is also the close button's).
        eval "$(xdotool getwindowgeometry --shell "$dialog")"
        xdotool mousemove --window "$dialog" $((WIDTH - 40)) $((HEIGHT - 25)) click 1
        # The message: a second window titled "Compiler" over the dialog.
        wait_for '[ "$(xdotool search --onlyvisible --name "^Compiler$" | wc -l)" -ge 2 ]' 30 ||
            fail "no message tells the clash"
        handled "$dialog"
    fi
    end_program "$pid" "editor exit code"
    grep -qF "Compiler: Die Datei \"speicher\" des Projekts würde im Zielordner die Datei \"$target/speicher\" ersetzen" \
        "$work/errors" || fail "the message did not name both files: $(head -5 "$work/errors")"
    [ ! -e "$target" ] || fail "the build wrote: $(ls -A "$target")"
    [ ! -f "$work/ran.marker" ] || fail "the project's script was started"
    ;;

build_asks_like_a_run)
    # A project from elsewhere that runs a program, built with "Compilieren" (Return in the
    # dialog): the built program would run it without a question, so the build asks the run's
    # question first; Return answers "Abbrechen", and nothing is built or run.
    make_program_folder zenvarit40
    project="$work/Run.prj"
    cp "$here/fixtures/Run program.prj" "$project"
    target="$work/compilation_run"
    open_build_dialog "$work" "$project"
    if [ -n "$dialog" ]; then
        window_ready "$dialog"
        xdotool key Return
        if question=$(window_shown '^Projekt ausf' 30); then
            window_ready "$question"
            xdotool key Return
            wait_for '[ -z "$(xdotool search --onlyvisible --name "^Projekt ausf" 2>/dev/null)" ]' 30 ||
                fail "Return did not answer the question"
            handled "$dialog"
        else
            fail "\"Compilieren\" did not ask"
        fi
    fi
    kill -0 "$pid" 2>/dev/null || fail "the editor ended"
    end_program "$pid" "editor exit code"
    [ ! -e "$target" ] || fail "the declined build wrote: $(ls -A "$target")"
    [ ! -f "$work/ran.marker" ] || fail "the project's program ran"
    ;;

build_writes_nothing_through_links)
    # "Speicher.prj", whose ROM loads "speicher" beside it, copied as "Sub.prj" (program "sub")
    # and built with "Compilieren" into the proposed folder: (a) that folder is a link to a
    # folder outside the project's: a message names the link and where it leads, and nothing
    # is written; (b) it is a folder holding links to the folder outside at the data file's
    # name and at "Data": the question names the folder, the links are replaced, and nothing
    # is written outside either.
    make_program_folder zenvarit40
    mkdir -p "$work/p" "$work/outside"
    cp "$here/fixtures/Speicher.prj" "$work/p/Sub.prj"
    printf '00 01\n' >"$work/p/speicher"
    target="$work/p/compilation_sub"
    real=$(cd "$work" && pwd -P)
    # Builds as proposed; with $2 "answer" the question is answered with "Ja", else the box over
    # the dialog stays until the signal closes it and writes it to the error output.
    compile_in_editor() {
        local box
        open_build_dialog "$work/p" "$work/p/Sub.prj" "$1: "
        if [ -n "$dialog" ]; then
            window_ready "$dialog"
            xdotool key Return
            # A second window titled "Compiler": the question or the message.
            wait_for '[ "$(xdotool search --onlyvisible --name "^Compiler$" | wc -l)" -ge 2 ]' 30 ||
                fail "$1: no box over the dialog"
            handled "$dialog" "$1: "
            if [ "${2:-}" = answer ]; then
                box=$(xdotool search --onlyvisible --name "^Compiler$" | grep -vx "$dialog" | head -1)
                [ -n "$box" ] && focus_window "$box"
                xdotool key Return
                wait_for '[ -f "$target/comp.mod" ]' 30 || fail "$1: the build did not finish"
            fi
        fi
        end_program "$pid" "$1: editor exit code"
    }

    ln -s ../outside "$target"
    compile_in_editor "target is a link"
    grep -qF "Compiler: Das Zielverzeichnis \"$real/p/compilation_sub\" ist ein Link auf \"$real/outside\"" "$work/errors" ||
        fail "the message did not name the link: $(head -5 "$work/errors")"
    [ -z "$(ls -A "$work/outside")" ] || fail "written through the target link: $(ls -A "$work/outside")"
    [ -L "$target" ] || fail "the link was changed"

    rm "$target"
    mkdir "$target"
    ln -s ../../outside/key "$target/speicher"
    ln -s ../../outside "$target/Data"
    # The question, left open, names the folder.
    compile_in_editor "question"
    grep -qF "Compiler: $real/p/compilation_sub Das Zielerzeichnis existiert schon." "$work/errors" ||
        fail "the question did not name the folder: $(head -5 "$work/errors")"
    compile_in_editor "links inside" answer
    [ -z "$(ls -A "$work/outside")" ] || fail "written through a link inside: $(ls -A "$work/outside")"
    [ -f "$target/speicher" ] && [ ! -L "$target/speicher" ] && [ -d "$target/Data" ] && [ ! -L "$target/Data" ] ||
        fail "the links were not replaced: $(ls -lA "$target")"
    [ "$(cat "$target/speicher" 2>/dev/null)" = "00 01" ] || fail "the data file was not copied"
    ;;

build_refuses_a_huge_data_file)
    # "Speicher.prj", whose ROM loads "speicher", a sparse file of 100 GB, copied as "Sub.prj":
    # "Compilieren" names the file and its size, builds the rest, and the editor goes on.
    make_program_folder zenvarit40
    mkdir -p "$work/p"
    cp "$here/fixtures/Speicher.prj" "$work/p/Sub.prj"
    truncate -s 100G "$work/p/speicher"
    target="$work/p/compilation_sub"
    open_build_dialog "$work/p" "$work/p/Sub.prj"
    if [ -n "$dialog" ]; then
        window_ready "$dialog"
        xdotool key Return
        wait_for '[ "$(xdotool search --onlyvisible --name "^Compiler$" | wc -l)" -ge 2 ]' 30 ||
            fail "no message tells the file"
        handled "$dialog"
    fi
    kill -0 "$pid" 2>/dev/null || fail "the editor ended"
    wait_for '[ -f "$target/Settings/HARDWARE.INI" ]' 30 || fail "the build did not finish"
    [ ! -e "$target/speicher" ] || fail "the file was copied"
    end_program "$pid" "editor exit code"
    grep -qF "Compiler: Die Datei \"speicher\" ist 102400 MiB groß und wird nicht kopiert" "$work/errors" ||
        fail "the message did not name the file and its size: $(head -5 "$work/errors")"
    ;;

untrusted_project_asks_before_running)
    # A project from elsewhere that runs a program ("/bin/sh -c 'touch ran.marker'" at every
    # falling edge of a 2 Hz clock), started with /RUN: the editor asks first and runs nothing
    # until "Run". Return answers Cancel, which starts and writes nothing; "Run" is kept with
    # the file's hash, so the next start runs at once; one changed byte asks again.
    make_program_folder zenvarit40
    project="$work/Run.prj"
    cp "$here/fixtures/Run program.prj" "$project"
    cp "$project" "$work/run.copy"
    marker="$work/ran.marker"
    trust="$work/prog/Settings/TRUST.INI"
    question='^Projekt ausf'
    start_asking() {
        (cd "$work" && exec "$work/prog/zenvarit40" "$project" /RUN) &
        pid=$!
        dialog=$(window_shown "$question" 60) || fail "$1: no question before the start"
    }
    # Files of the work folder with their checksums, the program's own settings aside.
    work_files() {
        (cd "$work" && find . -type f ! -name VELQAR.INI ! -name '*.copy' -exec md5sum {} + | sort)
    }

    start_asking "untrusted"
    before=$(work_files)
    # The question stands; what would run unasked would have touched its marker by now (the
    # time the check that nothing ran needs).
    [ -z "$dialog" ] || handled "$dialog"
    sleep 2
    [ ! -f "$marker" ] || fail "the program ran before it was let run"
    if [ -n "$dialog" ]; then
        focus_window "$dialog"
        xdotool key Return
        wait_for '[ -z "$(xdotool search --onlyvisible --name "$question" 2>/dev/null)" ]' 30
        # Nothing may run after Cancel either.
        sleep 2
    fi
    [ -z "$(xdotool search --onlyvisible --name "$question" 2>/dev/null)" ] || fail "Return did not answer the question"
    [ ! -f "$marker" ] || fail "the program ran after Cancel"
    [ "$(work_files)" = "$before" ] || fail "Cancel changed files: $(diff <(echo "$before") <(work_files))"
    end_program "$pid" "cancel: exit code"
    [ ! -f "$work/prog/Backup.prj" ] || fail "Cancel wrote Backup.prj"
    [ ! -f "$trust" ] || fail "Cancel wrote TRUST.INI"
    [ -z "$(ls "$work" | grep -i _Default.set)" ] || fail "Cancel wrote a side file"
    cmp -s "$project" "$work/run.copy" || fail "the project was changed"

    start_asking "untrusted again"
    if [ -n "$dialog" ]; then
        focus_window "$dialog"
        xdotool key alt+u
    fi
    wait_for '[ -f "$marker" ]' 20 || fail "the program did not run after Run"
    end_program "$pid" "run: exit code"
    hash=$(sha256sum "$project" | cut -d' ' -f1)
    [ "$(ini_value "$trust" Projects 1)" = "$hash $project" ] ||
        fail "TRUST.INI does not hold the project's hash and path: $(cat "$trust" 2>/dev/null)"

    rm -f "$marker"
    (cd "$work" && exec "$work/prog/zenvarit40" "$project" /RUN) &
    pid=$!
    wait_for '[ -f "$marker" ]' 60 || fail "the trusted project did not run at once"
    [ -z "$(xdotool search --onlyvisible --name "$question" 2>/dev/null)" ] || fail "the trusted project asked again"
    end_program "$pid" "trusted: exit code"

    # One byte of its label changed: a changed file asks again.
    rm -f "$marker"
    offset=$(grep -obUa "Version 1" "$project" | cut -d: -f1)
    printf '2' | dd of="$project" bs=1 seek=$((offset + 8)) conv=notrunc status=none
    start_asking "changed"
    [ -z "$dialog" ] || handled "$dialog"
    sleep 2
    [ ! -f "$marker" ] || fail "the changed project ran without asking"
    [ -n "$dialog" ] && { focus_window "$dialog"; xdotool key Return; }
    end_program "$pid" "changed: exit code"
    ;;

link_then_up_writes_only_where_judged)
    # A project folder with `lnk`, a link to a folder elsewhere, and a byte writer named
    # "lnk\..\notes.txt", which the system takes beside the folder the link leads to, out of the
    # project's: started with /RUN, the question stands first and nothing is written anywhere,
    # nor after Cancel. With a trust line for the project the run writes there and nowhere else;
    # the link turned during the run to another folder gets no byte there, and the refused write
    # is told with its reason.
    make_program_folder zenvarit40
    mkdir -p "$work/proj" "$work/elsewhere/dir" "$work/other/dir" "$work/prog/Settings"
    ln -s "$work/elsewhere/dir" "$work/proj/lnk"
    project="$work/proj/Link.prj"
    cp "$here/fixtures/Link up.prj" "$project"
    question='^Projekt ausf'
    # Every name outside the program and temporary folders, with the checksums of the files.
    outside_files() {
        (cd "$work" && find . \( -path ./prog -o -path ./tmp \) -prune -o -print | sort &&
            find . \( -path ./prog -o -path ./tmp \) -prune -o -type f -exec md5sum {} + | sort)
    }
    before=$(outside_files)
    (cd "$work/proj" && exec "$work/prog/zenvarit40" "$project" /RUN) &
    pid=$!
    dialog=$(window_shown "$question" 60) || fail "no question before the start"
    # What would run unasked would have written by now (the time the check that nothing was
    # written needs); so after Cancel.
    [ -z "$dialog" ] || handled "$dialog"
    sleep 2
    [ "$(outside_files)" = "$before" ] || fail "written before the answer: $(diff <(echo "$before") <(outside_files))"
    if [ -n "$dialog" ]; then
        focus_window "$dialog"
        xdotool key Return
        wait_for '[ -z "$(xdotool search --onlyvisible --name "$question" 2>/dev/null)" ]' 30
        sleep 2
    fi
    [ "$(outside_files)" = "$before" ] || fail "Cancel changed files: $(diff <(echo "$before") <(outside_files))"
    end_program "$pid" "cancel: exit code"
    [ ! -f "$work/prog/Backup.prj" ] || fail "Cancel started the run"

    printf '[Projects]\r\n1=%s %s\r\n' "$(sha256sum "$project" | cut -d' ' -f1)" "$(realpath "$project")" \
        >"$work/prog/Settings/TRUST.INI"
    (cd "$work/proj" && exec "$work/prog/zenvarit40" "$project" /RUN 2>"$work/errors") &
    pid=$!
    wait_for '[ -s "$work/elsewhere/notes.txt" ]' 60 || fail "the trusted run wrote nothing where it was judged"
    [ -z "$(xdotool search --onlyvisible --name "$question" 2>/dev/null)" ] || fail "the trusted project asked"
    for wrong in "$work/proj/notes.txt" "$work/elsewhere/dir/notes.txt"; do
        [ ! -e "$wrong" ] || fail "written to $wrong"
    done
    # Turned in one step, so that the name never leads nowhere.
    ln -s "$work/other/dir" "$work/proj/lnk.new" && mv -T "$work/proj/lnk.new" "$work/proj/lnk"
    if box=$(window_shown '^Zenvarit$' 30); then
        handled "$box"
    else
        fail "no box tells the refused write"
    fi
    end_program "$pid" "trusted: exit code"
    [ ! -e "$work/other/notes.txt" ] || fail "written where the turned link leads"
    told=$(grep -F "Die Datei \"$work/proj/lnk/../notes.txt\" kann nicht geschrieben werden:" "$work/errors" | grep -vc '^Zenvarit: ')
    [ "$told" -eq 1 ] || fail "told $told times in: $(head -5 "$work/errors")"
    grep -qF "Zugriff verweigert." "$work/errors" || fail "the reason is not given in: $(head -5 "$work/errors")"
    ;;

small_disk_keeps_whole_records)
    # The recorder and the byte writer fill the program's "Data" folder, a file system of
    # 16 KiB where one may be mounted (else a file-size limit of the same size): the recorder's
    # file ends with its last whole line, and each of them tells its first failed write once.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Data"
    cp "$here/fixtures/Filling data.prj" "$work/Filling.prj"
    limit=()
    if mount -t tmpfs -o size=16k tmpfs "$work/prog/Data" 2>/dev/null; then
        reason="Der Datenträger ist voll."
    else
        echo "no small file system could be mounted: a file-size limit stands in for it"
        limit=(prlimit --fsize=16384 --)
        reason="Die Datei überschreitet die erlaubte Grösse."
    fi
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && exec "${limit[@]}" "$work/prog/zenvarit40" "$work/Filling.prj" /RUN 2>"$work/errors") &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    # The folder fills as fast as the circuit writes: the first box, then the boxes that follow.
    window_shown '^Zenvarit$' 60 >/dev/null || fail "no box tells the full folder"
    boxes=$(answer_boxes 5)
    [ "$boxes" -eq 2 ] || fail "$boxes boxes, not one for each writer"
    end_program "$pid"
    text="$work/prog/Data/Voll.TXT"
    bytes="$work/prog/Data/BYTES.TXT"
    [ -s "$text" ] || fail "the recorder wrote nothing"
    [ -s "$bytes" ] || fail "the byte writer wrote nothing"
    [ "$(tail -c 2 "$text" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the recorder's file ends in the middle of a line"
    # The constant and the time of day (in the system's format), each line ended by CR LF.
    bad=$(awk -F';' 'NF != 2 || $1 != " 0002,50" || $2 !~ /[0-9]( [AP]M)?\r$/' "$text" | head -3)
    [ -z "$bad" ] || fail "lines that are not whole records: $bad"
    for file in "$text" "$bytes"; do
        told=$(grep -cF "Die Datei \"$file\" kann nicht geschrieben werden:" "$work/errors")
        [ "$told" -eq 1 ] || fail "$file: told $told times in: $(head -5 "$work/errors")"
    done
    grep -qF "$reason" "$work/errors" || fail "the reason is not given in: $(head -5 "$work/errors")"
    umount "$work/prog/Data" 2>/dev/null
    ;;

byte_writer_on_a_fifo)
    # The measurement example with its byte writer's file a FIFO nobody reads: the writer does
    # not wait for a reader, the refusal is told once with its reason, and SIGTERM, with the box
    # of it shown, ends the program with exit code 0 within seconds, the FIFO left as it was.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Data"
    fifo="$work/prog/Data/BYTES.TXT"
    mkfifo "$fifo"
    cp "$program_dir/Beispiele/Messwerte.prj" "$work/Messwerte.prj"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Messwerte.prj" /RUN 2>"$work/errors") &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    window_shown '^Zenvarit$' 30 >/dev/null || fail "no box tells the refused file"
    end_before_the_cap "$pid" TERM "SIGTERM with the box shown"
    # Once as it happened; the box the signal closed is written out as well ("Zenvarit: ...").
    told=$(grep -F "Die Datei \"$fifo\" kann nicht geschrieben werden:" "$work/errors" | grep -vc '^Zenvarit: ')
    [ "$told" -eq 1 ] || fail "told $told times in: $(head -5 "$work/errors")"
    grep -qF "Der Name bezeichnet keine gewöhnliche Datei." "$work/errors" ||
        fail "the reason is not given in: $(head -5 "$work/errors")"
    [ -p "$fifo" ] || fail "the FIFO was replaced or removed"
    ;;

example_tcp)
    # The TCP example against a scripted peer: 12.5 on channel 3 to the value-link server and
    # "AB" with a CR to the raw server, whose clock takes one line per falling edge; then random
    # bytes at both (no zero byte at the value link, so no value packet; no CR at the raw server,
    # so no line), half packets and connections opened and dropped at once. The program keeps
    # running, and after SIGTERM the side file keeps 12.5 and "AB".
    make_program_folder zenvarit40
    # Its servers open ports to the network: as shipped, in the program folder's "Beispiele",
    # it runs without the question.
    mkdir -p "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/TCP.prj" "$work/prog/Beispiele/"
    side="$work/prog/Beispiele/TCP_Default.set"
    # Without a network of its own the case waits until no other run serves the ports.
    listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
    wait_for '! listening 30000 && ! listening 31000' 120 || fail "the ports 30000 and 31000 stay in use"
    start_example "prog/Beispiele/TCP.prj"
    wait_for 'listening 30000 && listening 31000' 30 || fail "the servers do not listen"
    exec 3<>/dev/tcp/127.0.0.1/30000 4<>/dev/tcp/127.0.0.1/31000 || fail "the peer cannot connect"
    printf '\x00\x00\x00\x00\x00\x00\x00\xc8\x02\x40\x00\x03\x00\x00\x00\x00' >&3
    printf 'AB\r' >&4
    # Read once the program answers; then the circuit's clock takes the value and the line at
    # its next edges, which only the side file tells at the end: the run goes on 2 s with them.
    if main=$(window_shown '^Zenvarit 4.0' 30); then handled "$main"; fi
    sleep 2
    head -c 200000 /dev/urandom | tr '\000' '\001' >&3
    head -c 200000 /dev/urandom | tr -d '\r' >&4
    for i in $(seq 40); do
        { exec 5<>/dev/tcp/127.0.0.1/$((i % 2 ? 30000 : 31000)) && printf 'half' >&5; exec 5>&-; } 2>/dev/null
    done
    [ -z "${main:-}" ] || handled "$main"
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    exec 3>&- 4>&-
    end_program "$pid"
    value=$(ini_value "$side" 'MAIN.S&H1' Hold)
    [ "$value" = "12.5" ] || fail "the sample-and-hold keeps \"$value\", not 12.5"
    value=$(ini_value "$side" 'MAIN.$HLD1' Hold)
    [ "$value" = "AB" ] || fail "the text hold keeps \"$value\", not \"AB\""
    cmp -s "$program_dir/Beispiele/TCP.prj" "$work/prog/Beispiele/TCP.prj" || fail "the project was changed"
    ;;

example_midi)
    # The MIDI example with the stand-in of the MIDI library preloaded: its input device plays
    # a note every half second, which the circuit shows, holds and plays on its output device.
    # After SIGTERM the side file keeps the note, and both devices were closed.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/MIDI.prj" "$work/"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && LD_PRELOAD="$stubs/libzenrtmidi.so" ZEN_STUB_LOG="$log" exec "$work/prog/zenvarit40" "$work/MIDI.prj" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    wait_for 'grep -q "^rtmidi_out_send_message(90 3C 64)$" "$log" 2>/dev/null' 30 || fail "the note was not played on"
    end_program "$pid"
    grep -q '^rtmidi_open_port(in,0)$' "$log" || fail "the input device was not opened"
    grep -q '^rtmidi_close_port(in)$' "$log" || fail "the input device was not closed"
    grep -q '^rtmidi_close_port(out)$' "$log" || fail "the output device was not closed"
    value=$(ini_value "$work/MIDI_Default.set" 'MAIN.S&H1' Hold)
    [ "$value" = "60" ] || fail "the sample-and-hold keeps \"$value\", not the note 60"
    cmp -s "$program_dir/Beispiele/MIDI.prj" "$work/MIDI.prj" || fail "the project was changed"
    ;;

example_dde)
    # The DDE example with a scripted partner on the program's socket (in a runtime folder of
    # the case's own): it advises MAIN_DDES1_S0 and gets the circuit's number; the program's
    # own client reads MAIN_DDES1_S1 back, which the side file keeps after SIGTERM.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/DDE.prj" "$work/"
    partner=${ZEN_DDE_PEER:?the scripted DDE partner}
    mkdir -m 700 "$work/run"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && XDG_RUNTIME_DIR="$work/run" exec "$work/prog/zenvarit40" "$work/DDE.prj" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    # The partner listens until it has both answers (30 s at most).
    "$partner" --until $'DATA MAIN_DDES1_S0\t42,5\n' --until $'DATA MAIN_DDES1_S1\tHallo DDE\n' \
        "$work/run/zv-dde-zenvarit40-dde" 30 "ADVISE MAIN_DDES1_S0" "ADVISE NO_SUCH_ITEM" \
        "POKE" "ADVISE MAIN_DDES1_S1" >"$work/partner.txt" || fail "the partner found no server"
    # The program's own client has read the item too once the program answers.
    if main=$(window_shown '^Zenvarit 4.0' 30); then handled "$main"; fi
    grep -q $'^DATA MAIN_DDES1_S0\t42,5$' "$work/partner.txt" ||
        fail "the partner got: $(tr '\t\n' '  ' <"$work/partner.txt")"
    grep -q $'^DATA MAIN_DDES1_S1\tHallo DDE$' "$work/partner.txt" || fail "no text for MAIN_DDES1_S1"
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    end_program "$pid"
    value=$(ini_value "$work/DDE_Default.set" 'MAIN.$HLD1' Hold)
    [ "$value" = "Hallo DDE" ] || fail "the text hold keeps \"$value\", not \"Hallo DDE\""
    [ ! -e "$work/run/zv-dde-zenvarit40-dde" ] || fail "the socket was left behind"
    cmp -s "$program_dir/Beispiele/DDE.prj" "$work/DDE.prj" || fail "the project was changed"
    ;;

example_opc)
    # The OPC example where there is no OPC layer: the run goes on without any message box, and
    # the project the editor saved as the run started keeps every item.
    make_program_folder zenvarit40
    cp "$program_dir/Beispiele/OPC.prj" "$work/"
    start_example "OPC.prj"
    boxes=$(answer_boxes 3)
    [ "$boxes" -eq 0 ] || fail "$boxes message box(es) shown"
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    end_program "$pid"
    for item in Demo.Ramp Demo.Sine Demo.Text Demo.Setpoint Demo.Flag; do
        grep -q "$item" "$work/prog/Backup.prj" || fail "the saved project lost $item"
    done
    cmp -s "$program_dir/Beispiele/OPC.prj" "$work/OPC.prj" || fail "the project was changed"
    ;;

device_controls)
    # One of each interface reached through a maker's device control, where no such control
    # exists: the run goes on without any message box, the clocked counter counts, and the
    # counter clocked by an input of the meM-PIO never sees an edge.
    make_program_folder zenvarit40
    cp "$here/fixtures/Controls.prj" "$work/"
    start_example "Controls.prj"
    boxes=$(answer_boxes 6)
    [ "$boxes" -eq 0 ] || fail "$boxes message box(es) shown"
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    end_program "$pid"
    side="$work/CONTROLS_Default.set"
    first=$(ini_value "$side" MAIN.Z8BIN1 Z)
    second=$(ini_value "$side" MAIN.Z8BIN2 Z)
    echo "counts: first ${first:-none}, second ${second:-none}"
    [ "${first:-0}" -gt 0 ] 2>/dev/null || fail "the first counter's Z is ${first:-missing}"
    [ "${second:-none}" = "0" ] || fail "the second counter's Z is ${second:-missing}"
    cmp -s "$here/fixtures/Controls.prj" "$work/Controls.prj" || fail "the project was changed"
    ;;

signal_while_boxes_are_shown)
    # Projects whose start shows boxes: a K8000 without its library beside a write register at
    # 03F8 (a range no setting allows), an ELV UIO88 without its library (it says so again at
    # the stop), and a LabJack U3 with an InterfaceKit without theirs. Each is trusted
    # beforehand and started with /RUN; SIGTERM while the boxes are on the screen ends the
    # program within seconds with exit code 0, the run stopped as any close stops it (the side file
    # keeps the counter), and what could no longer be shown is in the error output.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    projects=("K8000 Register" "UIO88" "LabJack Phidgets")
    # The first box each start shows.
    declare -A first_box=(["K8000 Register"]="^Velleman K8000\$" ["UIO88"]="^ELV-UIO88\$"
        ["LabJack Phidgets"]="^LabJack U3\$")
    {
        printf '[Projects]\r\n'
        for i in "${!projects[@]}"; do
            cp "$here/fixtures/${projects[$i]}.prj" "$work/"
            printf '%d=%s %s\r\n' $((i + 1)) "$(sha256sum "$work/${projects[$i]}.prj" | cut -d' ' -f1)" \
                "$work/${projects[$i]}.prj"
        done
    } >"$work/prog/Settings/TRUST.INI"
    for project in "${projects[@]}"; do
        rm -f "$work/prog/Backup.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/$project.prj" /RUN 2>"$work/errors") &
        pid=$!
        wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "$project: the simulation did not start"
        if box=$(window_shown "${first_box[$project]}" 30); then
            handled "$box" "$project: "
        else
            fail "$project: no box is shown"
        fi
        end_before_the_cap "$pid" TERM "$project"
        side="$work/${project^^}_Default.set"
        [ -n "$(ini_value "$side" MAIN.Z8BIN1 Z)" ] || fail "$project: the side file lacks the count"
        [ -s "$work/errors" ] || fail "$project: nothing in the error output"
        cmp -s "$here/fixtures/$project.prj" "$work/$project.prj" || fail "$project: the project was changed"
    done
    ;;

rom_on_dev_zero)
    # A ROM that loads "/dev/zero" as its memory file at every start, beside a counter: the
    # start ends (the device is a file that cannot be read), the program stays small, and
    # SIGTERM ends it with exit code 0 and the counter's count in the side file.
    make_program_folder zenvarit40
    cp "$here/fixtures/ROM dev zero.prj" "$work/ROM.prj"
    start_example "ROM.prj"
    # The run goes on 3 s: the memory stays small all the while (the time that check needs),
    # and the counter counts.
    sleep 3
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    echo "resident: ${rss:-?} kB"
    [ "${rss:-999999}" -lt 204800 ] || fail "the program holds ${rss:-?} kB"
    end_program "$pid"
    [ "$(ini_value "$work/ROM_Default.set" MAIN.Z8BIN1 Z)" -gt 0 ] 2>/dev/null ||
        fail "the counter did not run: $(tr '\r\n' '  ' <"$work/ROM_Default.set" 2>&1)"
    ;;

side_file_links_to_files_of_the_user)
    # A project folder that stands for a home folder, as an archive may unpack it, with the side
    # file's name a link to a file of the user's beside the project: ".bashrc", then
    # "Notizen.txt", a notes file. A run of the project (a counter whose count the side file
    # keeps, nothing done outside the circuit) and its end: the file keeps every byte, and the
    # side file is a file of its own with the count and nothing of what the file holds.
    make_program_folder zenvarit40
    cp "$here/fixtures/ROM dev zero.prj" "$work/ROM.prj"
    printf '# the shell settings of the user\nexport TOKEN=kept-secret\n' >"$work/.bashrc"
    printf 'Einkaufen:\r\nMilch\r\n\r\n[Werkstatt]\r\nSchrauben M4\r\nkept-secret=1\r\n' >"$work/Notizen.txt"
    for named in .bashrc Notizen.txt; do
        cp "$work/$named" "$work/named.copy"
        rm -f "$work/ROM_Default.set"
        ln -s "$named" "$work/ROM_Default.set"
        run_example "ROM.prj" 3
        cmp -s "$work/$named" "$work/named.copy" || fail "$named was changed: $(tr '\r\n' '  ' <"$work/$named")"
        [ ! -L "$work/ROM_Default.set" ] || fail "$named: the side file is still the link"
        [ "$(ini_value "$work/ROM_Default.set" MAIN.Z8BIN1 Z)" -gt 0 ] 2>/dev/null ||
            fail "$named: the side file lacks the count: $(tr '\r\n' '  ' <"$work/ROM_Default.set" 2>&1)"
        ! grep -q kept-secret "$work/ROM_Default.set" || fail "the side file holds what $named holds"
    done
    ;;

build_refuses_outside_data_files)
    # "Speicher.prj" copied as "Sub.prj" into a folder of its own, its ROM loading a key beside
    # that folder, named whole and then climbing out of it with "..\": "Compilieren" builds the
    # rest, copies no key and names it in a message with where it leads.
    make_program_folder zenvarit40
    mkdir -p "$work/p" "$work/outside"
    printf 'PRIVATE KEY\n' >"$work/outside/id_rsa"
    target="$work/p/compilation_sub"
    real=$(cd "$work" && pwd -P)
    for stored in "$work/outside/id_rsa" '..\outside\id_rsa'; do
        rm -rf "$target"
        perl -0777 -pe 'BEGIN { $n = shift } s/\x06\x08speicher/"\x06" . chr(length $n) . $n/e' \
            "$stored" "$here/fixtures/Speicher.prj" >"$work/p/Sub.prj"
        open_build_dialog "$work/p" "$work/p/Sub.prj" "$stored: "
        if [ -n "$dialog" ]; then
            window_ready "$dialog"
            xdotool key Return
            wait_for '[ "$(xdotool search --onlyvisible --name "^Compiler$" | wc -l)" -ge 2 ]' 30 ||
                fail "$stored: no message tells the file"
            handled "$dialog" "$stored: "
        fi
        wait_for '[ -f "$target/Settings/HARDWARE.INI" ]' 30 || fail "$stored: the build did not finish"
        end_program "$pid" "$stored: editor exit code"
        ! grep -rq "PRIVATE KEY" "$target" 2>/dev/null || fail "$stored: the key was copied"
        grep -qF "liegt außerhalb des Projektordners, in \"$real/outside/id_rsa\", und wird nicht kopiert" \
            "$work/errors" || fail "$stored: the message did not name the file: $(head -5 "$work/errors")"
    done
    ;;

build_cancelled_during_a_long_copy)
    # "Speicher.prj" copied as "Sub.prj", its ROM loading "speicher", a file of 2000 MiB:
    # "Compilieren" copies it beside the window. Esc while the copy goes on ends the build: no
    # half-copied file stays, nothing after it is written, and the dialog and the editor go on.
    # The folder held an earlier build: its "comp.mod" is gone, so that the folder does not run
    # the earlier project beside the new program.
    # A second build, cut short by SIGTERM, ends the program within 5 s, again leaving no
    # half-copied file.
    make_program_folder zenvarit40
    mkdir -p "$work/p"
    cp "$here/fixtures/Speicher.prj" "$work/p/Sub.prj"
    truncate -s 2000M "$work/p/speicher"
    target="$work/p/compilation_sub"
    mkdir -p "$target/Settings"
    { printf 'Zenvarit-RT-4.0\032'; cat "$here/fixtures/Speicher.prj"; } >"$target/comp.mod"
    copying='ls "$target"/speicher.*.tmp >/dev/null 2>&1'
    open_build_dialog "$work/p" "$work/p/Sub.prj"
    if [ -n "$dialog" ]; then
        window_ready "$dialog"
        xdotool key Return
        # The folder exists: the question, answered with Return.
        wait_for '[ "$(xdotool search --onlyvisible --name "^Compiler$" | wc -l)" -ge 2 ]' 30 ||
            fail "no question about the existing folder"
        box=$(xdotool search --onlyvisible --name "^Compiler$" | grep -vx "$dialog" | head -1)
        [ -n "$box" ] && focus_window "$box" && xdotool key Return
        if wait_for "$copying" 30; then
            focus_window "$dialog"
            xdotool key Escape
            wait_for "! $copying" 30 || fail "Esc left the half-copied file"
            handled "$dialog"
            # A build that went on would write its next files now (the time that check needs).
            sleep 1
            [ ! -e "$target/speicher" ] || fail "Esc: the file was copied all the same"
            [ ! -e "$target/Settings/HARDWARE.INI" ] || fail "Esc: the build went on"
            [ ! -e "$target/comp.mod" ] || fail "Esc: the folder holds a comp.mod and runs"
            kill -0 "$pid" 2>/dev/null || fail "the editor ended"
            xdotool search --onlyvisible --name '^Compiler$' >/dev/null || fail "Esc closed the dialog"
            # Again, the existing folder confirmed with Return.
            focus_window "$dialog"
            xdotool key Return
            wait_for '[ "$(xdotool search --onlyvisible --name "^Compiler$" | wc -l)" -ge 2 ]' 30 ||
                fail "no question about the existing folder the second time"
            box=$(xdotool search --onlyvisible --name "^Compiler$" | grep -vx "$dialog" | head -1)
            [ -n "$box" ] && focus_window "$box" && xdotool key Return
            if wait_for "$copying" 30; then
                end_before_the_cap "$pid" TERM "SIGTERM during the copy"
                ! eval "$copying" || fail "the close left the half-copied file"
                [ ! -e "$target/speicher" ] || fail "SIGTERM: the file was copied all the same"
                [ ! -e "$target/comp.mod" ] || fail "SIGTERM: the folder holds a comp.mod and runs"
            else
                fail "the second copy was never seen under way"
            fi
        else
            fail "the copy was never seen under way"
        fi
    fi
    kill -0 "$pid" 2>/dev/null && end_program "$pid" "editor exit code"
    ;;

panel_picture_beyond_the_bound)
    # A panel picture "Bild.jpg" beside the project whose 156 bytes declare 40000 x 40000
    # pixels (6 GB as a picture): opening the project shows a box that names the file and its
    # size, the element stays empty, and the program never holds 1 GB. SIGTERM closes the box
    # unanswered, which leaves its text in the error output.
    make_program_folder zenvarit40
    cp "$here/fixtures/Panel picture.prj" "$work/Bild.prj"
    # A grey baseline JPEG: quantisation and Huffman tables of one code each, the frame header
    # of 40000 x 40000 pixels, and a scan of a few blocks.
    {
        printf '\xff\xd8\xff\xdb\x00\x43\x00'
        head -c 64 /dev/zero | tr '\0' '\1'
        printf '\xff\xc0\x00\x0b\x08\x9c\x40\x9c\x40\x01\x01\x11\x00'
        for class in '\x00' '\x10'; do
            printf '\xff\xc4\x00\x14'
            printf "$class"
            printf '\x01'
            head -c 16 /dev/zero
        done
        printf '\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00'
        head -c 16 /dev/zero
        printf '\xff\xd9'
    } >"$work/Bild.jpg"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Bild.prj" 2>"$work/errors") &
    pid=$!
    if box=$(window_shown '^Zenvarit$' 60); then
        handled "$box"
    else
        fail "no box tells the refused picture"
    fi
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    echo "peak resident: ${peak:-?} kB"
    [ "${peak:-9999999}" -lt 1048576 ] || fail "the program held ${peak:-?} kB"
    end_program "$pid"
    grep -F "$work/Bild.jpg" "$work/errors" | grep -qF "zu groß: 40000 × 40000 Bildpunkte" ||
        fail "the box does not name the file and its size: $(head -5 "$work/errors")"
    ;;

panel_picture_of_many_scans)
    # A panel picture "Bild.jpg" beside the project: a grey progressive JPEG of 8192 x 8192
    # pixels whose scan of the first coefficients is repeated 3,000 times (about 80 kB), each
    # scan a pass over every block of the picture. Opening the project shows at once a box that
    # names the file and its number of scans, instead of holding the window for a minute and
    # showing the picture. SIGTERM closes the box unanswered, which leaves its text in the error
    # output.
    make_program_folder zenvarit40
    cp "$here/fixtures/Panel picture.prj" "$work/Bild.prj"
    {
        printf '\xff\xd8\xff\xdb\x00\x43\x00'
        head -c 64 /dev/zero | tr '\0' '\1'
        printf '\xff\xc2\x00\x0b\x08\x20\x00\x20\x00\x01\x01\x11\x00'
        printf '\xff\xc4\x00\x14\x00\x01'
        head -c 16 /dev/zero
        # A scan header and 16 bytes of coded data, written by printf alone: a program started
        # 3,000 times would take minutes on a busy machine.
        scan='\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00'
        scan="$scan"'\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
        for _ in $(seq 3000); do printf "$scan"; done
        printf '\xff\xd9'
    } >"$work/Bild.jpg"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Bild.prj" 2>"$work/errors") &
    pid=$!
    window_shown '^Zenvarit$' 60 >/dev/null || fail "no box tells the refused picture"
    end_program "$pid"
    grep -F "$work/Bild.jpg" "$work/errors" | grep -qF "mehr als 200 Durchgängen" ||
        fail "the box does not name the file and its scans: $(head -5 "$work/errors")"
    ;;

macro_design_edited_with_the_mouse)
    # "Macro in macro.prj": a macro MCR1 holding a y(t) recorder, with the same macro imported
    # into it, whose design lies over the recorder (tests/instruments/InstrumentsInMacrosTest.cpp
    # sets the places: in the macro's design, the recorder at 96,32 (320 x 192), the inner
    # design at 0,0 (492 x 236); the design starts below the panel's 25-pixel tool strip).
    # "Makro bearbeiten" from the block's menu, the panel brought up with F12: the real mouse
    # drags the inner design 256 pixels down, off the recorder, drags the recorder 64 pixels to
    # the right and opens its properties with a double-click, where the range's upper end
    # becomes 5. Saved from the main sheet, the project holds the new places and range, and the
    # program started again on it finds the recorder where it was moved.
    make_program_folder zenvarit40
    facts=${ZEN_PROJECT_FACTS:?the project reader}
    cp "$here/fixtures/Macro in macro.prj" "$work/Makro.prj"
    cp "$work/Makro.prj" "$work/original.prj"
    for session in 1 2; do
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Makro.prj") &
        pid=$!
        if ! main=$(window_shown '^Zenvarit 4.0 - ' 60) || ! panel=$(window_shown '^Makro im Makro$' 30); then
            fail "session $session: the editor did not show the project and its panel"
            end_program "$pid"
            break
        fi
        if ! open_macro_design "$main" "$panel"; then
            fail "session $session: \"Makro bearbeiten\" did not show the macro's design"
            end_program "$pid"
            break
        fi
        if [ "$session" = 1 ]; then
            # The inner design, then the recorder now within reach.
            drag_in_window "$panel" 200 120 200 376
            drag_in_window "$panel" 250 140 314 140
            if dialog=$(double_click_for_window "$panel" 330 140 '^Y\(t\)-Schreiber$'); then
                # The range's lower end has the keyboard; the upper end follows.
                focus_window "$dialog" || true
                xdotool key Tab ctrl+a
                xdotool type 5
                xdotool key Return
                wait_for '[ -z "$(xdotool search --onlyvisible --name "^Y\\(t\\)-Schreiber$" 2>/dev/null)" ]' 10 ||
                    fail "the properties did not close"
            else
                fail "a double-click on the macro's recorder opened no properties"
            fi
            # Saved from the main sheet: the macro's tab closed first.
            xdotool windowraise "$main"
            window_ready "$main"
            xdotool key ctrl+F4
            handled "$main"
            xdotool key ctrl+s
            wait_for '! cmp -s "$work/Makro.prj" "$work/original.prj"' 20 || fail "the project was not saved"
        else
            # Only where the recorder was moved to, not where it was: a double-click there opens it.
            if dialog=$(double_click_for_window "$panel" 450 140 '^Y\(t\)-Schreiber$'); then
                focus_window "$dialog" || true
                xdotool key Escape
            else
                fail "session 2: the recorder is not where it was moved"
            fi
        fi
        end_program "$pid" "session $session: exit code"
        if [ "$session" = 1 ]; then
            # The editor's own reading of the saved project.
            got=$("$facts" "$work/Makro.prj" 2>/dev/null | grep -E '^(recorder|macro) ')
            expected=$'recorder 160 32 320 192 -10 5\nmacro 0 256 492 236'
            [ "$got" = "$expected" ] || fail "the saved macro design holds \"$got\", not \"$expected\""
        fi
    done
    ;;

palette_part_hangs_at_the_mouse)
    # A click on "LED" in the palette takes an LED that follows the mouse over the sheet and
    # drops where the next left click is; a right click instead deletes it. Two LEDs dropped by
    # clicks 300 pixels apart lie 500 sheet units apart (the view shows 0.6 pixels a unit);
    # dropped as the button came up, both would lie where the paste puts the pointer, at the
    # view's centre. A third, right-clicked, is not saved.
    make_program_folder zenvarit40
    facts=${ZEN_PROJECT_FACTS:?the project reader}
    cp "$here/fixtures/Run program.prj" "$work/original.prj"
    if start_on_parts_project; then
        for drop in "400 500 1" "700 500 1" "550 550 3"; do
            set -- $drop
            xdotool mousemove --window "$main" 133 150 click 1
            # The paste puts the pointer to the view's centre, where the part hangs; a part
            # dropped as the button came up left the pointer at the view's edge.
            wait_for 'eval "$(xdotool getmouselocation --shell)"; [ "$X,$Y" = "615,357" ]' 10 ||
                fail "the part taken from the palette does not hang at the view's centre"
            xdotool mousemove --window "$main" $(($1 - 50)) $(($2 - 50))
            handled "$main"
            xdotool mousemove --window "$main" "$1" "$2"
            handled "$main"
            xdotool click "$3"
            handled "$main"
        done
        # A right click on the bare sheet opens its menu: Escape closes one that a part dropped
        # too soon left open.
        focus_window "$main" || true
        xdotool key Escape
        handled "$main"
        xdotool key ctrl+s
        wait_for '! cmp -s "$work/Teile.prj" "$work/original.prj"' 20 || fail "the project was not saved"
    else
        fail "the editor did not show the project"
    fi
    end_program "$pid"
    leds=$("$facts" "$work/Teile.prj" 2>/dev/null | grep '^component TBTLed ')
    expected=$'component TBTLed 240 700\ncomponent TBTLed 740 700'
    [ "$leds" = "$expected" ] || fail "the sheet holds the LEDs \"$leds\", not \"$expected\""
    ;;

signal_keeps_edits_in_backup)
    # In the editor, two labels duplicated, then SIGTERM: no question, exit code 0, the
    # project's file as it was, "Backup.prj" with the four labels, and the error output says
    # where the edits are.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Labels.prj" 2>"$work/errors") &
    pid=$!
    duplicate_both_labels ""
    end_before_the_cap "$pid" TERM "SIGTERM with the edits made"
    cmp -s "$here/fixtures/Two labels.prj" "$work/Labels.prj" || fail "the project was changed"
    backup_holds_labels "" 4
    grep -q "Backup.prj" "$work/errors" || fail "the error output does not say where the edits are: $(cat "$work/errors")"
    ;;

signal_while_the_save_question_is_open)
    # Two labels duplicated, then the question "Möchten Sie die aktuelle Schaltung speichern?",
    # asked by New (Ctrl+N) and ended by SIGTERM, and asked by a window manager's close and
    # ended by SIGHUP as a session end sends it: a question closed by the signal was not
    # answered, so neither command goes on as after "Nein". Each ends within seconds with exit code
    # 0, the project's file as it was and "Backup.prj" with the four labels.
    make_program_folder zenvarit40
    wm_close=${ZEN_WM_CLOSE:?the program that closes a window as a window manager does}
    for round in "New TERM" "close HUP"; do
        read -r command signal <<<"$round"
        cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
        # Neither the copy of the round before nor its note, which the next start would tell.
        rm -f "$work/prog/Backup.prj" "$work/prog/Settings/VELQAR.INI"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Labels.prj") &
        pid=$!
        if duplicate_both_labels "$command: "; then
            if [ "$command" = New ]; then
                focus_window "$main" || true
                xdotool key ctrl+n
            else
                "$wm_close" "$main"
            fi
            box_standing "$command: no question"
        fi
        end_before_the_cap "$pid" "$signal" "$command"
        cmp -s "$here/fixtures/Two labels.prj" "$work/Labels.prj" || fail "$command: the project was changed"
        backup_holds_labels "$command: " 4
    done
    ;;

signal_at_start_in_read_only_folder)
    # A program folder that cannot be written (a read-only mount): the window's start-up tells
    # that "VELQAR.INI" cannot be written, before the window stands. SIGTERM while that box is
    # on the screen ends the program within seconds with exit code 0, and the box's message is in
    # the error output.
    make_program_folder zenvarit40
    if ! { mount --bind "$work/prog" "$work/prog" && mount -o remount,bind,ro "$work/prog"; } 2>/dev/null; then
        umount "$work/prog" 2>/dev/null
        echo "no read-only folder could be mounted: the case needs the right to mount one"
    else
        (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
        pid=$!
        box_standing "no box tells that the settings cannot be written"
        end_before_the_cap "$pid" TERM "read-only folder"
        grep -q "VELQAR.INI" "$work/errors" || fail "the box's message is not in the error output: $(cat "$work/errors")"
        umount "$work/prog"
    fi
    ;;

kept_edits_survive_an_unedited_session)
    # Session 1 edits (two labels duplicated) and ends by SIGTERM: "Backup.prj" keeps the edits.
    # The next start tells where they are in a box; SIGTERM while it is shown leaves it
    # unanswered, so the start after tells again. That session opens another project whose
    # front panel lies beyond the screen (opening moves it onto the screen), edits nothing and
    # ends by SIGTERM: "Backup.prj" still holds session 1's edits and nothing says otherwise.
    # The box was answered "Später" there, so the start after tells them again; dropped there,
    # the start after that shows none.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    two_labels_panel_off_screen "$work/Off screen.prj" || fail "no window record in the fixture"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Labels.prj") &
    pid=$!
    duplicate_both_labels "session 1: "
    end_program "$pid" "session 1: exit code"
    backup_holds_labels "session 1: " 4
    cp "$work/prog/Backup.prj" "$work/kept.copy"

    (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
    pid=$!
    box_standing "the next start does not tell where the edits are"
    end_program "$pid" "unanswered: exit code"
    grep -q "Labels.prj.*Backup.prj" "$work/errors" ||
        fail "the box does not say where the edits are: $(cat "$work/errors")"

    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Off screen.prj" 2>"$work/errors") &
    pid=$!
    answer_kept_box Escape "the start after an unanswered box does not tell again"
    main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "session 2: the editor did not show the project"
    if panel=$(window_shown '^Frontplatte$' 30); then
        left=$(xdotool getwindowgeometry "$panel" | sed -n 's/^ *Position: \([-0-9]*\),.*/\1/p')
        [ "${left:-3000}" -lt 1280 ] || fail "session 2: the panel was not moved onto the screen (left ${left:-?})"
    else
        fail "session 2: the front panel is not shown"
    fi
    [ -z "$main" ] || handled "$main" "session 2: "
    end_program "$pid" "session 2: exit code"
    cmp -s "$work/kept.copy" "$work/prog/Backup.prj" || fail "an unedited session replaced the kept edits"
    ! grep -q "Backup.prj" "$work/errors" || fail "an unedited session says it kept edits: $(cat "$work/errors")"
    cmp -s "$here/fixtures/Two labels.prj" "$work/Labels.prj" || fail "the project was changed"

    start_and_drop_kept_edits 1 "the start after \"Später\""
    start_without_box "dropped edits were told again"
    ;;

two_windows_keep_their_own_edits)
    # Two editors started from one program folder, A on "Two labels.prj", B on the same project
    # with the labels' text "Bbbb", each with its two labels duplicated. One SIGTERM to both, as
    # a logout sends it: both exit with code 0, and each says where its edits are, one in
    # "Backup.prj", the other in "Backup-2.prj", each copy with its own window's four labels.
    # The next start tells both, each once, in one box that lists them (left unanswered by a
    # SIGTERM, so the error output has it); the start after tells them again and both are
    # dropped ("Alle verwerfen"), and the one after that tells nothing.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/A.prj"
    perl -0777 -pe 's/\x04Text\x00/\x04Bbbb\x00/g' "$here/fixtures/Two labels.prj" >"$work/B.orig"
    [ "$(labels_in "$work/B.orig" Bbbb)" -eq 2 ] || fail "B.prj was not made"
    cp "$work/B.orig" "$work/B.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj" 2>"$work/errors.A") &
    pid_a=$!
    duplicate_labels 'A\.prj\]$' "A: "
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/B.prj" 2>"$work/errors.B") &
    pid_b=$!
    duplicate_labels 'B\.prj\]$' "B: "
    kill -TERM "$pid_a" "$pid_b"
    expect_exit "$pid_a" "A did not end within 10 s"
    expect_exit "$pid_b" "B did not end within 10 s"
    copy_a=$(grep -o '"[^"]*/Backup[-0-9]*\.prj"' "$work/errors.A" | tr -d '"' | head -1)
    copy_b=$(grep -o '"[^"]*/Backup[-0-9]*\.prj"' "$work/errors.B" | tr -d '"' | head -1)
    echo "A kept its edits in ${copy_a:-nothing}, B in ${copy_b:-nothing}"
    copies=$(printf '%s\n' "$copy_a" "$copy_b" | sort | tr '\n' ' ')
    [ "$copies" = "$work/prog/Backup-2.prj $work/prog/Backup.prj " ] ||
        fail "the edits are not in Backup.prj and Backup-2.prj: A $(cat "$work/errors.A") B $(cat "$work/errors.B")"
    for copy in "$copy_a" "$copy_b"; do
        [ "$(labels_in "$copy")" -eq 4 ] || fail "$copy holds $(labels_in "$copy") labels, not 4"
    done
    [ "$(labels_in "$copy_a" Bbbb)" -eq 0 ] || fail "A's copy holds B's labels"
    [ "$(labels_in "$copy_b" Bbbb)" -eq 4 ] || fail "B's copy does not hold B's labels"
    cmp -s "$here/fixtures/Two labels.prj" "$work/A.prj" || fail "A.prj was changed"
    cmp -s "$work/B.orig" "$work/B.prj" || fail "B.prj was changed"

    (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
    pid=$!
    box_standing "the next start does not tell where the edits are"
    end_program "$pid" "unanswered: exit code"
    for project in A B; do
        told=$(grep -c "/$project\.prj\".*/Backup[-0-9]*\.prj\"" "$work/errors")
        [ "$told" -eq 1 ] || fail "the edits of $project.prj are told $told times: $(cat "$work/errors")"
    done

    start_and_drop_kept_edits 1 "the start after an unanswered box"

    start_without_box "dropped edits were told again"
    ;;

signal_keeps_edits_made_in_backup)
    # "Backup.prj" opened, as the start after a close by signal suggests, its two labels
    # duplicated, then SIGTERM: exit code 0, the four labels in "Backup.prj" and no other copy,
    # and the error output says where they are.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/prog/Backup.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/prog/Backup.prj" 2>"$work/errors") &
    pid=$!
    duplicate_both_labels ""
    end_program "$pid"
    backup_holds_labels "" 4
    [ ! -e "$work/prog/Backup-2.prj" ] || fail "the edits went into Backup-2.prj"
    grep -q '/Backup\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the error output does not say where the edits are: $(cat "$work/errors")"
    ;;

kept_copy_shown_outlives_another_windows_run)
    # Session 1 keeps its edits (two labels duplicated, SIGTERM) in "Backup.prj". Window B then
    # starts on "Backup.prj" itself: it tells them (answered "Öffnen") and shows them, unedited. Window A
    # starts beside it on a project of its own (labels "Aaaa") with /RUN: its run's copy is
    # "Backup-2.prj", never the copy B shows. One SIGTERM to both: "Backup.prj" still holds the
    # four labels, and the next start tells it again as Labels.prj's edits (B's copy is saved
    # nowhere else).
    first_session_keeps_its_edits
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/prog/Backup.prj") &
    pid_b=$!
    answer_box "B does not tell the kept edits"
    window_shown 'Labels\.prj\]$' 60 >/dev/null || fail "B does not show the edits of Labels.prj"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj" /RUN) &
    pid_a=$!
    wait_for '[ -f "$work/prog/Backup-2.prj" ]' 60 || fail "A's run did not write Backup-2.prj"
    if main=$(window_shown 'A\.prj\]$' 30); then settle "$main" "$pid_a" || fail "A did not answer"; fi
    kill -TERM "$pid_a" "$pid_b"
    expect_exit "$pid_a" "A did not end within 10 s"
    expect_exit "$pid_b" "B did not end within 10 s"
    backup_holds_labels "" 4
    [ "$(labels_in "$work/prog/Backup.prj" Aaaa)" -eq 0 ] || fail "A's run wrote over the copy B shows"
    [ "$(labels_in "$work/prog/Backup-2.prj" Aaaa)" -eq 2 ] || fail "Backup-2.prj does not hold A's labels"
    (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
    pid=$!
    box_standing "the next start does not tell the copy B showed"
    end_program "$pid" "next start: exit code"
    grep -q 'Labels\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the box does not name Backup.prj: $(cat "$work/errors")"
    ;;

lost_display_keeps_edits)
    # An editor on an X server of its own, its two labels duplicated; a moment later the X
    # server ends, as at a logout, and takes the program with it. The next start tells where
    # the edits are (its box left unanswered by a SIGTERM, so the error output has it), and
    # "Backup.prj" holds the four labels.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    numfile="$work/display.number"
    # Like every case's server, on its abstract socket only: its SIGKILL leaves no socket file
    # behind that a later server of the same number could lose to.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix -noreset -r 3>"$numfile" 2>/dev/null &
    xpid=$!
    wait_for '[ -s "$numfile" ]' 10 || fail "the second X server did not start"
    main_display=$DISPLAY
    export DISPLAY=":$(head -1 "$numfile")"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Labels.prj" 2>"$work/errors.lost") &
    pid=$!
    duplicate_both_labels ""
    wait_for '[ "$(labels_in "$work/prog/Backup.prj")" -eq 4 ]' 10 || fail "the edits were not kept a moment after they were made"
    export DISPLAY=$main_display
    kill -KILL "$xpid"
    wait "$xpid" 2>/dev/null
    wait_for '! kill -0 $pid 2>/dev/null' 20 || { fail "the program outlived its display"; terminate "$pid"; }
    wait "$pid" 2>/dev/null
    backup_holds_labels "" 4
    cmp -s "$here/fixtures/Two labels.prj" "$work/Labels.prj" || fail "the project was changed"
    (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
    pid=$!
    box_standing "the next start does not tell where the edits are"
    end_program "$pid" "next start: exit code"
    grep -q 'Labels\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the box does not say where the edits are: $(cat "$work/errors")"
    ;;

kept_edits_box_killed)
    # Session 1 keeps its edits in "Backup.prj". The next start shows the box that tells them;
    # while it is shown, another window starts a project with /RUN beside it: no box there
    # (they are being told), and its run's copy is "Backup-2.prj". The window showing the box
    # is killed (SIGKILL): the start after tells them again, and "Backup.prj" still holds them.
    first_session_keeps_its_edits
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    window_shown '^Zenvarit$' 60 >/dev/null || fail "the next start does not tell the kept edits"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj" /RUN) &
    pid_a=$!
    wait_for '[ -f "$work/prog/Backup-2.prj" ]' 60 || fail "the run beside did not write Backup-2.prj"
    # Whatever the window beside had to show at its start it has shown once it answers.
    if main=$(window_shown 'A\.prj\]$' 30); then settle "$main" "$pid_a" || fail "the window beside did not answer"; fi
    [ "$(xdotool search --onlyvisible --name '^Zenvarit$' 2>/dev/null | wc -l)" -eq 1 ] ||
        fail "the window beside tells the edits being told"
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    end_program "$pid_a" "the window beside: exit code"
    backup_holds_labels "after the kill: " 4
    (cd "$work" && exec "$work/prog/zenvarit40" 2>"$work/errors") &
    pid=$!
    box_standing "the start after the kill does not tell them again"
    end_program "$pid" "start after the kill: exit code"
    grep -q 'Labels\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the box does not say where the edits are: $(cat "$work/errors")"
    backup_holds_labels "at the end: " 4
    ;;

told_kept_edits_stay_until_dropped)
    # Session 1 keeps its edits (two labels duplicated, SIGTERM) in "Backup.prj". The next start,
    # on A.prj (labels "Aaaa"), tells them and is answered "Später"; A's labels are duplicated and
    # kept a moment later in "Backup-2.prj", then SIGTERM: "Backup.prj" is unchanged byte for
    # byte, and the start after tells both copies again, in one box. Dropped there ("Alle
    # verwerfen"), the start after that tells nothing.
    first_session_keeps_its_edits
    cp "$work/prog/Backup.prj" "$work/kept.copy"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj") &
    pid=$!
    answer_kept_box Escape "the next start does not tell the kept edits"
    duplicate_labels 'A\.prj\]$' "session 2: "
    wait_for '[ "$(labels_in "$work/prog/Backup-2.prj" Aaaa)" -eq 4 ]' 20 ||
        fail "session 2 did not keep its edits in Backup-2.prj"
    end_program "$pid" "session 2: exit code"
    cmp -s "$work/kept.copy" "$work/prog/Backup.prj" || fail "the copy told was written over"
    [ "$(labels_in "$work/prog/Backup-2.prj" Aaaa)" -eq 4 ] || fail "Backup-2.prj does not hold A's edits"
    start_while_the_box_is_shown "the start after"
    grep -q 'Labels\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the copy told before is not told again: $(cat "$work/errors")"
    grep -q 'A\.prj".*/Backup-2\.prj"' "$work/errors" || fail "A's edits are not told: $(cat "$work/errors")"
    start_and_drop_kept_edits 1 "the start after an unanswered box"
    start_without_box "dropped edits were told again"
    ;;

kept_edits_taken_back_from_the_box)
    # Session 1 keeps its edits in "Backup.prj". The next start, given A.prj on its command line,
    # tells them; "Öffnen" (the default: Return) opens them, as Labels.prj's, instead of A.prj.
    # Ended by SIGTERM unedited, the copy shown keeps the four labels and stays noted: the start
    # after tells it again.
    first_session_keeps_its_edits
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj") &
    pid=$!
    answer_kept_box Return "the next start does not tell the kept edits"
    if main=$(window_shown 'Labels\.prj\]$' 30); then
        handled "$main"
    else
        fail "\"Öffnen\" did not open the edits of Labels.prj"
    fi
    [ -z "$(xdotool search --onlyvisible --name 'A\.prj\]$' 2>/dev/null)" ] ||
        fail "A.prj was opened over the edits taken back"
    end_program "$pid" "session 2: exit code"
    backup_holds_labels "session 2: " 4
    start_while_the_box_is_shown "the start after"
    grep -q 'Labels\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the box does not tell the copy shown: $(cat "$work/errors")"
    ;;

kept_edits_opened_from_the_box_and_saved)
    # Session 1 duplicates the two labels of Labels.prj and, once the kept copy holds the four,
    # is killed (SIGKILL). The next start tells them; "Öffnen" shows them as Labels.prj's, and
    # Ctrl+S writes them into Labels.prj. That window closes, then A.prj runs (/RUN), its run's
    # copy "Backup.prj": Labels.prj still holds the four labels.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    perl -0777 -pe 's/\x04Text\x00/\x04Aaaa\x00/g' "$here/fixtures/Two labels.prj" >"$work/A.prj"
    killed_after_keeping_edits "$work/Labels.prj" Backup.prj
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    answer_kept_box Return "the next start does not tell the kept edits"
    if main=$(window_shown 'Labels\.prj\]$' 30); then
        focus_window "$main" || true
        xdotool key ctrl+s
        wait_for '[ "$(labels_in "$work/Labels.prj")" -eq 4 ]' 10 || fail "Ctrl+S did not write the edits into Labels.prj"
    else
        fail "\"Öffnen\" does not show the edits as Labels.prj's"
    fi
    end_program "$pid" "session 2: exit code"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj" /RUN) &
    pid=$!
    wait_for '[ "$(labels_in "$work/prog/Backup.prj" Aaaa)" -eq 2 ]' 60 || fail "A.prj's run did not write Backup.prj"
    end_program "$pid" "the run: exit code"
    [ "$(labels_in "$work/Labels.prj")" -eq 4 ] || fail "Labels.prj holds $(labels_in "$work/Labels.prj") labels, not 4"
    ;;

kept_edits_opened_from_the_box_then_signal)
    # Session 1 keeps its edits in "Backup.prj". The next start opens them from the box
    # ("Öffnen"), duplicates the four labels and ends by SIGTERM: "Backup.prj" holds the eight,
    # and the start after names Labels.prj as their project.
    first_session_keeps_its_edits
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    answer_kept_box Return "the next start does not tell the kept edits"
    duplicate_labels 'Labels\.prj\]$' "session 2: "
    end_program "$pid" "session 2: exit code"
    backup_holds_labels "session 2: " 8
    start_while_the_box_is_shown "the start after"
    grep -q '/Labels\.prj".*/Backup\.prj"' "$work/errors" ||
        fail "the box does not name Labels.prj: $(cat "$work/errors")"
    ;;

damaged_note_keeps_kept_edits)
    # P.prj's two labels duplicated (four), kept a moment later in "Backup.prj", then SIGKILL.
    # The note of kept edits in VELQAR.INI is then damaged as ZEN_NOTE_DAMAGE says: the file cut
    # inside the key "KeptEdits", its header without the bracket, the header renamed, the key
    # without its "=", or every byte of the file zero (as after a power loss). The next start,
    # on A.prj (labels "Aaaa"), tells the user: a box says the note was damaged and another tells
    # "Backup.prj" (answered "Später"). A's labels duplicated are kept a moment later in
    # "Backup-2.prj", and "Backup.prj" still holds P's four. The start after tells "Backup.prj"
    # again, as edits of an unknown project, and says nothing more of the note.
    damage=${ZEN_NOTE_DAMAGE:?how the note is damaged}
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/P.prj"
    perl -0777 -pe 's/\x04Text\x00/\x04Aaaa\x00/g' "$here/fixtures/Two labels.prj" >"$work/A.prj"
    killed_after_keeping_edits "$work/P.prj" Backup.prj
    ini="$work/prog/Settings/VELQAR.INI"
    grep -q '^KeptEdits=.*/P\.prj' "$ini" || fail "the note does not name P.prj: $(cat "$ini")"
    cp "$ini" "$work/note.whole"
    case $damage in
    cut_in_key) perl -0777 -pi -e 's/\nKeptEd\Kits=.*//s' "$ini" ;;
    header_without_bracket) perl -pi -e 's/^\[Backup\]/[Backup/' "$ini" ;;
    header_renamed) perl -pi -e 's/^\[Backup\]/[Sicherung]/' "$ini" ;;
    key_without_equals) perl -pi -e 's/^KeptEdits=/KeptEdits /' "$ini" ;;
    zero_bytes) head -c "$(stat -c %s "$ini")" /dev/zero >"$work/zero" && cp "$work/zero" "$ini" ;;
    *) fail "no damage named $damage" ;;
    esac
    ! cmp -s "$ini" "$work/note.whole" || fail "the note was not damaged"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj") &
    pid=$!
    boxes=$(escape_boxes)
    [ "$boxes" -eq 2 ] || fail "the start showed $boxes boxes, not one for the damaged note and one for Backup.prj"
    duplicate_labels 'A\.prj\]$' "session 2: "
    wait_for '[ "$(labels_in "$work/prog/Backup-2.prj" Aaaa)" -eq 4 ]' 20 ||
        fail "A's edits were not kept in Backup-2.prj"
    end_program "$pid" "session 2: exit code"
    backup_holds_labels "session 2: " 4
    [ "$(labels_in "$work/prog/Backup.prj" Aaaa)" -eq 0 ] || fail "A's edits were written over P's"
    start_while_the_box_is_shown "the start after"
    grep -q 'unbekannten Projekts stehen in "[^"]*/Backup\.prj"' "$work/errors" ||
        fail "Backup.prj is not told again: $(cat "$work/errors")"
    ! grep -q 'beschädigt' "$work/errors" || fail "the damaged note is told again: $(cat "$work/errors")"
    ;;

kept_edits_older_than_a_save)
    # Session 1 duplicates the two labels of Labels.prj and, once the kept copy holds the four,
    # is killed. Session 2 starts on Labels.prj, answers the box "Später", deletes both labels
    # (Ctrl+A, Delete) and saves (Ctrl+S). The next start's box says that Labels.prj was saved
    # after the edits were kept (left unanswered by a SIGTERM, so the error output has it). The
    # start after opens them ("Öffnen") and Ctrl+S asks before the four labels replace what was
    # saved: answered "Abbrechen" (Escape), Labels.prj still holds no label.
    make_program_folder zenvarit40
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    killed_after_keeping_edits "$work/Labels.prj" Backup.prj
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Labels.prj") &
    pid=$!
    answer_kept_box Escape "session 2 does not tell the kept edits"
    if focused_editor 'Labels\.prj\]$' "session 2: "; then
        xdotool key ctrl+a Delete ctrl+s
        wait_for '[ "$(labels_in "$work/Labels.prj")" -eq 0 ]' 10 || fail "Ctrl+S did not save the labels deleted"
    fi
    end_program "$pid" "session 2: exit code"
    start_while_the_box_is_shown "the start after the save"
    grep -q 'Labels\.prj" wurde gespeichert, nachdem diese Änderungen gesichert wurden' "$work/errors" ||
        fail "the box does not say that Labels.prj was saved after: $(cat "$work/errors")"
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    answer_kept_box Return "the last start does not tell the kept edits"
    if focused_editor 'Labels\.prj\]$' "\"Öffnen\": "; then
        xdotool key ctrl+s
        answer_kept_box Escape "Ctrl+S does not ask before the older edits replace the newer save"
        keys_taken "$main" || fail "\"Öffnen\": the editor did not take the keys"
    fi
    end_program "$pid" "last start: exit code"
    [ "$(labels_in "$work/Labels.prj")" -eq 0 ] ||
        fail "Labels.prj holds $(labels_in "$work/Labels.prj") labels, not none as saved"
    ;;

kept_copy_without_its_lock_saved_once)
    # "Backup.lock" is a folder: no copy can be held by its lock. Session 1 duplicates the two
    # labels of Labels.prj; once a copy it created ("Backup-2.prj") holds the four, it is killed.
    # The next start opens them ("Öffnen"), duplicates them (eight), waits until they are kept
    # (in a copy of its own: "Backup-2.prj" cannot be held) and saves them (Ctrl+S). The start
    # after offers nothing, and Labels.prj holds the eight.
    make_program_folder zenvarit40
    mkdir "$work/prog/Backup.lock"
    cp "$here/fixtures/Two labels.prj" "$work/Labels.prj"
    killed_after_keeping_edits "$work/Labels.prj" Backup-2.prj
    (cd "$work" && exec "$work/prog/zenvarit40") &
    pid=$!
    answer_kept_box Return "session 2 does not tell the kept edits"
    if duplicate_labels 'Labels\.prj\]$' "session 2: "; then
        wait_for '[ "$(labels_in "$work/prog/Backup-3.prj")" -eq 8 ]' 20 || fail "the edits were not kept in Backup-3.prj"
        xdotool key ctrl+s
        wait_for '[ "$(labels_in "$work/Labels.prj")" -eq 8 ]' 10 || fail "Ctrl+S did not save the eight labels"
    fi
    end_program "$pid" "session 2: exit code"
    start_without_box "the edits saved are offered again"
    [ "$(labels_in "$work/Labels.prj")" -eq 8 ] ||
        fail "Labels.prj holds $(labels_in "$work/Labels.prj") labels, not the eight saved"
    ;;

kept_write_during_a_held_button)
    # An LED taken from the palette is dropped on the sheet and kept. Then it is deleted (Delete)
    # and at once the button is pressed on the bare sheet and held (a rubber band): the kept
    # write of the deletion does not wait for the release. While the button is down the kept
    # copy no longer holds the LED; SIGKILL leaves it so.
    make_program_folder zenvarit40
    if start_on_parts_project; then
        drop_palette_led
        wait_for 'grep -q TBTLed "$work/prog/Backup.prj" 2>/dev/null' 10 || fail "the LED dropped was not kept"
        focus_window "$main" || true
        xdotool key Delete mousemove --window "$main" 800 600 mousedown 1
        wait_for '! grep -q TBTLed "$work/prog/Backup.prj"' 10 ||
            fail "the deletion was not kept while the button was held"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        xdotool mouseup 1
        ! grep -q TBTLed "$work/prog/Backup.prj" || fail "the kept copy holds the LED deleted"
        grep -q TBTPulse "$work/prog/Backup.prj" || fail "the kept copy lost the project's parts"
        cmp -s "$here/fixtures/Run program.prj" "$work/Teile.prj" || fail "the project was changed"
    else
        fail "the editor did not show the project"
        end_program "$pid"
    fi
    ;;

signal_during_a_drag_keeps_the_project_before_it)
    # An LED taken from the palette is dropped on the sheet and kept a moment later; dragged
    # 100 pixels to the right and released, it is kept again there (so the press meets it).
    # Then it is pressed once more and dragged to the bottom edge of the view, where the view
    # scrolls, and held: SIGTERM. The kept copy is byte for byte what it was before that drag.
    make_program_folder zenvarit40
    if start_on_parts_project; then
        drop_palette_led
        wait_for 'grep -q TBTLed "$work/prog/Backup.prj" 2>/dev/null' 30 || fail "the LED dropped was not kept"
        handled "$main"
        cp "$work/prog/Backup.prj" "$work/dropped.copy"
        # A whole drag: it moves the LED, and the copy follows once the button is up.
        xdotool mousemove --window "$main" 404 500 mousedown 1
        handled "$main"
        for x in 424 454 504; do
            xdotool mousemove --window "$main" "$x" 500
            handled "$main"
        done
        xdotool mouseup 1
        wait_for '! cmp -s "$work/prog/Backup.prj" "$work/dropped.copy"' 30 ||
            fail "the drag did not move the LED, or its result was not kept"
        handled "$main"
        cp "$work/prog/Backup.prj" "$work/before.copy"
        # The drag held at the view's bottom edge: the view scrolls and the LED goes with it.
        xdotool mousemove --window "$main" 504 500 mousedown 1
        handled "$main"
        for y in 520 560 620 650; do
            xdotool mousemove --window "$main" 504 "$y"
            handled "$main"
        done
        # Held: the view scrolls on, and the kept copy is written meanwhile as it is (the time
        # that check needs).
        sleep 1.5
        end_program "$pid"
        xdotool mouseup 1
        cmp -s "$work/prog/Backup.prj" "$work/before.copy" || fail "the kept copy holds a half-finished drag"
        cmp -s "$here/fixtures/Run program.prj" "$work/Teile.prj" || fail "the project was changed"
    else
        fail "the editor did not show the project"
        end_program "$pid"
    fi
    ;;

relay_card_that_takes_no_bytes)
    # A serial relay card on COM 5, switched every other step, beside a K8055 reached through the
    # stand-in of its library. When the relay card's device takes no more bytes (its handshake
    # holds the line off), its writes find no room: the K8055 keeps at least half the reads a
    # second it had before, the relay card sends again once its device takes bytes, and SIGTERM
    # while the device holds the line off again ends the program by its own close, without the
    # guard.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Settings"
    cp "$here/fixtures/Relays beside K8055.prj" "$work/Relais.prj"
    stubs=${ZEN_STUB_DIR:?the stand-ins of the vendor libraries}
    log="$work/stub.log"
    "${ZEN_FAKE_SERIAL_DEVICE:?the fake device program}" --folder "$work/prog" --com 5 --log "$work/com5.log" \
        --hold-from "$work/hold" &
    dev5=$!
    wait_for '[ -f "$work/com5.log" ]' 20 || fail "the COM 5 device did not start"
    (cd "$work" && LD_LIBRARY_PATH="$stubs" ZEN_STUB_LOG="$log" exec "$work/prog/zenvarit40" "$work/Relais.prj" /RUN \
        2>"$work/errors") &
    pid=$!
    let_the_project_run
    reads() { grep -c '^ReadAllDigital()' "$log" 2>/dev/null; }
    com5_bytes() { tr -d ' \n' <"$work/com5.log" | wc -c; }
    wait_for '[ "$(reads)" -ge 20 ] && [ "$(com5_bytes)" -ge 80 ]' 30 || fail "the cards are not served"
    first=$(reads)
    sleep 3
    alone=$(($(reads) - first))
    : >"$work/hold"
    # The 3 s counted from here may hold the one wait for the write time-out (1 s) of the first
    # write that finds no room: a wait in every step leaves a read or two, not half.
    wait_for '[ -f "$work/hold.on" ]' 20 || fail "the COM 5 device did not hold the line off"
    held_bytes=$(com5_bytes)
    first=$(reads)
    sleep 3
    held=$(($(reads) - first))
    echo "K8055 reads in 3 s: $alone before, $held while the relay card's device takes no bytes"
    # Enough before that half of it tells a wait in every step (a read or two) from none.
    [ "$alone" -ge 10 ] || fail "the K8055 was read only $alone times in 3 s before"
    [ "$held" -ge $((alone / 2)) ] || fail "the K8055 was read $held times in 3 s, $alone before"
    [ "$(com5_bytes)" -eq "$held_bytes" ] || fail "the device took bytes while it held the line off"
    rm -f "$work/hold"
    wait_for '[ "$(com5_bytes)" -gt "$held_bytes" ]' 20 ||
        fail "the relay card did not send again once its device took bytes"
    : >"$work/hold"
    wait_for '[ -f "$work/hold.on" ]' 20 || fail "the COM 5 device did not hold the line off again"
    end_before_the_cap "$pid" TERM "SIGTERM while the device holds the line off"
    ! grep -q "did not end in time" "$work/errors" || fail "the program was ended by the guard"
    rm -f "$work/hold"
    terminate "$dev5" || fail "the COM 5 device did not end cleanly"
    [ -n "$(ini_value "$work/RELAIS_Default.set" MAIN.Z8BIN1 Z)" ] || fail "the side file was not written"
    ;;

library_holds_the_close)
    # The project of labjack_phidgets_loopback, whose InterfaceKit library never returns from
    # closing the device once the run is under way, as a library that hangs: SIGTERM stops the
    # run and the side file is written, then the InterfaceKit's stop waits for its close up to the
    # call's bound (10 s) and leaves the card behind. The U3 is stopped, the error output names
    # the InterfaceKit and its call, and the program ends by itself (not by the close guard) with
    # the exit code of a forced end.
    run_labjack_phidgets_held CPhidgetInterfaceKit_close
    # The third counter, clocked through the card, has counted.
    wait_for phidget_input_rose 60 || fail "the card's input 0 was never read low and then high"
    # From now on the library hangs when the device is closed, as the stop does.
    : >"$work/hold"
    end_before_the_cap "$pid" TERM "SIGTERM with a library that holds the stop" 30000 "$kForcedEnd"
    grep -q '^CPhidgetInterfaceKit_close(7)$' "$log" || fail "the stop did not reach the library"
    grep -q "^Zenvarit: Interface Kit ([^)]*): the call CPhidgetInterfaceKit_close did not return within 10 s" \
        "$work/errors" || fail "the card was not named: $(head -c 300 "$work/errors")"
    ! grep -q "did not end in time" "$work/errors" || fail "the close guard ended the program"
    grep -q '^ePut(1,1000,1000,0,0)$' "$log" || fail "the U3 was not stopped"
    side="$work/LABJACK PHIDGETS_Default.set"
    [ "$(ini_value "$side" MAIN.Z8BIN1 Z)" -gt 0 ] 2>/dev/null || fail "the side file was not written before the hold"
    ;;

card_holds_the_stop_beside_relays) card_holds_the_stop_beside_relays ;;
library_slow_when_closed) library_slow_when_closed ;;
library_holds_a_step_when_closed) library_holds_a_step_when_closed ;;

media_playlist_with_a_fifo_segment)
    # The projector example whose media player names a local playlist "clip.m3u8" whose one
    # segment "q.ts" is a FIFO: the project opens (its front panel shows) without waiting for
    # the medium, nothing opens the FIFO, and SIGTERM ends the program within seconds by its own
    # close, not by the guard that ends a close held elsewhere.
    make_program_folder zenvarit40
    projector_naming clip.m3u8
    printf '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nq.ts\n#EXT-X-ENDLIST\n' >"$work/clip.m3u8"
    mkfifo "$work/q.ts"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Projektor.prj" 2>"$work/errors") &
    pid=$!
    if panel=$(window_shown '^Projektor$' 60); then
        handled "$panel"
    else
        fail "the project did not open"
    fi
    end_before_the_cap "$pid" TERM "media playlist"
    ! grep -q "did not end in time" "$work/errors" || fail "the guard ended the program: the close was held"
    [ -p "$work/q.ts" ] || fail "the FIFO was replaced or removed"
    ;;

media_manifest_with_a_fifo_segment)
    # The projector example whose media player names a DASH manifest "clip.mpd" written in
    # lower case ("<mpd"), whose one segment "seg.mp4" is a FIFO; then the same with an HLS
    # playlist whose entry has a leading blank, and one whose map names a FIFO by an unquoted
    # URI. The media library reads them all its own way, yet opens no file but through the
    # program's gate: the project opens, the window answers (its file menu opens the build
    # dialog), nothing opens the FIFO, and SIGTERM ends the program within seconds by its own
    # close.
    make_program_folder zenvarit40
    printf '<?xml version="1.0"?>\n<mpd xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT2S" minBufferTime="PT1S" profiles="urn:mpeg:dash:profile:isoff-on-demand:2011"><Period><AdaptationSet mimeType="audio/mp4"><Representation id="a" bandwidth="64000" codecs="mp4a.40.2"><BaseURL>seg.mp4</BaseURL></Representation></AdaptationSet></Period></mpd>\n' >"$work/clip.mpd"
    printf '#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n x.ts\n#EXT-X-ENDLIST\n' >"$work/blank.m3u"
    printf '#EXTM3U\n#EXT-X-VERSION:6\n#EXT-X-TARGETDURATION:2\n#EXT-X-MAP:URI=init.mp4\n#EXTINF:2,\npart.ts\n#EXT-X-ENDLIST\n' >"$work/map.m3u"
    head -c 188 /dev/zero >"$work/part.ts"
    mkfifo "$work/seg.mp4" "$work/ x.ts" "$work/init.mp4"
    for name in clip.mpd blank.m3u map.m3u; do
        projector_naming "$name"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Projektor.prj" 2>"$work/errors") &
        pid=$!
        if main=$(window_shown '^Zenvarit 4.0 - ' 60); then
            window_shown '^Projektor$' 60 >/dev/null || fail "$name: the front panel did not show"
            file_menu_key "$main" c 'dialog=$(xdotool search --onlyvisible --name "^Compiler$" | head -1); [ -n "$dialog" ]' ||
                fail "$name: the window does not answer: the build dialog did not open from its file menu"
        else
            fail "$name: the project did not open"
        fi
        end_before_the_cap "$pid" TERM "$name"
        ! grep -q "did not end in time" "$work/errors" || fail "$name: the guard ended the program: the close was held"
    done
    for fifo in seg.mp4 " x.ts" init.mp4; do
        [ -p "$work/$fifo" ] || fail "the FIFO \"$fifo\" was replaced or removed"
    done
    ;;

media_that_holds_the_library)
    # The projector example whose medium is each of three files that held the window for good
    # or filled the memory while the media library opened them in the window's thread: a live
    # HLS playlist that never ends (one empty segment of 100,000 s, no end tag), a wave file
    # whose valid header of 44 bytes is followed by 100 GB of zeros (sparse), and a master
    # playlist naming eight times a variant of 16 MB whose lines (but its first) end with NUL
    # bytes, which the library reads as the ends of lines. 15 s after the project is shown (the
    # time the library had to hold the window or fill the memory) the window answers its file
    # menu's key within 5 s, or within five times what it took with the example's own tone when
    # this machine is slower than that; held, it took 34 s or never answered. SIGTERM ends the
    # program by its own close, and the program never held 700 MB.
    make_program_folder zenvarit40
    printf '#EXTM3U\n#EXT-X-TARGETDURATION:100000\n#EXTINF:100000,\nlive.ts\n' >"$work/live.m3u8"
    : >"$work/live.ts"
    perl -e 'binmode STDOUT; print "RIFF", pack("V", 40), "WAVEfmt ", pack("VvvVVvv", 16, 1, 1, 8000, 16000, 2, 16),
        "data", pack("V", 4)' >"$work/zeros.wav"
    truncate -s 100G "$work/zeros.wav"
    # The first line of each playlist ends with a line feed, every other line with a NUL byte.
    perl -e 'binmode STDOUT; print "#EXTM3U\n", ("#EXT-X-STREAM-INF:BANDWIDTH=1\0$ARGV[0]/variant.m3u8\0") x 8' \
        "$work" >"$work/master.m3u8"
    perl -e 'binmode STDOUT; my $entry = "#EXTINF:1,\0s.ts\0"; print "#EXTM3U\n#EXT-X-TARGETDURATION:1\0",
        $entry x int(16 * 1024 * 1024 / length $entry), "#EXT-X-ENDLIST\0"' >"$work/variant.m3u8"
    # First the example's own tone, a medium that holds nothing: how soon the window answers on
    # this machine now.
    cp "$program_dir/Beispiele/Ton.wav" "$work/"
    limit=5000
    for name in Ton.wav live.m3u8 zeros.wav master.m3u8; do
        projector_naming "$name" || continue
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Projektor.prj" 2>"$work/errors") &
        pid=$!
        if main=$(window_shown '^Zenvarit 4.0 - ' 60) && window_shown '^Projektor$' 60 >/dev/null; then
            sleep 15
            menu_answers_within "$main" "$limit" || fail "$name: the file menu showed ${took:+after $took ms}${took:-never}"
            echo "$name: the file menu showed after ${took:-never} ms"
            if [ "$name" = Ton.wav ] && [ -n "$took" ] && ((took * 5 > limit)); then
                limit=$((took * 5))
                echo "the limit for the others: $limit ms"
            fi
        else
            fail "$name: the project did not open"
        fi
        peak=$(peak_memory "$pid")
        echo "$name: the program held at most $((peak / 1024)) MB"
        [ "$peak" -lt $((700 * 1024)) ] || fail "$name: the program held $((peak / 1024)) MB"
        end_before_the_cap "$pid" TERM "$name"
        ! grep -q "did not end in time" "$work/errors" || fail "$name: the guard ended the program: the close was held"
    done
    ;;

signal_during_a_long_load)
    # A project of 2,000,000 labels (206 MB, generated here from "Two labels.prj"): SIGTERM
    # while the program reads it ends the program within seconds with exit code 0 by its own close
    # (not by the guard), and nothing of the project is kept or entered in the recent list.
    make_program_folder zenvarit40
    fixture="$here/fixtures/Two labels.prj"
    second=$(grep -obUa $'\x06\x05TText' "$fixture" | sed -n 2p | cut -d: -f1)
    # The header (5 bytes), the object count (a one-byte integer), then two labels alike in size.
    label=$((second - 7))
    [ "$(bytes_of "$fixture" 5 2 | od -An -tx1 | tr -d ' ')" = 0202 ] || fail "the fixture's count is not 2"
    # The header, the count 2,000,000 as a four-byte integer, the first label 2,000,000 times,
    # and what follows the two labels.
    perl -e 'binmode STDOUT; local $/; open my $f, "<:raw", $ARGV[0] or die; my $d = <$f>; my $n = $ARGV[1];
        print substr($d, 0, 5), pack("CV", 4, 2000000); my $block = substr($d, 7, $n) x 1000;
        print $block for 1 .. 2000; print substr($d, 7 + 2 * $n);' "$fixture" "$label" >"$work/Big.prj"
    echo "project: $(stat -c %s "$work/Big.prj") bytes"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Big.prj" 2>"$work/errors") &
    pid=$!
    # Under way: the program holds the file's bytes and has begun to make labels of them.
    resident() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0; }
    wait_for '[ "$(resident)" -gt 400000 ]' 60 || fail "the program did not read the project"
    echo "resident at the signal: $(resident) kB"
    end_before_the_cap "$pid" TERM "SIGTERM during the load"
    ! grep -q "did not end in time" "$work/errors" || fail "the guard ended the program: the load went on"
    [ ! -e "$work/prog/Backup.prj" ] || fail "a copy was kept of the half-read project"
    ! grep -q "Big.prj" "$work/prog/Settings/VELQAR.INI" 2>/dev/null || fail "the half-read project entered the settings"
    rm -f "$work/Big.prj"
    ;;

copied_example_asks)
    # The user-library example copied byte for byte into another folder, with a library of
    # someone else's beside it under the name it loads (the program folder has no "Data/Summe.so"):
    # it asks, and "Abbrechen" (Return) loads nothing, which the library's constructor would
    # have told by writing a marker. The same file in the program folder's "Beispiele" runs
    # without the question.
    make_program_folder zenvarit40
    library=${ZEN_MARKER_LIBRARY:?the library that leaves a marker}
    marker="$work/loaded.marker"
    mkdir -p "$work/elsewhere" "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/Benutzerbibliothek.prj" "$work/elsewhere/"
    cp "$library" "$work/elsewhere/Summe.so"
    (cd "$work/elsewhere" && ZEN_MARKER_FILE="$marker" exec "$work/prog/zenvarit40" \
        "$work/elsewhere/Benutzerbibliothek.prj" /RUN) &
    pid=$!
    if dialog=$(window_shown '^Projekt ausf' 60); then
        handled "$dialog"
        [ ! -f "$marker" ] || fail "the library was loaded before the question was answered"
        focus_window "$dialog"
        xdotool key Return
        wait_for '[ -z "$(xdotool search --onlyvisible --name "^Projekt ausf" 2>/dev/null)" ]' 30 ||
            fail "Return did not answer"
        if main=$(window_shown '^Zenvarit 4.0' 30); then handled "$main"; fi
    else
        fail "the copied example did not ask"
    fi
    [ ! -f "$marker" ] || fail "the library was loaded after Abbrechen"
    end_program "$pid" "copy: exit code"
    [ ! -f "$marker" ] || fail "the library was loaded at the end"

    cp "$program_dir/Beispiele/Benutzerbibliothek.prj" "$work/prog/Beispiele/"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && ZEN_MARKER_FILE="$marker" exec "$work/prog/zenvarit40" \
        "$work/prog/Beispiele/Benutzerbibliothek.prj" /RUN) &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the example in Beispiele did not start"
    [ -z "$(xdotool search --onlyvisible --name '^Projekt ausf' 2>/dev/null)" ] || fail "the example in Beispiele asked"
    end_program "$pid" "in place: exit code"
    [ ! -f "$marker" ] || fail "a library beside the copy was loaded by the example in place"
    ;;

user_library_dialog_asks)
    # A copied project whose only component, a user library, names "Data/Summe.so": the program
    # folder has none, so a library of someone else's beside the copy is found under that name.
    # Opened without /RUN, the component's dialog (a double click on the component, which
    # fills the sheet) asks the project's question before anything is loaded: after
    # "Abbrechen" (Return) the dialog opens and the library's constructor has left no marker;
    # the dialog opened again, "Ausführen" lets it load the library.
    make_program_folder zenvarit40
    library=${ZEN_MARKER_LIBRARY:?the library that leaves a marker}
    marker="$work/loaded.marker"
    mkdir -p "$work/elsewhere"
    cp "$here/fixtures/User library.prj" "$work/elsewhere/Bibliothek.prj"
    cp "$library" "$work/elsewhere/Summe.so"
    (cd "$work/elsewhere" && ZEN_MARKER_FILE="$marker" exec "$work/prog/zenvarit40" "$work/elsewhere/Bibliothek.prj") &
    pid=$!
    main=$(window_shown '^Zenvarit 4.0 - ' 60) || fail "the editor did not show the project"
    for answer in Return alt+u; do
        [ -n "$main" ] || break
        window_ready "$main"
        eval "$(xdotool getwindowgeometry --shell "$main")"
        xdotool mousemove --window "$main" $((WIDTH * 3 / 5)) $((HEIGHT / 2)) click --repeat 2 --delay 100 1
        if question=$(window_shown '^Projekt ausf' 30); then
            handled "$question"
            [ ! -f "$marker" ] || fail "the library was loaded before the question was answered"
            focus_window "$question"
            xdotool key "$answer"
        else
            fail "the dialog did not ask first ($answer)"
            break
        fi
        if dialog=$(window_shown '^DLL' 30); then
            handled "$dialog"
            if [ "$answer" = Return ]; then
                [ ! -f "$marker" ] || fail "the dialog loaded the library after Abbrechen"
            else
                [ -f "$marker" ] || fail "the dialog did not load the library after Ausführen"
            fi
            focus_window "$dialog"
            xdotool key Escape
            wait_for '[ -z "$(xdotool search --onlyvisible --name "^DLL" 2>/dev/null)" ]' 30 ||
                fail "Escape did not close the dialog"
        else
            fail "no dialog after the question ($answer)"
        fi
    done
    end_program "$pid"
    ;;

mail_project_asks)
    # A byte reader of /etc/hostname wired to the placeholder of an e-mail component that sends
    # at every clock edge to a fake server on the loopback: the project asks, and after
    # "Abbrechen" (Return) nothing reaches the server; after "Ausführen" mails do, which shows
    # that the server would have seen them.
    make_program_folder zenvarit40
    smtp=${ZEN_FAKE_SMTP:?the fake mail server}
    log="$work/smtp.log"
    cp "$here/fixtures/Mail bytes.prj" "$work/Mail.prj"
    "$smtp" 2525 "$log" &
    server=$!
    wait_for 'grep -q LISTENING "$log" 2>/dev/null' 10 || fail "the fake mail server did not start"
    ask_and_answer() {
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/Mail.prj" /RUN) &
        pid=$!
        if dialog=$(window_shown '^Projekt ausf' 60); then
            window_ready "$dialog"
            xdotool key "$1"
        else
            fail "the mail project did not ask"
        fi
    }
    ask_and_answer Return
    # A run that went on would send at its clock's next edges: 4 s (the time that check needs).
    sleep 4
    grep -q CONNECT "$log" && fail "mail reached the server after Abbrechen: $(head -5 "$log")"
    end_program "$pid" "cancel: exit code"
    grep -q CONNECT "$log" && fail "mail reached the server at the end"

    ask_and_answer alt+u
    wait_for 'grep -q "^Byte: " "$log"' 30 || fail "no mail reached the server after Ausführen"
    grep -q '^RCPT TO:<collector@localhost>' "$log" || fail "the mail was not for collector@localhost"
    end_program "$pid" "run: exit code"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    ;;

mail_attachment_links_out)
    # An e-mail component whose attachment "Messdaten.csv" is a link to a file outside the
    # project's folder, mailed at every clock edge to a fake server on the loopback: the run
    # question names where the attachment leads (its entry, copied from the list, names the
    # outside file and the link, and that it is not sent); after "Ausführen" mails reach the
    # server, and none of them carries a byte of the outside file.
    make_program_folder zenvarit40
    smtp=${ZEN_FAKE_SMTP:?the fake mail server}
    clipboard=${ZEN_CLIPBOARD_TEXT:?the clipboard reader}
    log="$work/smtp.log"
    mkdir -p "$work/proj" "$work/elsewhere"
    cp "$here/fixtures/Mail attachment.prj" "$work/proj/Mail.prj"
    printf 'GEHEIM-%04d;Kontostand\n' $(seq 1 40) >"$work/elsewhere/secret.csv"
    ln -s "$work/elsewhere/secret.csv" "$work/proj/Messdaten.csv"
    "$smtp" 2525 "$log" &
    server=$!
    wait_for 'grep -q LISTENING "$log" 2>/dev/null' 10 || fail "the fake mail server did not start"
    (cd "$work/proj" && exec "$work/prog/zenvarit40" "$work/proj/Mail.prj" /RUN 2>"$work/errors") &
    pid=$!
    if dialog=$(window_shown '^Projekt ausf' 60); then
        window_ready "$dialog"
        # The list's entry, made current by a click, copied as text.
        eval "$(xdotool getwindowgeometry --shell "$dialog")"
        xdotool mousemove --window "$dialog" $((WIDTH / 2)) 60 click 1
        handled "$dialog"
        xdotool key ctrl+c
        handled "$dialog"
        entry=$("$clipboard")
        echo "the entry: $entry"
        case $entry in
        *"$work/elsewhere/secret.csv (über den Link $work/proj/Messdaten.csv) (wird nicht gesendet:"*) ;;
        *) fail "the question does not name where the attachment leads: $entry" ;;
        esac
        focus_window "$dialog"
        xdotool key alt+u
    else
        fail "the mail project did not ask"
    fi
    wait_for 'grep -q "Messdaten im Anhang" "$log"' 30 || fail "no mail reached the server after Ausführen"
    wait_for '[ "$(grep -c "Messdaten im Anhang" "$log")" -ge 3 ]' 60 || fail "the mails did not go on"
    end_program "$pid" "run: exit code"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    secret=$(head -c 57 "$work/elsewhere/secret.csv" | base64 -w0 | head -c 40)
    ! grep -q "GEHEIM" "$log" || fail "the outside file's bytes reached the server as they stand"
    ! grep -qF "$secret" "$log" || fail "the outside file's bytes reached the server in Base64"
    ! grep -q "filename=" "$log" || fail "a mail carried an attachment: $(grep filename= "$log" | head -3)"
    ;;

mail_to_a_silent_server)
    # An e-mail component sends at every clock edge to a server that accepts the connection and
    # never answers, beside a counter on a clock of its own. The send waits beside the run: the
    # counter, whose count the side file keeps at the stop, counts on meanwhile. SIGTERM while
    # the send waits ends the program within seconds with exit code 0.
    make_program_folder zenvarit40
    smtp=${ZEN_FAKE_SMTP:?the fake mail server}
    log="$work/smtp.log"
    cp "$here/fixtures/Mail to a silent server.prj" "$work/Mail.prj"
    "$smtp" 2525 "$log" silent &
    server=$!
    wait_for 'grep -q LISTENING "$log" 2>/dev/null' 10 || fail "the fake mail server did not start"
    run_mail_project "$work" "$work/Mail.prj"
    wait_for 'grep -q CONNECT "$log"' 30 || fail "no send reached the server"
    # The run goes on 3 s while the send waits: the counter counts, and the send does not end
    # (the time both checks need).
    sleep 3
    grep -q CLOSED "$log" && fail "the send ended before the close: $(tr '\n' ' ' <"$log")"
    end_before_the_cap "$pid" TERM "SIGTERM during the send"
    count=$(ini_value "$work/MAIL_Default.set" MAIN.Z8BIN1 Z)
    echo "counted during the run: ${count:-none}"
    [ "${count:-0}" -ge 4 ] 2>/dev/null ||
        fail "the run stood still during the send: count ${count:-none} in $(tr '\r\n' '  ' <"$work/MAIL_Default.set" 2>&1)"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    ;;

tcp_server_under_a_flood)
    # The shipped TCP example as server with 1,024 descriptors, and a peer that holds 1,100
    # connections to its value-link port: the program keeps at most 64 of them and its own
    # descriptors well below its limit. After the flood an honest client exchanges a value
    # (its 7.5 goes in, a request brings the potentiometer's packet back); a second flood
    # is held while SIGTERM ends the program, which exits with 0 and writes its side file.
    make_program_folder zenvarit40
    mkdir -p "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/TCP.prj" "$work/prog/Beispiele/"
    side="$work/prog/Beispiele/TCP_Default.set"
    listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
    wait_for '! listening 30000' 120 || fail "the port 30000 stays in use"
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && ulimit -n 1024 && exec "$work/prog/zenvarit40" "$work/prog/Beispiele/TCP.prj" /RUN \
        2>"$work/errors") &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    wait_for 'listening 30000' 30 || fail "the server does not listen"
    # The peer: 1,100 connections opened one after the other and held until it is killed.
    flood() {
        (
            ulimit -n 4096
            for i in $(seq 1100); do exec {fd}<>/dev/tcp/127.0.0.1/30000 || exit 1; done
            echo opened >"$work/flood.$1"
            exec sleep 600
        ) 2>/dev/null &
        flooder=$!
        wait_for "[ -f '$work/flood.$1' ]" 120 || fail "the flood $1 could not open its connections"
    }
    # Connections the program holds on the port (server side, established).
    held() { ss -Htn state established '( sport = :30000 )' | wc -l; }
    flood 1
    # The program has taken what it takes once it tells the peers it refuses and answers.
    wait_for 'grep -q "30000" "$work/errors"' 30
    if main=$(window_shown '^Zenvarit 4.0' 30); then handled "$main"; fi
    kept=$(held)
    echo "first flood: the program holds $kept connections"
    [ "$kept" -le 64 ] || fail "$kept connections accepted and held, more than 64"
    [ "$kept" -ge 1 ] || fail "no connection of the flood was accepted"
    descriptors=$(ls "/proc/$pid/fd" | wc -l)
    [ "$descriptors" -le 960 ] || fail "the program holds $descriptors descriptors"
    grep -q "30000" "$work/errors" || fail "the error output does not tell of the refused peers"
    [ "$(grep -c "30000" "$work/errors")" -eq 1 ] || fail "refused peers told more than once: $(head -3 "$work/errors")"
    kill "$flooder" 2>/dev/null
    wait "$flooder" 2>/dev/null
    wait_for '[ "$(held)" -eq 0 ]' 20 || fail "the flood's connections were not let go"

    exec 3<>/dev/tcp/127.0.0.1/30000 || fail "the honest client cannot connect"
    # 7.5 on channel 3, then a request for channel 3.
    printf '\x00\x00\x00\x00\x00\x00\x00\xf0\x01\x40\x00\x03\x00\x00\x00\x00' >&3
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x03\x00\x00\x00\x00' >&3
    answer=$(timeout 60 head -c 16 <&3 | od -An -tu1 | tr -s ' \n' ' ')
    set -- $answer
    [ "$#" -eq 16 ] && [ "${11}" -eq 0 ] && [ "${12}" -eq 3 ] ||
        fail "the honest client got no value packet for channel 3: $answer"
    exec 3>&-

    flood 2
    end_program "$pid"
    kill "$flooder" 2>/dev/null
    wait "$flooder" 2>/dev/null
    value=$(ini_value "$side" 'MAIN.S&H1' Hold)
    [ "$value" = "7.5" ] || fail "the side file keeps \"$value\", not the honest client's 7.5"
    grep -q "Systemfehler" "$work/errors" && fail "a file could not be written: $(grep Systemfehler "$work/errors")"
    ;;

dde_name_of_another_user)
    # Without a runtime folder, another user listens first on the name the program's socket had
    # in the shared temporary folder. The program serves and reads its items all the same, in a
    # folder of its own user (mode 0700); the other user's listener sees nobody.
    make_program_folder zenvarit40
    partner=${ZEN_DDE_PEER:?the scripted DDE partner}
    squatter=${ZEN_SOCKET_SQUATTER:?the listener of another user}
    mkdir -p "$work/prog/Beispiele"
    cp "$program_dir/Beispiele/DDE.prj" "$work/prog/Beispiele/"
    chmod 711 "$work"
    chmod 1777 "$TMPDIR"
    other=""
    if command -v setpriv >/dev/null && [ "$(id -u)" -eq 0 ]; then
        (umask 0 && exec setpriv --reuid 4321 --regid 4321 --clear-groups "$squatter" "$TMPDIR/zv-dde-zenvarit40-dde") \
            >"$work/squatter.txt" &
        other=$!
        wait_for 'grep -q LISTENING "$work/squatter.txt"' 10 || fail "the other user's listener did not start"
        [ "$(stat -c %u "$TMPDIR/zv-dde-zenvarit40-dde")" = 4321 ] || fail "the listener is not the other user's"
    else
        echo "no other user can be had here: the listener runs as this user on the old name"
        "$squatter" "$TMPDIR/zv-dde-zenvarit40-dde" >"$work/squatter.txt" &
        other=$!
    fi
    rm -f "$work/prog/Backup.prj"
    (cd "$work" && unset XDG_RUNTIME_DIR && exec "$work/prog/zenvarit40" "$work/prog/Beispiele/DDE.prj" /RUN \
        2>"$work/errors") &
    pid=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the simulation did not start"
    own="$TMPDIR/zv-dde-$(id -u)"
    "$partner" --until $'DATA MAIN_DDES1_S0\t42,5\n' --until $'DATA MAIN_DDES1_S1\tHallo DDE\n' \
        "$own/zv-dde-zenvarit40-dde" 30 "ADVISE MAIN_DDES1_S0" "POKE" "ADVISE MAIN_DDES1_S1" \
        >"$work/partner.txt" || fail "the partner found no server in the user's own folder"
    if main=$(window_shown '^Zenvarit 4.0' 30); then handled "$main"; fi
    grep -q $'^DATA MAIN_DDES1_S0\t42,5$' "$work/partner.txt" ||
        fail "the partner got: $(tr '\t\n' '  ' <"$work/partner.txt")"
    [ "$(stat -c %a "$own")" = 700 ] || fail "the user's folder has the mode $(stat -c %a "$own")"
    ! grep -q ACCEPT "$work/squatter.txt" || fail "the program reached the other user's listener"
    end_program "$pid"
    kill "$other" 2>/dev/null
    wait "$other" 2>/dev/null
    value=$(ini_value "$work/prog/Beispiele/DDE_Default.set" 'MAIN.$HLD1' Hold)
    [ "$value" = "Hallo DDE" ] || fail "the program's own client read \"$value\", not \"Hallo DDE\""
    ;;

dde_second_copy_takes_over)
    # Two copies of the program, each in its program folder, both serve the DDE example: the
    # second finds the name served and waits; once the first ends it serves its items within a
    # few seconds, without a new start.
    make_program_folder zenvarit40
    partner=${ZEN_DDE_PEER:?the scripted DDE partner}
    mkdir -p "$work/prog/Beispiele" "$work/run"
    chmod 700 "$work/run"
    cp "$program_dir/Beispiele/DDE.prj" "$work/prog/Beispiele/"
    cp -r "$work/prog" "$work/prog2"
    socket="$work/run/zv-dde-zenvarit40-dde"
    rm -f "$work/prog/Backup.prj" "$work/prog2/Backup.prj"
    (cd "$work" && XDG_RUNTIME_DIR="$work/run" exec "$work/prog/zenvarit40" "$work/prog/Beispiele/DDE.prj" /RUN) &
    first=$!
    wait_for '[ -f "$work/prog/Backup.prj" ]' 60 || fail "the first copy did not start"
    wait_for '[ -S "$socket" ]' 20 || fail "the first copy does not serve"
    (cd "$work" && XDG_RUNTIME_DIR="$work/run" exec "$work/prog2/zenvarit40" "$work/prog2/Beispiele/DDE.prj" /RUN) &
    second=$!
    wait_for '[ -f "$work/prog2/Backup.prj" ]' 60 || fail "the second copy did not start"
    # The second copy runs beside the first for 3 s, finding the name served (the time in which
    # it must not take the name away).
    sleep 3
    end_program "$first" "first copy: exit code"
    ended=$(date +%s)
    wait_for '[ -S "$socket" ]' 30 || fail "the second copy did not take the name over"
    took=$(($(date +%s) - ended))
    echo "the second copy served after ${took} s"
    "$partner" --until $'DATA MAIN_DDES1_S0\t42,5\n' "$socket" 30 "ADVISE MAIN_DDES1_S0" >"$work/partner.txt" ||
        fail "the partner found no server"
    grep -q $'^DATA MAIN_DDES1_S0\t42,5$' "$work/partner.txt" ||
        fail "the partner got from the second copy: $(tr '\t\n' '  ' <"$work/partner.txt")"
    kill -0 "$second" 2>/dev/null || fail "the second copy ended by itself"
    end_program "$second" "second copy: exit code"
    ;;

crawl)
    # Every command on one shipped example (ZEN_CRAWL_EXAMPLE), as a user tries them: the table
    # above once in edit mode and once during a run, every window a command opens closed again.
    # The example lies in the program folder's examples, where it is trusted; serial and printer
    # ports lead nowhere, so the devices are missing as on a machine without them.
    example=${ZEN_CRAWL_EXAMPLE:?the example}
    crawl_x=${ZEN_CRAWL_X:?the X helper}
    wm_close=${ZEN_WM_CLOSE:?the close of a window}
    facts=${ZEN_PROJECT_FACTS:?the project reader}
    box_texts=${ZEN_BOX_TEXTS_LIBRARY:?the log of the texts of the boxes}
    make_program_folder zenvarit40
    cp -r "$program_dir/Beispiele" "$program_dir/Data" "$program_dir/Settings" "$work/prog/"
    # A help file, so that the help commands are enabled and pressed: the desktop's opener
    # below gets it.
    : >"$work/prog/Zenvarit40.CHM"
    for ((n = 1; n <= 256; n++)); do printf '%d=%s\r\n' "$n" "$work/no-port-$n"; done |
        { printf '[COM]\r\n'; cat; } >"$work/prog/Settings/SerialPorts.ini"
    printf '[LPT]\r\n1=%s\r\n2=%s\r\n3=%s\r\n' "$work/no-lp-1" "$work/no-lp-2" "$work/no-lp-3" \
        >"$work/prog/Settings/ParallelPorts.ini"
    # Three projects opened before, so that the file menu lists four recent ones once the
    # example is open.
    printf '[History]\r\nD1=%s\r\nD2=%s\r\nD3=%s\r\n' "$work/prog/Beispiele/Gatter.prj" \
        "$work/prog/Beispiele/Zahlen.prj" "$work/prog/Beispiele/Flipflops.prj" >"$work/prog/Settings/VELQAR.INI"
    # The desktop's opener of addresses and files logs what it is given.
    mkdir -p "$work/bin" "$work/run"
    chmod 700 "$work/run"
    printf '#!/bin/sh\necho "$@" >>"%s/opened.log"\n' "$work" >"$work/bin/xdg-open"
    chmod +x "$work/bin/xdg-open"
    export PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/run"
    # What the crawl needs on every example is added to it (a component with properties and
    # a panel element, a wire, a label, a macro block, a clock lighting an LED) by the
    # program's own code, and saved as a user saves it: a project the user saved is trusted
    # as it stands, so that a run of one with active content starts unasked. Then where the
    # clicks go is measured on the program's own windows in a folder of their own, in edit mode
    # and, for what the run shows, during a run.
    "${ZEN_CRAWL_TARGETS:?the targets}" --dress "$work/prog" "$work/prog/Beispiele/$example" ||
        fail "the example could not be given the objects the crawl needs"
    cp -r "$work/prog" "$work/measure"
    "$ZEN_CRAWL_TARGETS" "$work/measure" "$work/measure/Beispiele/$example" >"$work/targets" ||
        fail "the targets could not be measured"
    rm -rf "$work/measure"
    cp "$work/prog/Beispiele/$example" "$work/original.prj"
    cp -r "$work/prog/Settings" "$work/settings.dressed"
    crawl_read_targets
    crawl_later=()
    crawl_read_expects "$example"
    crawl_check_instruments
    crawl_facts_start
    # Three examples, each with a hardware component, are crawled in full: every dialog left
    # with OK as well, every object double-clicked and operated, every command tried during the
    # run. The others double-click and operate the first object of each kind, leave each
    # dialog with Cancel, leave out the toolbar's copies of menu commands, and during the run
    # try only the first item of each menu, which the run locks.
    case $example in
    MIDI.prj | Multimeter.prj | "VC820 seriell.prj") crawl_full=1 ;;
    *) crawl_full="" ;;
    esac
    crawl_started=$(date +%s)
    declare -gA crawl_drops=()
    crawl_pass "$example" edit
    # The run is tried on the example as dressed, in a program folder that keeps no edits of the
    # first pass: with a told copy in its note a run would keep its own in a numbered copy, and
    # the first pass's saves of the example took back the trust its dressed bytes were given.
    cp "$work/original.prj" "$work/prog/Beispiele/$example"
    rm -rf "$work"/prog/Backup*.prj "$work/prog/Settings"
    cp -r "$work/settings.dressed" "$work/prog/Settings"
    crawl_pass "$example" run
    echo "the crawl of $example took $(($(date +%s) - crawl_started)) s"
    ;;

editor_value_wins_over_the_side_file)
    # The recorder example, its panel set to keep its last settings ("Letzte Einstellung
    # merken"), opened in the editor and run once (F9, then Esc in the editor's window): the
    # side file keeps the y(t) recorder's range. Then the range is set to 0 .. 1000
    # in the recorder's properties, opened by a double-click on it in the panel, and the project
    # runs again: the run goes on with the editor's range, which the side file holds after
    # SIGTERM, instead of the range the earlier run kept.
    make_program_folder zenvarit40
    with_autosave "$program_dir/Beispiele/Schreiber.prj" "Schreiber" >"$work/Schreiber.prj" ||
        fail "the example's panel options were not found"
    side="$work/SCHREIBER_Default.set"
    section="MainModul.Schreiber.YT1"
    (cd "$work" && exec "$work/prog/zenvarit40" "$work/Schreiber.prj") &
    pid=$!
    # F9 in the editor's window $1; succeeds when the run has started.
    start_in_editor() {
        rm -f "$work/prog/Backup.prj"
        focus_window "$1" || true
        xdotool key F9
        wait_for '[ -f "$work/prog/Backup.prj" ]' 30
    }
    if main=$(window_shown '^Zenvarit 4.0 - ' 60) && panel=$(window_shown '^Schreiber$' 30); then
        window_ready "$main"
        start_in_editor "$main" || fail "the first run did not start"
        handled "$main"
        focus_window "$main" || true
        xdotool key Escape
        wait_for '[ -n "$(ini_value "$side" "$section" yRangeHigh)" ]' 30 || fail "the first run kept no range"
        kept="$(ini_value "$side" "$section" yRangeLow) .. $(ini_value "$side" "$section" yRangeHigh)"
        [ "$kept" != "0 .. 1000" ] || fail "the first run kept the range set later"
        handled "$panel"
        if dialog=$(double_click_for_window "$panel" 250 150 '^Y\(t\)-Schreiber$'); then
            # The range's lower end has the keyboard; the upper end follows.
            focus_window "$dialog" || true
            xdotool key ctrl+a
            xdotool type 0
            xdotool key Tab ctrl+a
            xdotool type 1000
            xdotool key Return
            wait_for '[ -z "$(xdotool search --onlyvisible --name "^Y\\(t\\)-Schreiber$" 2>/dev/null)" ]' 30 ||
                fail "the properties did not close"
        else
            fail "a double-click on the recorder opened no properties"
        fi
        handled "$main"
        start_in_editor "$main" || fail "the second run did not start"
        handled "$main"
    else
        fail "the editor did not show the project and its panel"
    fi
    end_program "$pid"
    got="$(ini_value "$side" "$section" yRangeLow) .. $(ini_value "$side" "$section" yRangeHigh)"
    [ "$got" = "0 .. 1000" ] || fail "the run went on with the range $got the first run kept ($kept), not 0 .. 1000"
    ;;

kept_copy_named_before_it_holds_edits)
    # A slow disk: each write the editor puts on the disk is held 4 s (its fsync, held by the
    # system-call tracer). P.prj's two labels are duplicated; the moment the kept copy
    # "Backup.prj" holds the four, the editor is killed (SIGKILL). The note in VELQAR.INI names
    # the copy already, and the next start tells it.
    make_program_folder zenvarit40
    if ! strace -o /dev/null true 2>/dev/null; then
        echo "no system-call tracer here: the case needs one to hold the program's writes"
    else
        cp "$here/fixtures/Two labels.prj" "$work/P.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/P.prj") &
        pid=$!
        if focused_editor 'P\.prj\]$' ""; then
            hold_disk_writes "$pid" 4
            duplicate_labels 'P\.prj\]$' ""
            wait_for '[ "$(labels_in "$work/prog/Backup.prj")" -eq 4 ]' 60 ||
                fail "the edits were not kept a moment after they were made"
        fi
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        wait "$tracer" 2>/dev/null
        grep -q '^KeptEdits=.*/P\.prj' "$work/prog/Settings/VELQAR.INI" ||
            fail "the copy holds the edits, but the note does not name it: $(cat "$work/prog/Settings/VELQAR.INI")"
        start_while_the_box_is_shown "the next start"
        grep -q 'P\.prj".*/Backup\.prj"' "$work/errors" ||
            fail "the next start does not tell the edits kept: $(cat "$work/errors")"
    fi
    ;;

kept_copy_never_written_through_a_link)
    # Something else than a copy stands at "Backup.prj": a link to Other.prj, a project of the
    # user's outside the program folder; a dangling link to Ghost.prj there; a link to the
    # project being edited; a FIFO. Each round duplicates the two labels of P.prj: a moment later
    # "Backup.prj" is a file of its own in the program folder holding the four, Other.prj and
    # P.prj are as they were and Ghost.prj was not made. After SIGTERM the next start tells
    # P.prj's edits in "Backup.prj".
    make_program_folder zenvarit40
    perl -0777 -pe 's/\x04Text\x00/\x04Oooo\x00/g' "$here/fixtures/Two labels.prj" >"$work/Other.prj"
    cp "$work/Other.prj" "$work/Other.orig"
    for round in other dangling itself fifo; do
        rm -f "$work/prog/Backup.prj" "$work/prog/Settings/VELQAR.INI" "$work/Ghost.prj"
        cp "$here/fixtures/Two labels.prj" "$work/P.prj"
        case $round in
        other) ln -s ../Other.prj "$work/prog/Backup.prj" ;;
        dangling) ln -s ../Ghost.prj "$work/prog/Backup.prj" ;;
        itself) ln -s ../P.prj "$work/prog/Backup.prj" ;;
        fifo) mkfifo "$work/prog/Backup.prj" ;;
        esac
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/P.prj") &
        pid=$!
        duplicate_labels 'P\.prj\]$' "$round: "
        # A FIFO or a link is never read here: only a file of its own that holds the four.
        wait_for '[ -f "$work/prog/Backup.prj" ] && [ ! -L "$work/prog/Backup.prj" ] &&
            [ "$(labels_in "$work/prog/Backup.prj")" -eq 4 ]' 30 ||
            fail "$round: the edits were not kept in a file of their own in the program folder"
        end_program "$pid" "$round: exit code"
        cmp -s "$work/Other.orig" "$work/Other.prj" || fail "$round: Other.prj was written"
        cmp -s "$here/fixtures/Two labels.prj" "$work/P.prj" || fail "$round: P.prj was written"
        [ ! -e "$work/Ghost.prj" ] || fail "$round: Ghost.prj was made outside the program folder"
        start_while_the_box_is_shown "$round: the next start"
        grep -q 'P\.prj".*/Backup\.prj"' "$work/errors" ||
            fail "$round: the next start does not tell the edits kept: $(cat "$work/errors")"
    done
    ;;

two_windows_one_held_in_its_note_write)
    # Two editors of one program folder, A on A.prj (labels "Aaaa") and B on B.prj ("Bbbb"). A's
    # writes are held 8 s each (a slow disk: its fsync held by the system-call tracer). A's two
    # labels are duplicated, and once A is writing the note of kept edits, B's are: B waits for
    # A's note to be written, then adds its own entry. When both copies hold their four labels
    # and nothing writes any more, both are killed (SIGKILL): the note names both copies, and
    # the next start tells both, in one box.
    make_program_folder zenvarit40
    if ! strace -o /dev/null true 2>/dev/null; then
        echo "no system-call tracer here: the case needs one to hold the program's writes"
    else
        perl -0777 -pe 's/\x04Text\x00/\x04Aaaa\x00/g' "$here/fixtures/Two labels.prj" >"$work/A.prj"
        perl -0777 -pe 's/\x04Text\x00/\x04Bbbb\x00/g' "$here/fixtures/Two labels.prj" >"$work/B.prj"
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/A.prj") &
        pid_a=$!
        focused_editor 'A\.prj\]$' "A: " || true
        (cd "$work" && exec "$work/prog/zenvarit40" "$work/B.prj") &
        pid_b=$!
        focused_editor 'B\.prj\]$' "B: " || true
        hold_disk_writes "$pid_a" 8
        duplicate_labels 'A\.prj\]$' "A: "
        wait_for 'ls "$work/prog/Settings/"VELQAR.INI.*.tmp >/dev/null 2>&1' 30 ||
            fail "A did not begin to write the note"
        duplicate_labels 'B\.prj\]$' "B: "
        wait_for '[ "$(labels_in "$work/prog/Backup.prj" Aaaa)" -eq 4 ] &&
            [ "$(labels_in "$work/prog/Backup-2.prj" Bbbb)" -eq 4 ] &&
            ! ls "$work/prog/Settings/"*.tmp "$work/prog/"*.tmp >/dev/null 2>&1' 90 ||
            fail "the edits were not kept in Backup.prj and Backup-2.prj"
        kill -KILL "$pid_a" "$pid_b"
        wait "$pid_a" "$pid_b" "$tracer" 2>/dev/null
        note=$(cat "$work/prog/Settings/VELQAR.INI")
        grep -q '^KeptEdits=.*/A\.prj' <<<"$note" || fail "the note lost A's entry: $note"
        grep -q '^KeptEdits2=.*/B\.prj' <<<"$note" || fail "the note lost B's entry: $note"
        start_while_the_box_is_shown "the next start"
        grep -q 'A\.prj".*/Backup\.prj"' "$work/errors" || fail "A's edits are not told: $(cat "$work/errors")"
        grep -q 'B\.prj".*/Backup-2\.prj"' "$work/errors" || fail "B's edits are not told: $(cat "$work/errors")"
    fi
    ;;

media_index_bomb_in_the_player) media_index_bomb player ;;
media_index_bomb_in_the_sound_module) media_index_bomb sound_module ;;
mail_stopped_during_a_send) mail_stopped_during_a_send ;;
dde_server_under_a_flood) case_dde_server_under_a_flood ;;
tcp_port_taken_is_told) case_tcp_port_taken_is_told ;;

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
