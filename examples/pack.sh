#!/usr/bin/env bash
# pack.sh <art folder> <output folder> <change>...: applies the changes, in
# the order given, to every file of the art folder, one change per run of
# quorle through temporary files, and writes each result into the output
# folder under the same name. A change a file refuses (no SAUCE record, no
# CR to remove, a code already there) is skipped for that file and named.
# A result appears in the output folder whole or not at all: it is made in a
# hidden work folder inside the output folder (the same file system) and
# linked to its name only when every change is done, never over a file that
# stands there; a full disk or a failed run leaves that file out, and a
# second run converts what the first left out.
# Everything else goes on when one file goes wrong; named and left out are:
#   - a file that cannot be read, converted or put into the output folder;
#   - a file whose name already stands in the output folder: that file is
#     never replaced (move it away and run again to convert it);
#   - a subfolder (its files are not packed) and anything else that is not
#     a file, a dangling link among them.
# A change with a word quorle does not know is a wrong command line: it is
# named and nothing is written (status 2).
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
command -v quorle >/dev/null || { echo "pack.sh: quorle is not on the PATH" >&2; exit 1; }

# quorle judges its switches before it looks for the input: with an empty
# input path it names the first word it does not know, or ends at the
# missing file, and writes nothing either way.
for change in "$@"; do
  [[ -n ${change// /} ]] || { echo "pack.sh: an empty change" >&2; exit 2; }
  # shellcheck disable=SC2086  # a change may be several switches
  verdict=$(quorle "" "" $change </dev/null 2>&1 | head -c 1000)
  if [[ $verdict == *"Unknown switch command ["* ]]; then
    unknown=${verdict#*"Unknown switch command ["}
    echo "pack.sh: quorle knows no switch ${unknown%"]. Aborting..."*}" >&2
    exit 2
  fi
done

[[ -d $art ]] || { echo "pack.sh: $art is not a folder" >&2; exit 1; }
mkdir -p "$out" || exit 1
work=$(mktemp -d "$out/.pack.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
left_out=0

# leave_out <name> <why>: names a file of the pack that is not written.
leave_out() {
  echo "$1: $2, left out"
  left_out=1
}

# convert_into_work <file> <name> <change>...: makes the result in
# $work/current; says why not and fails when it cannot.
convert_into_work() {
  local file=$1 name=$2 change
  shift 2
  { : <"$file"; } 2>/dev/null || { leave_out "$name" "cannot be read"; return 1; }
  cp -- "$file" "$work/current" || { leave_out "$name" "cannot be put into $out"; return 1; }
  for change in "$@"; do
    # shellcheck disable=SC2086  # a change may be several switches
    converted "$work/current" "$work/next" $change
    case $? in
      0) mv -- "$work/next" "$work/current" ;;
      1) echo "$name: $change skipped" ;;
      *) leave_out "$name" "$change failed"; return 1 ;;
    esac
  done
}

# pack_one <file> <name> <change>...: converts one file into the output
# folder, or says why not. ln gives the result its name in one step and
# refuses a name that stands there, a file that appeared meanwhile included.
pack_one() {
  local file=$1 name=$2
  if [[ -e $out/$name || -L $out/$name ]]; then
    leave_out "$name" "$out/$name already exists"
  elif convert_into_work "$@" && ! ln -- "$work/current" "$out/$name"; then
    leave_out "$name" "cannot be put into $out"
  fi
  # What a failure left behind would fill the disk for the next file.
  rm -f -- "$work/current" "$work/next"
}

for file in "$art"/*; do
  name=${file##*/}
  if [[ -d $file ]]; then
    leave_out "$name/" "a folder"
  elif [[ -f $file ]]; then
    pack_one "$file" "$name" "$@"
  elif [[ -L $file && ! -e $file ]]; then
    leave_out "$name" "a dangling link"
  elif [[ -e $file ]]; then
    leave_out "$name" "not a file"
  fi
done
exit "$left_out"
