#!/usr/bin/env bash
# Checks the bash completion for quorle by calling its function the way bash
# does on <Tab>: COMP_WORDS holds the words, COMP_CWORD the word completed.
# Usage: completion_test.sh <completion file>
# Runs once on plain bash and, where bash-completion is installed, once more
# with its helpers loaded, since the function uses them when they exist.
set -u

completion_file=$(realpath "$1")
failures=0

# check <label> <word>... -- <expected reply>...
check() {
    local label=$1 words=() expected=()
    shift
    while [[ $1 != -- ]]; do words+=("$1"); shift; done
    shift
    expected=("$@")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE="${words[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quorle quorle "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
    want=$(printf '%s\n' "${expected[@]}" | sort | paste -sd'|')
    if [[ $got != "$want" ]]; then
        echo "FAIL ($label): [${words[*]}] offered <$got>, expected <$want>"
        failures=$((failures + 1))
    fi
}

run_checks() {
    local helpers=$1
    # shellcheck source=/dev/null
    source "$completion_file"
    if ! complete -p quorle | grep -q -- '-F _quorle quorle$'; then
        echo "FAIL ($helpers): quorle is not registered with complete"
        failures=$((failures + 1))
    fi
    check "$helpers" quorle ar -- 'art one.ans' art2.ans artdir
    check "$helpers" quorle art2.ans no -- notes.txt
    check "$helpers" quorle art2.ans out.ans - -- "${all_switches[@]}"
    check "$helpers" quorle in out --s -- --sauce
    check "$helpers" quorle in out -po -c -- -cl -crlf
    check "$helpers" quorle in out -lf -2 -- -23 -24 -25
    check "$helpers" quorle in out -po -CL -sauce - -- -lf -crlf -23 -24 -25
    # Switches that exclude each other: once one of a group is on the line,
    # in either letter case, no switch of the group is offered.
    local row member given switch offered
    for row in "-sauce --sauce" "-cl --cl" "-po --po" "-lf -crlf" "-23 -24 -25"; do
        for member in $row; do
            for given in "$member" "${member^^}"; do
                offered=()
                for switch in "${all_switches[@]}"; do
                    [[ " $row " == *" $switch "* ]] || offered+=("$switch")
                done
                check "$helpers, $given on the line" quorle in out "$given" - -- "${offered[@]}"
            done
        done
    done
    # Later words never complete as file names, even where one would match.
    check "$helpers" quorle in out ar --
}

all_switches=(-cl -po --cl --po -sauce --sauce -lf -crlf -23 -24 -25)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch 'art one.ans' art2.ans notes.txt
mkdir artdir

run_checks "plain bash"
for helpers in /usr/share/bash-completion/bash_completion; do
    [[ -r $helpers ]] || continue
    unset -f _quorle
    # shellcheck source=/dev/null
    source "$helpers"
    run_checks "bash-completion helpers"
done

if ((failures)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "completion checks passed"
