#!/usr/bin/env bash
# `make install PREFIX=$HOME/.local`, the route without root, over this build: the programs run
# from ~/.local/bin and the system's Python imports the module from where it looks for the user's
# own (no PYTHONPATH); `make uninstall` then removes every file and every folder the install made,
# and leaves what the user had there before.
. "$(dirname "$0")/lib.sh"
home="$scratch/home"
prefix="$home/.local"
mkdir -p "$prefix/share"
echo mine >"$prefix/share/notes.txt"
tool="$TAVO_SOURCE_DIR/tools/install-build"
record="$TAVO_BUILD_DIR/installed-files.txt"
rm -f "$record" "$TAVO_BUILD_DIR/installed-folders.txt"

HOME="$home" PREFIX="$prefix" SUDO= "$tool" install "$TAVO_BUILD_DIR" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "install-build install failed"; finish; }

run "installed tavo --version" env HOME="$home" "$prefix/bin/tavo" --version
[ "$status:$out" = "0:tavo (tavo) $TAVO_VERSION" ] || fail "tavo --version: $status $out $err"
if [ -n "${TAVO_PYTHON_MODULE:-}" ]; then
  user_site=$(HOME="$home" /usr/bin/python3 -c 'import site; print(site.getusersitepackages())')
  module=$(HOME="$home" module_tree "$prefix")
  [ "$prefix/$module" = "$user_site/$TAVO_PYTHON_MODULE" ] ||
    fail "the module goes to $prefix/$module, the user's site folder is $user_site"
  [ -f "$user_site/$TAVO_PYTHON_MODULE" ] || fail "no module in $user_site: $(ls -R "$prefix/lib")"
  run "the system's python imports tavo" env -u PYTHONPATH HOME="$home" /usr/bin/python3 -c \
    'import tavo; w = tavo.World(seed=1); w.step(2); print(tavo.__file__, w.cycle)'
  [ "$status:$out" = "0:$user_site/$TAVO_PYTHON_MODULE 3" ] ||
    fail "import tavo from $user_site: $status $out $err"
fi

SUDO= "$tool" uninstall "$TAVO_BUILD_DIR" >"$scratch/uninstall.log" 2>&1 ||
  { cat "$scratch/uninstall.log" >&2; fail "install-build uninstall failed"; }
left=$(cd "$home" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./.local ./.local/share ./.local/share/notes.txt " ] ||
  fail "uninstall left behind: $left"
[ "$(cat "$prefix/share/notes.txt")" = mine ] || fail "uninstall changed the user's file"
[ ! -e "$record" ] || fail "uninstall kept $record"

finish
