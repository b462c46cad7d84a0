# fish completion for quorle(1)
#
# The command line is positional: the first two words are the input and the
# output path, every later word is a switch. Paths complete as file names,
# switches from the fixed list with their meanings. Switches come in groups
# that exclude each other (add or remove a code or the record, one line end,
# one line limit): once one of a group is on the line, no switch of that
# group is offered again (quorle matches switches in any letter case, so -LF
# counts as -lf).

# True when both paths are on the line and none of the switches given as
# arguments (one group) is among the words after them.
function __quorle_offers_group
    set -l words (commandline -opc)
    test (count $words) -ge 3; or return 1
    set -l given (string lower -- $words[4..-1])
    for switch in $argv
        contains -- $switch $given; and return 1
    end
    return 0
end

function __quorle_paths_given
    test (count (commandline -opc)) -ge 3
end

complete -c quorle -n __quorle_paths_given --no-files
complete -c quorle -n '__quorle_offers_group -cl --cl' -o cl -d 'add clear screen pipecode'
complete -c quorle -n '__quorle_offers_group -cl --cl' -l cl -d 'remove clear screen pipecode'
complete -c quorle -n '__quorle_offers_group -po --po' -o po -d 'add not pause pipecode'
complete -c quorle -n '__quorle_offers_group -po --po' -l po -d 'remove not pause pipecode'
complete -c quorle -n '__quorle_offers_group -sauce --sauce' -o sauce \
    -d 'only print that adding sauce data is not implemented'
complete -c quorle -n '__quorle_offers_group -sauce --sauce' -l sauce -d 'remove sauce data'
complete -c quorle -n '__quorle_offers_group -lf -crlf' -o lf -d 'convert line endings to LFs/Unix'
complete -c quorle -n '__quorle_offers_group -lf -crlf' -o crlf -d 'convert line endings to CRLFs/Windows'
complete -c quorle -n '__quorle_offers_group -23 -24 -25' -o 23 -d 'stop after 23 line ends'
complete -c quorle -n '__quorle_offers_group -23 -24 -25' -o 24 -d 'stop after 24 line ends'
complete -c quorle -n '__quorle_offers_group -23 -24 -25' -o 25 -d 'stop after 25 line ends'
