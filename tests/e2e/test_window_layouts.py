"""The layouts in the window, as a user meets them on the built tessaline under a real X server:
the "Layout" panel's controls under their names, four 60 x 40 pictures with "Wrap after" 2 and
"Gap" 10 announced as "Result: 130 × 90 pixels" before the join, the preview showing the
pictures themselves, a 130 x 90 joined.webp after "Start Joining", and the choices after a
restart.

Run as ``test_window_layouts.py`` for that, or ``test_window_layouts.py readme`` for the README's
pictures: the window on a light desktop and under a dark colour scheme with the example pictures
in a home's Pictures folder (/home/user/Pictures, made for the pictures in a mount namespace of
the program's own) as a grid, three to a row, in the preview."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, press, value_of, wait_until  # noqa: E402

COLOURS = [(220, 30, 30), (30, 180, 30), (30, 30, 220), (230, 200, 20)]


def make_pictures(folder):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i, (r, g, b) in enumerate(COLOURS):
        ppm = os.path.join(folder, "picture-%d.ppm" % (i + 1))
        with open(ppm, "wb") as f:
            f.write(b"P6\n60 40\n255\n" + bytes((r, g, b)) * (60 * 40))
        webp = os.path.join(folder, "picture-%d.webp" % (i + 1))
        subprocess.run(["cwebp", "-quiet", "-lossless", ppm, "-o", webp], check=True, timeout=60)
        os.remove(ppm)
        paths.append(webp)
    return paths


def webp_size(path):
    pam = path + ".pam"
    subprocess.run(["dwebp", "-quiet", path, "-pam", "-o", pam], check=True, timeout=60)
    with open(pam, "rb") as f:
        head = f.read(200).split(b"ENDHDR")[0].decode()
    fields = dict(line.split(" ", 1) for line in head.splitlines()[1:] if " " in line)
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


def set_spin(session, spin, value):
    """Types a value into a spin box as a user does: focus, select all, type, Tab."""
    harness.focus(spin)
    session.key("ctrl+a")
    session.type_text(str(value))
    session.key("Tab")
    wait_until(lambda: value_of(harness.fresh(spin)) == value, "%s to be %d" % (spin.name, value))


def labelled_by(app, caption):
    """The control that the label of this caption labels, as a screen reader finds it."""
    import pyatspi  # noqa: E402  (loaded by the session already)
    label = app.find(role="label", name=caption)
    for relation in label.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR and relation.getNTargets() > 0:
            return relation.getTarget(0)
    raise AssertionError("the label %r labels no control" % caption)


def test(session):
    pictures = make_pictures(os.path.join(session.sandbox, "pictures"))
    output = os.path.join(session.sandbox, "out")
    os.makedirs(output)
    executable = harness.program("TESSALINE_E2E_TESSALINE")
    app = session.start("tessaline", [executable] + pictures)
    window = app.find(role="filler", name="Tessaline")
    harness.set_text(app.find(role="text", name="Output folder"), output + "/")
    session.click(app.find(role="text", name="Output folder"))

    # Every control of the panel under its name.
    app.find(role="panel", name="Layout")
    for role, name in (("spin button", "Gap"), ("push button", "Background colour"), ("spin button", "Wrap after"),
                       ("spin button", "Quality"), ("check box", "Lossless"), ("check box", "Split")):
        app.find(role=role, name=name)
    # Qt names a combo box by its current text here; its caption is the label it is labelled by.
    for caption, shown in (("Align:", "Top"), ("Background:", "Default"), ("Same size:", "Off")):
        check_equal(harness.name_of(labelled_by(app, caption)), shown, "the choice labelled %r" % caption)
    preview = app.find(name="Preview")

    # Before the join, the preview says what it will make.
    result = app.find(role="label", name_prefix="Result: ")
    wait_until(lambda: harness.name_of(result).startswith("Result: 240 × 40 pixels, 4 pictures"),
               "the preview's words for one row")
    set_spin(session, app.find(role="spin button", name="Wrap after"), 2)
    set_spin(session, app.find(role="spin button", name="Gap"), 10)
    wait_until(lambda: harness.name_of(result).startswith("Result: 130 × 90 pixels, 4 pictures"),
               "the preview's words for two rows of two with a gap of 10")

    # The preview shows the pictures themselves once decoded: each colour fills a box of its own.
    def colours_shown():
        shot = session.screenshot("preview", preview)
        width, height, pixels = harness.png_pixels(shot)
        counts = [sum(1 for p in pixels if all(abs(p[c] - colour[c]) <= 12 for c in range(3))) for colour in COLOURS]
        return counts if all(count >= 60 * 40 * 0.8 for count in counts) else None

    wait_until(colours_shown, "the four pictures in the preview")
    session.screenshot("window", window)

    press(app.find(role="push button", name="Start Joining"))
    box = app.message_box(timeout=120)
    check(box.text.startswith("Done."), "the join ends with Done.: %r" % box.text)
    check_equal(webp_size(os.path.join(output, "joined.webp")), (130, 90), "the joined picture's size")
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the box to close")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")

    stored = session.stored_settings()
    check_equal({k: stored.get(k) for k in ("WrapAfter", "Gap")}, {"WrapAfter": "2", "Gap": "10"},
                "the layout keys in Varnelle.ini")

    # After a restart the panel shows the choices again.
    again = session.start("tessaline-again", [executable] + pictures)
    again.find(role="filler", name="Tessaline")
    check_equal(value_of(again.find(role="spin button", name="Wrap after")), 2, "Wrap after after the restart")
    check_equal(value_of(again.find(role="spin button", name="Gap")), 10, "Gap after the restart")
    words = again.find(role="label", name_prefix="Result: ")
    wait_until(lambda: harness.name_of(words).startswith("Result: 130 × 90 pixels"), "the restarted preview's words")
    session.close_window(again, "Tessaline")
    check_equal(again.wait_for_exit(), 0, "tessaline's exit status after the restart")


def test_readme(session):
    if not harness.namespaces_work():
        harness.log("no user and mount namespaces here: the README's pictures are not taken")
        return
    executable = harness.program("TESSALINE_E2E_TESSALINE")
    samples = os.path.join(os.path.dirname(os.path.realpath(executable)), "Samples")
    # /home in the program's mount namespace is this folder: /home/user/Pictures is made here.
    homes = os.path.join(session.sandbox, "homes")
    pictures = os.path.join(homes, "user", "Pictures")
    config = os.path.join(homes, "user", ".config")
    shown = "/home/user/Pictures"
    os.makedirs(pictures)
    os.makedirs(config)
    names = sorted(name for name in os.listdir(samples) if name.endswith(".webp"))
    check(len(names) >= 4, "the example pictures: %r" % names)
    rows = []
    for name in names:
        shutil.copyfile(os.path.join(samples, name), os.path.join(pictures, name))
        rows.append(shown + "/" + name)
    for name, dark in (("readme-light", False), ("readme-dark", True)):
        with open(os.path.join(config, "Varnelle.ini"), "w") as f:
            f.write("[Tessaline]\nText1=%s/\nAlign=center\nGap=8\nWrapAfter=3\n" % shown)
        env = {"HOME": "/home/user", "XDG_CONFIG_HOME": "/home/user/.config", "QT_QPA_PLATFORMTHEME": ""}
        if dark:
            env.update(session.dark_scheme())
            shutil.copytree(os.path.join(session.home, ".config", "qt6ct"), os.path.join(config, "qt6ct"),
                            dirs_exist_ok=True)
        argv = ["unshare", "--user", "--map-root-user", "--mount", "--", "sh", "-c",
                'mount --bind "$0" /home && exec "$@"', homes, executable] + rows
        app = session.start("tessaline-" + name, argv, env=env)
        window = app.find(role="filler", name="Tessaline")
        preview = app.find(name="Preview")
        words = app.find(role="label", name_prefix="Result: ")
        wait_until(lambda: harness.name_of(words).endswith("%d pictures" % len(names)), "the preview's words for the grid")

        def thumbnails_shown():
            # The example pictures are colourful: once decoded, the preview is no longer grey boxes.
            width, height, pixels = harness.png_pixels(session.screenshot(name + "-preview", preview))
            coloured = sum(1 for p in pixels if max(p) - min(p) > 60)
            return coloured > width * height // 20

        wait_until(thumbnails_shown, "the thumbnails in the preview")
        session.screenshot(name, window)
        session.close_window(app, "Tessaline")
        check_equal(app.wait_for_exit(), 0, "tessaline's exit status")


if __name__ == "__main__":
    CASE = sys.argv[1] if len(sys.argv) > 1 else ""
    harness.run(test_readme if CASE == "readme" else test, window_manager=CASE == "readme")
