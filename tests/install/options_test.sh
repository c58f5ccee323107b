#!/usr/bin/env bash
# --help, --version and bad options of every program: answered before anything else happens, in
# an empty folder with no terminal, and the folder stays empty.
. "$(dirname "$0")/lib.sh"

for p in $programs; do
  run "$p --version" "$bin/$p" --version
  [ "$status" = 0 ] || fail "$p --version: status $status"
  [ "$out" = "$p (tavo) $TAVO_VERSION" ] || fail "$p --version printed '$out'"
  [ -z "$err" ] || fail "$p --version wrote to stderr: $err"

  run "$p --help" "$bin/$p" --help
  [ "$status" = 0 ] || fail "$p --help: status $status"
  grep -qi "^usage: *$p" <<<"$out" || fail "$p --help shows no usage line: $out"
  grep -q -- "--version" <<<"$out" || fail "$p --help does not list --version"
  [ -z "$err" ] || fail "$p --help wrote to stderr: $err"

  for bad in --no-such-option -x; do
    run "$p $bad" "$bin/$p" "$bad"
    [ "$status" = 2 ] || fail "$p $bad: status $status, not 2"
    [ -z "$out" ] || fail "$p $bad wrote to stdout: $out"
    # A usage line, or CLI11's pointer to --help.
    grep -Eqi "usage|^Try '$p --help'" <<<"$err" || fail "$p $bad: no usage line on stderr: $err"
    grep -q -- "$bad" <<<"$err" || fail "$p $bad: stderr does not name the option: $err"
  done
done

# The program's own words around the options, one case a line: arguments | status | stdout has.
while IFS='|' read -r program arguments want_status want_out; do
  [[ $program =~ ^[[:space:]]*(#|$) ]] && continue
  program=$(xargs <<<"$program")
  read -ra words <<<"$arguments"
  run "$program $arguments" "$bin/$program" "${words[@]}"
  [ "$status" = "$(xargs <<<"$want_status")" ] ||
    fail "$program $arguments: status $status, not $want_status ($err)"
  want_out=$(xargs <<<"$want_out")
  [ -z "$want_out" ] || grep -q -- "$want_out" <<<"$out" ||
    fail "$program $arguments: stdout lacks '$want_out': $out"
done <<'CASES'
# tavo's bad values are refused before the terminal is taken or the database made.
tavo     | batch --help      | 0 | --cycles
tavo     | batch             | 2 |
tavo     | batch --cycles 0  | 2 |
tavo     | batch --cycles 5 --bogus | 2 |
tavo     | --seed -1         | 2 |
tavo     | --pace 0          | 2 |
# Help and version win wherever they stand among the editor's words.
tavoedit | LCD --help        | 0 | Usage: tavoedit
tavoedit | /? --version      | 0 | tavoedit (tavo)
tavoedit | LCD -q            | 2 |
# The designer takes no words at all.
tavodyr  | gress.cel         | 2 |
tavodyr  | --help extra      | 0 | Usage: tavodyr
CASES

finish
