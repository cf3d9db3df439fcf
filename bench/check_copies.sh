#!/bin/sh
# Times Check Copies After Merge against cmp of the same pairs, run by a shell loop over the same files, and writes a
# Markdown section to standard output. bench/run.sh appends it to its results; it also runs alone:
#   sh bench/check_copies.sh BUILD_DIR           the nested tree of 100,000 files, one round, and two files of 1 GiB,
#                                                three rounds
#   sh bench/check_copies.sh BUILD_DIR --quick   tiny sizes, one round: shows that it works, its figures mean nothing
# Each round merges the source into a fresh destination with the check on and times the check from the copy's end,
# once everything the copy wrote is on the device (sync). Then the destination is dropped from the page cache, as the
# check drops each copy before reading it, and the cmp loop runs over the same pairs. Both read the copies from the
# device and the sources from wherever they are, which for both is the cache that the copy left.
set -eu

usage="usage: sh bench/check_copies.sh BUILD_DIR [--quick|--full]"
build=${1:?$usage}
driver=$build/bin/varrel_bench_merge
[ -x "$driver" ] || { echo "$driver is missing: build the varrel_bench_merge target first" >&2; exit 2; }
case ${2:---full} in
--quick) quick=1 shrink=1000 ;;
--full) quick=0 shrink=1 ;;
*) echo "$usage" >&2; exit 2 ;;
esac

LC_ALL=C.UTF-8
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LC_ALL QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
samples=$work/samples
: >"$samples"
log=$work/driver.log
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

now() { date +%s.%N; }

# The pairs, relative to source and destination, one a line: the generated trees hold no line breaks in names.
cmp_loop() { # SOURCE DESTINATION LIST
    while IFS= read -r name; do
        cmp -s -- "$1/$name" "$2/$name" || { echo "cmp: $name differs" >&2; return 1; }
    done <"$3"
}

measure() { # CASE LAYOUT FILES BYTES ROUNDS
    rounds=$5
    if [ "$quick" -eq 1 ]; then rounds=1; fi
    files=$(($3 / shrink))
    bytes=$4
    if [ "$files" -lt 2 ]; then files=2; fi
    if [ "$shrink" -gt 1 ] && [ "$bytes" -gt 65536 ]; then bytes=65536; fi
    echo "== check $1: $files files of $bytes bytes ($2)" >&2
    "$driver" --generate "$2" "$files" "$bytes" "$work/src"
    (cd "$work/src" && find . -type f) >"$work/list"
    round=1
    while [ "$round" -le "$rounds" ]; do
        rm -rf "$work/dst"
        mkdir "$work/dst"
        sync
        if ! line=$("$driver" --check "$work/src" "$work/dst" 2>>"$log"); then
            echo "check of $1 failed: $line" >&2
            cat "$log" >&2
            exit 1
        fi
        sync
        "$driver" --drop-cache "$work/dst"
        start=$(now)
        cmp_loop "$work/src" "$work/dst" "$work/list"
        cmp_seconds=$(echo "$start $(now)" | awk '{ printf "%.6f", $2 - $1 }')
        echo "case=$1 round=$round $line cmp_seconds=$cmp_seconds" >>"$samples"
        round=$((round + 1))
    done
    rm -rf "$work/src" "$work/dst"
}

# The cmp loop starts a process for each file: on the large tree a round takes minutes, and the check a few seconds.
measure tree-100k nested 100000 1024 1
measure two-1gib flat 2 1073741824 3

echo "# Check of the copies"
echo
echo "Machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores," \
    "$(free -h | awk '/^Mem:/ { print $2 }') memory. Run on $(date -u '+%Y-%m-%d %H:%M UTC')."
echo "Load average (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
if [ "$shrink" -gt 1 ]; then
    echo "Quick run: tiny sizes, one round. It shows that the script works; its figures say nothing."
else
    echo "Each round: a merge with Check Copies After Merge into a fresh destination, then the cmp loop; one round for"
    echo "tree-100k, whose cmp loop starts 100,000 processes, three for two-1gib."
fi
echo "Check: from the end of the copy, once \`sync\` has written out what it wrote, to the merge's end; the check itself"
echo "drops each copy from the page cache and reads it from the device. cmp loop: \`sync\`, the destination dropped from"
echo "the page cache, then \`while read f; do cmp -s -- \"\$src/\$f\" \"\$dst/\$f\"; done\` over the same files."
echo "Lateness: of a 1 ms timer during the check; median of the rounds' medians, p99 and max of the worst round."
echo
echo "| case | files | check, s | cmp loop, s | check/cmp | lateness median, ms | p99, ms | max, ms |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for case in tree-100k two-1gib; do
    awk -v c="case=$case" '
        function value(key,   i) { for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) return substr($i, length(key) + 2) + 0 }
        function median(v, k,   i, j, x) {
            for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
            return (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2 }
        $1 == c { k++; files = value("files"); check[k] = value("check_seconds"); cmp[k] = value("cmp_seconds")
                  ratio[k] = check[k] / cmp[k]; late[k] = value("late_median_ms")
                  if (value("late_p99_ms") > p99) p99 = value("late_p99_ms")
                  if (value("late_max_ms") > worst) worst = value("late_max_ms") }
        END { printf "| %s | %d | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f |\n", substr(c, 6), files, median(check, k),
                     median(cmp, k), median(ratio, k), median(late, k), p99, worst }' "$samples"
done
echo
echo "| target | measured | met |"
echo "|---|---|---|"
awk 'function value(key,   i) { for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) return substr($i, length(key) + 2) + 0 }
     { r = value("check_seconds") / value("cmp_seconds"); if (r > ratio) { ratio = r; where = substr($1, 6) }
       if (value("late_p99_ms") > p99) p99 = value("late_p99_ms"); if (value("late_max_ms") > worst) worst = value("late_max_ms") }
     END { printf "| check ≤ 1.0 × cmp loop, every round | worst %.3f (%s) | %s |\n", ratio, where, ratio <= 1 ? "yes" : "no"
           printf "| lateness p99 ≤ 30 ms during the check | worst %.2f ms | %s |\n", p99, p99 <= 30 ? "yes" : "no"
           printf "| lateness max ≤ 100 ms during the check | worst %.2f ms | %s |\n", worst, worst <= 100 ? "yes" : "no" }' \
    "$samples"
echo
echo "Every round, check / cmp loop, in seconds:"
echo
for case in tree-100k two-1gib; do
    echo "- $case: $(awk -v c="case=$case" 'function value(key,   i) { for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) return substr($i, length(key) + 2) + 0 }
        $1 == c { printf "%s%.3f / %.3f", n++ ? ", " : "", value("check_seconds"), value("cmp_seconds") }' "$samples")"
done
