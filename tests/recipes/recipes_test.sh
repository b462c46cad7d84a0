#!/usr/bin/env bash
# Runs the scripting recipes of the README and the manual page, as they are
# written in examples/, with the built tool:
#   - converted (examples/converted.sh) tells a conversion, a refusal and a
#     failure apart in bash, zsh and POSIX sh (dash) alike, replaces an
#     existing output whatever its caller's standard input holds, and the shell
#     that runs it holds none of the progress text: its peak resident memory
#     (VmHWM) on a 16 MiB input stays far below what capturing the console
#     text costs, which is measured beside it as the control;
#   - the folder loop (docs/snippets/strip-folder.sh) strips the records of a
#     folder and names the file that has none, in each of those shells, and
#     leaves no temporary file behind;
#   - pack.sh applies a set of changes to a pack of files made here, skipping
#     those a file refuses, and every output is compared byte for byte; in a
#     pack with an unreadable file, a subfolder and a file whose name already
#     stands in the output folder it names each of these, leaves the existing
#     file as it was, converts the rest and ends with status 1; a mistyped
#     change ends it with status 2 before anything is written, a dangling link
#     is named; on a full output disk (a small tmpfs, as root) every name it
#     leaves is a whole conversion and a second run completes the pack; with
#     the art corpus (third argument) it also runs over a copy of the corpus.
# That the README and the manual page show the recipes as they are written
# here is the check packaging.docs_generated (scripts/docs makes both copies).
# Usage: recipes_test.sh <quorle> <source folder> [<corpus folder>]
set -uo pipefail
tool=$(realpath "$1") source_dir=$(realpath "$2") corpus=${3:-}
examples=$source_dir/examples
PATH=$(dirname "$tool"):$PATH
[[ $(command -v quorle) == "$tool" ]] || { echo "the tool must be named quorle: $tool"; exit 1; }
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
# The small file system of the full-disk case is unmounted first, however
# the test ends.
trap '! mountpoint -q "$scratch/small" || umount "$scratch/small"; rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cd "$scratch" || exit 1

sauce_record() {
  printf 'SAUCE00'
  head -c 121 /dev/zero | tr '\0' ' '
}

# --- converted and the folder loop in each shell ----------------------------

# The shells a sysop sources converted.sh into; one that is not installed is
# named and skipped (scripts/install-deps installs them all).
shells=()
for shell in bash zsh dash; do
  if command -v "$shell" >/dev/null; then
    shells+=("$shell")
  else
    echo "converted: $shell not installed, not tried in it"
  fi
done

printf 'one\r\ntwo\r\n' >crlf.ans
mkdir folder.ans
mkdir -p loop/art
{ printf 'with record\n'; sauce_record; } >loop/art/record.ans
printf 'no record\n' >loop/art/plain.ans
for shell in "${shells[@]}"; do
  rm -f conv.out
  # Each row: status | quorle arguments | what it shows.
  for row in "0|crlf.ans conv.out -lf|a conversion" \
    "1|crlf.ans refused.out --sauce|a refusal (no SAUCE record)" \
    "2|folder.ans failed.out -lf|a failure (an input that cannot be opened)"; do
    IFS='|' read -r expected arguments label <<<"$row"
    # shellcheck disable=SC2016,SC2086  # expanded by the shell tried; the arguments are words
    "$shell" -c '. "$1"; shift; converted "$@"' sh "$examples/converted.sh" $arguments 2>/dev/null
    got=$?
    ((got == expected)) || fail "converted in $shell: $label gave status $got, not $expected"
  done
  [[ $(cat conv.out) == $'one\ntwo' ]] || fail "converted in $shell: the conversion's output differs"
  # The output exists now, and standard input is open with an n in it: the
  # recipe answers the question itself, so that no key from the caller's
  # input (or a terminal nobody watches) decides or holds it up.
  printf 'old\n' >conv.out
  # shellcheck disable=SC2016  # expanded by the shell tried
  "$shell" -c '. "$1"; converted crlf.ans conv.out -lf' sh "$examples/converted.sh" <<<n
  got=$?
  [[ $got == 0 && $(cat conv.out) == $'one\ntwo' ]] ||
    fail "converted in $shell: an existing output with input open gave status $got, not replaced"
  [[ ! -e refused.out ]] || fail "converted in $shell: a refusal wrote an output"

  rm -rf loop/clean
  # shellcheck disable=SC2016  # expanded by the shell tried
  loop_notes=$(cd loop && "$shell" -c '. "$1"; . "$2"' sh "$examples/converted.sh" \
    "$source_dir/docs/snippets/strip-folder.sh")
  [[ $loop_notes == "not converted: art/plain.ans" ]] ||
    fail "folder loop in $shell: printed <$loop_notes>"
  [[ $(cat loop/clean/record.ans) == "with record" ]] ||
    fail "folder loop in $shell: clean/record.ans differs"
  [[ $(ls -A loop/clean) == record.ans ]] ||
    fail "folder loop in $shell: clean/ holds <$(ls -A loop/clean)>, not record.ans alone"
