#!/bin/sh
# Times Varrel's merge against the bare shell copy on generated trees, a merge that keeps what it replaces and its
# Undo (bench/undo.sh), Keep File Times (bench/keep_times.sh), the check of the copies against cmp
# (bench/check_copies.sh), merges shared between several cp processes (bench/parallel.sh), and its launch against an
# empty Qt window (bench/launch.sh), and writes and prints Markdown tables.
#   sh bench/run.sh BUILD_DIR            full run, a few GB in the temporary folder: writes bench/RESULTS.md
#   sh bench/run.sh BUILD_DIR --launch   the launch alone: replaces its section of bench/RESULTS.md
#   sh bench/run.sh BUILD_DIR --quick    tiny trees, one pair, one launch: writes BUILD_DIR/bench-RESULTS.md; checks
#                                        that the script works, its figures mean nothing
#   BENCH_TREES="flat scale-50k" sh bench/run.sh BUILD_DIR --trees   only the merge benchmark, only these trees (every
#                                        tree and the stops without BENCH_TREES), full size: writes
#                                        BUILD_DIR/bench-trees.md
# The launch needs a build whose version check goes to 127.0.0.1 (the test build); the quick run leaves it out
# elsewhere.
set -eu

usage="usage: sh bench/run.sh BUILD_DIR [--quick|--launch|--trees]"
build=${1:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
driver=$build/bin/varrel_bench_merge
[ -x "$driver" ] || { echo "$driver is missing: build the varrel_bench_merge target first" >&2; exit 2; }
local_build() { grep -q '^VARREL_VERSION_URL:STRING=http://127\.0\.0\.1[:/]' "$build/CMakeCache.txt"; }
launch_rounds=31

case ${2:-full} in
--trees) pairs=6 quick_pairs=20 big_pairs=2 warmups=1 shrink=1 out=$build/bench-trees.md need_kb=5000000 late_runs=3 ;;
--quick) pairs=1 quick_pairs=1 big_pairs=1 warmups=0 shrink=1000 out=$build/bench-RESULTS.md need_kb=10000 launch_rounds=1 late_runs=1 ;;
full) pairs=6 quick_pairs=20 big_pairs=2 warmups=1 shrink=1 out=$here/RESULTS.md need_kb=5000000 late_runs=3 ;;
--launch)
    # Everything before the launch section stays as the last full run left it.
    merged=$(mktemp)
    trap 'rm -f "$merged"' EXIT
    sed '/^# Launch benchmark$/,$d' "$here/RESULTS.md" >"$merged"
    [ -z "$(tail -n 1 "$merged")" ] || echo >>"$merged"
    sh "$here/launch.sh" "$build" "$launch_rounds" >>"$merged"
    cp "$merged" "$here/RESULTS.md"
    cat "$here/RESULTS.md"
    exit 0
    ;;
*) echo "$usage" >&2; exit 2 ;;
esac
only=${BENCH_TREES:-}
if [ "${2:-full}" != --trees ]; then only=; fi
if [ "$shrink" -eq 1 ] && [ -z "$only" ] && ! local_build; then
    echo "$build does not send its version check to 127.0.0.1, which the launch needs: use the test build" >&2
    exit 2
fi

# cp writes non-ASCII names as octal escapes outside a UTF-8 locale; both sides get the same one.
LC_ALL=C.UTF-8
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LC_ALL QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
samples=$work/samples
stops=$work/stops
figures=$work/figures
log=$work/driver.log
: >"$samples"
: >"$stops"

df -h "$work"
available_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$available_kb" -lt "$need_kb" ]; then
    echo "not enough room in $work: $available_kb KiB free, $need_kb KiB needed" >&2
    exit 2
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

entries() { find "$1" | wc -l; }

# One copy into a fresh, empty destination, checked for completeness. Pair 0 is the warm-up and is not kept.
copy_once() { # TREE FILES PAIR MODE
    rm -rf "$work/dst"
    mkdir "$work/dst"
    sync
    case $4 in
    bare) option=$bare_option ;;
    tuned) option="--tuned $bare_option" ;;
    merge) option= ;;
    *) option=--$4 ;;
    esac
    # shellcheck disable=SC2086 # the options are words without spaces, and the tuned copy takes two
    if ! line=$("$driver" $option "$work/src" "$work/dst" 2>>"$log" | sed "s/^mode=[a-z]* /mode=$4 /"); then
        echo "$4 copy of $1 failed: $line" >&2
        cat "$log" >&2
        exit 1
    fi
    copied=$(entries "$work/dst")
    if [ "$copied" -ne "$expected" ]; then
        echo "$4 copy of $1 made $copied entries, not $expected" >&2
        exit 1
    fi
    case $line in mode=*' ok=1 '*) ;; *) echo "$4 copy of $1 failed: $line" >&2; exit 1 ;; esac
    if [ "$3" -gt 0 ]; then echo "tree=$1 files=$2 pair=$3 $line" >>"$samples"; fi
}

