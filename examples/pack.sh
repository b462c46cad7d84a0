#!/usr/bin/env bash
# pack.sh <art folder> <output folder> <change>...: applies the changes, in
# the order given, to every file of the art folder, one change per run of
# quorle through temporary files, and writes each result into the output
# folder under the same name. A change a file refuses (no SAUCE record, no
# CR to remove, a code already there) is skipped for that file and named;
# a file that fails is named and left out. Example:
#   pack.sh art bbs --sauce --cl -lf -24
# A change of several switches is one quoted word: pack.sh art bbs "-cl -po".
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/converted.sh"

art=$1 out=$2
shift 2
mkdir -p "$out" || exit 1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
for file in "$art"/*; do
  [[ -f $file ]] || continue
  name=${file##*/}
  cp -- "$file" "$work/current" || exit 1
  for change in "$@"; do
    rm -f "$work/next"
    # shellcheck disable=SC2086  # a change may be several switches
    converted "$work/current" "$work/next" $change
    case $? in
      0) mv -- "$work/next" "$work/current" ;;
      1) echo "$name: $change skipped" ;;
      *) echo "$name: $change failed, left out"; failed=1; continue 2 ;;
    esac
  done
  mv -- "$work/current" "$out/$name" || failed=1
done
exit "$failed"
