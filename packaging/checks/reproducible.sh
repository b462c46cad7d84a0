#!/usr/bin/env bash
# Checks that the Debian package is reproducible: packed twice, in two
# folders, it gives the same bytes, and every time stamp in it (archive
# members, control files, installed files and folders) is the one it must
# carry, never the time of the build or of the packing:
#   - SOURCE_DATE_EPOCH when the packager sets it;
#   - else the date of the newest changelog entry (read by dpkg-parsechangelog).
# Usage: reproducible.sh <cpack> <CPackConfig.cmake> <scratch folder> <Debian changelog>
# Exits 77 (skipped) when dpkg-deb or dpkg-parsechangelog is missing.
set -u
for tool in dpkg-deb dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || { echo "$tool not installed (dpkg, dpkg-dev)"; exit 77; }
done
cpack=$1 config=$2 scratch=$3 changelog=$4
export TZ=UTC

# pack <folder> [<SOURCE_DATE_EPOCH>]: packs into a fresh folder; prints the package's path.
pack() {
  local folder=$1 epoch=${2:-}
  rm -rf "$folder"
  mkdir -p "$folder"
  (unset SOURCE_DATE_EPOCH; [[ -z $epoch ]] || export SOURCE_DATE_EPOCH=$epoch
   "$cpack" --config "$config" -B "$folder") >"$folder/cpack.log" 2>&1 ||
    { cat "$folder/cpack.log" >&2; return 1; }
  local packages=("$folder"/*.deb)
  [[ -e ${packages[0]} ]] || { echo "cpack made no package in $folder" >&2; return 1; }
  echo "${packages[0]}"
}

# The time stamp of each ar member ("<name> <seconds>"), read from the
# 60-byte member headers: name at 0, time at 16, size at 48.
archive_member_times() {
  local package=$1 offset=8 total header size
  total=$(stat -c %s "$package")
  while ((offset < total)); do
    header=$(dd if="$package" bs=60 skip="$offset" iflag=skip_bytes count=1 status=none)
    size=${header:48:10}
    size=$((10#${size// /}))
    echo "${header:0:16} ${header:16:12}" | tr -s ' '
    offset=$((offset + 60 + size + size % 2))
  done
}

# Every entry whose time is not <seconds>: archive members, then the control
# and data tar files' entries. Prints nothing when all carry it.
entries_not_at() {
  local package=$1 seconds=$2 stamp
  stamp=$(date -d "@$seconds" '+%Y-%m-%d %H:%M:%S')
  archive_member_times "$package" | awk -v t="$seconds" '$2 != t { print "member " $0 }'
  { dpkg-deb --ctrl-tarfile "$package" | tar -tv --full-time
    dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time; } |
    awk -v t="$stamp" '$4 " " $5 != t { print "file " $4 " " $5 " " $6 }'
}

changelog_time=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
failed=0
# Each row: what the packager gives as SOURCE_DATE_EPOCH | the time the package must carry.
for row in "|$changelog_time" "1000000000|1000000000"; do
  given=${row%%|*} expected=${row#*|}
  label="SOURCE_DATE_EPOCH ${given:-unset}"
  first=$(pack "$scratch/first" "$given") || exit 1
  second=$(pack "$scratch/second-folder" "$given") || exit 1
  if cmp -s "$first" "$second"; then
    echo "$label: packed twice, the same bytes: $(sha256sum <"$first" | cut -d' ' -f1)"
  else
    echo "$label: the two packages differ"
    failed=1
  fi
  wrong=$(entries_not_at "$second" "$expected")
  if [[ -n $wrong ]]; then
    echo "$label: times other than $(date -d "@$expected"):"
    echo "$wrong" | head -20
    failed=1
  fi
done
exit "$failed"