done

# --- converted: bounded memory ----------------------------------------------

# 16 MiB of CR LF lines: -lf prints 64 MiB of progress text.
head -c 12582912 /dev/zero | tr '\0' 'x' | fold -w 78 | sed 's/$/\r/' >large.ans
# peak_kib <command>: runs it in a new bash, prints that shell's VmHWM in KiB
# (read with builtins: an outside program would replace the shell).
peak_kib() {
  bash -c "source '$examples/converted.sh'; $1"'
    while read -r key value _; do [[ $key == VmHWM: ]] && echo "$value"; done </proc/$$/status'
}
recipe_peak=$(peak_kib 'converted large.ans large.out -lf || echo "status $?" >&2')
# shellcheck disable=SC2016  # expanded by the new shell
captured_peak=$(peak_kib 'm=$(quorle large.ans captured.out -lf </dev/null)')
echo "peak memory of the shell: converted ${recipe_peak} KiB, captured console text ${captured_peak} KiB"
((recipe_peak < 32768)) || fail "converted: the shell peaked at $recipe_peak KiB"
((captured_peak > 65536)) || fail "control: capturing the text peaked at only $captured_peak KiB"
if [[ $(stat -c %s large.out) != $(($(stat -c %s large.ans) - $(wc -l <large.ans))) ]] ||
  grep -q $'\r' large.out; then
  fail "converted: the large output is not the whole input with LF line ends"
fi
rm -f large.ans large.out captured.out

# --- pack.sh over a small pack ----------------------------------------------

mkdir art
{ printf '|CLline %s\r\n' 1; printf 'line %s\r\n' $(seq 2 30); sauce_record; } >art/full.ans
printf 'line %s\n' $(seq 1 30) >art/unix.ans
printf 'line one\n' >art/short.ans
seq 1 24 | sed 's/^/line /' >expected-full
seq 1 24 | sed 's/^/line /' >expected-unix
printf 'line one\n' >expected-short
packed=$("$examples/pack.sh" art bbs --sauce --cl -lf -24)
got=$?
((got == 0)) || fail "pack.sh: status $got"
for name in full unix short; do
  cmp -s "bbs/$name.ans" "expected-$name" || fail "pack.sh: bbs/$name.ans differs"
done
expected_notes=$'short.ans: --sauce skipped\nshort.ans: --cl skipped\nshort.ans: -lf skipped
unix.ans: --sauce skipped\nunix.ans: --cl skipped\nunix.ans: -lf skipped'
[[ $(sort <<<"$packed") == "$(sort <<<"$expected_notes")" ]] ||
  fail "pack.sh: printed <$packed>"

# A CR inside the SAUCE record only: -crlf is refused until --sauce has run.
mkdir art2
{ printf 'line one\nline two\nSAUCE00\r'; head -c 120 /dev/zero; } >art2/record.ans
printf 'line one\r\nline two\r\n' >expected-record
head -c 18 art2/record.ans >expected-record-first  # -crlf refused, --sauce applied
"$examples/pack.sh" art2 bbs2 -crlf --sauce >/dev/null
cmp -s bbs2/record.ans expected-record-first || fail "pack.sh: -crlf before --sauce differs"
"$examples/pack.sh" art2 bbs3 --sauce -crlf >/dev/null
cmp -s bbs3/record.ans expected-record || fail "pack.sh: --sauce then -crlf differs"

# --- pack.sh: a mistyped change, a dangling link ------------------------------

# A change quorle does not know is named before anything is written.
packed=$("$examples/pack.sh" art typo-bbs --sauce "--cl --suace" -lf 2>&1)
got=$?
((got == 2)) || fail "pack.sh with a mistyped change: status $got, not 2"
[[ $packed == "pack.sh: quorle knows no switch --suace" ]] ||
  fail "pack.sh with a mistyped change: printed <$packed>"
[[ ! -e typo-bbs ]] || fail "pack.sh with a mistyped change wrote typo-bbs"

mkdir linked
printf 'one\r\n' >linked/real.ans
ln -s missing.ans linked/gone.ans
packed=$("$examples/pack.sh" linked linked-bbs -lf 2>&1)
got=$?
((got == 1)) || fail "pack.sh with a dangling link: status $got, not 1"
[[ $packed == "gone.ans: a dangling link, left out" ]] ||
  fail "pack.sh with a dangling link: printed <$packed>"
[[ $(ls -A linked-bbs) == real.ans && $(cat linked-bbs/real.ans) == one ]] ||
  fail "pack.sh with a dangling link: linked-bbs holds <$(ls -A linked-bbs)>"

# --- pack.sh on a full output disk ------------------------------------------

