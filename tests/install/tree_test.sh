#!/usr/bin/env bash
# `cmake --install` into a staging folder (DESTDIR): exactly the programs, the man pages, the
# examples, the README and the completion, and the installed programs work from any folder.
. "$(dirname "$0")/lib.sh"
stage="$scratch/stage"
prefix=/usr/local

DESTDIR="$stage" cmake --install "$TAVO_BUILD_DIR" --prefix "$prefix" \
  >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; finish; }
root="$stage$prefix"
outside=$(find "$stage" ! -type d ! -path "$root/*")
[ -z "$outside" ] || fail "files outside the prefix: $outside"

diff <({ expected_tree; module_tree "$prefix"; } | sort) <(actual_tree "$root" | sort) >"$scratch/diff" ||
  fail "the installed files differ (< missing, > unexpected):"$'\n'"$(cat "$scratch/diff")"

for p in $programs; do
  [ -x "$root/bin/$p" ] || fail "bin/$p is not executable"
  [ "$p" = tavo ] && continue
  [ "$(readlink "$root/share/bash-completion/completions/$p")" = tavo ] ||
    fail "the completion for $p does not link to the one for tavo"
done
for page in "$root"/share/man/man[15]/*; do
  [ "$(stat -c %a "$page")" = 644 ] || fail "$page has mode $(stat -c %a "$page")"
done

# `man NAME` finds each program's page in section 1 of the installed tree, `man tavo` the
# simulator's and not the page of the files, and `man tavo-files` the page of the files.
if [ "$TAVO_MANPAGES" = ON ]; then
  for name in $programs tavo-files; do
    shown=$(MANWIDTH=80 man -M "$root/share/man" -w "$name" 2>&1)
    section=1
    [ "$name" = tavo-files ] && section=5
    [ "$shown" = "$root/share/man/man$section/$name.$section.gz" ] ||
      fail "man $name opens $shown, not $name($section)"
    title=$(MANWIDTH=80 man -M "$root/share/man" "$name" 2>/dev/null | col -b | head -1)
    [[ $title == "$name($section)"* ]] || fail "man $name shows a page titled: $title"
  done
fi

# The installed programs, from a folder of their own.
for p in $programs; do
  run "installed $p --version" "$root/bin/$p" --version
  [ "$status:$out" = "0:$p (tavo) $TAVO_VERSION" ] ||
    fail "installed $p --version: $status $out $err"
done
# The plot's font comes from the system's console fonts, not from the build.
mkdir "$scratch/plot"
(cd "$scratch/plot" &&
  "$root/bin/tavostat" --png plot.png "$root/share/doc/tavo/examples/eksempel.log" </dev/null) ||
  fail "the installed tavostat --png failed"
[ "$(head -c 4 "$scratch/plot/plot.png" | od -An -c | tr -d ' ')" = '211PNG' ] ||
  fail "the installed tavostat wrote no PNG"

# Nothing installed names the build or the source folder (debug information aside).
for p in $programs; do
  strip -o "$scratch/stripped" "$root/bin/$p"
  for folder in "$TAVO_BUILD_DIR" "$TAVO_SOURCE_DIR"; do
    if grep -qF "$folder" "$scratch/stripped"; then fail "bin/$p names $folder"; fi
  done
done

finish
