"""The harness on programs of our own: a real drag and drop from our drag source onto a drop
target's list under Xvfb, the rows read through AT-SPI, a text set and typed, an option chosen, a
slider moved by the keyboard, a button pressed, a message box read, pictured and answered, a screenshot, and
the window closed as a user closes it. The
window's end-to-end tests take this shape."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (check, check_equal, focus, is_checked, press, rows, set_text, text_of, value_of,  # noqa: E402
                     wait_equal, wait_until)


def make_inputs(session):
    """Files and a folder whose names hold blanks, quotes, non-ASCII letters and a leading dash."""
    pictures = os.path.join(session.sandbox, "pictures")
    folder = os.path.join(pictures, "a folder")
    os.makedirs(folder)
    first = os.path.join(pictures, "beach at noon ü.webp")
    last = os.path.join(pictures, "-it's \"here\".webp")
    for path in (first, last, os.path.join(folder, "inside.webp")):
        with open(path, "wb") as f:
            f.write(b"RIFF")
    return [first, folder, last]


def test(session):
    inputs = make_inputs(session)

    target = session.start("droptarget", [harness.program("TESSALINE_E2E_DROPTARGET"), "--at", "600,80"])
    window = target.find(name="Drop target")
    check_equal(harness.extents(window)[2:], (520, 480), "the drop target's size")
    the_list = target.find(role="tree", name="Dropped files")
    note = target.find(role="text", name="Note")
    option_a = target.find(role="radio button", name="Option A")
    option_b = target.find(role="radio button", name="Option B")
    slider = target.find(role="slider", name="Percentage")
    show = target.find(role="push button", name="Show Note")
    check_equal(rows(the_list), [], "the rows before the drop")
    check(is_checked(option_a) and not is_checked(option_b), "Option A is chosen at the start")
    check_equal(value_of(slider), 40, "the slider at the start")

    source = session.drag_source(inputs)
    session.drag_and_drop(source, the_list)
    wait_equal(lambda: rows(the_list), inputs, "the dropped paths as rows, in order")

    set_text(note, "set through the accessibility interface, ü")
    check_equal(text_of(note), "set through the accessibility interface, ü", "the note")
    session.click(note)
    session.key("ctrl+a")
    session.type_text("typed, \"quoted\" & -dashed")
    wait_equal(lambda: text_of(note), "typed, \"quoted\" & -dashed", "the typed note")

    press(option_b)
    wait_until(lambda: is_checked(option_b) and not is_checked(option_a), "Option B chosen instead of A")
    focus(slider)
    session.key("Right", "Right", "Right", "Page_Up")
    wait_equal(lambda: value_of(slider), 48, "the slider moved by the keyboard")

    press(show)
    box = target.message_box()
    check_equal(box.title, "Drop target", "the message box's title")
    check_equal(box.text, "Note: typed, \"quoted\" & -dashed\n3 file(s) dropped.\nOption B, 48 %", "the message box's text")
    check_equal(box.buttons, ["OK"], "the message box's buttons")
    # A box's picture is taken as it shows (its text drawn), not as a black area.
    box_shot = session.screenshot("drop-target-box", box.accessible)
    check(harness.png_colours(box_shot) > 16, "the screenshot shows the message box, not a blank area")
    box.press("OK")
    wait_until(lambda: not target.find_all(role="alert"), "the message box to close")

    shot = session.screenshot("drop-target", window)
    check_equal(harness.png_size(shot), (520, 480), "the screenshot's size")
    check(harness.png_colours(shot) > 2, "the screenshot shows the window, not a blank area")

    session.close_window(target, "Drop target")
    check_equal(target.wait_for_exit(), 0, "the drop target's exit status")
    session.end(source)


if __name__ == "__main__":
    harness.run(test)
