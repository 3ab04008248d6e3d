# Bash completion for qem2txt-cli. The options, what each one takes and the
# code page names come from the program itself (--list-options and
# --list-codepages), so they are always those it accepts.

# The program being completed, or the one on the PATH.
_qem2txt_cli_program() {
  local program=${COMP_WORDS[0]}
  program=${program/#\~/$HOME}
  type -P -- "$program" >/dev/null 2>&1 || [[ -x $program ]] || program=qem2txt-cli
  printf '%s' "$program"
}

# The options as "SHORT LONG KIND" lines (SHORT "-" when none); a tab
# is blank to read, so two tabs in a row would lose a field.
_qem2txt_cli_options() {
  local line short long
  while IFS= read -r line; do
    short=${line%%$'\t'*}
    line=${line#*$'\t'}
    long=${line%%$'\t'*}
    printf '%s %s %s\n' "${short:--}" "$long" "${line#*$'\t'}"
  done < <("$(_qem2txt_cli_program)" --list-options 2>/dev/null)
}

# The kind of value OPTION takes: file, folder, codepage, number or
# "word W1 W2..."; nothing for a flag or an unknown option.
_qem2txt_cli_kind() {
  local option=$1 short long kind
  while IFS=' ' read -r short long kind; do
    if [[ $option == "$long" || $option == "$short" ]]; then
      printf '%s' "$kind"
      return
    fi
  done < <(_qem2txt_cli_options)
}

# The values of KIND that begin with CURRENT, one per line.
_qem2txt_cli_values() {
  local kind=$1 current=$2 IFS=$' \t\n'
  case $kind in
    file) compopt -o filenames 2>/dev/null; compgen -f -- "$current" ;;
    folder) compopt -o filenames 2>/dev/null; compgen -d -- "$current" ;;
    codepage)
      compgen -W "$("$(_qem2txt_cli_program)" --list-codepages 2>/dev/null)" -- "$current"
      ;;
    number) compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$current" ;;
    word\ *) compgen -W "${kind#word }" -- "$current" ;;
  esac
}

_qem2txt_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= before= i
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  local IFS=$'\n'
  COMPREPLY=()
  # After "--" every word is a file.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done
  # "--option=value": bash splits it at "=" into three words (COMP_WORDBREAKS);
  # without "=" among them it is one word, and the reply is the whole word.
  if [[ $cur == = && $prev == --* ]]; then
    COMPREPLY=($(_qem2txt_cli_values "$(_qem2txt_cli_kind "$prev")" ""))
    return
  fi
  if [[ $prev == = && $before == --* ]]; then
    COMPREPLY=($(_qem2txt_cli_values "$(_qem2txt_cli_kind "$before")" "$cur"))
    return
  fi
  if [[ $cur == --*=* ]]; then
    local option=${cur%%=*} value
    for value in $(_qem2txt_cli_values "$(_qem2txt_cli_kind "$option")" "${cur#*=}"); do
      COMPREPLY+=("$option=$value")
    done
    return
  fi
  if [[ $prev == -* && $prev != -- ]]; then
    local kind
    kind=$(_qem2txt_cli_kind "$prev")
    if [[ -n $kind ]]; then
      COMPREPLY=($(_qem2txt_cli_values "$kind" "$cur"))
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    local short long kind names=()
    while IFS=' ' read -r short long kind; do
      names+=("$long")
      [[ $cur == --* || $short == - ]] || names+=("$short")
    done < <(_qem2txt_cli_options)
    COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _qem2txt_cli qem2txt-cli
