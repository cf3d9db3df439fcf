#!/bin/sh
# Times Varrel's launch against the smallest Qt Widgets program that shows a window, from exec to the first window on
# screen, on a private Xvfb, and prints a Markdown section for bench/RESULTS.md.
#   sh bench/launch.sh BUILD_DIR ROUNDS
# The build must send its version check to 127.0.0.1 (as the test build does).
set -eu

# On a private session bus, as a desktop session has one. Without any bus, libdbus tries to start one through
# dbus-launch at every start, when Qt's event loop sets up accessibility: before Varrel's first window, which opens
# from the loop, and after the empty window, which is shown before it.
if [ -z "${VARREL_LAUNCH_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
    VARREL_LAUNCH_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi

usage="usage: sh bench/launch.sh BUILD_DIR ROUNDS"
build=${1:?$usage}
rounds=${2:?$usage}
timer=$build/bin/varrel_bench_launch
empty=$build/bin/varrel_bench_empty_window
for file in "$timer" "$empty" "$build/bin/varrel"; do
    [ -x "$file" ] || { echo "$file is missing: build it first" >&2; exit 2; }
done
# The launch is over before the version check would start, but the program must still never ask anyone but us.
grep -q '^VARREL_VERSION_URL:STRING=http://127\.0\.0\.1[:/]' "$build/CMakeCache.txt" || {
    echo "$build does not send its version check to 127.0.0.1: use the test build (scripts/test.sh)" >&2
    exit 2
}

# The tests' X session: a scratch folder $work and a private Xvfb, both gone at exit.
. "$(dirname "$0")/../tests/support/x_session.sh"
# Made by x_session.sh; named here so that a checker reading this file alone knows it.
work=${work:?x_session.sh makes the scratch folder}
trap 'exit 130' INT TERM

# Two copies of the program's tree, the second with the marker that leaves out the startup window.
for tree in plain marked; do
    mkdir -p "$work/$tree/bin" "$work/$tree/Resources" "$work/$tree/translations"
    cp "$build/bin/varrel" "$work/$tree/bin/"
    cp "$build"/Resources/*.jpg "$work/$tree/Resources/"
    cp "$build"/translations/*.qm "$work/$tree/translations/" 2>/dev/null || true
done
touch "$work/marked/Resources/parm"

start_xvfb
mkdir -m 0700 "$work/runtime"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM XDG_RUNTIME_DIR

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
samples=$work/samples
: >"$samples"
launch() { # NAME PROGRAM ROUND
    line=$("$timer" "$2") || { echo "$2 showed no window" >&2; exit 1; }
    [ "$3" -eq 0 ] || echo "$1 $3 $line" >>"$samples"
}
# Round 0 warms the disk cache for all three and is not kept; then each round starts every program once in turn.
round=0
while [ "$round" -le "$rounds" ]; do
    launch empty "$empty" "$round"
    launch varrel "$work/plain/bin/varrel" "$round"
    launch marked "$work/marked/bin/varrel" "$round"
    round=$((round + 1))
done

# One line per program: name, median, min and max in ms, the median of its per-round ratios to the empty window
# (each round's programs ran back to back, so a ratio sees little of the load that shifts between rounds), and the
# title of its first window.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for name in empty varrel marked; do
    times=$(awk -v name="$name" '$1 == name { sub("seconds=", "", $3); print $3 * 1000 }' "$samples" | sort -n)
    ratio=$(awk -v name="$name" '{ sub("seconds=", "", $3) } $1 == "empty" { base[$2] = $3 } $1 == name { t[$2] = $3 }
                END { for (r in t) print t[r] / base[r] }' "$samples" | median)
    title=$(awk -v name="$name" '$1 == name { sub("title=", "", $4); print $4; exit }' "$samples")
    echo "$name $(echo "$times" | median) $(echo "$times" | head -n 1) $(echo "$times" | tail -n 1) $ratio $title"
done >"$work/figures"

echo "# Launch benchmark"
echo
echo "Run on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores. Load average (1, 5, 15 min) before: $load_before;" \
    "after: $(cut -d' ' -f1-3 /proc/loadavg). The machine is shared: other builds may have run at the same time."
echo
echo "From exec to the first window on screen: \`varrel_bench_launch\`, an X client of its own, starts the program and"
echo "waits for the X server to map the program's first top-level window, then ends the program. Private Xvfb, no"
echo "window manager, Qt's xcb platform. Every program is started once to warm the disk cache (not kept); then, $rounds"
echo "times over, each of them is started once in turn, so all of them run from the same warm cache."
if [ -n "${VARREL_LAUNCH_BUS:-}" ]; then
    echo "A private session bus (\`dbus-run-session\`), as a desktop session has, with no accessibility service on it."
else
    echo "No session bus (dbus-run-session is missing): each start also tries to launch one, which Varrel waits for."
fi
echo
echo "| program | first window | median, ms | min, ms | max, ms | / empty window, median of the rounds | min / empty's min |"
echo "|---|---|---:|---:|---:|---:|---:|"
awk '$1 == "empty" { fastest = $3 }
     { name = ($1 == "empty") ? "empty Qt Widgets window (`varrel_bench_empty_window`)" : \
              ($1 == "varrel") ? "Varrel" : "Varrel with the \"parm\" marker"
       printf "| %s | %s | %.1f | %.1f | %.1f | %.2f | %.2f |\n", name, $6, $2, $3, $4, ($1 == "empty") ? 1 : $5, $3 / fastest }' \
    "$work/figures"
echo
echo "| target | measured | met |"
echo "|---|---|---|"
awk '$1 == "varrel" { plain = $5 } $1 == "marked" { marked = $5 }
     END { printf "| Varrel ≤ 1.5 × the empty window | %.2f × without the marker, %.2f × with it | %s |\n",
                  plain, marked, (plain <= 1.5 && marked <= 1.5) ? "yes" : "no" }' "$work/figures"
