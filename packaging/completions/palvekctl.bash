# bash completion for palvekctl: its commands, each command's options, and for --port the ports
# palvekctl itself lists (or any file, for a link or a simulator's pseudo-terminal).

_palvekctl() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="ports read write move assign forget doctor"
  case $prev in
    --port)
      local IFS=$'\n'
      COMPREPLY=($(compgen -W "$(palvekctl ports 2>/dev/null | cut -f1)" -- "$cur")
                 $(compgen -f -- "$cur"))
      return
      ;;
    --speed) COMPREPLY=($(compgen -W "115.2k 625k 1.25M" -- "$cur")); return ;;
    --lang) COMPREPLY=($(compgen -W "ja en" -- "$cur")); return ;;
    --id | --from | --to) COMPREPLY=($(compgen -W "$(echo {0..31})" -- "$cur")); return ;;
  esac
  local command="" word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case " $commands " in *" $word "*) command=$word; break ;; esac
  done
  local options
  case $command in
    ports) options="--json" ;;
    read) options="--port --speed --json --monitor" ;;
    write) options="--port --id --speed --verify --json --monitor" ;;
    move) options="--port --id --speed --json --monitor" ;;
    assign) options="--port --from --to --speed --json" ;;
    forget) options="--port --json" ;;
    doctor) options="--port --probe --json" ;;
    *) COMPREPLY=($(compgen -W "$commands --help --version --lang" -- "$cur")); return ;;
  esac
  COMPREPLY=($(compgen -W "$options --lang" -- "$cur"))
}
complete -F _palvekctl palvekctl
