# Fish completion for qem2txt-cli. The options, what each one takes and the
# code page names come from the program itself (--list-options and
# --list-codepages), so they are always those it accepts.

function __qem2txt_cli_codepages
    qem2txt-cli --list-codepages 2>/dev/null | string split ' '
end

function __qem2txt_cli_numbers
    seq 1 (nproc 2>/dev/null; or echo 4)
end

complete -c qem2txt-cli -e
for line in (qem2txt-cli --list-options 2>/dev/null)
    set -l fields (string split \t -- $line)
    set -l spec -c qem2txt-cli -l (string sub -s 3 -- $fields[2])
    if test -n "$fields[1]"
        set -a spec -s (string sub -s 2 -- $fields[1])
    end
    switch "$fields[3]"
        case file
            set -a spec -r -F
        case folder
            set -a spec -r -x -a '(__fish_complete_directories)'
        case codepage
            set -a spec -r -x -a '(__qem2txt_cli_codepages)'
        case number
            set -a spec -r -x -a '(__qem2txt_cli_numbers)'
        case 'word *'
            set -a spec -r -x -a (string replace 'word ' '' -- "$fields[3]")
    end
    complete $spec
end
