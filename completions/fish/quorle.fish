# fish completion for quorle(1)
#
# The command line is positional: the first two words are the input and the
# output path, every later word is a switch. Paths complete as file names,
# switches from the fixed list with their meanings. A switch already on the
# line is not offered again (quorle matches switches in any letter case, so
# -LF counts as -lf).

# True when both paths are on the line and `switch` is not yet among the words
# after them.
function __quorle_offers_switch --argument-names switch
    set -l words (commandline -opc)
    test (count $words) -ge 3; or return 1
    not contains -- $switch (string lower -- $words[4..-1])
end

function __quorle_paths_given
    test (count (commandline -opc)) -ge 3
end

complete -c quorle -n __quorle_paths_given --no-files
complete -c quorle -n '__quorle_offers_switch -cl' -o cl -d 'add clear screen pipecode'
complete -c quorle -n '__quorle_offers_switch -po' -o po -d 'add not pause pipecode'
complete -c quorle -n '__quorle_offers_switch --cl' -l cl -d 'remove clear screen pipecode'
complete -c quorle -n '__quorle_offers_switch --po' -l po -d 'remove not pause pipecode'
complete -c quorle -n '__quorle_offers_switch -sauce' -o sauce -d 'add sauce data'
complete -c quorle -n '__quorle_offers_switch --sauce' -l sauce -d 'remove sauce data'
complete -c quorle -n '__quorle_offers_switch -lf' -o lf -d 'convert line endings to LFs/Unix'
complete -c quorle -n '__quorle_offers_switch -crlf' -o crlf -d 'convert line endings to CRLFs/Windows'
complete -c quorle -n '__quorle_offers_switch -23' -o 23 -d 'keep only 23 lines'
complete -c quorle -n '__quorle_offers_switch -24' -o 24 -d 'keep only 24 lines'
complete -c quorle -n '__quorle_offers_switch -25' -o 25 -d 'keep only 25 lines'
