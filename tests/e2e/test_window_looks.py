"""The window as users see it on their own desktops, under a window manager (openbox): a dark
colour scheme (qt6ct's "darker"), a small screen (1024 x 600) and a screen at scale 2. In each the
window's frame, title bar included, lies on the screen, every control can be reached, and the
captions can be read. Screenshots of each go to the test's output folder.

Run as ``test_window_looks.py dark|small|scaled|fractional``."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, extents, press, wait_until  # noqa: E402

CASES = {
    # name: (screen, environment of the program)
    "dark": ((1280, 1024), {}),
    "small": ((1024, 600), {}),
    "scaled": ((1280, 1024), {"QT_SCALE_FACTOR": "2"}),
    "fractional": ((1366, 768), {"QT_SCALE_FACTOR": "1.25"}),
}
CASE = sys.argv[1] if len(sys.argv) > 1 else ""


def frame_extents(session, app):
    """(left, right, top, bottom) of the frame the window manager drew around the window."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)], capture_output=True,
                         text=True, timeout=harness.DEFAULT_WAIT_SECONDS).stdout.split()
    check(ids, "tessaline's X window")
    found = subprocess.run(["xprop", "-id", ids[0], "_NET_FRAME_EXTENTS"], capture_output=True, text=True,
                           timeout=harness.DEFAULT_WAIT_SECONDS).stdout
    if "=" not in found:
        return None
    return tuple(int(v) for v in found.split("=", 1)[1].split(","))


def caption_contrast(path):
    """The contrast ratio between the commonest colour of a picture (its background) and the
    colour that stands out most from it (its text)."""
    width, height, pixels = harness.png_pixels(path)
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    lb = harness.luminance(background)
    lt = max((harness.luminance(p) for p in counts), key=lambda l: abs(l - lb))
    return (max(lb, lt) + 0.05) / (min(lb, lt) + 0.05)