measure() { # TREE LAYOUT FILES BYTES PAIRS [BARE_OPTION [LATENESS_RUNS]]
    case " ${only:-$1} " in *" $1 "*) ;; *) return 0 ;; esac
    tree_pairs=$5
    bare_option=${6:---bare}
    tree_late_runs=${7:-$late_runs}
    files=$(($3 / shrink))
    bytes=$4
    if [ "$files" -lt 4 ]; then files=4; fi
    if [ "$shrink" -gt 1 ] && [ "$bytes" -gt 65536 ]; then bytes=65536; fi
    echo "== $1: $files files of $bytes bytes ($2)"
    "$driver" --generate "$2" "$files" "$bytes" "$work/src"
    expected=$(entries "$work/src")
    pair=$((1 - warmups))
    # Each round copies with the bare cp, the merge answered once the summary is in, the merge answered at once, and
    # the bare cp with the allocator settings the merge gives cp; the order turns from round to round, so that a load
    # that grows or fades during the run favours no side.
    while [ "$pair" -le "$tree_pairs" ]; do
        case $((pair % 4)) in
        0) set -- "$1" "$2" bare merge at-once tuned ;;
        1) set -- "$1" "$2" merge at-once tuned bare ;;
        2) set -- "$1" "$2" at-once tuned bare merge ;;
        *) set -- "$1" "$2" tuned bare merge at-once ;;
        esac
        for mode in "$3" "$4" "$5" "$6"; do copy_once "$1" "$files" "$pair" "$mode"; done
        pair=$((pair + 1))
    done
    # The lateness of the event loop in runs of its own: its timer's work is not in the copy times above.
    run=1
    while [ "$run" -le "$tree_late_runs" ]; do
        copy_once "$1" "$files" "$run" lateness
        run=$((run + 1))
    done
    rm -rf "$work/src" "$work/dst"
}

trees=${only:-small large flat names scale-10k scale-50k tree-100k camera-200k nested-1m flat-500k}
# Trees copied in well under a second get more pairs: there a few milliseconds of other work on the machine move a
# single ratio by 10 %, and the median of more pairs holds still.
measure small folders 20000 4096 "$pairs"
measure large flat 4 67108864 "$quick_pairs"
measure flat flat 50000 1024 "$pairs"
measure names names 5000 1024 "$quick_pairs"
measure scale-10k nested 10000 1024 "$quick_pairs"
measure scale-50k nested 50000 1024 "$pairs"
measure tree-100k nested 100000 1024 "$pairs"
# Too many names for one command line: the bare copy hands them to cp in batches with find.
measure camera-200k camera 200000 0 "$pairs" --bare-find
# The largest trees, a minute or more a copy on a disk: fewer rounds, and one merge with the lateness timer.
measure nested-1m nested 1000000 0 "$big_pairs" --bare 1
measure flat-500k flat 500000 0 "$big_pairs" --bare-find 1

# Merges stopped AFTER_MS after they started, each into a fresh destination: from the Stop answer until the last cp
# has ended. A run whose copy ended before the stop is counted as not stopped.
stop_runs() { # CASE LAYOUT FILES BYTES AFTER_MS
    files=$(($3 / shrink))
    bytes=$4
    if [ "$files" -lt 2 ]; then files=2; fi
    if [ "$shrink" -gt 1 ] && [ "$bytes" -gt 65536 ]; then bytes=65536; fi
    echo "== stop $1: $files files of $bytes bytes ($2), stopped after $5 ms"
    "$driver" --generate "$2" "$files" "$bytes" "$work/src"
    run=1
    while [ "$run" -le "$pairs" ]; do
        rm -rf "$work/dst"
        mkdir "$work/dst"
        sync
        # A busy loop takes the second core, as other work would: the stop must not make the window late even so.
        sh -c 'while :; do :; done' &
        busy=$!
        echo "case=$1 run=$run $("$driver" --stop "$5" "$work/src" "$work/dst" 2>>"$log")" >>"$stops"
        kill "$busy"
        run=$((run + 1))
    done
    rm -rf "$work/src" "$work/dst"
}
stop_cases="inside-a-large-file between-small-files"
if [ -z "$only" ]; then
    stop_runs inside-a-large-file flat 2 1073741824 300
    stop_runs between-small-files camera 200000 0 3000
