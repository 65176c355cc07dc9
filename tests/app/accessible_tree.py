"""Prints the accessible tree of a running program's windows as assistive
technology (a screen reader) reads it over AT-SPI, one line per object:

    frame "Title" > push button "Go !" [states] = "text" {actions} (description)

each object named by the path of roles and names from its window down, then the
states that matter here (checked, editable, expandable, and disabled for one
that is not enabled), its text, its actions and its description, each only when
there is one.

Usage: accessible_tree.py PID SECONDS [ACTION...]. Waits up to SECONDS for the
process to show a window with controls on the accessibility bus (ends with 1 if
it does not), then does each ACTION, "role|name|action" (as a screen reader's
user would: 'check box|Custom Segment Size|Toggle'), on the first object of that
role and name, and prints the tree. Nothing is read from libatspi's cache: each
read is a call that the program answers after the actions before it.
"""

import sys
import time

import pyatspi
from gi.repository import Atspi

STATES = [
    (pyatspi.STATE_CHECKED, "checked"),
    (pyatspi.STATE_EDITABLE, "editable"),
    (pyatspi.STATE_EXPANDABLE, "expandable"),
]


def describe(path, accessible):
    states = accessible.getState()
    marks = [word for state, word in STATES if states.contains(state)]
    if not states.contains(pyatspi.STATE_ENABLED):
        marks.append("disabled")
    line = path + (f" [{', '.join(marks)}]" if marks else "")
    try:
        text = accessible.queryText().getText(0, -1)
        if text:
            line += f' = "{text}"'
    except NotImplementedError:
        pass
    try:
        action = accessible.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if names:
            line += " {" + ", ".join(names) + "}"
    except NotImplementedError:
        pass
    if accessible.description:
        line += f" ({accessible.description})"
    return line


def walk(accessible, parent_path):
    path = f'{accessible.getRoleName()} "{accessible.name}"'
    if parent_path:
        path = parent_path + " > " + path
    print(describe(path, accessible))
    for i in range(accessible.childCount):
        walk(accessible.getChildAtIndex(i), path)


def application_of(pid):
    """The process's application once it shows a window with controls, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is None or application.get_process_id() != pid:
            continue
        windows = [application.getChildAtIndex(j) for j in range(application.childCount)]
        if any(window is not None and window.childCount > 0 for window in windows):
            return application
    return None


def find(accessible, role, name):
    if accessible.getRoleName() == role and accessible.name == name:
        return accessible
    for i in range(accessible.childCount):
        found = find(accessible.getChildAtIndex(i), role, name)
        if found is not None:
            return found
    return None


def act(application, words):
    role, name, action_name = words.split("|")
    target = find(application, role, name)
    if target is None:
        raise SystemExit(f'no {role} "{name}" to {action_name}')
    action = target.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if action_name not in names or not action.doAction(names.index(action_name)):
        raise SystemExit(f'{role} "{name}" cannot {action_name} (it can {names})')


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2])
    deadline = time.monotonic() + seconds
    application = application_of(pid)
    while application is None:
        if time.monotonic() > deadline:
            print(f"no window of process {pid} on the accessibility bus", file=sys.stderr)
            return 1
        time.sleep(0.1)
        application = application_of(pid)
    application.set_cache_mask(Atspi.Cache.NONE)
    for words in sys.argv[3:]:
        act(application, words)
    for i in range(application.childCount):
        walk(application.getChildAtIndex(i), "")
    return 0


if __name__ == "__main__":
    sys.exit(main())
