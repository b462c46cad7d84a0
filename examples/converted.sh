# converted <infile> <outfile> <switch>...: runs quorle and tells a
# conversion from a refusal by the first 200 bytes of its console text, so
# that the progress text (four characters per byte copied) is never held:
# status 0 when quorle converted, 1 when it refused, 2 when it failed (its
# report is on standard error). quorle finishes the copy after head stops
# reading; an existing output is overwritten (</dev/null answers yes).
# For bash, zsh and POSIX sh (dash): quorle's status comes out of the pipe
# on descriptor 4, grep's after it, as "<quorle> <grep>".
converted() {
  set -- "$({ { quorle "$@" </dev/null 4>&-; printf '%s ' "$?" >&4; } |
    head -c 200 | grep 'Progress:' >/dev/null; echo "$?"; } 4>&1)"
  case $1 in
    '0 0') return 0 ;;
    '0 '*) return 1 ;;
    *) return 2 ;;
  esac
}
