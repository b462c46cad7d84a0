# converted <infile> <outfile> <switch>...: runs quorle and tells a
# conversion from a refusal by the first 200 bytes of its console text, so
# that the progress text (four characters per byte copied) is never held:
# status 0 when quorle converted, 1 when it refused, 2 when it failed (its
# report is on standard error). quorle finishes the copy after head stops
# reading; an existing output is overwritten (</dev/null answers yes).
converted() {
  quorle "$@" </dev/null | head -c 200 | grep 'Progress:' >/dev/null
  local status=("${PIPESTATUS[@]}")
  ((status[0] == 0)) || return 2
  ((status[2] == 0)) || return 1
}
