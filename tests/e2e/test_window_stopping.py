"""A join as users see it while it runs and when it ends, under a window manager (openbox).

- ``dark-small`` (800 x 600, qt6ct's dark scheme) and ``dark-scaled`` (1280 x 1024 at scale 2):
  a join started with the mouse shows "Stop Joining" and the progress bar in the window, and the
  focused button's ring stands out from the button.
- ``readme``: the README's pictures of the "Done." box and of the box of a join stopped while its
  picture was encoded, in a home's Pictures folder (/home/user/Pictures, made for the pictures in
  a mount namespace of the program's own, so no folder of the machine shows).

Run as ``test_window_stopping.py dark-small|dark-scaled|readme``."""

import fcntl
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, extents, wait_equal, wait_until  # noqa: E402

CASES = {
    # name: (screen, environment of the program besides the scheme)
    "dark-small": ((800, 600), {}),
    "dark-scaled": ((1280, 1024), {"QT_SCALE_FACTOR": "2"}),
    "readme": ((1280, 1024), {}),
}
CASE = sys.argv[1] if len(sys.argv) > 1 else ""


def contrast(a, b):
    la, lb = harness.luminance(a), harness.luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def ring_pixels(focused, plain, least=3.0):
    """How many pixels of a control stand out by at least this contrast from the same pixels
    without the focus: its focus ring, seen against what it is drawn on."""
    _, _, with_focus = harness.png_pixels(focused)
    _, _, without = harness.png_pixels(plain)
    return sum(1 for a, b in zip(with_focus, without) if a != b and contrast(a, b) >= least)


