#!/usr/bin/env bash
# What the package holds: the programs, each with its manual page (with the usual sections);
# shell completions of tessaloom-extract for bash, zsh and fish; a menu entry that is valid
# and names a program and an icon the package holds; icons of the sizes their folders say;
# valid AppStream metainfo for that entry; the service's systemd user units; the files that
# live beside the program; a machine-readable copyright file.
# Usage: check-contents.sh OUT SOURCE-DIR
set -euo pipefail
out=$1 src=$2
root=$out/root
deb=$(echo "$out"/*.deb)
fail() { echo "$*" >&2; exit 1; }

# Programs and manual pages.
for program in tessaloom tessaloom-extract; do
    [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program missing"
done
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    page=$root/usr/share/man/man1/$name.1.gz
    [ -f "$page" ] || fail "no manual page for $name"
    gzip -t "$page" || fail "$name.1.gz is not gzip"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page of $name: $warnings"
    shown=$(LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null)
    grep -q "$name" <<<"$shown" || fail "$name.1 does not name $name"
    for s in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
        grep -q "^$s\$" <<<"$shown" || fail "$name.1 has no $s section"
    done
done

# Shell completions where each shell looks for them.
for f in bash-completion/completions/tessaloom-extract zsh/vendor-completions/_tessaloom-extract \
    fish/vendor_completions.d/tessaloom-extract.fish; do
    [ -s "$root/usr/share/$f" ] || fail "usr/share/$f missing"
done
bash -c 'source "$1" && complete -p tessaloom-extract' _ \
    "$root/usr/share/bash-completion/completions/tessaloom-extract" >/dev/null ||
    fail "the bash completion does not load"

# systemd user units of the service, where systemd looks for a package's user units, starting
# a program the package holds.
units=$root/usr/lib/systemd/user
[ -f "$units/tessaloom-extract.socket" ] && [ -f "$units/tessaloom-extract.service" ] ||
    fail "usr/lib/systemd/user holds no tessaloom-extract.socket and .service"
start=$(sed -n 's/^ExecStart=//p' "$units/tessaloom-extract.service")
[ -x "$root/usr/bin/$(basename "${start%% *}")" ] && [ "${start#* }" = "--serve" ] ||
    fail "ExecStart=$start does not start the package's tessaloom-extract --serve"
grep -qx 'ListenStream=%t/tessaloom/extract.sock' "$units/tessaloom-extract.socket" ||
    fail "the socket unit does not listen where the tool looks"
[ -z "$(find "$root" -path '*/usr/local*' -print -quit)" ] || fail "the package puts files in /usr/local"

# Menu entry.
desktops=("$root"/usr/share/applications/*.desktop)
[ "${#desktops[@]}" -eq 1 ] && [ -f "${desktops[0]}" ] || fail "expected one desktop entry"
desktop=${desktops[0]}
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $(basename "$desktop")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no program of the package"
# "Open with": the files a file manager hands over reach the program.
case " $exec_line " in *" %F "*) ;; *) fail "Exec=$exec_line takes no files (%F)" ;; esac
grep -q '^MimeType=.*application/vnd.oasis.opendocument.spreadsheet;' "$desktop" ||
    fail "the desktop entry names no spreadsheet MimeType"
icon=$(sed -n 's/^Icon=//p' "$desktop")

# Icons: the scalable drawing and PNGs whose size is the one their folder names.
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
rsvg-convert -w 48 -h 48 "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" >/dev/null ||
    fail "the scalable icon does not render"
pngs=0
for png in "$root"/usr/share/icons/hicolor/*/apps/"$icon".png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    size=$(identify -format '%wx%h' "$png")
    [ "$size" = "$folder" ] || fail "$folder/apps/$icon.png is $size"
    pngs=$((pngs + 1))
done
[ "$pngs" -ge 4 ] || fail "only $pngs PNG sizes of the icon"
for size in 16x16 32x32 48x48; do
    [ -f "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon"
done

# AppStream metainfo, for this entry and this version.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ "${#metainfo[@]}" -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "expected one metainfo file"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli rejects the metainfo"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "${metainfo[0]}" ||
    fail "the metainfo does not launch $(basename "$desktop")"
[ "$(basename "${metainfo[0]}" .metainfo.xml).desktop" = "$(basename "$desktop")" ] ||
    fail "metainfo and desktop entry are named differently"
upstream=$(dpkg-deb -f "$deb" Version)
upstream=${upstream%-*}
grep -q "<release version=\"$upstream\"" "${metainfo[0]}" || fail "no release $upstream in the metainfo"
grep -q '<screenshot type="default">' "${metainfo[0]}" || fail "no screenshot in the metainfo"

# The files beside the program, unchanged.
data=$root/usr/share/tessaloom
(cd "$src/resources/beside-program" && find . -type f ! -name .keep) | while read -r f; do
    cmp -s "$src/resources/beside-program/$f" "$data/$f" || fail "usr/share/tessaloom/$f differs"
done
[ -z "$(ls -A "$root/usr/bin" | grep -v '^tessaloom')" ] || fail "more than the programs in usr/bin"

# Copyright, machine-readable.
copyright=$root/usr/share/doc/tessaloom/copyright
[ "$(head -n 1 "$copyright")" = \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
    fail "the copyright file is not machine-readable"
grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no Files: * paragraph"
echo "contents ok"
