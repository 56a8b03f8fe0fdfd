#!/usr/bin/env bash
# The shell completions of tessaloom-extract load in their shells and offer exactly the
# options the program's --help names (zsh and fish where they are installed).
# Usage: completions.sh COMPLETIONS-DIR TOOL
set -euo pipefail
dir=$1 tool=$2
fail() { echo "$*" >&2; exit 1; }

# The options of the program, from its own help.
options=$("$tool" --help | sed -n '/^Options:/,/^$/p' | grep -oE '^  (-[[:alnum:]], )?--[a-z-]+' |
    tr -d ' ' | tr ',' '\n' | sort)
[ "$(wc -l <<<"$options")" -ge 10 ] || fail "too few options in --help: $options"
longs=$(grep -- '^--' <<<"$options")

# bash: what a Tab after "--" and after "--format " offers.
offered=$(bash -c '
    source "$1"
    COMP_WORDS=(tessaloom-extract -); COMP_CWORD=1; _tessaloom_extract
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/tessaloom-extract" | sort)
[ "$offered" = "$options" ] || fail "bash offers $(echo $offered), the program has $(echo $options)"
formats=$(bash -c '
    source "$1"
    COMP_WORDS=(tessaloom-extract --format ""); COMP_CWORD=2; _tessaloom_extract
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/tessaloom-extract" | sort | tr '\n' ' ')
[ "$formats" = "comma csv jsonl lines " ] || fail "bash offers the formats: $formats"
# "--format=j": split at "=" as bash does by default, and as one word where "=" is no break.
split=$(bash -c '
    source "$1"
    COMP_WORDS=(tessaloom-extract --format = j); COMP_CWORD=3; _tessaloom_extract
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/tessaloom-extract")
[ "$split" = "jsonl" ] || fail "bash offers after --format=j: $split"
whole=$(bash -c '
    source "$1"
    COMP_WORDS=(tessaloom-extract --ext=xls); COMP_CWORD=1; _tessaloom_extract
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/tessaloom-extract" | sort | tr '\n' ' ')
[ "$whole" = "--ext=xls --ext=xlsb --ext=xlsm --ext=xlsx " ] || fail "bash offers for --ext=xls: $whole"
exts=$(bash -c '
    source "$1"
    COMP_WORDS=(tessaloom-extract --ext xl); COMP_CWORD=2; _tessaloom_extract
    printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/tessaloom-extract" | sort | tr '\n' ' ')
[ "$exts" = "xls xlsb xlsm xlsx xlt xltm xltx " ] || fail "bash offers the extensions: $exts"
complete_line=$(bash -c 'source "$1"; complete -p tessaloom-extract' _ "$dir/tessaloom-extract")
[[ $complete_line == *"-F _tessaloom_extract tessaloom-extract" ]] || fail "bash: $complete_line"

if command -v fish >/dev/null; then
    fished=$(HOME=$(mktemp -d) fish --no-config -c "source '$dir/tessaloom-extract.fish'; complete -C'tessaloom-extract --'" |
        cut -f1 | sort)
    [ "$fished" = "$longs" ] || fail "fish offers $(echo $fished), the program has $(echo $longs)"
    fish_formats=$(HOME=$(mktemp -d) fish --no-config -c "source '$dir/tessaloom-extract.fish'; complete -C'tessaloom-extract --format '" |
        cut -f1 | sort | tr '\n' ' ')
    [ "$fish_formats" = "comma csv jsonl lines " ] || fail "fish offers the formats: $fish_formats"
    # Descriptions as --help writes them: apostrophes and colons kept.
    fish_list=$(HOME=$(mktemp -d) fish --no-config -c "source '$dir/tessaloom-extract.fish'; complete -C'tessaloom-extract --list-f'" |
        cut -f2)
    [[ $fish_list == *"the shard's part"* ]] || fail "fish describes --list-files as: $fish_list"
    fish_deep=$(HOME=$(mktemp -d) fish --no-config -c "source '$dir/tessaloom-extract.fish'; complete -C'tessaloom-extract --dee'" |
        cut -f2)
    [[ $fish_deep == *"(mailto: targets"*"the sheets' headers"* ]] || fail "fish describes --deep as: $fish_deep"
else
    echo "fish not installed: its completion not loaded"
fi

if command -v zsh >/dev/null; then
    # compinit finds the file by its #compdef line and ties it to the program.
    zsh -f -c "fpath=('$dir' \$fpath); autoload -Uz compinit; compinit -u -D
        [[ \${_comps[tessaloom-extract]} == _tessaloom-extract ]] || exit 1
        autoload -Uz +X _tessaloom-extract" || fail "zsh does not load _tessaloom-extract"
    # What the function hands to _arguments, option by option, is what zsh offers.
    zoffered=$(zsh -f -c "_arguments() { print -l -- \"\$@\" }; source '$dir/_tessaloom-extract'" |
        grep -- '^\*\?-.*\[' | sed 's/^\*//; s/\[.*//; s/[+=]$//' | sort)
    [ "$zoffered" = "$options" ] || fail "zsh offers $(echo $zoffered), the program has $(echo $options)"
    zdescribed=$(zsh -f -c "_arguments() { print -l -- \"\$@\" }; source '$dir/_tessaloom-extract'")
    [[ $zdescribed == *"--list-files[Print the list of files that would be read (with --shard, the shard's part) and exit]"* ]] ||
        fail "zsh describes --list-files otherwise"
    [[ $zdescribed == *"(mailto: targets"*"the sheets' headers"* ]] || fail "zsh describes --deep otherwise"
else
    echo "zsh not installed: its completion not loaded"
fi
echo "completions ok"
