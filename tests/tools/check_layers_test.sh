#!/bin/sh
# The layer check on small trees of its own: each include that reaches a layer above, however it
# is spelled, makes it fail on a tree that holds only that include; the includes a layer may use
# pass, however they are spelled.
# Usage: check_layers_test.sh <the layer check>
check=${1:?usage: check_layers_test.sh <check_layers.sh>}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
status=0

# A tree whose only source is `file` with the line `include`; the check's answer: 0 passes.
check_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/$(dirname "$1")"
    printf '%s\n' "$2" >"$work/tree/$1"
    sh "$check" "$work/tree" >"$work/out" 2>&1
}

# Refused: another family, the registration above the families, a layer above, a relative path.
while IFS='|' read -r file include; do
    if check_tree "$file" "$include"; then
        echo "passed, though it must fail: $file: $include"
        status=1
    fi
done <<'BAD'
hardware/serial/A.cpp|#include "hardware/links/X.h"
hardware/serial/A.cpp|#include <hardware/links/X.h>
hardware/serial/A.cpp|#include "hardware//links/X.h"
hardware/serial/A.cpp|  #  include  <hardware/./links/X.h>
hardware/framework/A.cpp|#include "hardware/framework/../serial/X.h"
hardware/drivers/A.h|#include "hardware/drivers/../../hardware/links/X.h"
hardware/links/A.cpp|#include "hardware/HardwareClasses.h"
hardware/links/A.cpp|#include <hardware/HardwareClasses.h>
hardware/links/A.cpp|#include "hardware/links/../HardwareClasses.h"
core/model/A.h|#include "core/sheet/Platine.h"
core/model/A.h|#include "core/model/../sheet/Platine.h"
platform/A.cpp|#include "core//services/Language.h"
core/A.cpp|#include "hardware/../app/MainWindow.h"
app/A.cpp|#include "../core/X.h"
app/A.cpp|#include "./X.h"
instruments/GrfFile.h|#include "instruments/../instruments/YtRecorder.h"
BAD

# Allowed: the layer's own and those below it, however they are spelled.
while IFS='|' read -r file include; do
    if ! check_tree "$file" "$include"; then
        echo "failed, though it must pass: $file: $include"
        cat "$work/out"
        status=1
    fi
done <<'GOOD'
hardware/serial/A.cpp|#include "hardware/framework/IoPorts.h"
hardware/serial/A.cpp|#include <hardware/serial/B.h>
hardware/serial/A.cpp|#include "hardware/serial/../framework/X.h"
hardware/HardwareClasses.cpp|#include "hardware/serial/X.h"
hardware/links/A.cpp|#include <QString>
app/A.cpp|#include "hardware/HardwareClasses.h"
core/sheet/A.cpp|#include "core//model/X.h"
GOOD

# A refusal names the file, the line and the include as it is written.
check_tree hardware/framework/A.cpp '#include "hardware/framework/../serial/X.h"'
grep -q '^hardware/framework/A.cpp:1: #include "hardware/framework/../serial/X.h"$' "$work/out" || {
    echo "the refusal does not name the line:"
    cat "$work/out"
    status=1
}
exit $status