fi

values() { # TREE MODE KEY
    awk -v tree="tree=$1" -v mode="mode=$2" -v key="$3=" '$1 == tree && $4 == mode {
        for (i = 2; i <= NF; i++) if (index($i, key) == 1) print substr($i, length(key) + 1) }' "$samples"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -n | tail -n 1; }
fastest() { sort -n | head -n 1; }
pair_ratios() { # TREE [MODE [KEY [BASE]]]
    awk -v tree="tree=$1" -v mode="mode=${2:-merge}" -v key="${3:-seconds}=" -v base="mode=${4:-bare}" '$1 == tree {
            split($3, p, "="); for (i = 5; i <= NF; i++) if (index($i, (($4 == mode) ? key : "seconds=")) == 1) t[p[2], $4] = substr($i, index($i, "=") + 1) }
        END { for (k in t) { split(k, q, SUBSEP); if (q[2] == mode && t[q[1], base] > 0) print t[k] / t[q[1], base] } }' "$samples"
}

# One line per tree: files, bare and merge medians, median pair ratio, lateness (median of runs, worst p99 and max),
# idle peak memory (median) and its growth during the merge (worst run), in KiB; Varrel's own CPU time (median); the
# confirmation's scan (median); the fastest merge and the fastest bare copy; click to end (median and pair ratio);
# the tuned bare copy (median) and the merge's pair ratio to it.
for tree in $trees; do
    echo "$tree $(values "$tree" bare files | head -n 1)" \
        "$(values "$tree" bare seconds | median) $(values "$tree" merge seconds | median)" \
        "$(pair_ratios "$tree" | median) $(values "$tree" lateness late_median_ms | median)" \
        "$(values "$tree" lateness late_p99_ms | largest) $(values "$tree" lateness late_max_ms | largest)" \
        "$(values "$tree" merge idle_kb | median) $(values "$tree" merge growth_kb | largest)" \
        "$(values "$tree" merge cpu_seconds | median) $(values "$tree" merge scan_seconds | median)" \
        "$(values "$tree" merge seconds | fastest) $(values "$tree" bare seconds | fastest)" \
        "$(values "$tree" at-once click_seconds | median) $(pair_ratios "$tree" at-once click_seconds | median)" \
        "$(values "$tree" tuned seconds | median) $(pair_ratios "$tree" merge seconds tuned | median)"
done >"$figures"

machine() {
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    memory=$(free -h | awk '/^Mem:/ { print $2 }')
    echo "Machine: $cpu, $(nproc) cores, $memory memory, $(uname -sr). Run on $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo "Load average (1, 5, 15 min) before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo "The machine is shared: other builds may have run at the same time."
}

