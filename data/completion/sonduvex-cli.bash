# bash completion for sonduvex-cli, the command line of the Sonduvex32 MIDI catalogue.

_sonduvex_cli()
{
    local cur prev words cword
    _init_completion -n = || return

    local commands="info scan create-catalogue copy-catalogue find stats duplicates similar update compare"
    local fields="Title Lyrics Author Style Class Comments LongName FileSize LastDate Tempo Length
        NumberOfTracks MidiFormat KeySign TimeSign LengthTime CopyrightNotice DiskVolume DuplicateTitle"
    # Examples of find on what the music holds; not fields of the record.
    local musicfields="Instrument Drums Notes Channels Karaoke Standard"

    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --catalogue)
            _filedir 'mdb'
            return
            ;;
        --format)
            case $command in
                find) COMPREPLY=($(compgen -W "json json-array csv line" -- "$cur")) ;;
                stats) COMPREPLY=($(compgen -W "table json" -- "$cur")) ;;
                duplicates | compare | update | similar) COMPREPLY=($(compgen -W "json text" -- "$cur")) ;;
            esac
            return
            ;;
        --by)
            COMPREPLY=($(compgen -W "bytes music similar" -- "$cur"))
            return
            ;;
        --sort)
            COMPREPLY=($(compgen -W "$fields" -- "$cur"))
            return
            ;;
        --fields)
            local prefix="" last=$cur
            if [[ $cur == *,* ]]; then
                prefix=${cur%,*},
                last=${cur##*,}
            fi
            COMPREPLY=($(compgen -P "$prefix" -W "$fields" -- "$last"))
            compopt -o nospace
            return
            ;;
        --where)
            COMPREPLY=($(compgen -S = -W "$fields" -- "$cur"))
            compopt -o nospace
            return
            ;;
        --assume-volume-label | --limit | --workers | --min | --record)
            return
            ;;
    esac

    local options
    case $command in
        info) options="--music --help" ;;
        scan) options="--catalogue --assume-volume-label --report-added --null -0 --help" ;;
        create-catalogue | copy-catalogue) options="--help" ;;
        find) options="--catalogue --sort --format --fields --limit --null -0 --help" ;;
        stats) options="--catalogue --format --help" ;;
        duplicates) options="--catalogue --by --min --format --null -0 --help" ;;
        update | compare) options="--catalogue --where --format --null -0 --help" ;;
        similar) options="--catalogue --record --min --limit --format --help" ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        find)
            case $cur in
                Drums=* | Karaoke=*) COMPREPLY=($(compgen -P "${cur%%=*}=" -W "yes no" -- "${cur#*=}")) ;;
                Standard=*) COMPREPLY=($(compgen -P "Standard=" -W "GM GS XG none" -- "${cur#*=}")) ;;
                *=*) ;;
                *)
                    COMPREPLY=($(compgen -S = -W "$fields $musicfields" -- "$cur"))
                    compopt -o nospace
                    ;;
            esac
            ;;
        info | similar) _filedir '@(mid|MID|rmi|RMI)' ;;
        scan) _filedir -d ;;
        create-catalogue | copy-catalogue) _filedir 'mdb' ;;
    esac
}
complete -F _sonduvex_cli sonduvex-cli
