#!/bin/sh
# Times merges, which end once the destination's device has what they wrote, against the bare copy followed by
# `sync -f` on the destination (what varrel_bench_merge --bare runs where there is a device), in alternating pairs
# after a warm-up pair, on the disk (the temporary folder) and on tmpfs (/dev/shm), where there is nothing to wait
# for and the bare copy runs alone; prints a Markdown section.
#   sh bench/write_out.sh BUILD_DIR [PAIRS]   six pairs a tree by default; about 300 MB on each
set -eu

usage="usage: sh bench/write_out.sh BUILD_DIR [PAIRS]"
build=${1:?$usage}
pairs=${2:-6}
driver=$build/bin/varrel_bench_merge
[ -x "$driver" ] || { echo "$driver is missing: build the varrel_bench_merge target first" >&2; exit 2; }

LC_ALL=C.UTF-8
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LC_ALL QT_QPA_PLATFORM

samples=$(mktemp)
work=
trap 'rm -f "$samples"; [ -z "$work" ] || rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# One copy into a fresh, empty destination; the seconds go to the samples, but not those of the warm-up pair.
copy_once() { # LOCATION TREE PAIR MODE
    rm -rf "$work/dst"
    mkdir "$work/dst"
    # What the run before left in memory is written out first: it would otherwise fall on this copy's wait.
    sync
    if [ "$4" = bare ]; then line=$("$driver" --bare "$work/src" "$work/dst"); else line=$("$driver" "$work/src" "$work/dst"); fi
    case $line in *ok=1*) ;; *) echo "$4 copy of $2 on $1 failed: $line" >&2; exit 1 ;; esac
    seconds=${line#*seconds=}
    [ "$3" -eq 0 ] || echo "$1 $2 $3 $4 ${seconds%% *}" >>"$samples"
}

run_location() { # LOCATION FOLDER
    work=$(mktemp -d "$2/varrel-write-out.XXXXXX")
    for tree in "large flat 4 67108864" "small folders 20000 4096"; do
        # shellcheck disable=SC2086 # the tree's name, layout, files and bytes, one word each
        set -- "$1" "$2" $tree
        "$driver" --generate "$4" "$5" "$6" "$work/src"
        pair=0
        while [ "$pair" -le "$pairs" ]; do
            if [ $((pair % 2)) -eq 0 ]; then
                copy_once "$1" "$3" "$pair" merge
                copy_once "$1" "$3" "$pair" bare
            else
                copy_once "$1" "$3" "$pair" bare
                copy_once "$1" "$3" "$pair" merge
            fi
            pair=$((pair + 1))
        done
        rm -rf "$work/src"
    done
    rm -rf "$work"
    work=
}

run_location disk "${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then run_location tmpfs /dev/shm; fi

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "# Waiting for the device"
echo
echo "Merges, which end once the destination's device has their data, against \`cp -R -v\` followed by \`sync -f\` on the"
echo "destination (on tmpfs, with no device, the bare copy alone); $pairs pairs a tree after a warm-up pair, in"
echo "alternating order. Load before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| where | tree | bare s (median) | merge s (median) | ratio (median of pairs) | target |"
echo "|---|---|---|---|---|---|"
for location in disk tmpfs; do
    for tree in large small; do
        grep -q "^$location $tree " "$samples" || continue
        bare=$(awk -v l="$location" -v t="$tree" '$1 == l && $2 == t && $4 == "bare" { print $5 }' "$samples" | median)
        merge=$(awk -v l="$location" -v t="$tree" '$1 == l && $2 == t && $4 == "merge" { print $5 }' "$samples" | median)
        ratio=$(awk -v l="$location" -v t="$tree" '$1 == l && $2 == t { s[$3, $4] = $5; p[$3] = 1 }
            END { for (i in p) print s[i, "merge"] / s[i, "bare"] }' "$samples" | median)
        target=$([ "$location" = disk ] && echo "≤ 1.02" || echo "as before")
        printf "| %s | %s | %.3f | %.3f | %.3f | %s |\n" "$location" "$tree" "$bare" "$merge" "$ratio" "$target"
    done
done
