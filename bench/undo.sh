#!/bin/sh
# Times a merge that keeps the files it replaces against the bare shell copy that does the same, and the merge's Undo
# against the merge, on a nested tree merged onto a copy of itself, so that every file is replaced and kept. Prints a
# Markdown section.
#   sh bench/undo.sh BUILD_DIR [PAIRS [FILES]]   defaults: 6 pairs, 100,000 files of 1 KiB
set -eu

build=${1:?usage: sh bench/undo.sh BUILD_DIR [PAIRS [FILES]]}
pairs=${2:-6}
files=${3:-100000}
driver=$build/bin/varrel_bench_merge
[ -x "$driver" ] || { echo "$driver is missing: build the varrel_bench_merge target first" >&2; exit 2; }

LC_ALL=C.UTF-8
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
# The record of kept files goes to a state folder of the run's own.
XDG_STATE_HOME=$work/state
export LC_ALL QT_QPA_PLATFORM XDG_STATE_HOME
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
samples=$work/samples
: >"$samples"

"$driver" --generate nested "$files" 1024 "$work/src" >&2
expected=$(find "$work/src" | wc -l)

# The destination is a fresh copy of the source each time, with times of its own.
once() { # PAIR MODE
    rm -rf "$work/dst"
    cp -R "$work/src" "$work/dst"
    sync
    if [ "$2" = bare ]; then mode=--bare-backup; else mode=--keep; fi
    line=$("$driver" "$mode" "$work/src" "$work/dst" 2>>"$work/log") || {
        echo "$2 failed: $line" >&2
        cat "$work/log" >&2
        exit 1
    }
    # After the bare copy every file has its kept twin; after the merge's Undo, none is left.
    left=$(find "$work/dst" | wc -l)
    if [ "$2" = bare ]; then want=$((2 * expected - $(find "$work/src" -type d | wc -l))); else want=$expected; fi
    if [ "$left" -ne "$want" ]; then
        echo "$2 left $left entries, not $want" >&2
        exit 1
    fi
    # The bare undo: every kept twin renamed back over its copy, the least any undo must ask of the file system.
    if [ "$2" = bare ]; then
        start=$(date +%s.%N)
        find "$work/dst" -name '*.~1~' -print0 |
            perl -0ne 'chomp; (my $to = $_) =~ s/\.~1~$//; rename($_, $to) or die "$_: $!\n"'
        line="$line undo_seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')"
        left=$(find "$work/dst" | wc -l)
        [ "$left" -eq "$expected" ] || { echo "the bare undo left $left entries, not $expected" >&2; exit 1; }
    fi
    if [ "$1" -gt 0 ]; then echo "pair=$1 $line" >>"$samples"; fi
}

pair=0
while [ "$pair" -le "$pairs" ]; do
    if [ $((pair % 2)) -eq 0 ]; then
        once "$pair" merge
        once "$pair" bare
    else
        once "$pair" bare
        once "$pair" merge
    fi
    pair=$((pair + 1))
done

value() { # MODE KEY
    awk -v mode="mode=$1" -v key="$2=" '$2 == mode { for (i = 3; i <= NF; i++) if (index($i, key) == 1)
        print substr($i, length(key) + 1) }' "$samples"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { # pair by pair: merge over bare, and undo over merge
    awk '{ split($1, p, "="); for (i = 2; i <= NF; i++) { split($i, kv, "="); f[p[2], $2, kv[1]] = kv[2] }; n[p[2]] = 1 }
        END { for (k in n) print f[k, "mode=merge", "seconds"] / f[k, "mode=bare", "seconds"],
                                 f[k, "mode=merge", "undo_seconds"] / f[k, "mode=merge", "seconds"],
                                 f[k, "mode=merge", "undo_seconds"] / f[k, "mode=bare", "undo_seconds"] }' "$samples"
}
bare=$(value bare seconds | median)
merge=$(value merge seconds | median)
undo=$(value merge undo_seconds | median)
bare_undo=$(value bare undo_seconds | median)
keep_ratio=$(ratios | cut -d' ' -f1 | median)
undo_ratio=$(ratios | cut -d' ' -f2 | median)
undo_bare_ratio=$(ratios | cut -d' ' -f3 | median)
late=$(value merge late_p99_ms | sort -n | tail -n 1)

echo "# Keeping replaced files, and Undo"
echo
echo "A nested tree of $files files of 1 KiB merged onto a fresh copy of itself, so that every file is replaced and"
echo "kept; one warm-up pair, left out, then $pairs pairs, the order alternating. Bare copy:"
echo "\`sh -c 'cp -R -v --backup=numbered -- \"\$1\"/* \"\$2\"' sh SRC DST\`. Merge: the main window with Keep Replaced"
echo "Files checked, from the Start answer to the end of the copy. Undo: from the Undo answer to the end of the undo,"
echo "after which the destination holds no kept file. Bare undo: after the bare copy (on the device), every kept twin"
echo "renamed back over its copy by one perl process: what any undo must ask of the file system."
echo
echo "| bare cp --backup, s | merge keeping, s | merge/bare | bare undo, s | undo, s | undo/merge | undo/bare undo | lateness p99, ms |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '| %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f |\n' "$bare" "$merge" "$keep_ratio" "$bare_undo" "$undo" \
    "$undo_ratio" "$undo_bare_ratio" "$late"
echo
echo "| target | measured | met |"
echo "|---|---|---|"
awk -v k="$keep_ratio" -v u="$undo_ratio" 'BEGIN {
    printf "| merge keeping ≤ 1.05 × bare cp --backup=numbered | %.3f | %s |\n", k, (k <= 1.05) ? "yes" : "no"
    printf "| undo ≤ 1.0 × the merge | %.3f | %s |\n", u, (u <= 1.0) ? "yes" : "no" }'
echo
echo "Every pair, bare / merge / bare undo / undo, in seconds: $(awk '{ split($1, p, "="); for (i = 2; i <= NF; i++) { split($i, kv, "=");
    f[p[2], $2, kv[1]] = kv[2] }; if (p[2] > last) last = p[2] }
    END { for (i = 1; i <= last; i++) printf "%s%.3f / %.3f / %.3f / %.3f", (i > 1) ? ", " : "", f[i, "mode=bare", "seconds"],
          f[i, "mode=merge", "seconds"], f[i, "mode=bare", "undo_seconds"], f[i, "mode=merge", "undo_seconds"] }' "$samples")."
