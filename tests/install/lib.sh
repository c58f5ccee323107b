# Shared by the install tests: the build to check, a scratch folder, and a tally of failures.
# The tests are run by CTest, which sets TAVO_BUILD_DIR, TAVO_SOURCE_DIR, TAVO_VERSION and
# TAVO_MANPAGES (ON or OFF).
set -u
: "${TAVO_BUILD_DIR:?}" "${TAVO_SOURCE_DIR:?}" "${TAVO_VERSION:?}" "${TAVO_MANPAGES:=ON}"
bin="$TAVO_BUILD_DIR/bin"
failures=0

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavo-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

programs="tavo tavoedit tavodyr tavostat tavowatch"

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# Runs a command in a fresh empty folder with no input; leaves its status in $status, its
# stdout in $out and its stderr in $err, and fails the case when it left any file behind.
# run NAME COMMAND [ARGUMENT...]
run() {
  local name=$1
  shift
  local folder="$scratch/run.$RANDOM$RANDOM"
  mkdir "$folder"
  status=0
  (cd "$folder" && "$@" </dev/null >"$scratch/out" 2>"$scratch/err") || status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
  if [ -n "$(ls -A "$folder")" ]; then fail "$name: left files behind: $(ls -A "$folder")"; fi
  rm -rf "$folder"
}

# The files an installation holds below PREFIX, one relative path a line, sorted.
expected_tree() {
  local p
  for p in $programs; do echo "bin/$p"; done
  if [ "$TAVO_MANPAGES" = ON ]; then
    for p in $programs; do echo "share/man/man1/$p.1.gz"; done
    echo "share/man/man1/tavo-analyze.1.gz"  # tavo analyze
    echo "share/man/man5/tavo-files.5.gz"  # the file formats
  fi
  for p in $programs; do echo "share/bash-completion/completions/$p"; done
  echo "share/doc/tavo/README.md"
  (cd "$TAVO_SOURCE_DIR/examples" && find . -type f -o -type l) |
    sed 's|^\./|share/doc/tavo/examples/|'
}

# The Python module below PREFIX, when the build has one: `make install` installs it where the
# system's Python finds it for that prefix, the package python3-tavo holds it.
# module_tree PREFIX
module_tree() {
  [ -n "${TAVO_PYTHON_MODULE:-}" ] || return 0
  local folder=${TAVO_PYTHON_MODULE_DIR:-}
  [ -n "$folder" ] || folder=$(/usr/bin/python3 "$TAVO_PYTHON_FOLDER_RULE" "$1")
  echo "$folder/$TAVO_PYTHON_MODULE"
}

# The same for a folder that holds an installation.
actual_tree() {
  (cd "$1" && find . -type f -o -type l) | sed 's|^\./||'
}
