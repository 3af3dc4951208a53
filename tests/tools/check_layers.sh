#!/bin/sh
# Each folder may include only what lies below it. A row names a folder (or a file) and the
# include paths (extended regular expressions, matched from the start of the path) that no
# source under it may use; every offending line is printed and the check fails.
# The floors, from the bottom: platform; core/stream, core/services, core/model, core/sheet;
# core/print and core/widgets; then frontpanel, components/common and hardware side by side
# (instruments above frontpanel, components/digital and components/analog above frontpanel and
# components/common, neither of them on the other); app on top. hardware/framework is the floor
# of the hardware families serial, links and drivers, which never include one another; the
# registration of every family stands above them in hardware/ itself.
# An include is judged by the file it names, however it is spelled: <> and "" alike, empty and
# "." parts dropped, each ".." taking back the part before it ("hardware/framework/../serial/X.h"
# is hardware/serial/X.h). Includes are written from the source root, so one that begins with
# "." or ".." (relative to the including file) would hide a layer and is refused everywhere.
# Usage: check_layers.sh <source root>
root=${1:-.}
cd "$root" || exit 2
# The patterns are not file names.
set -f
folders=
for top in platform core frontpanel components instruments hardware app; do
    [ -e "$top" ] && folders="$folders $top"
done
[ -n "$folders" ] || exit 0

# Every include as "file<TAB>path<TAB>line: text", its path made normal. A relative path keeps
# its leading "./" or "../".
includes=$(grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' $folders |
    awk '{
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        number = rest; sub(/:.*/, "", number)
        text = substr(rest, length(number) + 2)
        spelled = text; sub(/^[ \t]*#[ \t]*include[ \t]*/, "", spelled)
        closing = substr(spelled, 1, 1) == "<" ? ">" : "\""
        spelled = substr(spelled, 2)
        end = index(spelled, closing)
        if (end > 0) spelled = substr(spelled, 1, end - 1)
        gsub(/^[ \t]+|[ \t]+$/, "", spelled)
        n = split(spelled, part, "/")
        relative = part[1] == "." || part[1] == ".."
        kept = 0
        for (i = 1; i <= n; i++) {
            if (part[i] == "" || part[i] == ".") continue
            if (part[i] == ".." && kept > 0 && stack[kept] != "..") { kept--; continue }
            stack[++kept] = part[i]
        }
        path = ""
        for (i = 1; i <= kept; i++) path = path (i > 1 ? "/" : "") stack[i]
        if (relative && substr(path, 1, 3) != "../") path = "./" path
        printf "%s\t%s\t%s: %s\n", file, path, number, text
    }')

# A file directly in hardware/, where the registration of every family stands.
top='hardware/[^/]+$'
status=0
while read -r folder forbidden_list; do
    [ -z "$folder" ] && continue
    [ -e "$folder" ] || continue
    for forbidden in $forbidden_list; do
        hits=$(printf '%s\n' "$includes" | awk -F '\t' -v folder="$folder" -v forbidden="$forbidden" '
            ($1 == folder || index($1, folder "/") == 1) && $2 ~ ("^(" forbidden ")") { print $1 ":" $3 }')
        if [ -n "$hits" ]; then
            echo "$folder must not include $forbidden:"
            echo "$hits"
            status=1
        fi
    done
done <<RULES
platform core/ frontpanel/ components/ instruments/ hardware/ app/
core frontpanel/ components/ instruments/ hardware/ app/
core/stream core/services/ core/model/ core/sheet/ core/print/ core/widgets/
core/services core/model/ core/sheet/ core/print/ core/widgets/
core/model core/sheet/ core/print/ core/widgets/
core/sheet core/print/ core/widgets/
frontpanel components/ instruments/ hardware/ app/
components/common components/digital/ components/analog/ frontpanel/ instruments/ hardware/ app/
components/digital components/analog/ instruments/ hardware/ app/
components/analog components/digital/ instruments/ hardware/ app/
instruments components/ hardware/ app/
hardware frontpanel/ instruments/ components/digital/ components/analog/ app/
hardware/framework hardware/serial/ hardware/links/ hardware/drivers/ $top
hardware/serial hardware/links/ hardware/drivers/ $top
hardware/links hardware/serial/ hardware/drivers/ $top
hardware/drivers hardware/serial/ hardware/links/ $top
instruments/GrfFile.h instruments/Yt
instruments/GrfFile.cpp instruments/Yt
platform [.][.]?/
core [.][.]?/
frontpanel [.][.]?/
components [.][.]?/
instruments [.][.]?/
hardware [.][.]?/
app [.][.]?/
RULES
exit $status
