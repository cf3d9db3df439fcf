#!/bin/sh
# Times merges that Varrel shares between several cp processes against one bare cp of the same tree, in alternating
# pairs, on tmpfs and on the disk, with rsync -a beside them on the nested tree; prints a Markdown section.
#   sh bench/parallel.sh BUILD_DIR           full size, five pairs a tree: some minutes and about 4 GB on each
#   sh bench/parallel.sh BUILD_DIR --quick   tiny trees, one pair: the script works; its figures mean nothing
#   PARALLEL_TREES="nested-100 nested-100-busy" sh bench/parallel.sh BUILD_DIR   only these trees, full size
#   PARALLEL_PLACES=tmpfs (or disk) sh bench/parallel.sh BUILD_DIR   only there
# bench/run.sh runs it and appends its section to bench/RESULTS.md.
set -eu

usage="usage: sh bench/parallel.sh BUILD_DIR [--quick]"
build=${1:?$usage}
driver=$build/bin/varrel_bench_merge
[ -x "$driver" ] || { echo "$driver is missing: build the varrel_bench_merge target first" >&2; exit 2; }
case ${2:-full} in
--quick) pairs=1 shrink=1000 need_kb=10000 ;;
full) pairs=5 shrink=1 need_kb=4500000 ;;
*) echo "$usage" >&2; exit 2 ;;
esac

LC_ALL=C.UTF-8
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LC_ALL QT_QPA_PLATFORM
# A cp per core, as the merge chooses, up to four.
cores=$(nproc)
[ "$cores" -le 4 ] || cores=4

