#!/usr/bin/env zsh
# Checks the zsh completion for quorle in a real interactive zsh: a second
# zsh runs under a pseudo-terminal (zsh/zpty) with the completion system
# loaded, <Tab> is typed after a command line, and the list zsh prints is
# read back from the terminal.
# Usage: zsh -f completion_test.zsh <completion file _quorle>
emulate -L zsh
setopt no_unset

zmodload zsh/zpty
completion_file=${1:A}
failures=0

scratch=$(mktemp -d)
trap 'zpty -d completer 2>/dev/null; rm -rf -- $scratch' EXIT
mkdir $scratch/functions $scratch/files $scratch/files/artdir
cp -- $completion_file $scratch/functions/_quorle
touch $scratch/files/'art one.ans' $scratch/files/art2.ans $scratch/files/notes.txt
cd $scratch/files

# A dumb terminal keeps the list plain text; the marker words are written
# split so that their echo on the command line does not match.
zpty -b completer "TERM=dumb HOME=$scratch zsh -f -i"
zpty -w completer "unset zle_bracketed_paste; PS1='%% '; fpath=($scratch/functions \$fpath)"
zpty -w completer "autoload -Uz compinit && compinit -u -D"
# <Tab>'s widget, then a marker on the terminal once it is done: zsh shows
# no list while keys are waiting, so nothing more is typed before the marker.
zpty -w completer "complete-then-mark() { zle complete-word; print -n 'MA''RK' >/dev/tty }"
zpty -w completer "zle -N complete-then-mark && bindkey '^X^T' complete-then-mark && print RE''ADY"
zpty -r completer reply '*READY*'

# complete <words>: types the words and completes as <Tab> does, then clears
# the line; sets `listed` to the lines zsh printed below the command line.
typeset -a listed
complete() {
  local screen rest
  zpty -w -n completer "$1"$'\C-x\C-t'
  zpty -r completer screen '*MARK*'
  # Line-editor keys, not signals: clear the line once completion is done.
  zpty -w -n completer $'\C-e\C-u'
  zpty -w completer "print DO''NE"
  zpty -r completer rest '*DONE*'
  screen+=$rest
  listed=(${(f)screen//$'\r'/})
  # A list stands between the typed line and the prompt drawn again below
  # it; without a list the prompt is not drawn again.
  local below=(${listed[2,-1]})
  local prompt_again=${below[(i)% *]}
  (( prompt_again <= $#below )) && listed=(${below[1,prompt_again-1]}) || listed=()
}

# check <label> <got...> -- <expected...>: same set of lines, any order.
check() {
  local label=$1; shift
  local -a got expected
  got=(${@[1,${@[(i)--]}-1]})
  expected=(${@[${@[(i)--]}+1,-1]})
  if [[ ${(j:|:)${(o)got}} != ${(j:|:)${(o)expected}} ]]; then
    print -r -- "FAIL ($label): offered <${(j:|:)${(o)got}}>, expected <${(j:|:)${(o)expected}}>"
    (( failures += 1 ))
  fi
}

# The switches with their meanings as the list shows them: "-cl -- meaning".
switch_lines() {
  local line
  for line in $listed; do
    [[ $line == (#b)(-[^ ]#)[\ ]##--\ (*[^ ])[\ ]# ]] && print -r -- "$match[1] $match[2]"
  done
}

all_switches=(
  '-cl add clear screen pipecode' '-po add not pause pipecode'
  '--cl remove clear screen pipecode' '--po remove not pause pipecode'
  '-sauce only print that adding sauce data is not implemented' '--sauce remove sauce data'
  '-lf convert line endings to LFs/Unix' '-crlf convert line endings to CRLFs/Windows'
  '-23 stop after 23 line ends' '-24 stop after 24 line ends' '-25 stop after 25 line ends'
)

setopt extended_glob
complete 'quorle in.ans out.ans -'
check "every switch after the paths" "${(@f)$(switch_lines)}" -- $all_switches

complete 'quorle in.ans out.ans -lf -CL -'
check "switches given are left out, in any letter case" "${(@f)$(switch_lines)}" -- \
  ${all_switches:#(-lf|-crlf|-cl|--cl) *}

# Switches that exclude each other: once one of a group is on the line, in
# either letter case, no switch of the group is offered.
local row member given alternatives
for row in '-sauce --sauce' '-cl --cl' '-po --po' '-lf -crlf' '-23 -24 -25'; do
  alternatives=${(j:|:)${=row}}
  for member in ${=row}; do
    for given in $member ${(U)member}; do
      complete "quorle in.ans out.ans $given -"
      check "$given on the line" "${(@f)$(switch_lines)}" -- \
        ${all_switches:#(${~alternatives}) *}
    done
  done
done

complete 'quorle art'
check "input path completes as a file name" ${(Q)${(z)listed}} -- 'art one.ans' art2.ans artdir/

complete 'quorle in.ans art'
check "output path completes as a file name" ${(Q)${(z)listed}} -- 'art one.ans' art2.ans artdir/

complete 'quorle in.ans out.ans art'
check "later words are no file names" $listed --

if (( failures )); then
  print -r -- "$failures completion check(s) failed"
  exit 1
fi
print "completion checks passed"
