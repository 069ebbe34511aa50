"""A join goes on behind a box that is not its own. "Help", then the output folder's chooser, is
opened during a join whose encoder is held back (stopped by a signal, as stopped_writer stops
itself), and left open; the encoder let go, joined.webp is made while the box still shows, and
the job's own "Done." comes on top of it."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, find_all, press, set_text, text_of, wait_until  # noqa: E402

TITLE = "Tessaline"
CHOOSER = "Please select folder:"


def alerts(app):
    """The message boxes that show; a box that goes while it is read is not counted."""
    found = []
    for window in app.windows():
        try:
            if window.getRoleName() == "alert":
                found.append(harness.MessageBox(window))
        except Exception:  # the accessible tree changed under us
            continue
    return found


def alert_saying(app, start):
    def found():
        boxes = [box for box in alerts(app) if box.text.startswith(start)]
        return boxes[0] if len(boxes) == 1 else None
    return wait_until(found, "a message box saying %r" % start)


def chooser_showing(app):
    return [w for w in app.windows() if w.getRoleName() == "dialog" and w.name == CHOOSER]


def join_behind(app, out, open_box, box_showing, close_box):
    joined = os.path.join(out, "joined.webp")
    set_text(app.find(role="text", name="Output folder"), out)
    press(app.find(role="push button", name="Start Joining"))
    encoder = harness.hold_tool(app, "cwebp")
    try:
        open_box()
        wait_until(box_showing, "the box opened during the join")
        check(not os.path.exists(joined), "no joined.webp while the encoder is held back")
        harness.log("letting the encoder go")
    finally:
        os.kill(encoder, signal.SIGCONT)
    wait_until(lambda: os.path.exists(joined), "joined.webp to be made while the box shows", timeout=60)
    check(box_showing(), "the box still shows when joined.webp is made")
    done = alert_saying(app, "Done.")
    check(box_showing(), "the box shows under the job's own message")
    done.press("OK")
    wait_until(lambda: not [box for box in alerts(app) if box.text.startswith("Done.")], "the job's message to close")
    close_box()
    wait_until(lambda: not alerts(app) and not chooser_showing(app), "every box to close")
    with open(joined, "rb") as f:
        head = f.read(12)
    check(head[:4] == b"RIFF" and head[8:12] == b"WEBP", "joined.webp is a WebP file")


def test(session):
    pictures = harness.noise_pictures(os.path.join(session.sandbox, "pictures"))
    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")] + pictures)

    harness.log("Help during the join")
    help_out = os.path.join(session.sandbox, "help")
    os.makedirs(help_out)

    def help_box():
        boxes = [box for box in alerts(app) if box.text.startswith("Add WebP pictures to the list")]
        return boxes[0] if boxes else None

    join_behind(app, help_out,
                open_box=lambda: press(app.find(role="push button", name="Help")),
                box_showing=lambda: help_box() is not None,
                close_box=lambda: help_box().press("OK"))

    harness.log("the output folder's chooser during the join")
    chooser_out = os.path.join(session.sandbox, "chooser")
    os.makedirs(chooser_out)

    def cancel_chooser():
        cancel = [b for b in find_all(chooser_showing(app)[0], role="push button", name="Cancel")]
        check_equal(len(cancel), 1, "the chooser's Cancel buttons")
        press(cancel[0])

    join_behind(app, chooser_out,
                open_box=lambda: press(app.find(role="push button", name="...")),
                box_showing=lambda: bool(chooser_showing(app)),
                close_box=cancel_chooser)
    check_equal(text_of(app.find(role="text", name="Output folder")), chooser_out,
                "the output folder after the chooser was cancelled")

    session.close_window(app, TITLE)
    check_equal(app.wait_for_exit(), 0, "the program's exit status")


if __name__ == "__main__":
    harness.run(test)
