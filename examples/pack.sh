#!/usr/bin/env bash
# pack.sh <art folder> <output folder> <change>...: applies the changes, in
# the order given, to every file of the art folder, one change per run of
# quorle through temporary files, and writes each result into the output
# folder under the same name. A change a file refuses (no SAUCE record, no
# CR to remove, a code already there) is skipped for that file and named.
# Everything else goes on when one file goes wrong; named and left out are:
#   - a file that cannot be read, converted or put into the output folder;
#   - a file whose name already stands in the output folder: that file is
#     never replaced (move it away and run again to convert it);
#   - a subfolder (its files are not packed) and anything else that is not
#     a file.
# Status 0 when every file was written, 1 when anything was left out.
# Example:
#   pack.sh art bbs --sauce --cl -lf -24
# A change of several switches is one quoted word: pack.sh art bbs "-cl -po".
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/converted.sh"

(($# >= 3)) || { echo "usage: pack.sh <art folder> <output folder> <change>..." >&2; exit 2; }
art=$1 out=$2
shift 2
[[ -d $art ]] || { echo "pack.sh: $art is not a folder" >&2; exit 1; }
mkdir -p "$out" || exit 1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
left_out=0

# leave_out <name> <why>: names a file of the pack that is not written.
leave_out() {
  echo "$1: $2, left out"
  left_out=1
}

# pack_one <file> <name> <change>...: converts one file into the output
# folder, or says why not.
pack_one() {
  local file=$1 name=$2 change
  shift 2
  if [[ -e $out/$name || -L $out/$name ]]; then
    leave_out "$name" "$out/$name already exists"
    return
  fi
  cp -- "$file" "$work/current" || { leave_out "$name" "cannot be read"; return; }
  for change in "$@"; do
    rm -f "$work/next"
    # shellcheck disable=SC2086  # a change may be several switches
    converted "$work/current" "$work/next" $change
    case $? in
      0) mv -- "$work/next" "$work/current" ;;
      1) echo "$name: $change skipped" ;;
      *) leave_out "$name" "$change failed"; return ;;
    esac
  done
  # -n: a file that appeared there meanwhile is kept too; what is not moved
  # stays behind in the work folder.
  if ! mv -n -- "$work/current" "$out/$name" || [[ -e $work/current ]]; then
    leave_out "$name" "cannot be put into $out"
  fi
}

for file in "$art"/*; do
  name=${file##*/}
  if [[ -d $file ]]; then
    leave_out "$name/" "a folder"
  elif [[ -f $file ]]; then
    pack_one "$file" "$name" "$@"
  elif [[ -e $file || -L $file ]]; then
    leave_out "$name" "not a file"
  fi
done
exit "$left_out"
