"""The window as a user works it, on the built tessaline under a real X server:

- ``list``: Move Up and Move Down pressed with rows but none selected (nothing reported, Move Down
  selects row 1), and a row dragged with the mouse into the empty part below the last row, in one
  fast move and slowly over every row (both take it to the end, where it stays selected);
- ``settings``: a settings file with typos is reported once, written back, and the next start is
  quiet;
- ``stage``: the percentage beside "Reduced-size:" follows the keyboard, and while a join waits for
  another job's lock the progress bar's description says so (its name stays "Progress");
- ``skin``: a skin that cannot be read, under a dark colour scheme, is refused and leaves the window
  pixel for pixel as it is without a skin.

- ``keys``: Enter and the keypad's Enter press the focused button, the access keys work and their
  mark is not in the names a screen reader says, and the focus ring shows on the white face, on a
  light desktop and under a dark colour scheme.

- ``stop``: on a small screen a join's start scrolls its progress bar and "Stop Joining" into view;
  the button and Esc stop the join, and a box says so.

Run as ``test_window_works.py list|settings|stage|skin|keys|stop``."""

import fcntl
import os
import shutil
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, extents, focus, press, rows, wait_equal, wait_until  # noqa: E402

CASE = sys.argv[1] if len(sys.argv) > 1 else ""
PICTURES = ["/home/sam/Pictures/%s.webp" % name for name in ("beach", "harbour", "hills", "lighthouse", "pier")]


def no_box_but_help(app):
    """Nothing was reported: Help's box is the one box that shows after it is pressed."""
    press(app.find(role="push button", name="Help"))
    box = app.message_box()
    check(box.text.startswith("Add WebP pictures to the list"), "the one box is Help's, not %r" % box.text)
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "Help's box to close")


def selected_rows(the_list):
    harness.fresh(the_list)
    table = the_list.queryTable()
    return [row for row in range(table.nRows) if table.isRowSelected(row)]


def row_centre(session, the_list, index):
    harness.fresh(the_list)
    return session.centre(the_list.queryTable().getAccessibleAt(index, 0))


def below_rows(session, the_list):
    """A point of the list's empty part, below its last row."""
    x, y = row_centre(session, the_list, len(rows(the_list)) - 1)
    lx, ly, lw, lh = extents(the_list)
    check(y + 40 < ly + lh, "the list has room below its last row")
    return x, y + 40


def test_list(session):
    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")] + PICTURES)
    the_list = app.find(role="tree", name="WebP files to join")
    check_equal(rows(the_list), PICTURES, "the rows")
    check_equal(selected_rows(the_list), [], "no row selected at the start")

    press(app.find(role="push button", name="Move Up"))
    check_equal(rows(the_list), PICTURES, "the rows after Move Up without a current row")
    no_box_but_help(app)
    press(app.find(role="push button", name="Move Down"))
    wait_equal(lambda: selected_rows(the_list), [0], "row 1 selected by Move Down")
    check_equal(rows(the_list), PICTURES, "the rows after Move Down without a current row")
    no_box_but_help(app)

    # Fast: the second row pressed and taken into the empty part in one move.
    x, y = row_centre(session, the_list, 1)
    session.move_mouse(x, y)
    session.mouse_down()
    try:
        session.move_mouse(*below_rows(session, the_list))
        moved = PICTURES[:1] + PICTURES[2:] + PICTURES[1:2]
        wait_equal(lambda: rows(the_list), moved, "the second row taken to the end in one move")
    finally:
        session.mouse_up()
    wait_equal(lambda: selected_rows(the_list), [4], "the moved row selected after the release")
    check_equal(rows(the_list), moved, "the rows after the release")

    # Slowly: the first row carried over each row, then into the empty part.
    before = rows(the_list)
    x, y = row_centre(session, the_list, 0)
    session.move_mouse(x, y)
    session.mouse_down()
    try:
        for over in range(1, 5):
            session.move_mouse(*row_centre(session, the_list, over))
        session.move_mouse(*below_rows(session, the_list))
        wait_equal(lambda: rows(the_list), before[1:] + before[:1], "the first row carried slowly to the end")
    finally:
        session.mouse_up()
    wait_equal(lambda: selected_rows(the_list), [4], "the carried row selected after the release")
    session.screenshot("list", app.find(role="filler", name="Tessaline"))
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


