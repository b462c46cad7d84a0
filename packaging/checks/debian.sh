#!/usr/bin/env bash
# Builds the Debian source package in debian/ as a Debian maintainer would and
# checks it:
#   1. exports the tree (the files git tracks or would track, as they are in
#      the working tree) into <folder>/quorle-<version>/, so that the build
#      starts clean and dpkg-buildpackage writes its results into <folder>,
#      never beside the source tree; a build/ and a build-<name>/ with a file
#      each are put beside them, as a developer's tree holds them;
#   2. dpkg-buildpackage -us -uc there: the source package (.dsc, .tar.xz),
#      which must hold none of the build trees, and the binary package quorle
#      (the tests are not built: see debian/rules), whose pack.sh must be
#      executable (so must the one in quorle-static, step 5);
#   3. lintian -I --pedantic on both, which must report nothing at all (tags
#      accepted for a reason are overridden in debian/, each with its reason);
#   4. autopkgtest with the null runner: it installs the built package on
#      this machine and runs debian/tests/ against the installed tool;
#   5. the release package quorle-static (preset release-<arch>, cpack) is
#      made from the same tree, and each package is installed over the other
#      with dpkg -i, in both directions: dpkg must remove the one installed,
#      and the installed tool then converts a file through the installed
#      recipe examples/pack.sh.
#   Both packages are purged again afterwards unless they were installed
#   before (a package installed before may end up replaced by the other).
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

mkdir "$tree/build" "$tree/build-arm64"
touch "$tree/build/CMakeCache.txt" "$tree/build-arm64/CMakeCache.txt"

echo "== dpkg-buildpackage -us -uc"
(cd "$tree" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 ||
  { tail -40 "$out/build.log"; echo "dpkg-buildpackage failed: $out/build.log"; exit 1; }
changes="$out/quorle_${version}_$arch.changes"
deb="$out/quorle_${version}_$arch.deb"
grep -E '^ [0-9a-f]{40} ' "$changes" | awk '{ print "   " $3 " " $2 " B" }'
packed_build_trees=$(tar -tJf "$out/quorle_$version.tar.xz" | grep -E "^quorle-$version/build(-[^/]*)?/") || true
if [[ -n $packed_build_trees ]]; then
  echo "$packed_build_trees"
  echo "the source package holds the build trees above (debian/source/options)"
  exit 1
fi
echo "no build tree in the source package"

# recipe_mode <.deb> <package>: the mode of the installed pack.sh, as ls shows it.
recipe_mode() {
  dpkg-deb -c "$1" | awk -v file="./usr/share/doc/$2/examples/pack.sh" '$6 == file { print $1 }'
}
[[ $(recipe_mode "$deb" quorle) == -rwxr-xr-x ]] ||
  { echo "pack.sh in ${deb##*/}: mode $(recipe_mode "$deb" quorle), not -rwxr-xr-x"; exit 1; }

echo "== lintian -I --pedantic ${changes##*/}"
# (CI builds as root, which lintian finds worth a word; it is no tag.)
report=$(lintian -I --pedantic "$changes" 2>&1 | grep -v '^running with root privileges') || true
if [[ -n $report ]]; then
  echo "$report"
  echo "lintian reported tags: fix them, or override them with a reason in debian/"
  exit 1
fi
echo "no tag"

# installed <package>: true when dpkg has it installed.
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
installed_before=()
for package in quorle quorle-static; do
  installed "$package" && installed_before+=("$package")
done
purge() {
  local package
  for package in quorle quorle-static; do
    if [[ " ${installed_before[*]} " != *" $package "* ]] && dpkg-query -W "$package" >/dev/null 2>&1; then
      dpkg --purge "$package" >/dev/null
    fi
  done
}
trap purge EXIT

echo "== autopkgtest (null runner)"
autopkgtest --output-dir "$out/autopkgtest" "$out/quorle_$version.dsc" "$deb" -- null \
  >"$out/autopkgtest.log" 2>&1 ||
  { tail -40 "$out/autopkgtest.log"; echo "autopkgtest failed: $out/autopkgtest.log"; exit 1; }
grep -E '^[^ ]+ +(PASS|FAIL|SKIP|FLAKY)' "$out/autopkgtest.log"

echo "== quorle-static (cmake --preset release-$arch, cpack)"
static_build="$out/static"
{ (cd "$tree" && cmake --preset "release-$arch" -B "$static_build") &&
  cmake --build "$static_build" -j2 --target quorle quorle_man_page &&
  cpack --config "$static_build/CPackConfig.cmake" -B "$static_build/package"; } \
  >"$out/static.log" 2>&1 ||
  { tail -40 "$out/static.log"; echo "the static package was not made: $out/static.log"; exit 1; }
static_deb="$static_build/package/quorle-static_${version}_$arch.deb"
[[ -e $static_deb ]] || { echo "cpack made no $static_deb"; exit 1; }
[[ $(recipe_mode "$static_deb" quorle-static) == -rwxr-xr-x ]] ||
  { echo "pack.sh in ${static_deb##*/}: mode $(recipe_mode "$static_deb" quorle-static), not -rwxr-xr-x"
    exit 1; }

# install_over <package> <.deb> <the other package>: installs the package
# over the other one, which dpkg must remove, and packs a one-file folder
# with the installed tool through its installed examples.
install_over() {
  local package=$1 deb=$2 other=$3 pack_dir
  dpkg -i "$deb" >"$out/install-$package.log" 2>&1 ||
    { cat "$out/install-$package.log"; echo "dpkg -i $package over $other failed"; return 1; }
  installed "$package" || { echo "$package is not installed after dpkg -i"; return 1; }
  ! installed "$other" || { echo "$other is still installed beside $package"; return 1; }
  pack_dir=$(mktemp -d "$out/pack.XXXXXX")
  mkdir "$pack_dir/art"
  printf 'one\r\ntwo\r\n' >"$pack_dir/art/screen.ans"
  (cd "$pack_dir" && PATH=/usr/bin:/bin "/usr/share/doc/$package/examples/pack.sh" art bbs -lf) ||
    { echo "the installed $package did not pack a file"; return 1; }
  [[ $(cat "$pack_dir/bbs/screen.ans") == $'one\ntwo' ]] ||
    { echo "the installed $package packed other bytes"; return 1; }
  echo "$package installed over $other, $other removed; the installed tool and pack.sh converted"
}

echo "== each package installed over the other (dpkg -i)"
dpkg -i "$deb" >"$out/install-first.log" 2>&1 || { cat "$out/install-first.log"; exit 1; }
install_over quorle-static "$static_deb" quorle
install_over quorle "$deb" quorle-static
