# shellcheck shell=sh
# Sourced by the scripts that run the real program on a real X server: a scratch folder $work, removed at exit
# together with the X server and the program ($varrel_pid), and fail.

work=$(mktemp -d)
xvfb_pid=""
varrel_pid=""
cleanup() {
    [ -z "$varrel_pid" ] || kill "$varrel_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display and points DISPLAY at it. Without -noreset the server starts itself over each time its
# last client leaves, as the program does between two launches; a client that comes during that can find no server.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
}

# What the X server said, and whether it still runs: for a failure where the program could not reach it.
describe_x_server() {
    [ -z "$xvfb_pid" ] || kill -0 "$xvfb_pid" 2>/dev/null || echo "Xvfb has ended" >&2
    sed 's/^/Xvfb: /' "$work/xvfb.log" >&2 2>/dev/null || true
}

# Prints the id of the visible window with this exact title and width, waiting up to $3 seconds while the program
# ($varrel_pid) runs.
find_window() {
    title=$1 width=$2 seconds=$3
    end=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -le "$end" ]; do
        for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
            if xwininfo -id "$id" | grep -q "Width: $width\$"; then
                echo "$id"
                return 0
            fi
        done
        kill -0 "$varrel_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
