# Checks the fish completion for quorle in a real fish: the completion file is
# loaded and `complete -C` lists what fish offers for a command line, each
# candidate with its description after a tab.
# Usage: fish --no-config completion_test.fish <completion file quorle.fish>
set -g completion_file (realpath -- $argv[1])
set -g failures 0

# check <label> <command line> <expected candidate>...: same set, any order.
function check --argument-names label line
    set -l got (complete -C $line | sort | string join '|')
    set -l want (printf '%s\n' $argv[3..-1] | sort | string join '|')
    if test "$got" != "$want"
        echo "FAIL ($label): [$line] offered <$got>, expected <$want>"
        set -g failures (math $failures + 1)
    end
end

set -l scratch (mktemp -d)
cd $scratch
touch 'art one.ans' art2.ans notes.txt
mkdir artdir
source $completion_file

set -l switches \
    -cl\tadd\ clear\ screen\ pipecode -po\tadd\ not\ pause\ pipecode \
    --cl\tremove\ clear\ screen\ pipecode --po\tremove\ not\ pause\ pipecode \
    -sauce\tonly\ print\ that\ adding\ sauce\ data\ is\ not\ implemented \
    --sauce\tremove\ sauce\ data \
    -lf\tconvert\ line\ endings\ to\ LFs/Unix -crlf\tconvert\ line\ endings\ to\ CRLFs/Windows \
    -23\tstop\ after\ 23\ line\ ends -24\tstop\ after\ 24\ line\ ends \
    -25\tstop\ after\ 25\ line\ ends

check "every switch after the paths" 'quorle a.ans b.ans -' $switches
check "switches given are left out, in any letter case" 'quorle a.ans b.ans -lf -CL -' \
    (string match -v -r '^(-lf|-crlf|-cl|--cl)\t' -- $switches)
# Switches that exclude each other: once one of a group is on the line, in
# either letter case, no switch of the group is offered.
for row in '-sauce --sauce' '-cl --cl' '-po --po' '-lf -crlf' '-23 -24 -25'
    set -l members (string split ' ' -- $row)
    set -l left_out '^('(string join '|' -- $members)')\t'
    for member in $members
        for given in $member (string upper -- $member)
            check "$given on the line" "quorle a.ans b.ans $given -" \
                (string match -v -r -- $left_out $switches)
        end
    end
end
check "long spellings" 'quorle a.ans b.ans --' (string match -- '--*' $switches)
check "input path completes as a file name" 'quorle art' 'art one.ans' art2.ans artdir/
check "output path completes as a file name" 'quorle in.ans art' 'art one.ans' art2.ans artdir/
check "no switch in place of a path" 'quorle in.ans -'
check "later words are no file names" 'quorle in.ans out.ans art'

cd /
rm -rf -- $scratch
if test $failures -gt 0
    echo "$failures completion check(s) failed"
    exit 1
end
echo "completion checks passed"
