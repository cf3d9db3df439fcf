#!/usr/bin/python3
"""Starts Varrel and follows its windows through the accessibility bus, as a screen reader sees them: the startup
window, then the welcome window (whose Start button it presses), then the main window, whose File menu's Quit it
chooses. Needs a session bus with the accessibility bus behind it (dbus-run-session).
Usage: watch_windows.py PROGRAM
Exit status: 0 when every window came in order and the program ended by itself with status 0, 1 otherwise."""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def shown_windows(pid):
    """(role, title) of each of the program's top-level windows that is on screen."""
    app = application(pid)
    if app is None:
        return []
    windows = []
    for index in range(app.get_child_count()):
        window = app.get_child_at_index(index)
        if window is not None and window.get_state_set().contains(Atspi.StateType.SHOWING):
            windows.append((window.get_role_name(), window.get_name()))
    return windows


def find(node, role, name):
    if node.get_role_name() == role and node.get_name() == name:
        return node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        found = child and find(child, role, name)
        if found:
            return found
    return None


def wait_for(process, expected, seconds):
    """Waits until the shown windows are exactly `expected`; fails when the program ends or time runs out."""
    end = time.monotonic() + seconds
    windows = []
    while time.monotonic() < end:
        if process.poll() is not None:
            fail(f"the program ended with status {process.returncode} while waiting for {expected}")
        try:
            windows = shown_windows(process.pid)
        except gi.repository.GLib.Error:
            windows = []  # a window closing under our feet; look again
        if windows == expected:
            print(f"shown: {windows}")
            return
        time.sleep(0.1)
    fail(f"expected the windows {expected}, saw {windows}")


def press(process, window_title, role, name):
    app = application(process.pid)
    for index in range(app.get_child_count()):
        window = app.get_child_at_index(index)
        if window.get_name() == window_title:
            control = find(window, role, name)
            if control is None:
                fail(f"no {role} \"{name}\" in the window \"{window_title}\"")
            Atspi.Action.do_action(control, 0)
            return
    fail(f"no window \"{window_title}\" to press \"{name}\" in")


def main():
    process = subprocess.Popen([sys.argv[1]])
    try:
        wait_for(process, [("dialog", "Varrel")], 30)
        wait_for(process, [("dialog", "Welcome")], 30)
        press(process, "Welcome", "push button", "Start")
        wait_for(process, [("frame", "Varrel")], 30)
        press(process, "Varrel", "menu item", "Quit")
        try:
            status = process.wait(30)
        except subprocess.TimeoutExpired:
            fail("Quit did not end the program")
        if status != 0:
            fail(f"the program ended with status {status}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


main()