# The output folder on a file system of its own, a 96 KiB tmpfs, and the art
# on another: the pack fills it. Every name in the output folder is a whole
# conversion (nothing else stands there), and a second run, with room,
# converts what the first left out. Mounting takes root.
# full_disk_pack <label>: runs pack.sh into small/bbs; checks what stands there.
full_disk_pack() {
  local label=$1 name
  "$examples/pack.sh" big small/bbs -lf >"full-$label.txt" 2>&1
  echo "pack.sh on a full disk, $label: status $?, $(grep -c 'left out' "full-$label.txt") left out"
  while IFS= read -r name; do
    cmp -s "small/bbs/$name" "big-expected/$name" ||
      fail "pack.sh on a full disk, $label: small/bbs/$name is not the whole conversion"
  done < <(ls -A small/bbs)
}
if ((EUID != 0)); then
  echo "pack.sh on a full disk: not root, cannot mount a small file system; not tried"
elif ! mkdir small || ! mount -t tmpfs -o size=96k tmpfs small 2>mount.txt; then
  echo "pack.sh on a full disk: cannot mount a tmpfs ($(cat mount.txt)); not tried"
else
  mkdir big big-expected
  for n in 1 2 3 4 5 6; do
    seq -f "line %g of screen $n" 1 1500 | sed 's/$/\r/' >"big/screen$n.ans"
    seq -f "line %g of screen $n" 1 1500 >"big-expected/screen$n.ans"
  done
  full_disk_pack "first run"
  grep -q 'left out' full-"first run".txt ||
    fail "pack.sh on a full disk: the disk never filled; $(du -sh big | cut -f1) packed into 96 KiB"
  mount -o remount,size=4m small
  full_disk_pack "second run, with room"
  [[ $(ls small/bbs) == "$(ls big)" ]] ||
    fail "pack.sh on a full disk: the second run left out <$(grep -v 'already exists' \
      full-"second run, with room".txt)>"
fi

# --- pack.sh over a pack where some files cannot be packed -------------------

# b.ans cannot be read, sub/ is a folder, bbs/c.ans is there already: each is
# named and left out, and a.ans and d.ans (after the unreadable one) are
# converted. The pack runs as nobody when this is root, who reads any file.
mkdir -p rough/art/sub rough/bbs
for name in a b c d; do printf '%s\r\n' "$name" >"rough/art/$name.ans"; done
printf 'sub\r\n' >rough/art/sub/e.ans
printf 'kept\n' >rough/bbs/c.ans
chmod 000 rough/art/b.ans
as_user=() pack=$examples/pack.sh untried=""
if ((EUID == 0)); then
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    # The tool and the recipes where nobody can run them.
    mkdir rough/bin && cp "$tool" "$examples/pack.sh" "$examples/converted.sh" rough/bin/
    chown -R nobody rough && chmod 755 "$scratch"
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
      env PATH="$scratch/rough/bin:$PATH")
    pack=$scratch/rough/bin/pack.sh
  else
    untried="root, and no setpriv or user nobody to drop to"
  fi
fi
if [[ -z $untried ]] && "${as_user[@]}" test -r rough/art/b.ans; then
  untried="a mode-000 file stays readable (a capability to read any file)"
fi
if [[ -z $untried ]]; then
  packed=$(cd rough && "${as_user[@]}" "$pack" art bbs -lf 2>/dev/null)
  got=$?
  ((got == 1)) || fail "pack.sh with files left out: status $got, not 1"
  expected_notes=$'b.ans: cannot be read, left out\nc.ans: bbs/c.ans already exists, left out
sub/: a folder, left out'
  [[ $packed == "$expected_notes" ]] || fail "pack.sh with files left out: printed <$packed>"
  [[ $(cat rough/bbs/a.ans) == a && $(cat rough/bbs/d.ans) == d ]] ||
    fail "pack.sh with files left out: a.ans or d.ans not converted"
  [[ $(cat rough/bbs/c.ans) == kept ]] || fail "pack.sh replaced the existing bbs/c.ans"
  [[ ! -e rough/bbs/b.ans && ! -e rough/bbs/sub ]] ||
    fail "pack.sh wrote b.ans or sub into the output folder"
else
  echo "pack.sh: no unreadable file here ($untried), files left out not tried"
fi

# --- pack.sh over the art corpus --------------------------------------------

if [[ -n $corpus && -d $corpus ]]; then
  mkdir corpus
  find "$corpus" -maxdepth 1 -type f ! -name MANIFEST.tsv -exec cp -t corpus {} +
  "$examples/pack.sh" corpus corpus-bbs --sauce -lf >/dev/null || fail "pack.sh: corpus status $?"
  for file in corpus/*; do
    out=corpus-bbs/${file##*/}
    [[ -f $out ]] || { fail "pack.sh: no $out"; continue; }
    ! grep -q $'\r' "$out" || fail "pack.sh: $out keeps a CR"
    size=$(stat -c %s "$out")
    ((size < 128)) || [[ $(tail -c 128 "$out" | head -c 5) != SAUCE ]] ||
      fail "pack.sh: $out keeps its SAUCE record"
  done
  echo "pack.sh: $(find corpus -type f | wc -l) corpus files packed with --sauce -lf"
else
  echo "pack.sh: no art corpus at ${corpus:-(none given)}, only the small pack"
fi

if ((failures)); then
  echo "$failures recipe check(s) failed"
  exit 1
fi
echo "recipe checks passed"
