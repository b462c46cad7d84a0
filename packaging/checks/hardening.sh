#!/bin/sh
# Checks that the tool is built with Debian's hardening flags.
# Usage: hardening.sh <tool> <object or static library>...
#
# hardening-check (devscripts) judges the linked tool. Its control-flow check
# is left out: Debian 12's C library start files (Scrt1.o, crti.o, crtn.o)
# carry no IBT/SHSTK property, so no program linked there gets it. Instead,
# on x86-64, every object of the tool must carry the property that
# -fcf-protection gives, which shows that the flags reached each of them.
# Exits 77 (skipped) when hardening-check is missing.
command -v hardening-check >/dev/null || { echo "hardening-check not installed (devscripts)"; exit 77; }
tool=$1
shift

hardening-check --nocfprotection "$tool" || exit 1

command -v readelf >/dev/null || { echo "readelf not installed (binutils)"; exit 77; }
# The tool's own machine, which is not this one in a cross build.
readelf -h "$tool" | grep -q 'Machine:.*X86-64' || exit 0
unmarked=$(readelf -n "$@" | awk '
    /^File: / { if (name != "" && !marked) print name; name = $2; marked = 0 }
    /Properties: x86 feature: IBT, SHSTK/ { marked = 1 }
    END { if (name != "" && !marked) print name }')
if [ -n "$unmarked" ]; then
    echo "objects built without the hardening flags (no IBT/SHSTK property):"
    echo "$unmarked"
    exit 1
fi
echo "every object carries the IBT/SHSTK property of -fcf-protection"