def test_settings(session):
    folder = os.path.join(session.home, ".config")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Varnelle.ini"), "w") as f:
        f.write("[Tessaline]\nOption1=maybe\nSlider2=abc\nText1=%s/\n" % session.home)
    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")])
    for key, text, expected in (("Option1", "maybe", "True, False or a number"),
                                ("Slider2", "abc", "a whole number from 1 to 100")):
        def report():
            box = app.message_box()
            return box if "The setting %s" % key in box.text else None

        box = wait_until(report, "the report of %s" % key)
        check_equal(box.title, "Application Error", "the report's title")
        check('"%s"' % text in box.text and expected in box.text, "the report names %s: %r" % (key, box.text))
        box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the reports to close")
    app.find(role="filler", name="Tessaline")
    stored = session.stored_settings()
    check_equal({k: stored.get(k) for k in ("Option1", "Option2", "Slider2")},
                {"Option1": "True", "Option2": "False", "Slider2": "40"}, "the controls' values written back")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")

    again = session.start("tessaline-again", [harness.program("TESSALINE_E2E_TESSALINE")])
    again.find(role="filler", name="Tessaline")
    no_box_but_help(again)
    session.close_window(again, "Tessaline")
    check_equal(again.wait_for_exit(), 0, "tessaline's exit status after the restart")


