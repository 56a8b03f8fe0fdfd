#!/usr/bin/env bash
# The package's Depends: the suite, and for every library the packaged programs load, the
# package that provides it. The programs search no library folder but the suite's and name
# neither the build nor the source tree.
# Usage: check-depends.sh OUT BUILD-DIR SOURCE-DIR SUITE-PROGRAM-DIR
set -euo pipefail
out=$1 build=$2 src=$3 suite=$4
root=$out/root
deb=$(echo "$out"/*.deb)
fail() { echo "$*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The packages named in Depends, one per line, without versions.
named=$(echo "$depends" | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/:any//' -e 's/ //g' | sort -u)

# (Readers here never stop early: with pipefail, a writer cut off by that would fail the check.)
grep -qx 'libreoffice-calc-nogui | libreoffice-calc' <<<"$(echo "$depends" | tr ',' '\n' | sed 's/^ *//')" ||
    fail "the suite is not a dependency"

elves=0
declare -A needed_by=()  # library path -> a program that loads it
while IFS= read -r -d '' file; do
    [ "$(od -An -tx1 -N4 "$file" | tr -d ' ')" = 7f454c46 ] || continue
    elves=$((elves + 1))
    dynamic=$(readelf -d "$file")
    searched=$(echo "$dynamic" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -z "$searched" ] || [ "$searched" = "$suite" ] ||
        fail "$(basename "$file") searches libraries in $searched"
    for tree in "$build" "$src"; do
        if grep -aqF "$tree/" "$file"; then
            fail "$file names $tree"
        fi
    done
    for lib in $(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=""
        [ -n "$searched" ] && [ -e "$searched/$lib" ] && path=$searched/$lib
        [ -n "$path" ] || path=$(/sbin/ldconfig -p | awk -v l="$lib" '$1 == l && !f { f = $NF } END { print f }')
        [ -n "$path" ] || fail "$lib (needed by $(basename "$file")) is found nowhere"
        needed_by[$path]=$(basename "$file")
    done
done < <(find "$root" -type f -print0)
[ "$elves" -ge 2 ] || fail "only $elves programs found in the package"

# dpkg's database names a library by the path its package ships, which may be the resolved
# link or the other side of the /usr merge: look all of these up in one call.
forms() {
    local p real
    real=$(readlink -f "$1")
    for p in "$1" "$real"; do
        echo "$p"
        case $p in
            /usr/lib/*) echo "${p#/usr}" ;;
            /lib/*) echo "/usr$p" ;;
        esac
    done
}
mapfile -t all < <(for path in "${!needed_by[@]}"; do forms "$path"; done | sort -u)
owners=$(dpkg -S "${all[@]}" 2>/dev/null || true)
for path in "${!needed_by[@]}"; do
    package=""
    for form in $(forms "$path"); do
        package=$(echo "$owners" | awk -v p="$form" '$NF == p && !f { sub(/:.*/, "", $1); f = $1 } END { print f }')
        [ -n "$package" ] && break
    done
    [ -n "$package" ] || fail "no package provides $path"
    grep -qx "$package" <<<"$named" ||
        fail "$path ($package) is loaded by ${needed_by[$path]} but not in Depends"
done
echo "depends ok: ${#needed_by[@]} libraries of $elves programs"
