#!/usr/bin/env bash
# Builds the Debian source package in debian/ as a Debian maintainer would and
# checks it:
#   1. exports the tree (the files git tracks or would track, as they are in
#      the working tree) into <folder>/quorle-<version>/, so that the build
#      starts clean and dpkg-buildpackage writes its results into <folder>,
#      never beside the source tree;
#   2. dpkg-buildpackage -us -uc there: the source package (.dsc, .tar.xz) and
#      the binary package quorle (the tests are not built: see debian/rules);
#   3. lintian -I --pedantic on both, which must report nothing at all (tags
#      accepted for a reason are overridden in debian/, each with its reason);
#   4. autopkgtest with the null runner: it installs the built package on
#      this machine and runs debian/tests/ against the installed tool. The
#      package is purged again afterwards unless it was installed before.
# Usage: packaging/checks/debian.sh [<folder>]   (default: build-debian)
# Needs, as root: dpkg-dev, debhelper, lintian, autopkgtest, and the package's
# build dependencies (scripts/install-deps installs them all).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$source_dir/build-debian}

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
rm -rf "$out"
mkdir -p "$out/quorle-$version"
out=$(cd "$out" && pwd)
tree="$out/quorle-$version"

echo "== export into $tree"
(cd "$source_dir" &&
  git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do
    [[ -e $file || -L $file ]] && printf '%s\0' "$file"  # not files deleted since
  done | tar --null -T - -cf -) | tar -C "$tree" -xf -

echo "== dpkg-buildpackage -us -uc"
(cd "$tree" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; echo "dpkg-buildpackage failed: $out/build.log"; exit 1; }
changes="$out/quorle_${version}_$arch.changes"
deb="$out/quorle_${version}_$arch.deb"
grep -E '^ [0-9a-f]{40} ' "$changes" | awk '{ print "   " $3 " " $2 " B" }'

echo "== lintian -I --pedantic ${changes##*/}"
# (CI builds as root, which lintian finds worth a word; it is no tag.)
report=$(lintian -I --pedantic "$changes" 2>&1 | grep -v '^running with root privileges') || true
if [[ -n $report ]]; then
  echo "$report"
  echo "lintian reported tags: fix them, or override them with a reason in debian/"
  exit 1
fi
echo "no tag"

installed_before=no
dpkg-query -W -f='${Status}' quorle 2>/dev/null | grep -q 'install ok installed' && installed_before=yes
purge() {
  if [[ $installed_before == no ]] && dpkg-query -W quorle >/dev/null 2>&1; then
    dpkg --purge quorle >/dev/null
  fi
}
trap purge EXIT

echo "== autopkgtest (null runner)"
autopkgtest --output-dir "$out/autopkgtest" "$out/quorle_$version.dsc" "$deb" -- null \
  >"$out/autopkgtest.log" 2>&1 ||
  { tail -40 "$out/autopkgtest.log"; echo "autopkgtest failed: $out/autopkgtest.log"; exit 1; }
grep -E '^[^ ]+ +(PASS|FAIL|SKIP|FLAKY)' "$out/autopkgtest.log"