def test_stage(session):
    executable = harness.program("TESSALINE_E2E_TESSALINE")
    samples = os.path.join(os.path.dirname(os.path.realpath(executable)), "Samples")
    picture = os.path.join(samples, sorted(os.listdir(samples))[0])
    output = os.path.join(session.sandbox, "out")
    os.makedirs(output)
    app = session.start("tessaline", [executable, picture])
    harness.set_text(app.find(role="text", name="Output folder"), output + "/")
    # A click into the box makes the window the active one, which takes the keyboard.
    session.click(app.find(role="text", name="Output folder"))

    # The percentage, right of "Reduced-size:" on its line, follows the keyboard.
    reduced = app.find(role="radio button", name="Reduced-size:")
    label = app.find(role="label", name="40 %")
    rx, ry, rw, rh = extents(reduced)
    lx, ly, lw, lh = extents(label)
    check(lx >= rx + rw and abs((ly + lh // 2) - (ry + rh // 2)) <= 2,
          "the percentage %r right of the option %r" % ((lx, ly, lw, lh), (rx, ry, rw, rh)))
    focus(app.find(role="slider", name="Reduced size percentage"))
    session.key("Right", "Right", "Page_Up")
    wait_equal(lambda: harness.name_of(label), "47 %", "the percentage after the keys")

    # Another job holds the work folder: the join waits, and says so to a screen reader.
    work = os.path.join(os.environ["TEMP"], "tessaline-%d" % os.getuid())
    os.makedirs(work, mode=0o700, exist_ok=True)
    lock = open(os.path.join(work, "tessaline.lock"), "a")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        progress = app.find(role="progress bar", name="Progress")
        press(app.find(role="push button", name="Start Joining"))
        wait_equal(lambda: harness.fresh(progress).description, "Waiting for another join to finish...",
                   "the progress bar's description while the join waits")
        check_equal(progress.name, "Progress", "the progress bar's name")
    finally:
        fcntl.flock(lock, fcntl.LOCK_UN)
        lock.close()
    box = app.message_box(timeout=120)
    check(box.text.startswith("Done."), "the join made its picture: %r" % box.text)
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the final message to close")
    wait_equal(lambda: harness.fresh(progress).description, "Progress Bar", "the description at rest")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


def test_skin(session):
    # A copy of the program in a folder of its own, so the skin is beside this copy alone.
    folder = os.path.join(session.sandbox, "program")
    os.makedirs(os.path.join(folder, "x"))
    executable = os.path.join(folder, "tessaline")
    shutil.copy2(harness.program("TESSALINE_E2E_TESSALINE"), executable)
    dark = session.dark_scheme()
    session.move_mouse(0, 0)

    def window_shot(name):
        app = session.start("tessaline-" + name, [executable], env=dark)
        if name == "broken-skin":
            box = app.message_box()
            check_equal(box.title, "Application Error", "the broken skin's report")
            check("Cannot apply the skin" in box.text, "the report says why: %r" % box.text)
            box.press("OK")
            wait_until(lambda: not app.find_all(role="alert"), "the report to close")
        window = app.find(role="filler", name="Tessaline")
        wait_until(lambda: extents(window)[2] > 0, "the window on the screen")
        path = session.screenshot(name, window)
        session.close_window(app, "Tessaline")
        check_equal(app.wait_for_exit(), 0, "tessaline's exit status")
        return path

    with open(os.path.join(folder, "x", "o.cjs"), "w") as f:
        f.write("QPushButton { color: rgb(10, 20, 30); ")
    broken = window_shot("broken-skin")
    os.remove(os.path.join(folder, "x", "o.cjs"))
    plain = window_shot("no-skin")
    check_equal(harness.png_pixels(broken), harness.png_pixels(plain), "the window with a broken skin and without one")


def ring_contrast(focused, plain):
    """The contrast against white of the darkest pixel that differs between two pictures of one
    control, with and without the focus (1.0: no ring at all)."""
    _, _, with_focus = harness.png_pixels(focused)
    _, _, without = harness.png_pixels(plain)
    changed = [a for a, b in zip(with_focus, without) if a != b]
    if not changed:
        return 1.0
    darkest = min(harness.luminance(p) for p in changed)
    return 1.05 / (darkest + 0.05)


def test_keys(session):
    for scheme, env in (("light", {}), ("dark", session.dark_scheme())):
        app = session.start("tessaline-" + scheme, [harness.program("TESSALINE_E2E_TESSALINE")] + PICTURES[:3],
                            env=env)
        the_list = app.find(role="tree", name="WebP files to join")
        # The names a screen reader says carry no access key's mark.
        for role, name in (("push button", "Help"), ("push button", "Start Joining"),
                           ("push button", "Add All WebP File(s) In Folder"), ("radio button", "Reduced-size:"),
                           ("radio button", "Left and right (horizontal)")):
            app.find(role=role, name=name)
        check_equal([b.name for b in app.find_all(role="push button") if "&" in b.name], [], "names with '&'")
        # A click into the box makes the window the active one, which takes the keyboard.
        session.click(app.find(role="text", name="Output folder"))

        # Enter and the keypad's Enter press the focused button.
        move_down = app.find(role="push button", name="Move Down")
        focus(move_down)
        session.key("Return")
        wait_equal(lambda: selected_rows(the_list), [0], "row 1 selected by Enter on Move Down")
        # Move Down gives the list the focus; back to the button.
        focus(move_down)
        session.key("KP_Enter")
        wait_equal(lambda: rows(the_list), [PICTURES[1], PICTURES[0], PICTURES[2]], "row 1 moved by the keypad's Enter")

        # The access keys.
        session.key("alt+h")
        box = app.message_box()
        check(box.text.startswith("Add WebP pictures"), "Alt+H shows Help: %r" % box.text)
        session.key("Return")
        wait_until(lambda: not app.find_all(role="alert"), "Help's box to close with Enter")
        # Without a window manager nothing gives the window the keyboard back when a box closes.
        session.click(app.find(role="text", name="Output folder"))
        # Chosen first without the keyboard, so that the ring is all the key changes.
        reduced = app.find(role="radio button", name="Reduced-size:")
        press(reduced)
        wait_until(lambda: harness.is_checked(reduced), "Reduced-size: chosen")
        frame = app.find(role="panel", name="Join Images As..")
        plain = session.screenshot("%s-without-focus" % scheme, frame)
        session.key("alt+r")
        wait_until(lambda: harness.is_checked(reduced) and harness.is_focused(reduced), "Alt+R on Reduced-size:")
        focused = session.screenshot("%s-focus-ring" % scheme, frame)
        ratio = ring_contrast(focused, plain)
        check(ratio >= 3.0, "the focus ring shows on the white face (%s): contrast %.2f" % (scheme, ratio))
        session.key("alt+v")
        wait_until(lambda: harness.is_checked(app.find(role="radio button", name="Up and down (vertical)")),
                   "Alt+V on Up and down (vertical)")
        session.key("alt+c")
        wait_equal(lambda: rows(the_list), [], "Alt+C clears the list")
        session.key("alt+j")
        box = app.message_box()
        check_equal(box.text, "No files added.", "Alt+J starts joining")
        session.key("KP_Enter")
        wait_until(lambda: not app.find_all(role="alert"), "the box to close with the keypad's Enter")
        session.screenshot("%s-keys" % scheme, app.find(role="filler", name="Tessaline"))
        session.close_window(app, "Tessaline")
        check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


def test_stop(session):
    """On an 800 x 600 screen, under a window manager: a join started while another job holds the
    work folder scrolls the progress bar and "Stop Joining" into view; pressing it stops the join,
    a box says so, nothing is made and the button reads "Start Joining" again; Esc stops the next.
    A join stopped while its picture is encoded keeps it as joined.png, and its box offers to show
    it in its folder."""
    pictures = os.path.join(session.home, "Pictures")
    rows_given = harness.noise_pictures(pictures, count=3)
    names_given = sorted(os.path.basename(p) for p in rows_given)
    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")] + rows_given)
    window = app.find(role="filler", name="Tessaline")
    harness.set_text(app.find(role="text", name="Output folder"), pictures + "/")
    progress = app.find(role="progress bar", name="Progress")

    def in_view(control):
        x, y, w, h = extents(control)
        wx, wy, ww, wh = extents(window)
        return w > 0 and y >= wy and y + h <= wy + wh

    def box_after_stop(how, text, buttons):
        box = app.message_box()
        check_equal((box.text, box.buttons), (text, buttons), "the box after a join stopped by %s" % how)
        return box

    def close(box):
        box.press("OK")
        wait_until(lambda: not app.find_all(role="alert"), "the box to close")
        app.find(role="push button", name="Start Joining")

    check(not in_view(progress), "the progress bar lies below the visible part at first")
    work = os.path.join(os.environ["TEMP"], "tessaline-%d" % os.getuid())
    os.makedirs(work, mode=0o700, exist_ok=True)
    lock = open(os.path.join(work, "tessaline.lock"), "a")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for how in ("button", "Esc"):
            press(app.find(role="push button", name="Start Joining"))
            stop = app.find(role="push button", name="Stop Joining")
            wait_until(lambda: in_view(progress) and in_view(stop), "the progress bar and Stop Joining in view")
            wait_equal(lambda: harness.fresh(progress).description, "Waiting for another join to finish...",
                       "the join waiting for the work folder")
            if how == "button":
                session.screenshot("small-joining", window)
                press(stop)
            else:
                session.click(app.find(role="text", name="Output folder"))
                session.key("Escape")
            close(box_after_stop(how, "No joined.webp was made: the job was stopped.", ["OK"]))
            check_equal(sorted(os.listdir(pictures)), names_given, "nothing made in the output folder")
    finally:
        fcntl.flock(lock, fcntl.LOCK_UN)
        lock.close()

    # Stopped while the joined picture is encoded: the picture is kept, as the command line keeps it.
    press(app.find(role="push button", name="Start Joining"))
    encoder = harness.hold_tool(app, "cwebp")
    try:
        press(app.find(role="push button", name="Stop Joining"))
        wait_until(lambda: harness.signal_pending(encoder, signal.SIGTERM), "the job to end its encoder")
    finally:
        os.kill(encoder, signal.SIGCONT)
    kept = os.path.join(pictures, "joined.png")
    box = box_after_stop("the button while encoding",
                         "No joined.webp was made: the job was stopped. The joined picture was kept as %s." % kept,
                         ["Show in Folder", "OK"])
    session.screenshot("stopped-kept", window)
    close(box)
    check_equal(sorted(os.listdir(pictures)), sorted(names_given + ["joined.png"]), "only joined.png made")
    with open(kept, "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "joined.png is a PNG file")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


if __name__ == "__main__":
    if CASE == "stop":
        harness.run(test_stop, screen=(800, 600), window_manager=True)
    harness.run({"list": test_list, "settings": test_settings, "stage": test_stage, "skin": test_skin,
                 "keys": test_keys}.get(CASE))
