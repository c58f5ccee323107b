#!/usr/bin/env bash
# The bash completion: the options of each program, the values of the options that have a few,
# and file names where a file is wanted. Runs in a plain bash, without the bash-completion
# package.
. "$(dirname "$0")/lib.sh"
completion="$TAVO_SOURCE_DIR/doc/tavo.bash-completion"
cd "$scratch" && mkdir logs && touch gress.cel run.log plot.png

# complete WORD... prints what completing the last word offers, one reply a line.
complete_line() {
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    "_$1"; printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@"
}

# Words, the last one being completed | replies that must be offered | replies that must not be.
while IFS='|' read -r line offered refused; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  # "" stands for the empty word being completed after a blank.
  read -ra words <<<"$line"
  [ "${words[-1]}" = '""' ] && words[-1]=""
  replies=$(complete_line "${words[@]}")
  for reply in $offered; do
    grep -qxF -- "$reply" <<<"$replies" || fail "'$line': $reply is not offered: $(echo $replies)"
  done
  for reply in $refused; do
    grep -qxF -- "$reply" <<<"$replies" && fail "'$line': $reply is offered: $(echo $replies)"
  done
done <<'CASES'
tavo ""                      | batch --seed --pace --help --version |
tavo --p                     | --pace                               | --seed batch
tavo --pace ""               | 1 20 1000                            | 3
tavo --seed ""               |                                      | batch gress.cel
tavo batch --c               | --cycles --cell                      | --seed
tavo batch --cycles 5 --     | --load --map --cell --mutation --seed --log --append       |
tavo batch --cycles 5 --     | --log-every --save --every --stop-on-extinction --quiet    |
tavo batch --cycles ""       |                                      | gress.cel --load
tavo batch --load ""         | gress.cel run.log logs               | --map
tavo batch --map ""          | gress.cel logs                       |
tavo batch --size ""         | 23x80 300x300 2000x2000              | gress.cel --map
tavo batch --size 3          | 300x300                              | 23x80
tavo batch --s               | --size --seed --save                 | --cell
tavo batch --log r           | run.log                              | gress.cel
tavo batch --cell 12,40 = g  | gress.cel                            | run.log
tavo batch --cell 12,40 =    | gress.cel run.log                    |
tavo a                       | analyze                              | batch
tavo analyze ""              | growth compete mutants               | --genes gress.cel
tavo analyze compete --a     | --against                            | --genes
tavo analyze mutants ""      | --genes --cell --pairs --csv         | growth
tavo analyze compete --against g | gress.cel                        | --genes
tavo analyze growth --seed "" |                                     | gress.cel --genes
tavo analyze growth --size "" | 23x80 10x10 200x200                 | gress.cel --genes
tavo analyze mutants --s     | --size --seed --shard                | --cell
tavo batch --cycles 5 ""     | --log                                | growth
tavoedit ""                  | LCD /?                               | gress.cel
tavoedit --                  | --help --version                     | LCD
tavoedit LCD ""              |                                      | LCD
tavodyr --                   | --help --version                     |
tavodyr ""                   | --help --version                     | gress.cel
tavostat ""                  | --fit --png --terminal --graphics --csv --help --version run.log |
tavostat r                   | run.log                              | --fit
tavostat --fit ""            | run.log --png                        |
tavostat --graphics ""       | symbols sixel kitty iterm2           | run.log
tavostat --png ""            | plot.png logs                        | --fit
tavostat --png plot.png ""   | run.log                              | --fit
tavostat --csv out.csv r     | run.log                              |
tavostat --terminal --fit "" | run.log                              |
tavostat --terminal --f      | --fit                                |
tavowatch --                 | --bind --help --version              |
tavowatch ""                 | logs                                 | gress.cel
tavowatch --bind ""          |                                      | logs
CASES

# What the programs' --help lists, the completion offers.
for help in $programs "tavo batch" "tavo analyze mutants"; do
  read -ra words <<<"$help"
  replies=$(complete_line "${words[@]}" --)
  for option in $("$bin/${words[0]}" "${words[@]:1}" --help </dev/null 2>/dev/null |
                  grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -qxF -- "$option" <<<"$replies" || fail "'$help --' does not offer $option"
  done
done

finish
