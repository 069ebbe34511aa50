"""Dragging onto and within the window's list, as a user does it under a real X server: a file and
a folder dragged from another program and dropped on the list become rows (the folder's files in
the folder scan's order), and a row dragged with the mouse carries its path along the rows it
passes, slowly and in one fast move. The rows are read through AT-SPI."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check_equal, rows, wait_equal  # noqa: E402


def make_inputs(session):
    """A file, and a folder whose tree holds pictures, a text file and names a scan passes over."""
    base = os.path.join(session.sandbox, "to drop")
    folder = os.path.join(base, "holiday 'pics'")
    files = ["b.webp", "a.WEBP", "notes.txt", "~lock.webp", "Inner/c.webp", "Inner/Deeper/e.webp", "Other/d.webp"]
    for name in files:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"RIFF")
    single = os.path.join(base, "first ü.webp")
    with open(single, "wb") as f:
        f.write(b"RIFF")
    expected = [single] + [os.path.join(folder, name) for name in
                           ("a.WEBP", "b.webp", "notes.txt", "Inner/c.webp", "Other/d.webp", "Inner/Deeper/e.webp")]
    return [single, folder], expected


def row_centre(session, the_list, index):
    """Where row index (from 0) of the list is on the screen."""
    harness.fresh(the_list)
    cell = the_list.queryTable().getAccessibleAt(index, 0)
    return session.centre(cell)


def test(session):
    dropped, expected = make_inputs(session)
    window = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")])
    the_list = window.find(role="tree", name="WebP files to join")
    check_equal(rows(the_list), [], "the rows at the start")

    source = session.drag_source(dropped)
    session.drag_and_drop(source, the_list)
    wait_equal(lambda: rows(the_list), expected, "the dropped file, then the folder's files, as rows")
    session.end(source)

    # The first row, pressed and carried down over the next two rows, then let go.
    x, y = row_centre(session, the_list, 0)
    session.move_mouse(x, y)
    session.mouse_down()
    try:
        carried = list(expected)
        for over in (1, 2):
            x, y = row_centre(session, the_list, over)
            session.move_mouse(x, y)
            carried[over - 1], carried[over] = carried[over], carried[over - 1]
            wait_equal(lambda: rows(the_list), carried, "the first path carried onto row %d" % (over + 1))
    finally:
        session.mouse_up()
    check_equal(carried[2], expected[0], "the carried path")

    # A fast drag: the first row pressed and carried onto the sixth in one move of the pointer. It
    # passes every row between, as a slow drag does; the other rows keep their order.
    before = rows(the_list)
    x, y = row_centre(session, the_list, 0)
    session.move_mouse(x, y)
    session.mouse_down()
    try:
        x, y = row_centre(session, the_list, 5)
        session.move_mouse(x, y)
        wait_equal(lambda: rows(the_list), before[1:6] + [before[0]] + before[6:],
                   "the first path carried past four rows onto the sixth in one move")
    finally:
        session.mouse_up()

    session.close_window(window, "Tessaline")
    check_equal(window.wait_for_exit(), 0, "the program's exit status")


if __name__ == "__main__":
    harness.run(test)
