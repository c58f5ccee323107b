#!/usr/bin/env bash
# The Debian package: built by CPack from this build, named tavo_VERSION_ARCH.deb, with the
# runtime dependencies the programs need and SDL only recommended; it holds exactly what
# `make install` installs under /usr, and the programs run from a scratch root it is unpacked in.
. "$(dirname "$0")/lib.sh"
arch=$(dpkg --print-architecture)
deb="$scratch/tavo_${TAVO_VERSION}_$arch.deb"

cpack --config "$TAVO_BUILD_DIR/CPackConfig.cmake" -G DEB -B "$scratch" \
  >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; finish; }
[ -f "$deb" ] || { fail "no $(basename "$deb"): $(ls "$scratch")"; finish; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$TAVO_VERSION" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"

# The packages behind the libraries the programs link, and the console font; never SDL.
depends=$(field Depends)
wanted="console-setup-linux libncursesw6 libpng16-16 zlib1g libc6 libstdc++6"
if readelf -d "$bin/tavostat" | grep -q 'libchafa'; then wanted+=" libchafa0"; fi
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for package in $wanted; do
  grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
grep -q sdl <<<"$depends" && fail "Depends names SDL, which only the window needs: $depends"
grep -q 'libsdl2-2.0-0' <<<"$(field Recommends)" || fail "Recommends: $(field Recommends)"

# What make install installs, and the copyright file and changelog every package holds.
diff <({ expected_tree; echo share/doc/tavo/copyright; echo share/doc/tavo/changelog.gz; } |
       sed 's|^|usr/|' | sort) \
     <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) \
  >"$scratch/diff" ||
  fail "the package's files differ (< missing, > unexpected):"$'\n'"$(cat "$scratch/diff")"

# Unpacked into a scratch root, the programs run from a folder of their own.
root="$scratch/root"
dpkg -x "$deb" "$root"
for p in $programs; do
  run "packaged $p --version" "$root/usr/bin/$p" --version
  [ "$status:$out" = "0:$p (tavo) $TAVO_VERSION" ] ||
    fail "packaged $p --version: $status $out $err"
done
mkdir "$scratch/batch"
(cd "$scratch/batch" && "$root/usr/bin/tavo" batch --cycles 5 </dev/null >"$scratch/out" 2>&1) ||
  fail "packaged tavo batch --cycles 5 failed: $(cat "$scratch/out")"
grep -q '^cycles=5 ' "$scratch/out" ||
  fail "packaged tavo batch gave no summary: $(cat "$scratch/out")"
[ -z "$(ls -A "$scratch/batch")" ] || fail "tavo batch left files: $(ls -A "$scratch/batch")"
# The packaged example cell, logged and saved.
(cd "$scratch/batch" &&
  "$root/usr/bin/tavo" batch --cycles 5 --seed 1 --quiet --log run.log --save run.sav \
    --cell "12,40=$root/usr/share/doc/tavo/examples/gress.cel" </dev/null >"$scratch/out" 2>&1) ||
  fail "packaged tavo batch with the example cell failed: $(cat "$scratch/out")"
grep -q ' individuals=[1-9]' "$scratch/out" ||
  fail "the example cell did not live: $(cat "$scratch/out")"
[ "$(wc -l <"$scratch/batch/run.log")" = 60 ] || fail "the batch log does not hold 5 records"
[ -s "$scratch/batch/run.sav" ] || fail "the batch run saved no world"

finish