def test(session):
    screen, env = CASES[CASE]
    env = dict(env)
    if CASE == "dark":
        env.update(session.dark_scheme())
    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")], env=env)
    window = app.find(role="filler", name="Tessaline")
    progress = app.find(role="progress bar", name="Progress")

    # The frame, title bar included, lies on the screen: the window can be moved and closed.
    def framed():
        margins = frame_extents(session, app)
        return margins if margins and margins[2] > 0 else None

    left, right, top, bottom = wait_until(framed, "openbox to frame the window")

    # The accessibility interface gives Qt's own (scaled) pixels; the screen and the frame are the
    # X server's.
    scale = float(env.get("QT_SCALE_FACTOR", "1"))

    def device(box):
        return tuple(round(v * scale) for v in box)

    def on_screen():
        x, y, w, h = device(extents(window))
        return x - left >= 0 and y - top >= 0 and x + w + right <= screen[0] and y + h + bottom <= screen[1]

    wait_until(on_screen, "the framed window %r (frame %r) to lie on the %dx%d screen"
               % ((device(extents(window)), (left, right, top, bottom)) + screen))
    session.screenshot(CASE)

    # Every control can be reached: where the window is smaller than its controls, they scroll.
    def progress_shows():
        x, y, w, h = extents(progress)
        wx, wy, ww, wh = extents(window)
        return w > 0 and y >= wy and y + h <= wy + wh

    if not progress_shows():
        bars = [b for b in app.find_all(role="scroll bar") if b.queryComponent().getExtents(0).height > 50]
        check_equal(len(bars), 1, "the window's scroll bar")
        value = bars[0].queryValue()
        value.currentValue = value.maximumValue
    wait_until(progress_shows, "the progress bar to show in the window")
    start = app.find(role="push button", name="Start Joining")
    press(start)
    box = app.message_box()
    check_equal(box.text, "No files added.", "Start Joining with no rows")
    box_x, box_y, box_w, box_h = device(extents(box.accessible))
    check(box_y >= 0 and box_y + box_h <= screen[1], "the message box %r lies on the screen" % (device(extents(box.accessible)),))
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the box to close")
    session.screenshot(CASE + "-scrolled" if CASE != "dark" else CASE + "-window", window)

    if CASE == "fractional":
        # The list keeps all four of its border lines.
        x, y, w, h = device(extents(app.find(role="tree", name="WebP files to join")))
        path = session.screenshot("list", box=(x - 2, y - 2, w + 4, h + 4))
        width, height, pixels = harness.png_pixels(path)

        for side, band in (("left", range(0, 5)), ("right", range(width - 5, width)),
                           ("top", range(0, 5)), ("bottom", range(height - 5, height))):
            if side in ("left", "right"):
                rows_lined = [any(max(pixels[r * width + c]) < 230 for c in band) for r in range(8, height - 8)]
            else:
                rows_lined = [any(max(pixels[r * width + c]) < 230 for r in band) for c in range(8, width - 8)]
            check(sum(rows_lined) >= 0.8 * len(rows_lined), "the list's %s border line shows" % side)

    if CASE == "fractional":
        # A long message: "Show Details..." keeps the box on the screen, and its details take the
        # room there is, not four lines.
        executable = harness.program("TESSALINE_E2E_TESSALINE")
        samples = os.path.join(os.path.dirname(os.path.realpath(executable)), "Samples")
        first = os.path.join(samples, sorted(os.listdir(samples))[0])
        missing = ["/home/sam/Pictures/gone-%02d.webp" % i for i in range(60)]
        long_box = session.start("tessaline-long", [executable, first] + missing, env=env)
        output = os.path.join(session.sandbox, "joined")
        os.makedirs(output)
        harness.set_text(long_box.find(role="text", name="Output folder"), output + "/")
        press(long_box.find(role="push button", name="Start Joining"))
        box = long_box.message_box(timeout=120)
        check("Show Details..." in box.buttons, "the long message has details: %r" % box.buttons)
        box.press("Show Details...")

        def opened():
            shown = long_box.message_box()
            return shown if "Hide Details..." in shown.buttons else None

        box = wait_until(opened, "the details to open")

        def on_screen():
            x, y, w, h = device(extents(box.accessible))
            return y - top >= 0 and y + h + bottom <= screen[1] and x >= 0 and x + w <= screen[0]

        wait_until(on_screen, "the box with its details on the screen")
        details = [t for t in harness.find_all(box.accessible, role="text")
                   if t.getState().contains(session.pyatspi.STATE_SHOWING)]
        check_equal(len(details), 1, "the details pane")
        # Qt's own pane is 100 pixels tall, whatever the room; here the box reaches down to the
        # screen's bottom.
        bx, by, bw, bh = device(extents(box.accessible))
        check(extents(details[0])[3] > 100 and by + bh + bottom >= screen[1] - 48,
              "the details take the room there is: %r in the box %r" % (extents(details[0]), (bx, by, bw, bh)))
        check(extents(details[0])[2] >= 240, "the details are wide enough: %r" % (extents(details[0]),))
        session.screenshot("details")
        box.press("OK")
        wait_until(lambda: not long_box.find_all(role="alert"), "the box to close")
        session.close_window(long_box, "Tessaline")
        check_equal(long_box.wait_for_exit(), 0, "tessaline's exit status")

    if CASE == "dark":
        # Each caption can be read on its background.
        for role, name in (("panel", "Picture Formation"), ("panel", "Join Images As.."),
                           ("panel", "Save Results To This Folder"), ("radio button", "Left and right (horizontal)"),
                           ("radio button", "Up and down (vertical)"), ("radio button", "Full-sized"),
                           ("radio button", "Reduced-size:")):
            x, y, w, h = extents(app.find(role=role, name=name))
            # The caption's line: a frame's title at its top, an option's whole height.
            path = session.screenshot("caption", box=(x, y, w, min(h, 18)))
            ratio = caption_contrast(path)
            check(ratio >= 4.5, "the caption %r is readable: contrast %.2f" % (name, ratio))

    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")

    if CASE == "dark":
        # The README's pictures: the window as a user meets it, with pictures of a home's
        # Pictures folder in the list (the rows need not exist to be shown).
        pictures = "/home/sam/Pictures/"
        rows = [pictures + name for name in ("beach.webp", "harbour.webp", "hills.webp", "lighthouse.webp")]
        for name, scheme in (("readme-dark", session.dark_scheme()), ("readme-light", {"QT_QPA_PLATFORMTHEME": ""})):
            shown = session.start("tessaline-" + name, [harness.program("TESSALINE_E2E_TESSALINE")] + rows, env=scheme)
            harness.set_text(shown.find(role="text", name="Output folder"), pictures)
            press(shown.find(role="radio button", name="Up and down (vertical)"))
            press(shown.find(role="radio button", name="Reduced-size:"))
            session.screenshot(name, shown.find(role="filler", name="Tessaline"))
            session.close_window(shown, "Tessaline")
            check_equal(shown.wait_for_exit(), 0, "tessaline's exit status")


if __name__ == "__main__":
    harness.run(test, screen=CASES[CASE][0] if CASE in CASES else harness.SCREEN, window_manager=True)
