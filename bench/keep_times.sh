#!/bin/sh
# Times File > Keep File Times: a first merge keeping times against the bare shell copy that keeps them, and a second
# merge of the same, unchanged source with "replace only older files" (the scan included, from the click on Merge)
# against rsync -a finding nothing to do, on a nested tree. Prints a Markdown section.
#   sh bench/keep_times.sh BUILD_DIR [PAIRS [FILES]]   defaults: 6 pairs, 100,000 files of 1 KiB
set -eu

build=${1:?usage: sh bench/keep_times.sh BUILD_DIR [PAIRS [FILES]]}
pairs=${2:-6}
files=${3:-100000}
driver=$build/bin/varrel_bench_merge
[ -x "$driver" ] || { echo "$driver is missing: build the varrel_bench_merge target first" >&2; exit 2; }

LC_ALL=C.UTF-8
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
export LC_ALL QT_QPA_PLATFORM
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
samples=$work/samples
: >"$samples"

"$driver" --generate nested "$files" 1024 "$work/src" >&2
expected=$(find "$work/src" | wc -l)

# The modification time of every entry below a folder, sorted by path: what the copy kept. Access times are left out:
# reading the source moves its own.
times_of() { (cd "$1" && find . -mindepth 1 -printf '%P %T@\n' | sort); }

run() { # PAIR MODE DESTINATION
    line=$("$driver" "$2" "$work/src" "$3" 2>>"$work/log") || {
        echo "$2 failed: $line" >&2
        cat "$work/log" >&2
        exit 1
    }
    if [ "$1" -gt 0 ]; then echo "pair=$1 mode=${2#--} $line" >>"$samples"; fi
}

# The first merge into a fresh, empty destination, and the bare copy the same way; both must leave the source's times.
first() { # PAIR MODE
    rm -rf "$work/dst"
    mkdir "$work/dst"
    sync
    run "$1" "$2" "$work/dst"
    left=$(find "$work/dst" | wc -l)
    [ "$left" -eq "$expected" ] || { echo "$2 left $left entries, not $expected" >&2; exit 1; }
    if [ "$1" -eq 0 ]; then
        [ "$(times_of "$work/dst")" = "$(times_of "$work/src")" ] || { echo "$2 did not keep the times" >&2; exit 1; }
    fi
}

# A second merge onto the destination the first made, which holds every file with its source's times: nothing to copy.
again() { # PAIR MODE
    before=$(find "$work/kept" -newer "$work/stamp" | wc -l)
    run "$1" "$2" "$work/kept"
    after=$(find "$work/kept" -newer "$work/stamp" | wc -l)
    [ "$before" -eq "$after" ] || { echo "$2 wrote into the destination" >&2; exit 1; }
}

# The destination of the second merges: one merge keeping times, as a person's first merge would be.
mkdir "$work/kept"
"$driver" --times "$work/src" "$work/kept" >/dev/null
touch "$work/stamp"
again 0 --times-again
again 0 --bare-rsync

pair=0
while [ "$pair" -le "$pairs" ]; do
    if [ $((pair % 2)) -eq 0 ]; then
        first "$pair" --times
        first "$pair" --bare-times
        again "$pair" --times-again
        again "$pair" --bare-rsync
    else
        first "$pair" --bare-times
        first "$pair" --times
        again "$pair" --bare-rsync
        again "$pair" --times-again
    fi
    pair=$((pair + 1))
done

# The merges print "mode=merge" after the driver's own; the first word after the pair is the driver's mode.
value() { # MODE KEY
    awk -v mode="mode=$1" -v key="$2=" '$2 == mode { for (i = 3; i <= NF; i++) if (index($i, key) == 1)
        print substr($i, length(key) + 1) }' "$samples"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { # pair by pair: the first merge over the bare copy, the second merge over rsync
    awk '{ split($1, p, "="); for (i = 2; i <= NF; i++) { split($i, kv, "="); f[p[2], $2, kv[1]] = kv[2] }; n[p[2]] = 1 }
        END { for (k in n) print f[k, "mode=times", "seconds"] / f[k, "mode=bare-times", "seconds"],
                                 f[k, "mode=times-again", "click_seconds"] / f[k, "mode=bare-rsync", "seconds"] }' "$samples"
}
bare=$(value bare-times seconds | median)
merge=$(value times seconds | median)
rsync=$(value bare-rsync seconds | median)
again=$(value times-again click_seconds | median)
scan=$(value times-again scan_seconds | median)
first_ratio=$(ratios | cut -d' ' -f1 | median)
again_ratio=$(ratios | cut -d' ' -f2 | median)

echo "# Keep File Times"
echo
echo "A nested tree of $files files of 1 KiB; one warm-up pair, left out, then $pairs pairs, the order alternating."
echo "First merge: into a fresh, empty destination, Keep File Times checked, from the Start answer to the end of the"
echo "copy, against \`sh -c 'cp -R -v --preserve=timestamps -- \"\$1\"/* \"\$2\"' sh SRC DST\`; the warm-up pair checks"
echo "that both left every entry's modification time as the source's. Second merge: onto a destination that a merge keeping times"
echo "made, the source unchanged, with Keep File Times and Replace Only Older Files, Start answered at once and timed"
echo "from the click on Merge, the scan included, against \`rsync -a SRC/ DST/\` finding nothing to do; neither may write"
echo "into the destination."
echo
echo "| bare cp --preserve, s | first merge, s | first/bare | rsync -a, s | second merge, s | of it the scan, s | second/rsync |"
echo "|---:|---:|---:|---:|---:|---:|---:|"
printf '| %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n' "$bare" "$merge" "$first_ratio" "$rsync" "$again" "$scan" \
    "$again_ratio"
echo
echo "| target | measured | met |"
echo "|---|---|---|"
awk -v f="$first_ratio" -v a="$again_ratio" 'BEGIN {
    printf "| first merge keeping times ≤ 1.05 × cp -R -v --preserve=timestamps | %.3f | %s |\n", f, (f <= 1.05) ? "yes" : "no"
    printf "| second merge, unchanged source ≤ 1.0 × rsync -a | %.3f | %s |\n", a, (a <= 1.0) ? "yes" : "no" }'
echo
echo "Every pair, bare / first merge / rsync / second merge (of it the scan), in seconds: $(awk '{ split($1, p, "=")
    for (i = 2; i <= NF; i++) { split($i, kv, "="); f[p[2], $2, kv[1]] = kv[2] }; if (p[2] > last) last = p[2] }
    END { for (i = 1; i <= last; i++) printf "%s%.3f / %.3f / %.3f / %.3f (%.3f)", (i > 1) ? ", " : "",
          f[i, "mode=bare-times", "seconds"], f[i, "mode=times", "seconds"], f[i, "mode=bare-rsync", "seconds"],
          f[i, "mode=times-again", "click_seconds"], f[i, "mode=times-again", "scan_seconds"] }' "$samples")."