samples=$(mktemp)
work=
trap 'rm -f "$samples"; [ -z "$work" ] || rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Whether the folder's disk calls itself rotational, through a partition to its disk.
rotational() {
    number=$(stat -c '%d' "$1")
    block=$(readlink -f "/sys/dev/block/$((number >> 8 & 0xfff)):$((number & 0xff | (number >> 12 & 0xfff00)))" 2>/dev/null) || return 1
    [ -e "$block/partition" ] && block=${block%/*}
    [ "$(cat "$block/queue/rotational" 2>/dev/null)" = 1 ]
}

entries() { find "$1" | wc -l; }

copy_once() { # LOCATION TREE PAIR MODE
    rm -rf "$work/dst"
    mkdir "$work/dst"
    sync
    case $4 in
    bare) line=$("$driver" --bare "$work/src" "$work/dst") ;;
    rsync) line=$("$driver" --bare-rsync "$work/src" "$work/dst" | sed 's/^mode=bare /mode=rsync /') ;;
    *)
        # Empty, or one word: the count set for the merge.
        # shellcheck disable=SC2086
        line=$(env $merge_env "$driver" "$work/src" "$work/dst")
        ;;
    esac || { echo "$4 copy of $2 on $1 failed: $line" >&2; exit 1; }
    copied=$(entries "$work/dst")
    [ "$copied" -eq "$expected" ] || { echo "$4 copy of $2 on $1 made $copied entries, not $expected" >&2; exit 1; }
    # Pair 0 is the warm-up: the first large copy into a file system pays for what a later one finds ready.
    if [ "$3" -gt 0 ]; then echo "location=$1 tree=$2 pair=$3 $line" >>"$samples"; fi
}

measure() { # LOCATION TREE LAYOUT FILES BYTES DEEPER MODES
    case " ${PARALLEL_TREES:-$2} " in *" $2 "*) ;; *) return 0 ;; esac
    files=$(($4 / shrink))
    bytes=$5
    [ "$files" -ge 2 ] || files=2
    if [ "$shrink" -gt 1 ] && [ "$bytes" -gt 65536 ]; then bytes=65536; fi
    echo "== $2 on $1: $files files of $bytes bytes ($3${6:+, in one folder})" >&2
    rm -rf "$work/src"
    mkdir "$work/src"
    "$driver" --generate "$3" "$files" "$bytes" "$work/src${6:+/all}"
    expected=$(entries "$work/src")
    modes=$7
    # A busy loop takes a core through every copy of the tree, as other work on the machine would.
    busy_loop=
    case $2 in *-busy) sh -c 'while :; do :; done' & busy_loop=$! ;; esac
    pair=0
    while [ "$pair" -le "$pairs" ]; do
        # The order turns from pair to pair, so that a load that grows or fades favours no side.
        # The modes are fixed words.
        # shellcheck disable=SC2086
        set -- $modes
        turn=$((pair % $#))
        while [ "$turn" -gt 0 ]; do
            first=$1
            shift
            set -- "$@" "$first"
            turn=$((turn - 1))
        done
        for mode do copy_once "$location" "$tree" "$pair" "$mode"; done
        pair=$((pair + 1))
    done
    [ -z "$busy_loop" ] || kill "$busy_loop"
    rm -rf "$work/src" "$work/dst"
}

run_location() { # LOCATION FOLDER
    location=$1
    work=$(mktemp -d -p "$2")
    available_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
    if [ "$available_kb" -lt "$need_kb" ]; then
        echo "not enough room in $work: $available_kb KiB free, $need_kb KiB needed" >&2
        exit 2
    fi
    # A virtual disk may call itself rotational, where the merge keeps one cp: the count is set for it.
    merge_env=
    if rotational "$work"; then merge_env="VARREL_COPY_PROCESSES=$cores"; fi
    echo "choice location=$location env=${merge_env:-automatic}" >>"$samples"
    tree=nested-100; measure "$location" "$tree" wide 50000 1024 "" "bare merge rsync"
    tree=two-1g; measure "$location" "$tree" flat 2 1073741824 "" "bare merge"
    tree=one-folder; measure "$location" "$tree" wide 50000 1024 yes "bare merge"
    tree=flat-50k; measure "$location" "$tree" flat 50000 1024 "" "bare merge"
    # The count chosen by the load: with a core taken, two cp would only compete.
    if [ -z "$merge_env" ]; then
        tree=nested-100-busy; measure "$location" "$tree" wide 50000 1024 "" "bare merge"
        tree=flat-50k-busy; measure "$location" "$tree" flat 50000 1024 "" "bare merge"
    fi
    # Three and four processes on two cores, for the record: the merge chooses one per core.
    if [ "$location" = tmpfs ] && [ "$shrink" -eq 1 ]; then
        for count in 3 4; do
            merge_env="VARREL_COPY_PROCESSES=$count"
            tree=nested-100-n$count
            measure "$location" "$tree" wide 50000 1024 "" "bare merge"
        done
    fi
    rm -rf "$work"
    work=
}

places=${PARALLEL_PLACES:-tmpfs disk}
case " $places " in *" tmpfs "*) if [ -d /dev/shm ] && [ -w /dev/shm ]; then run_location tmpfs /dev/shm; fi ;; esac
case " $places " in *" disk "*) run_location disk "${TMPDIR:-/tmp}" ;; esac

# Medians of a mode's seconds and of the per-pair ratios against the bare copy.
median() { sort -n | awk '{ v[NR] = $1 } END { if (!NR) print 0; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { # LOCATION TREE MODE KEY
    awk -v l="location=$1" -v t="tree=$2" -v m="mode=$3" -v k="$4=" '$1 == l && $2 == t && $4 == m {
        for (i = 5; i <= NF; i++) if (index($i, k) == 1) print substr($i, length(k) + 1) }' "$samples"
}
ratios() { # LOCATION TREE MODE AGAINST
    awk -v l="location=$1" -v t="tree=$2" -v m="mode=$3" -v a="mode=$4" '$1 == l && $2 == t {
            split($3, p, "="); for (i = 5; i <= NF; i++) if (index($i, "seconds=") == 1) s[p[2], $4] = substr($i, 9) }
        END { for (k in s) { split(k, q, SUBSEP); if (q[2] == m && s[q[1], a] > 0) print s[k] / s[q[1], a] } }' "$samples"
}
target() { # TREE LOCATION
    case $1 in
    nested-100) echo 0.70 ;;
    two-1g) echo 0.60 ;;
    one-folder) echo 0.85 ;;
    flat-50k) if [ "$2" = tmpfs ]; then echo 1.02; else echo 1.00; fi ;;
    nested-100-busy | flat-50k-busy) echo 1.02 ;;
    *) echo - ;;
    esac
}

echo "# Shared merge benchmark"
echo
echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores. Load average (1, 5, 15 min) before: $load_before; after:"
echo "$(cut -d' ' -f1-3 /proc/loadavg). The machine is shared: other builds may have run at the same time."
echo
if [ "$shrink" -gt 1 ]; then
    echo "Quick run: tiny trees, one pair each. It shows that the script works; its figures say nothing."
else
    echo "Each tree: one warm-up pair, left out, then $pairs pairs of the bare single cp and Varrel's merge in one run, each into a fresh destination, the order"
    echo "turning from pair to pair; the nested tree also with \`rsync -a\` in each round."
fi
echo "Trees: nested-100, 50,000 files of 1 KiB, 100 to a folder, under 100 top-level folders; two-1g, two files of 1 GiB;"
echo "one-folder, the nested tree inside one top-level folder; flat-50k, 50,000 files of 1 KiB in one folder;"
echo "nested-100-busy and flat-50k-busy, the nested and the flat tree with a busy loop taking a core through every copy,"
echo "bare and merge alike."
echo "Bare copy: \`sh -c 'cp -R -v -- \"\$1\"/* \"\$2\"' sh SRC DST\`. Merge: Varrel's main window, offscreen, from the Start"
echo "answer to the end of the copy. tmpfs is /dev/shm; the disk is ${TMPDIR:-/tmp}."
for location in tmpfs disk; do
    choice=$(awk -v l="location=$location" '$1 == "choice" && $2 == l { print substr($3, 5) }' "$samples")
    [ -z "$choice" ] || echo "Merge on $location: ${choice}$([ "$choice" = automatic ] || echo ", since the disk calls itself rotational")."
done
echo
echo "| storage | tree | cp processes | bare cp, s | merge, s | merge/bare | target | met |"
echo "|---|---|---:|---:|---:|---:|---:|---|"
for location in tmpfs disk; do
    for tree in nested-100 two-1g one-folder flat-50k nested-100-busy flat-50k-busy nested-100-n3 nested-100-n4; do
        [ -n "$(field "$location" "$tree" merge seconds)" ] || continue
        ratio=$(ratios "$location" "$tree" merge bare | median)
        goal=$(target "$tree" "$location")
        if [ "$goal" = - ]; then met="(no target)"; elif awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }'; then met=yes; else met=no; fi
        [ "$tree" = flat-50k ] && [ "$location" = disk ] && goal="< 1"
        printf '| %s | %s | %s | %.3f | %.3f | %.3f | %s | %s |\n' "$location" "$tree" \
            "$(field "$location" "$tree" merge processes | sort -u | tr '\n' ' ' | sed 's/ $//')" \
            "$(field "$location" "$tree" bare seconds | median)" "$(field "$location" "$tree" merge seconds | median)" \
            "$ratio" "${goal}" "$met"
    done
done
echo
echo "| storage | rsync -a, s | merge, s | merge/rsync | merge beats rsync |"
echo "|---|---:|---:|---:|---|"
for location in tmpfs disk; do
    [ -n "$(field "$location" nested-100 rsync seconds)" ] || continue
    ratio=$(ratios "$location" nested-100 merge rsync | median)
    printf '| %s | %.3f | %.3f | %.3f | %s |\n' "$location" "$(field "$location" nested-100 rsync seconds | median)" \
        "$(field "$location" nested-100 merge seconds | median)" "$ratio" \
        "$(awk -v r="$ratio" 'BEGIN { print (r < 1) ? "yes" : "no" }')"
done
echo
echo "Every pair, in seconds (bare / merge, and / rsync on nested-100):"
echo
echo "| storage | tree | pairs |"
echo "|---|---|---|"
awk '$1 ~ /^location=/ { split($1, l, "="); split($2, t, "="); split($3, p, "="); split($4, m, "=")
        for (i = 5; i <= NF; i++) if (index($i, "seconds=") == 1) s[l[2] " | " t[2], p[2], m[2]] = substr($i, 9)
        key = l[2] " | " t[2]; if (!(key in seen)) { seen[key] = 1; order[++n] = key }; if (p[2] > last[key]) last[key] = p[2] }
    END { for (j = 1; j <= n; j++) { k = order[j]; line = ""
              for (i = 1; i <= last[k]; i++) { one = sprintf("%.3f / %.3f", s[k, i, "bare"], s[k, i, "merge"])
                  if ((k SUBSEP i SUBSEP "rsync") in s) one = one sprintf(" / %.3f", s[k, i, "rsync"])
                  line = line (i > 1 ? ", " : "") one }
              printf "| %s | %s |\n", k, line } }' "$samples"
