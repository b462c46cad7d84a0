#!/usr/bin/env bash
# Installs the build with `cmake --install` below each prefix a sysop or a
# package uses (/usr/local, /usr), each into a folder of its own (DESTDIR),
# and checks the installed tree as the system would use it:
#   - the recipe examples/pack.sh is executable (mode 0755), so it runs as
#     the manual shows it;
#   - zsh finds the installed completion _quorle on its own fpath (the fpath
#     of the zsh installed here, read from zsh itself, each folder taken below
#     the install folder): site-functions below /usr/local, Debian's
#     vendor-completions below /usr.
# Usage: installed.sh <cmake> <build folder> <scratch folder>
# The zsh check is skipped, with its reason, when zsh is missing.
set -u
cmake=$1 build=$2 scratch=$3
failed=0
mkdir -p "$scratch"

for prefix in /usr/local /usr; do
  root=$scratch/root${prefix//\//-}
  rm -rf "$root"
  DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >"$root.log" 2>&1 ||
    { cat "$root.log"; echo "cmake --install --prefix $prefix failed"; failed=1; continue; }
  recipe=$root$prefix/share/doc/quorle/examples/pack.sh
  mode=$(stat -c %a "$recipe" 2>/dev/null)
  if [[ $mode == 755 ]]; then
    echo "$prefix: pack.sh installed with mode 0755"
  else
    echo "$prefix: pack.sh installed with mode ${mode:-(missing)}, not 0755"
    failed=1
  fi
  if ! command -v zsh >/dev/null; then
    echo "$prefix: zsh not installed, its completion not looked for"
    continue
  fi
  # autoload +X loads the function from the first folder of fpath holding it.
  # shellcheck disable=SC2016  # expanded by zsh
  found=$(zsh -f -c 'fpath=("$1"${^fpath}); autoload -Uz +X _quorle && print -r -- $functions_source[_quorle]' \
    zsh "$root" 2>&1)
  if [[ $found == "$root$prefix/"* ]]; then
    echo "$prefix: zsh finds ${found#"$root"}"
  else
    echo "$prefix: zsh does not find _quorle on its fpath: $found"
    failed=1
  fi
done
exit "$failed"
