#!/usr/bin/env bash
# Prints what bash completes for each line given as an argument, one line each:
# the candidates sorted and joined by spaces. The first argument is the installed
# completion file.
set -u
source /usr/share/bash-completion/bash_completion
source "$1"
shift
for line in "$@"; do
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _sonduvex_cli sonduvex-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
  echo
done
