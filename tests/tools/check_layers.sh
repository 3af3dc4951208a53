#!/bin/sh
# Each folder may include only what lies below it. A row names a folder (or a file) and an
# include prefix that no source under it may use; every offending line is printed and the
# check fails.
# Includes are written from the source root, so a relative one ("../") would hide a layer.
# Usage: check_layers.sh <source root>
root=${1:-.}
cd "$root" || exit 2
status=0
while read -r folder forbidden; do
    [ -z "$folder" ] && continue
    [ -e "$folder" ] || continue
    hits=$(grep -rnE --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$forbidden" "$folder")
    if [ -n "$hits" ]; then
        echo "$folder must not include $forbidden:"
        echo "$hits"
        status=1
    fi
done <<'RULES'
platform core/
platform app/
core app/
core/stream core/model/
core/stream core/sheet/
core/services core/model/
core/services core/sheet/
core/model core/sheet/
frontpanel app/
components app/
instruments app/
hardware app/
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
