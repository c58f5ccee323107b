#!/usr/bin/env bash
# Both Debian packages as `make deb` builds them, checked by Debian's own lintian: no error (a
# copyright file with its licence, a changelog, a real maintainer's address, the module where
# every Python 3 of Debian reads it, a section that fits programs in /usr/bin).
. "$(dirname "$0")/lib.sh"
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 0; }
cpack --config "$TAVO_BUILD_DIR/CPackConfig.cmake" -G DEB -B "$scratch" \
  >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; finish; }
packages=("$scratch"/*.deb)
wanted=1
[ -n "${TAVO_PYTHON_MODULE:-}" ] && wanted=2
[ "${#packages[@]}" = "$wanted" ] || fail "cpack made ${packages[*]}, not $wanted packages"

for deb in "${packages[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  lintian --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1
  errors=$(grep '^E: ' "$scratch/lintian")
  [ -z "$errors" ] || fail "lintian finds errors in $name:"$'\n'"$errors"
  grep '^W: ' "$scratch/lintian" >&2 || true
  for doc in copyright changelog.gz; do
    dpkg-deb -c "$deb" | grep -q " \./usr/share/doc/$name/$doc\$" || fail "$name has no $doc"
  done
done

finish