def test_running(session):
    """The join waits for the work folder, held by the test, so it runs as long as it is looked at."""
    screen, env = CASES[CASE]
    env = dict(env, **session.dark_scheme())
    scale = float(env.get("QT_SCALE_FACTOR", "1"))
    executable = harness.program("TESSALINE_E2E_TESSALINE")
    samples = os.path.join(os.path.dirname(os.path.realpath(executable)), "Samples")
    pictures = [os.path.join(samples, name) for name in sorted(os.listdir(samples))]
    output = os.path.join(session.home, "Pictures")
    os.makedirs(output)
    app = session.start("tessaline", [executable] + pictures, env=env)
    window = app.find(role="filler", name="Tessaline")
    harness.set_text(app.find(role="text", name="Output folder"), output + "/")
    progress = app.find(role="progress bar", name="Progress")

    def device(box):
        return tuple(round(v * scale) for v in box)

    def in_view(control):
        x, y, w, h = extents(control)
        wx, wy, ww, wh = extents(window)
        return w > 0 and y >= wy and y + h <= wy + wh

    work = os.path.join(os.environ["TEMP"], "tessaline-%d" % os.getuid())
    os.makedirs(work, mode=0o700, exist_ok=True)
    lock = open(os.path.join(work, "tessaline.lock"), "a")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX)
        start = app.find(role="push button", name="Start Joining")
        if not in_view(start):
            # Where the button lies below the visible part, a user scrolls to it first.
            bars = [b for b in app.find_all(role="scroll bar") if b.queryComponent().getExtents(0).height > 50]
            check_equal(len(bars), 1, "the window's scroll bar")
            value = bars[0].queryValue()
            value.currentValue = value.maximumValue
            wait_until(lambda: in_view(start), "Start Joining to show in the window")
        # A user of the keyboard goes to the button with Tab and presses Space: "Stop Joining"
        # keeps the focus, and its ring shows.
        text = app.find(role="text", name="Output folder")
        x, y, w, h = device(extents(text))
        session.move_mouse(x + w // 2, y + h // 2)
        session.xdotool("click", 1)
        wait_until(lambda: harness.fresh(text).getState().contains(session.pyatspi.STATE_FOCUSED),
                   "the output folder's box to have the focus")

        def focused(control):
            return harness.fresh(control).getState().contains(session.pyatspi.STATE_FOCUSED)

        wait_until(lambda: focused(start), "Tab to reach Start Joining", between=lambda: session.key("Tab"))
        session.key("space")
        stop = app.find(role="push button", name="Stop Joining")
        wait_until(lambda: in_view(progress) and in_view(stop), "the progress bar and Stop Joining in view")
        wait_equal(lambda: harness.fresh(progress).description, "Waiting for another join to finish...",
                   "the join waiting for the work folder")
        wait_until(lambda: focused(stop), "Stop Joining to have the focus")
        session.screenshot(CASE, box=device(extents(window)))
        x, y, w, h = device(extents(stop))
        around = (x - 2, y - 2, w + 4, h + 4)
        with_ring = session.screenshot("stop-focused", box=around)
        session.key("shift+Tab")
        wait_until(lambda: not focused(stop), "the focus to leave Stop Joining")
        plain = session.screenshot("stop-plain", box=around)
        # At least half of the button's outline, drawn so that it can be told from the button.
        ring = ring_pixels(with_ring, plain)
        check(ring >= w + h, "the focus ring on Stop Joining shows: %d pixels stand out (button %dx%d)" % (ring, w, h))
        harness.press(stop)
        box = app.message_box()
        check_equal((box.text, box.buttons), ("No joined.webp was made: the job was stopped.", ["OK"]),
                    "the box of the stopped join")
        box.press("OK")
        wait_until(lambda: not app.find_all(role="alert"), "the box to close")
    finally:
        fcntl.flock(lock, fcntl.LOCK_UN)
        lock.close()
    check_equal(os.listdir(output), [], "nothing made")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


def test_readme(session):
    if not harness.namespaces_work():
        harness.log("no user and mount namespaces here: the README's pictures are not taken")
        return
    # /home in the program's mount namespace is this folder: /home/user/Pictures is made here.
    homes = os.path.join(session.sandbox, "homes")
    pictures = os.path.join(homes, "user", "Pictures")
    shown = "/home/user/Pictures"
    # Noise, so that the encoder runs long enough to be stopped.
    rows = []
    for i, path in enumerate(harness.noise_pictures(pictures, count=4)):
        named = os.path.join(pictures, "scan-%d.webp" % (i + 1))
        os.rename(path, named)
        rows.append(named.replace(pictures, shown))
    argv = ["unshare", "--user", "--map-root-user", "--mount", "--", "sh", "-c", 'mount --bind "$0" /home && exec "$@"',
            homes, harness.program("TESSALINE_E2E_TESSALINE")] + rows
    app = session.start("tessaline", argv, env={"HOME": "/home/user", "QT_QPA_PLATFORMTHEME": ""})
    window = app.find(role="filler", name="Tessaline")
    harness.set_text(app.find(role="text", name="Output folder"), shown + "/")

    harness.press(app.find(role="push button", name="Start Joining"))
    box = app.message_box(timeout=120)
    check_equal((box.text, box.buttons), ("Done.\n\n%s/joined.webp" % shown, ["Open", "Show in Folder", "OK"]),
                "the box of a join that made joined.webp")
    session.screenshot("readme-done", window)
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the box to close")

    harness.press(app.find(role="push button", name="Start Joining"))
    encoder = harness.hold_tool(app, "cwebp")
    try:
        harness.press(app.find(role="push button", name="Stop Joining"))
        wait_until(lambda: harness.signal_pending(encoder, signal.SIGTERM), "the job to end its encoder")
    finally:
        os.kill(encoder, signal.SIGCONT)
    box = app.message_box()
    check_equal((box.text, box.buttons),
                ("No joined.webp was made: the job was stopped. The joined picture was kept as %s/joined.png." % shown,
                 ["Show in Folder", "OK"]), "the box of a join stopped while encoding")
    session.screenshot("readme-stopped", window)
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the box to close")
    check_equal(sorted(os.listdir(pictures)), ["joined.png", "joined.webp"] + [os.path.basename(r) for r in rows],
                "the earlier joined.webp and the kept joined.png")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


if __name__ == "__main__":
    harness.run(test_readme if CASE == "readme" else test_running if CASE in CASES else None,
                screen=CASES[CASE][0] if CASE in CASES else harness.SCREEN, window_manager=True)
