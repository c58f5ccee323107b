#!/usr/bin/env bash
# The man pages: rendered by man without a warning from groff, whole in 80 columns, with the
# sections a reader looks for and every option that a program's --help lists; each --help names
# its page.
. "$(dirname "$0")/lib.sh"
pages="$TAVO_BUILD_DIR/doc"
export MANWIDTH=80 MAN_KEEP_FORMATTING=
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" EXAMPLES "SEE ALSO")

# scdoc drops the dot of a text line that starts with one.
if grep -n '^\.' "$TAVO_SOURCE_DIR"/doc/*.scd; then
  fail "a line of a page source starts with '.'"
fi
# scdoc takes a backslash for an escape, so one that ends a line (an example's continuation) is
# lost unless doubled.
if grep -n '\(^\|[^\\]\)\(\\\\\)*\\$' "$TAVO_SOURCE_DIR"/doc/*.scd; then
  fail "a line of a page source ends in a single backslash: write \\\\"
fi

for p in $programs; do
  page="$pages/$p.1"
  if [ ! -f "$page" ]; then
    fail "$page is missing"
    continue
  fi
  for locale in C.UTF-8 C; do
    text=$(LC_ALL=$locale man --warnings=w -l "$page" 2>"$scratch/warnings" | col -b)
    [ -s "$scratch/warnings" ] && fail "$p.1 in $locale: man -l warns: $(cat "$scratch/warnings")"
    wide=$(awk 'length > 80' <<<"$text")
    [ -z "$wide" ] || fail "$p.1 in $locale: lines wider than 80 columns:"$'\n'"$wide"
  done
  groff -k -ww -man -Tutf8 -z "$page" 2>"$scratch/warnings"
  [ -s "$scratch/warnings" ] && fail "$p.1: groff -ww warns: $(cat "$scratch/warnings")"
  text=$(LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | col -b)

  for section in "${sections[@]}"; do
    grep -q "^$section\$" <<<"$text" || fail "$p.1 has no section $section"
  done
  lexgrog "$page" | grep -q ": \"$p - " ||
    fail "$p.1: whatis cannot read its NAME: $(lexgrog "$page")"
  [ "$(gzip -dc "$page.gz")" = "$(cat "$page")" ] || fail "$p.1.gz is not $p.1 compressed"
  grep -q "$p (tavo) $TAVO_VERSION" <<<"$text" || fail "$p.1 does not show the version line"

  # Every option the program lists, and every option of tavo batch.
  helps=("$p --help")
  if [ "$p" = tavo ]; then helps+=("tavo batch --help"); fi
  for help in "${helps[@]}"; do
    read -ra words <<<"$help"
    "$bin/${words[0]}" "${words[@]:1}" </dev/null 2>/dev/null | grep -qF "$p(1)" ||
      fail "$help does not name $p(1)"
    for option in $("$bin/${words[0]}" "${words[@]:1}" </dev/null 2>/dev/null |
                    grep -o -- '--[a-z][a-z-]*' | sort -u); do
      grep -q -- "$option\\b" <<<"$text" || fail "$p.1 does not describe $option (from $help)"
    done
  done
done

# The page of tavo analyze: the same checks, and every option of tavo analyze --help.
page="$pages/tavo-analyze.1"
for locale in C.UTF-8 C; do
  text=$(LC_ALL=$locale man --warnings=w -l "$page" 2>"$scratch/warnings" | col -b)
  [ -s "$scratch/warnings" ] && fail "tavo-analyze.1 in $locale: man -l warns: $(cat "$scratch/warnings")"
  wide=$(awk 'length > 80' <<<"$text")
  [ -z "$wide" ] || fail "tavo-analyze.1 in $locale: lines wider than 80 columns:"$'\n'"$wide"
done
groff -k -ww -man -Tutf8 -z "$page" 2>"$scratch/warnings"
[ -s "$scratch/warnings" ] && fail "tavo-analyze.1: groff -ww warns: $(cat "$scratch/warnings")"
text=$(LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | col -b)
for section in "${sections[@]}"; do
  grep -q "^$section\$" <<<"$text" || fail "tavo-analyze.1 has no section $section"
done
lexgrog "$page" | grep -q ': "tavo-analyze - ' || fail "tavo-analyze.1: whatis cannot read its NAME"
"$bin/tavo" analyze --help </dev/null 2>/dev/null | grep -qF "tavo-analyze(1)" ||
  fail "tavo analyze --help does not name tavo-analyze(1)"
for option in $("$bin/tavo" analyze --help </dev/null 2>/dev/null | grep -o -- '--[a-z][a-z-]*' |
                sort -u); do
  grep -q -- "$option\b" <<<"$text" || fail "tavo-analyze.1 does not describe $option"
done

# The page of the file formats: rendered without a warning, whole in 80 columns.
page="$pages/tavo-files.5"
text=$(LC_ALL=C man --warnings=w -l "$page" 2>"$scratch/warnings" | col -b)
[ -s "$scratch/warnings" ] && fail "tavo-files.5: man -l warns: $(cat "$scratch/warnings")"
wide=$(awk 'length > 80' <<<"$text")
[ -z "$wide" ] || fail "tavo-files.5: lines wider than 80 columns:"$'\n'"$wide"
for section in NAME DESCRIPTION "STATUS FILE" "PHYLOGENY FILE" "DIVERSITY FILE" "SEE ALSO"; do
  grep -q "^$section\$" <<<"$text" || fail "tavo-files.5 has no section $section"
done

finish
