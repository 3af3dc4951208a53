#!/bin/sh
# Each folder may include only what lies below it. A row names a folder (or a file) and the
# include prefixes (extended regular expressions) that no source under it may use; every
# offending line is printed and the check fails.
# The floors, from the bottom: platform; core/stream, core/services, core/model, core/sheet;
# core/print and core/widgets; then frontpanel, components/common and hardware side by side
# (instruments above frontpanel, components/digital and components/analog above frontpanel and
# components/common, neither of them on the other); app on top. hardware/framework is the floor
# of the hardware families serial, links and drivers, which never include one another; the
# registration of every family stands above them in hardware/ itself.
# Includes are written from the source root, so a relative one ("../") would hide a layer.
# Usage: check_layers.sh <source root>
root=${1:-.}
cd "$root" || exit 2
# The prefixes are patterns, not file names.
set -f
top='hardware/[^/"]+"'
status=0
while read -r folder forbidden_list; do
    [ -z "$folder" ] && continue
    [ -e "$folder" ] || continue
    for forbidden in $forbidden_list; do
        hits=$(grep -rnE --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$forbidden" "$folder")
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
platform [.]{1,2}/
core [.]{1,2}/
frontpanel [.]{1,2}/
components [.]{1,2}/
instruments [.]{1,2}/
hardware [.]{1,2}/
app [.]{1,2}/
RULES
exit $status
