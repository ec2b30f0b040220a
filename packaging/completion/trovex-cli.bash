# bash completion for trovex-cli. The options, and what each one's value is, are read from the
# program's own --help, so they stay those of the installed version.
_trovex_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    if [[ $prev == -* ]]; then
        # "  -o, --output <DIR>   Save folder..." gives DIR for -o and --output.
        local value
        value=$("$1" --help 2>/dev/null | awk -v option="$prev" '
            $1 == option "," || $1 == option || $2 == option {
                if (match($0, /<[^>]*>/)) print substr($0, RSTART + 1, RLENGTH - 2)
                exit
            }')
        case $value in
            FILE) _filedir; return ;;
            DIR) _filedir -d; return ;;
            ?*) return ;;
        esac
    fi
    $split && return
    if [[ $cur == -* ]]; then
        local options
        options=$("$1" --help 2>/dev/null | awk '/^ +-/ { for (i = 1; i <= 2; i++) if ($i ~ /^--/) { sub(/,$/, "", $i); print $i } }')
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    fi
} &&
    complete -F _trovex_cli trovex-cli
