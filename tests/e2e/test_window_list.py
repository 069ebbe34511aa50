"""The file list of the real window: two files added through Qt's own open-file dialog by typing
their names, one moved up, then a folder tree added through the real input box and folder chooser
by typing into them; the rows read through the accessibility interface each time."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, find_all, press, rows, text_of, wait_equal, wait_until  # noqa: E402

TITLE = "Tessaline"
ADD_TITLE = "Add File(s) - Hold Ctrl to select multiple files"


def make_file(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"RIFF")


def dialog(app, title):
    return app.find(role="dialog", name=title)


def showing(accessible, state="STATE_SHOWING"):
    import pyatspi  # noqa: E402  (loaded by the session already)
    return harness.fresh(accessible).getState().contains(getattr(pyatspi, state))


def text_box(dialog_accessible, what):
    """The one text box of a dialog that shows and can be typed into."""
    def one():
        found = [t for t in find_all(dialog_accessible, role="text") if showing(t) and showing(t, "STATE_EDITABLE")]
        return found[0] if len(found) == 1 else None
    return wait_until(one, what)


def wait_closed(app, title):
    wait_until(lambda: not [w for w in app.windows() if w.getRoleName() == "dialog" and w.name == title],
               "the dialog %r to close" % title)


def test(session):
    pictures = os.path.join(session.sandbox, "pictures")
    first = os.path.join(pictures, "first one.webp")
    second = os.path.join(pictures, "second.webp")
    for path in (first, second, os.path.join(pictures, "IMG.WEBP"), os.path.join(pictures, "notes.txt")):
        make_file(path)
    tree = os.path.join(session.sandbox, "tree")
    for relative in ("x.webp", "A/y.WEBP", "A/notes.txt", "B/C/z.webp", "~lock.webp"):
        make_file(os.path.join(tree, relative))

    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")])
    the_list = app.find(role="tree", name="WebP files to join")
    check_equal(rows(the_list), [], "the rows at the start")

    # Two files through the open-file dialog, typed as the user types them.
    harness.log("adding two files")
    session.click(app.find(role="push button", name="Add WebP File(s)"))
    files = dialog(app, ADD_TITLE)
    name_box = text_box(files, "the file name box of the open-file dialog")
    session.click(name_box)
    session.type_text(pictures)
    session.key("Return")
    # In the folder, its WebP files show in any spelling of the extension, and nothing else.
    view = wait_until(lambda: [v for v in find_all(files, role="tree", name="Files") if showing(v)],
                      "the dialog's view of the files")[0]
    wait_equal(lambda: sorted(rows(view)), ["IMG.WEBP", "first one.webp", "second.webp"],
               "the files the dialog shows in the pictures folder")
    harness.log("choosing two files")
    session.click(name_box)
    session.key("ctrl+a")
    session.type_text('"first one.webp" "second.webp"')
    session.key("Return")
    wait_closed(app, ADD_TITLE)
    wait_equal(lambda: rows(the_list), [first, second], "the two chosen files as rows")

    # The second one up.
    harness.log("moving the second row up")
    cell = the_list.queryTable().getAccessibleAt(1, 0)
    session.click(cell)
    press(app.find(role="push button", name="Move Up"))
    wait_equal(lambda: rows(the_list), [second, first], "the rows after Move Up")
    check(showing(the_list.queryTable().getAccessibleAt(0, 0), "STATE_SELECTED"), "the moved row stays selected")

    # A folder tree through the input box and the folder chooser.
    harness.log("scanning a folder")
    session.click(app.find(role="push button", name="Add All WebP File(s) In Folder"))
    box = dialog(app, TITLE)
    labels = [label.name for label in find_all(box, role="label") if label.name]
    check_equal(labels, ["Enter file extension to load:\n\n(* for all files, txt for all txt files, doc for all doc "
                         "files, etc.)"], "the input box's prompt")
    extension = text_box(box, "the input box's text box")
    check_equal(text_of(extension), "webp", "the input box's default text")
    # Typed as many users type an extension: as a pattern.
    session.click(extension)
    session.key("ctrl+a")
    session.type_text("*.webp")
    session.key("Return")
    wait_closed(app, TITLE)
    harness.log("choosing the folder")
    chooser = dialog(app, "Please select folder:")
    folder_box = text_box(chooser, "the folder chooser's text box")
    session.click(folder_box)
    session.key("ctrl+a")
    session.type_text(tree)
    session.key("Return")
    wait_closed(app, "Please select folder:")
    wait_equal(lambda: rows(the_list),
               [second, first] + [os.path.join(tree, r) for r in ("x.webp", "A/y.WEBP", "B/C/z.webp")],
               "the rows after the folder scan")
    session.screenshot("list")

    session.close_window(app, TITLE)
    check_equal(app.wait_for_exit(), 0, "the program's exit status")


if __name__ == "__main__":
    harness.run(test)
