# qorvu.bash: bash completion for the qorvu command: commands, each command's options,
# the values of the options that take a word, files, and profile names (read from
# `qorvu profiles`, with the profile file given on the line). Plain bash: it needs no
# completion library. "--opt=value" arrives split at "=" (COMP_WORDBREAKS).

_qorvu_profiles() {
    local file=$1 args=(profiles)
    [[ -n $file ]] && args+=(--profile-file "$file")
    "${COMP_WORDS[0]}" "${args[@]}" 2>/dev/null | sed -n 's/^[* ] //p'
}

_qorvu_files() {
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}

_qorvu() {
    local cword=$COMP_CWORD
    local -a words=("${COMP_WORDS[@]}")
    local cur=${words[cword]} prev=""
    ((cword > 0)) && prev=${words[cword - 1]}
    # "--opt=value" comes as "--opt" "=" "value", or "--opt" "=" while the value is empty.
    if [[ $cur == "=" ]]; then
        prev=${words[cword - 1]}
        cur=""
    elif [[ $prev == "=" ]] && ((cword > 1)); then
        prev=${words[cword - 2]}
    fi

    local commands="export profiles edit info help --help --version"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi

    local command=${words[1]} file="" i
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
        --profile-file)
            file=${words[i + 1]}
            [[ $file == "=" ]] && file=${words[i + 2]}
            ;;
        esac
    done

    case $prev in
    --colors)
        COMPREPLY=($(compgen -W "2 16 256 24" -- "$cur"))
        return
        ;;
    --translate)
        COMPREPLY=($(compgen -W "normal inverse inverse-grays gray inverse-gray" -- "$cur"))
        return
        ;;
    --resolution)
        COMPREPLY=($(compgen -W "screen printer source 96 150 300 600" -- "$cur"))
        return
        ;;
    --size)
        COMPREPLY=($(compgen -W "screen printer source" -- "$cur"))
        return
        ;;
    --pixels | --memory-limit)
        return
        ;;
    --profile)
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(_qorvu_profiles "$file")" -- "$cur"))
        # Names hold blanks and '*': quote them as the shell needs.
        COMPREPLY=("${COMPREPLY[@]@Q}")
        return
        ;;
    --profile-file | --script)
        _qorvu_files
        return
        ;;
    esac

    local options
    case $command in
    export)
        options="--profile --profile-file --colors --rle --no-rle --os2 --win3 --resolution
                 --size --pixels --translate --vector --save --quiet --no-auto-orient
                 --memory-limit --help"
        ;;
    profiles) options="--profile-file --help" ;;
    edit) options="--profile-file --script --callback --help" ;;
    info) options="--help" ;;
    help)
        ((cword == 2)) && COMPREPLY=($(compgen -W "export profiles edit info help" -- "$cur"))
        return
        ;;
    *) return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    [[ $command == export ]] && _qorvu_files
}
complete -F _qorvu qorvu
