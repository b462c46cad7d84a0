#!/bin/sh
# Builds the Debian packages into a scratch folder and checks them with
# lintian as a Debian maintainer would: `lintian -I --pedantic` must report no
# error and no warning, and an info or pedantic tag only when it is among the
# accepted tags (each given with its reason in cmake/Packaging.cmake).
# Usage: lintian.sh <cpack> <CPackConfig.cmake> <scratch folder> [<accepted tag>...]
# Exits 77 (skipped) when lintian or dpkg-deb is missing.
for tool in lintian dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "$tool not installed"; exit 77; }
done
cpack=$1 config=$2 scratch=$3
shift 3
accepted=" $* "

rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" --config "$config" -B "$scratch" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
set -- "$scratch"/*.deb
[ -e "$1" ] || { echo "cpack made no package"; exit 1; }

failed=0
for package in "$@"; do
    echo "== lintian -I --pedantic ${package##*/}"
    report=$(lintian -I --pedantic "$package" 2>&1)
    [ -z "$report" ] || echo "$report"
    # Lines read "<severity>: <package>[ <type>]: <tag> [<context>]".
    for tag in $(echo "$report" | sed -n 's/^[EW]: [^:]*: \([^ ]*\).*/\1/p'); do
        echo "not accepted: error or warning $tag"; failed=1
    done
    for tag in $(echo "$report" | sed -n 's/^[IP]: [^:]*: \([^ ]*\).*/\1/p'); do
        case $accepted in
            *" $tag "*) ;;
            *) echo "not accepted: $tag (accept it with a reason in cmake/Packaging.cmake)"; failed=1 ;;
        esac
    done
    contents=$(dpkg-deb -c "$package")
    name=$(dpkg-deb -f "$package" Package)
    for file in usr/bin/quorle "usr/share/doc/$name/changelog.gz" "usr/share/doc/$name/copyright" \
        usr/share/man/man1/quorle.1.gz usr/share/bash-completion/completions/quorle \
        usr/share/zsh/vendor-completions/_quorle usr/share/fish/vendor_completions.d/quorle.fish; do
        case $contents in
            *" ./$file"*) ;;
            *) echo "missing from the package: /$file"; failed=1 ;;
        esac
    done
    # The recipe runs as the manual shows it (pack.sh art bbs ...).
    recipe=./usr/share/doc/$name/examples/pack.sh
    mode=$(echo "$contents" | awk -v file="$recipe" '$6 == file { print $1 }')
    [ "$mode" = -rwxr-xr-x ] ||
        { echo "$recipe in the package: mode ${mode:-(missing)}, not -rwxr-xr-x"; failed=1; }
done
exit $failed
