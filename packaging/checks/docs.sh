#!/usr/bin/env bash
# Checks that the generated parts of the user documents are as scripts/docs
# makes them (`scripts/docs --check` on the source tree), and that the check
# itself tells a stale or incomplete document, or one that measures quorle
# against another tool: on copies of the documents and their sources, each
# spoilt one way, it must fail and name what is wrong.
# Usage: docs.sh <source tree> <scratch folder>
# Exits 77 (skipped) when python3 is missing.
set -u
command -v python3 >/dev/null || { echo "python3 not installed"; exit 77; }
source=$1 scratch=$2
failed=0

# copy <name>: prints the path of a fresh copy of what scripts/docs reads
# and writes, with the script itself (it finds the documents beside it).
copy() {
  local folder=$scratch/$1
  rm -rf "$folder"
  mkdir -p "$folder/scripts"
  cp "$source/scripts/docs" "$folder/scripts/"
  cp -R "$source/docs" "$source/examples" "$source/debian" "$source/README.md" \
        "$source/CHANGELOG.md" "$folder/"
  echo "$folder"
}

# expect <case> <tree> <status> [<line the check must print>]
expect() {
  local case=$1 tree=$2 status=$3 line=${4:-}
  local output actual
  output=$(python3 "$tree/scripts/docs" --check 2>&1)
  actual=$?
  if [[ $actual != "$status" ]]; then
    echo "$case: --check exited $actual, not $status"
  elif [[ -n $line ]] && ! grep -qxF -- "$line" <<<"$output"; then
    echo "$case: --check did not print: $line"
  else
    return 0
  fi
  printf '%s\n' "$output"
  failed=1
}

# remove_part <file> <part>: takes the generated part and its markers out.
remove_part() {
  local file=$1 part=$2
  python3 - "$file" "$part" <<'PY'
import re, sys
path, part = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
pattern = r"^(<!-- |\.\\\" )begin generated " + re.escape(part) + r"( -->)?\n.*?end generated( -->)?\n"
cut, count = re.subn(pattern, "", text, count=1, flags=re.M | re.S)
if count != 1:
    sys.exit(f"{path} has no part '{part}'")
open(path, "w", encoding="utf-8").write(cut)
PY
}

expect "source tree" "$source" 0 "generated parts of the documents: up to date"

tree=$(copy stale-recipe)
echo "# one line more" >>"$tree/examples/pack.sh"
expect "recipe changed" "$tree" 1 \
  "README.md: stale; run scripts/docs (its sources changed, or the file was edited between its markers)"
expect "recipe changed" "$tree" 1 \
  "docs/quorle.1: stale; run scripts/docs (its sources changed, or the file was edited between its markers)"
python3 "$tree/scripts/docs" >/dev/null
expect "recipe changed, documents made anew" "$tree" 0

tree=$(copy stale-changelog)
echo "an edit by hand" >>"$tree/debian/changelog"
expect "Debian changelog edited" "$tree" 1 \
  "debian/changelog: stale; run scripts/docs (its sources changed, or the file was edited between its markers)"

tree=$(copy manual-without-notes)
remove_part "$tree/docs/quorle.1" "notes docs/pack-notes.txt" || failed=1
expect "manual without a part" "$tree" 1 \
  "docs/quorle.1: lacks the generated part 'notes docs/pack-notes.txt'"

tree=$(copy readme-without-switches)
remove_part "$tree/README.md" "switches" || failed=1
expect "README without a part" "$tree" 1 "README.md: lacks the generated part 'switches'"

tree=$(copy other-tool)
echo "Unlike the original program, quorle stops at the
first refusal." >>"$tree/docs/developers.md"
line=$(($(wc -l <"$tree/docs/developers.md") - 1))
expect "a sentence measuring quorle against another tool" "$tree" 1 \
  "docs/developers.md:$line: \"original program\": say what quorle does and why, not how it compares with another tool"

exit $failed
