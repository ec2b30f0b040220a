#!/usr/bin/python3
"""Starts the window and reads it as a screen reader does, through AT-SPI: the main window, then
both pages of Options, opened by pressing its tool button. Fails on any control shown without a
name, in English and in German. Runs inside tests/app/with-a11y.sh; exits 77 (skipped) when no
accessibility bus can be reached.

    atspi-walk.py TROVEX
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
    pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_MENU_ITEM,
}
# The rows of a list or a table are its content, not controls of their own.
CONTENT = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST}
# A hang guard, not a timing: a loaded machine may start the window slowly.
WAIT_S = 60


def wait_for(find, what):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"atspi-walk: no {what} within {WAIT_S} s")


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def first(node, test):
    """The first node under node (itself included) that test accepts, depth first."""
    if node is None:
        return None
    if test(node):
        return node
    for child in children(node):
        found = first(child, test)
        if found is not None:
            return found
    return None


def unnamed(node, path, out):
    if node is None or not showing(node):
        return
    role = node.getRole()
    here = f"{path}/{node.getRoleName()}"
    if role in CONTROLS and not node.name.strip():
        out.append(here)
    # What a combo box holds is its value: the box itself was checked.
    if role in CONTENT or role == pyatspi.ROLE_COMBO_BOX:
        return
    for child in children(node):
        unnamed(child, f"{here}[{node.name}]", out)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def press(node):
    """Presses node; a button that opens a modal dialog answers only when the dialog closes."""
    try:
        node.queryAction().doAction(0)
    except GLib.GError:
        pass


def walk_window(program, language):
    home = tempfile.mkdtemp(prefix="trovex-atspi-")
    if language != "Default":
        with open(os.path.join(home, "Settings.ini"), "w", encoding="utf-8") as settings:
            settings.write(f"[Default]\r\nLanguage={language}\r\n")
    env = dict(os.environ, TROVEX_HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    window = subprocess.Popen([program], env=env)
    failures = []
    try:
        app = wait_for(lambda: application(window.pid), "accessible application")
        frame = wait_for(lambda: first(app, lambda n: n.getRole() == pyatspi.ROLE_FRAME and showing(n)),
                         "main window")
        # The window fills its tree as it finishes showing.
        wait_for(lambda: first(frame, lambda n: n.getRole() == pyatspi.ROLE_TABLE), "download list")
        unnamed(frame, "", failures)

        options = wait_for(lambda: first(frame, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                         and n.name in ("Options", "Optionen") and showing(n)),
                           "Options button")
        press(options)
        dialog = wait_for(lambda: first(app, lambda n: n.getRole() == pyatspi.ROLE_DIALOG and showing(n)),
                          "Options dialog")
        tabs = wait_for(lambda: first(dialog, lambda n: n.getRole() == pyatspi.ROLE_PAGE_TAB_LIST), "pages")
        for tab in [child for child in children(tabs) if child.getRole() == pyatspi.ROLE_PAGE_TAB]:
            press(tab)
            # The page list is named after the page it shows.
            wait_for(lambda: tabs.name == tab.name or None, f"page {tab.name}")
            unnamed(dialog, f"Options page {tab.name}", failures)
    finally:
        window.kill()
        window.wait()
        subprocess.run(["rm", "-rf", home], check=False)
    return [f"{language}: {failure}" for failure in failures]


def main():
    program = sys.argv[1]
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as error:
        print(f"atspi-walk: skipped, no accessibility bus: {error}")
        return 77
    failures = []
    for language in ("Default", "Deutsch"):
        failures += walk_window(program, language)
    for failure in failures:
        print(f"unnamed control: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
