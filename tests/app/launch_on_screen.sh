#!/bin/sh
# Starts the built program on a real X server (Xvfb, started here) with and without the "parm" marker, checks that
# the startup window, the welcome window and the main window appear in that order, and saves a screenshot of each.
# Usage: launch_on_screen.sh VARREL_EXECUTABLE RESOURCES_DIR SCREENSHOT_DIR
set -eu
executable=$1
resources=$2
shots=$3
fakes=$(cd "$(dirname "$0")/../support" && pwd)
mkdir -p "$shots"
. "$(dirname "$0")/../support/x_session.sh"
# Made by x_session.sh; named here so that a checker reading this file alone knows it.
work=${work:?x_session.sh makes the scratch folder}

# A tree of our own, so the marker can come and go without touching the build; the translations lie beside the
# pictures, as in the build.
mkdir -p "$work/app/bin" "$work/app/Resources" "$work/app/translations"
cp "$executable" "$work/app/bin/varrel"
cp "$resources"/*.jpg "$work/app/Resources/"
cp "$resources"/../translations/*.qm "$work/app/translations/"

start_xvfb


shot() {
    import -window "$2" "$shots/$1.png"
}

# The slow cp takes a few seconds over the one large file, so that the merge is seen under way. The locale is C, as
# in a session without LANG, whose texts must read as English ones do; the record of kept files stays in $work.
launch() {
    mkdir -p "$work/state"
    env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES XDG_STATE_HOME="$work/state" PATH="$fakes/slow:$PATH" \
        VARREL_TEST_SLOW_STEP=0.6 "$work/app/bin/varrel" >"$work/varrel.log" 2>&1 &
    varrel_pid=$!
}

# The first visible window that is none of those named, e.g. a file dialog that just opened; waits up to $1 tenths
# of a second while the program runs.
find_other_window() {
    tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            case " $* " in *" $id "*) continue ;; esac
            echo "$id"
            return 0
        done
        kill -0 "$varrel_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# What a failure needs to be understood: the windows on screen, a picture of the screen and what the program said.
fail_with_screen() {
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        echo "window $id: $(xdotool getwindowname "$id") $(xwininfo -id "$id" | sed -n 's/.*-geometry //p')" >&2
    done
    import -window root "$shots/failure.png" || true
    kill -0 "$varrel_pid" 2>/dev/null || echo "the program has ended" >&2
    sed 's/^/varrel: /' "$work/varrel.log" >&2
    describe_x_server
    fail "$@"
}

# Clicks at x, y of the main window's content area, which sits under the menu bar.
click_content() {
    menu_height=$(($(xwininfo -id "$1" | sed -n 's/.*Height: //p') - 400))
    xdotool mousemove --window "$1" "$2" $(($3 + menu_height)) click 1
}

choose_folder() {
    window=$1 x=$2 folder=$3
    # Under a loaded X server a click can go astray; a second one is safe while no other window is up.
    click_content "$window" "$x" 128
    chooser=$(find_other_window 50 "$window") || {
        click_content "$window" "$x" 128
        chooser=$(find_other_window 200 "$window")
    } || fail_with_screen "no folder chooser"
    xdotool windowfocus --sync "$chooser" key ctrl+a type "$folder"
    xdotool key Return
    for _ in $(seq 50); do xwininfo -id "$chooser" 2>/dev/null | grep -q IsViewable || return 0; sleep 0.1; done
    fail_with_screen "the folder chooser did not close"
}

# Toggles the checkable File menu item that lies $2 enabled items up from the menu's end, wrapping round from its top.
toggle_menu_item() {
    xdotool windowfocus --sync "$1" key alt+f
    sleep 0.5
    for _ in $(seq "$2"); do xdotool key Up; done
    xdotool key Return
    sleep 0.3
}

# Waits up to $2 tenths of a second for file $1 to hold the text $3.
wait_for_text() {
    for _ in $(seq "$2"); do
        [ "$(cat "$1" 2>/dev/null)" = "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

# Merge confirmed from the message dialog, once its summary of the merge is in.
merge() {
    click_content "$1" 256 330
    dialog=$(find_window Varrel 300 10) || fail_with_screen "no confirmation dialog"
    sleep 1
    [ -z "${2:-}" ] || shot "$2" "$dialog"
    xdotool windowfocus --sync "$dialog" key Return
}

use_main_window() {
    main=$1
    mkdir -p "$work/source/sub" "$work/destination"
    echo one >"$work/source/a.txt"
    echo two >"$work/source/sub/b.txt"
    head -c 3000000 /dev/urandom >"$work/source/large.bin"
    echo old >"$work/destination/a.txt"
    choose_folder "$main" 128 "$work/source"
    choose_folder "$main" 384 "$work/destination"
    shot main-window-chosen "$main"

    merge "$main" message-dialog
    sleep 3.5
    [ ! -e "$work/destination/sub/b.txt" ] || fail_with_screen "the slow copy ended too soon for the screenshot"
    shot main-window-merging "$main"
    # The figures are in the title, which a window manager and the task bar show; Xvfb alone draws no title bar.
    title=$(xdotool getwindowname "$main")
    case $title in *" of 4 items · "*"% · "*" - Varrel") ;; *) fail_with_screen "no progress in the title: $title" ;; esac
    echo "$title" >"$shots/main-window-merging-title.txt"

    # Paused inside the large file, then let go on.
    xdotool windowfocus --sync "$main" key ctrl+p
    sleep 0.5
    title=$(xdotool getwindowname "$main")
    case $title in "Paused · "*" - Varrel") ;; *) fail_with_screen "no pause in the title: $title" ;; esac
    shot main-window-paused "$main"
    xdotool windowfocus --sync "$main" key ctrl+p
    for _ in $(seq 100); do kill -0 "$varrel_pid" 2>/dev/null || break; [ -e "$work/destination/sub/b.txt" ] && break; sleep 0.1; done
    sleep 0.5
    [ "$(cat "$work/destination/sub/b.txt")" = two ] || fail_with_screen "the merge did not copy the sub-folder"
    cmp -s "$work/source/large.bin" "$work/destination/large.bin" || fail_with_screen "the merge did not copy the large file"

    # A source that has gone away reads as a failure, and the status bar lists what failed.
    rm -rf "$work/source"
    sleep 1
    merge "$main"
    sleep 1
    shot main-window-failed "$main"

    # With replaced files kept and the copies checked: a merge that replaces a.txt, checked, then undone.
    mkdir -p "$work/source/sub"
    echo newer >"$work/source/a.txt"
    echo three >"$work/source/sub/c.txt"
    sleep 1
    toggle_menu_item "$main" 1
    toggle_menu_item "$main" 4
    merge "$main"
    wait_for_text "$work/destination/a.txt" 100 newer || fail_with_screen "the second merge did not replace a.txt"
    sleep 2
    [ "$(cat "$work/destination/a.txt.~1~")" = one ] || fail_with_screen "Keep Replaced Files did not keep a.txt"
    shot main-window-checked "$main"
    xdotool windowfocus --sync "$main" key ctrl+z
    # Where Undo asks first, its question is taken and answered with its confirming button, the rightmost.
    for _ in $(seq 50); do
        [ "$(cat "$work/destination/a.txt")" = one ] && break
        if question=$(find_other_window 1 "$main"); then
            sleep 0.5
            shot undo-question "$question"
            width=$(xwininfo -id "$question" | sed -n 's/.*Width: //p')
            height=$(xwininfo -id "$question" | sed -n 's/.*Height: //p')
            xdotool mousemove --window "$question" $((width - 75)) $((height - 30)) click 1
        fi
        sleep 0.1
    done
    wait_for_text "$work/destination/a.txt" 50 one || fail_with_screen "Undo did not put a.txt back"
    sleep 1
    if [ -e "$work/destination/a.txt.~1~" ] || [ -e "$work/destination/sub/c.txt" ]; then
        fail_with_screen "Undo left what the merge made or kept"
    fi
    shot main-window-undone "$main"

    # Folders of the source where the destination has files: cp refuses each, and the status bar lists its lines.
    mkdir -p "$work/source/Photos" "$work/source/Music"
    echo photo >"$work/source/Photos/p.jpg"
    echo song >"$work/source/Music/s.ogg"
    echo not-a-folder >"$work/destination/Photos"
    echo not-a-folder >"$work/destination/Music"
    merge "$main"
    sleep 2
    click_content "$main" 256 380
    list=$(find_other_window 50 "$main") || fail_with_screen "no list of what failed"
    sleep 0.5
    shot error-list "$list"
    xdotool windowfocus --sync "$list" key ctrl+w
    for _ in $(seq 50); do xwininfo -id "$list" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done

    xdotool windowfocus --sync "$main" key ctrl+q
    for _ in $(seq 100); do kill -0 "$varrel_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$varrel_pid" 2>/dev/null && fail_with_screen "Ctrl+Q did not end the program"
    wait "$varrel_pid" || fail_with_screen "the program exited with an error"
}

# Without the marker: startup window, then welcome window, then the main window.
launch
startup=$(find_window Varrel 600 15) || fail_with_screen "no startup window"
shot startup-window "$startup"
[ -z "$(find_window Welcome 460 0)" ] || fail_with_screen "welcome window shown together with the startup window"
welcome=$(find_window Welcome 460 15) || fail_with_screen "no welcome window after the startup window"
xwininfo -id "$startup" 2>/dev/null | grep -q "IsViewable" && fail_with_screen "startup window still shown with the welcome window"
[ -z "$(find_window Varrel 512 0)" ] || fail_with_screen "main window shown before the welcome window closed"
shot welcome-window "$welcome"
xdotool windowfocus --sync "$welcome" key Return
main=$(find_window Varrel 512 20) || fail_with_screen "no main window after the welcome window"
shot main-window "$main"
use_main_window "$main"
varrel_pid=""

# With the marker: the welcome window comes first.
touch "$work/app/Resources/parm"
launch
welcome=$(find_window Welcome 460 15) || fail_with_screen "no welcome window with the marker"
[ -z "$(find_window Varrel 600 0)" ] || fail_with_screen "startup window shown although the marker is present"
xdotool windowfocus --sync "$welcome" key Return
find_window Varrel 512 20 >/dev/null || fail_with_screen "no main window with the marker"
echo "PASS: launch order with and without the marker; screenshots in $shots"