report() {
    echo "# Merge benchmark"
    echo
    machine
    echo
    if [ "$shrink" -gt 1 ]; then
        echo "Quick run: tiny trees, one pair each. It shows that the script works; its figures say nothing."
    else
        echo "Each tree: one warm-up round, left out, then $pairs rounds of a bare copy, a merge answered once its summary is in,"
        echo "and a merge answered at once, each into a fresh destination ($quick_pairs rounds for large, names and scale-10k,"
        echo "which copy in well under a second, $big_pairs for nested-1m and flat-500k); the order turns from round to round."
        echo "Then $late_runs merges with the lateness timer (one for nested-1m and flat-500k)."
    fi
    echo "Bare copy: \`sh -c 'cp -R -v -- \"\$1\"/* \"\$2\"' sh SRC DST\`, output read through a pipe and discarded;"
    echo "for camera-200k (200,000 empty files with 42-character names) and flat-500k (500,000 empty files in one folder),"
    echo "too many for one command line:"
    echo "\`find SRC -mindepth 1 -maxdepth 1 ! -name '.*' -exec cp -R -v -t DST -- {} +\`."
    echo "Merge: Varrel's main window, offscreen, with its progress display, from the Start answer to the end of the copy;"
    echo "no lateness timer runs in these merges."
    echo "Click to end: Merge clicked and Start answered as soon as it is asked, to the end of the copy: what a user who does"
    echo "not wait for the summary waits, the count included. click/bare: median of its ratios to the same round's bare copy."
    echo "Scan: what the confirmation counts off the user-interface thread, from the press on Merge to its summary; Start is"
    echo "answered once the summary is there, as by a person who reads it, so the scan does not run during the merge."
    echo "Lateness: of a 1 ms timer from the press on Merge, scan included, to the end of the merge, in merges of their own"
    echo "($late_runs a tree); median of the runs' medians, p99 and max of the worst run."
    echo "Memory: peak resident memory (VmHWM) when idle with the window shown, and its growth by the end (worst run)."
    echo "Varrel CPU: the merging process's own user and system time during the merge, cp's not included (median)."
    echo
    echo "Tuned cp: the bare copy with the settings of glibc's allocator that the merge gives cp (GLIBC_TUNABLES), so that"
    echo "cp keeps its copy buffer instead of mapping it anew for each file. merge/tuned: median of the merge's ratios to it."
    echo "What the merge gains over the bare copy that the tuned copy gains as well is cp's own, not the merge's."
    echo "Fastest: the fastest merge over the fastest bare copy, the figure least touched by other work on the machine."
    echo
    echo "| tree | files | bare cp, s | merge, s | merge/bare | fastest | click to end, s | click/bare | tuned cp, s | merge/tuned | lateness median, ms | p99, ms | max, ms | idle, MiB | growth, MiB | Varrel CPU, s | scan, s |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    awk '{ printf "| %s | %d | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f | %.1f | %.2f | %.3f | %.3f |\n",
           $1, $2, $3, $4, $5, $13 / $14, $15, $16, $17, $18, $6, $7, $8, $9 / 1024, $10 / 1024, $11, $12 }' "$figures"
    echo
    # The figures across trees, and the stops, belong to the whole run.
    if [ -z "$only" ]; then
        echo "Time per file, nested tree of 1 KiB files, 100 to a folder:"
        echo
        echo "| files | merge, µs per file | relative to 10k | bare cp, µs per file |"
        echo "|---:|---:|---:|---:|"
        awk '/^scale-10k|^tree-100k|^scale-50k/ { n[$1] = $2; merge[$1] = $4 / $2; bare[$1] = $3 / $2 }
             END { split("scale-10k scale-50k tree-100k", order, " ")
                   for (i = 1; i <= 3; i++) { t = order[i]
                       printf "| %d | %.1f | %.2f | %.1f |\n", n[t], merge[t] * 1e6, merge[t] / merge["scale-10k"], bare[t] * 1e6 } }' "$figures"
        echo
        echo "| target | measured | met |"
        echo "|---|---|---|"
        awk 'function met(ok) { return ok ? "yes" : "no" }
             { if ($5 > ratio) { ratio = $5; ratioTree = $1 }; if ($7 > p99) p99 = $7; if ($8 > worst) worst = $8
               if ($13 / $14 > fast) { fast = $13 / $14; fastTree = $1 }
               if ($1 == "tree-100k") { growth = $10 / 1024; scan = $12 }
               if ($1 ~ /^scale-10k|^scale-50k|^tree-100k/) perFile[$1] = $4 / $2 }
             END { low = high = 1
                   for (t in perFile) { r = perFile[t] / perFile["scale-10k"]; if (r < low) low = r; if (r > high) high = r }
                   printf "| merge ≤ 1.05 × bare cp on every tree | worst %.3f (%s) | %s |\n", ratio, ratioTree, met(ratio <= 1.05)
                   printf "| the same, fastest merge against fastest bare copy | worst %.3f (%s) | %s |\n", fast, fastTree,
                          met(fast <= 1.05)
                   printf "| lateness p99 ≤ 30 ms | worst %.2f ms | %s |\n", p99, met(p99 <= 30)
                   printf "| lateness max ≤ 100 ms | worst %.2f ms | %s |\n", worst, met(worst <= 100)
                   printf "| memory growth ≤ 10 MiB on tree-100k | %.2f MiB | %s |\n", growth, met(growth <= 10)
                   printf "| time per file within ±20 %% from 10k to 100k | %.2f to %.2f of the 10k figure | %s |\n",
                          low, high, met(low >= 0.8 && high <= 1.2)
                   printf "| scan of tree-100k done while the confirmation is open | %.3f s | (no target) |\n", scan
                   printf "| camera-200k merge ≤ 1.05 × find -exec cp | %.3f | %s |\n", camera, met(camera <= 1.05) }
             $1 == "camera-200k" { camera = $5 }' "$figures"
        echo
        echo "Stopping a merge: from the Stop answer until the last cp of the merge has ended ($pairs runs each)."
        echo "inside-a-large-file: two files of 1 GiB, stopped 0.3 s after Start, while cp writes one of them;"
        echo "between-small-files: camera-200k, stopped 3 s after Start."
        echo
        echo "Lateness: of a 1 ms timer from the Stop answer to the merge's end, with a busy loop on the second core;"
        echo "the worst run's p99 and max."
        echo
        echo "| case | runs stopped | median, ms | max, ms | lateness p99, ms | lateness max, ms |"
        echo "|---|---:|---:|---:|---:|---:|"
        for case in $stop_cases; do
            awk -v c="case=$case" '$1 == c { n++; split($4, o, "="); split($5, t, "="); split($6, p, "="); split($7, m, "=")
                    if (o[2] == 1) { k++; v[k] = t[2]; if (p[2] > p99) p99 = p[2]; if (m[2] > late) late = m[2] } }
                END { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
                      med = k ? ((k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2) : 0
                      printf "| %s | %d of %d | %.1f | %.1f | %.2f | %.2f |\n", substr(c, 6), k, n, med, k ? v[k] : 0, p99, late }' "$stops"
        done
        echo
        awk '{ split($4, o, "="); split($6, p, "="); split($7, m, "=")
               if (o[2] == 1) { k++; if (p[2] > p99) p99 = p[2]; if (m[2] > late) late = m[2] } }
            END { if (!k) { print "Targets during a stop: no run was stopped, nothing measured."; exit }
                  printf "Targets during a stop: lateness p99 ≤ 30 ms: worst %.2f ms, %s; max ≤ 100 ms: worst %.2f ms, %s.\n",
                         p99, p99 <= 30 ? "met" : "NOT met", late, late <= 100 ? "met" : "NOT met" }' "$stops"
        echo
    fi
    echo "Every round, bare cp / merge / click to end of the merge answered at once / tuned cp, in seconds:"
    echo
    echo "| tree | rounds |"
    echo "|---|---|"
    for tree in $trees; do
        echo "| $tree | $(awk -v tree="tree=$tree" '$1 == tree && $4 != "mode=lateness" { split($3, p, "=")
                for (i = 5; i <= NF; i++) if (index($i, ($4 == "mode=at-once") ? "click_seconds=" : "seconds=") == 1) t[p[2], $4] = substr($i, index($i, "=") + 1)
                if (p[2] > last) last = p[2] }
            END { for (i = 1; i <= last; i++) printf "%s%.3f / %.3f / %.3f / %.3f", (i > 1) ? ", " : "", t[i, "mode=bare"], t[i, "mode=merge"], t[i, "mode=at-once"], t[i, "mode=tuned"] }' "$samples") |"
    done
    echo
    echo "Figures from one run, not a test."
}

report >"$out"
if [ "${2:-full}" = --trees ]; then
    cat "$out"
    exit 0
fi
echo >>"$out"
if [ "$shrink" -gt 1 ]; then undo_size="1 100"; else undo_size=$pairs; fi
# Keep File Times: the first merge against cp --preserve=timestamps, the second against rsync -a finding nothing to do.
# shellcheck disable=SC2086
{
    sh "$here/undo.sh" "$build" $undo_size
    echo
    sh "$here/keep_times.sh" "$build" $undo_size
} >>"$out"
check_size=--full; [ "$shrink" -eq 1 ] || check_size=--quick
echo >>"$out"; sh "$here/check_copies.sh" "$build" "$check_size" >>"$out"
# Merges shared between several cp processes, against one cp, on tmpfs and on the disk (bench/parallel.sh).
printf '\n' >>"$out" && sh "$here/parallel.sh" "$build" "$([ "$shrink" -gt 1 ] && echo --quick || echo full)" >>"$out"
if local_build; then
    echo >>"$out"
    sh "$here/launch.sh" "$build" "$launch_rounds" >>"$out"
else
    printf '\nLaunch not measured: this build does not send its version check to 127.0.0.1.\n' >>"$out"
fi
cat "$out"
