quorle in.ans out.ans --sauce </dev/null   # overwrite an existing out.ans
quorle in.ans out.ans --sauce <<<n         # keep it (bash)
yes n | quorle in.ans out.ans --sauce      # keep it (any shell)
