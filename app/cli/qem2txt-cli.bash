# Bash completion for qem2txt-cli: options, their values, and files.

_qem2txt_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local IFS=$'\n'
  case $prev in
    -d | --dictionary | -o | --output)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --output-dir)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    -c | --codepage)
      COMPREPLY=($(compgen -W $'1250\n1251\n1252\n1253\n1254\n1255\n1256\n1257\n1258\n874\n932\n936\n949\n950\n866\nutf-8\nkoi8-r\nkoi8-u\nshift_jis\ngbk\nbig5\neuc-kr\niso-8859-1\niso-8859-2\niso-8859-5\niso-8859-7' -- "$cur"))
      return
      ;;
    --line-break)
      COMPREPLY=($(compgen -W $'crlf\nlf' -- "$cur"))
      return
      ;;
    -j | --jobs)
      COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur"))
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W $'--dictionary\n--codepage\n--output\n--output-dir\n--keep-going\n--line-break\n--jobs\n--progress\n--no-progress\n--check\n--help\n--version' -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _qem2txt_cli qem2txt-cli
