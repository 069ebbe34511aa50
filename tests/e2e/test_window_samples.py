"""The whole flow of a user with the example pictures, on the built tessaline under a real X
server: load the samples and answer No, read the rows, choose up and down and a reduced size with
the slider moved by the keyboard, type the output folder, Start Joining, read the final message,
check joined.webp's size against the samples' sizes and the settings file against the choices,
then start again and read that the choices came back, and load the samples answering Yes on a
desktop with nothing to open the folder with. A screenshot of the window with its rows goes to the
build folder."""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (check, check_equal, focus, is_checked, press, rows, text_of, value_of,  # noqa: E402
                     wait_equal, wait_until)

OPEN_SAMPLES = ("Would you like this software to open the folder where these sample files are stored (so that "
                "you can view them before working with them)?")

NOT_OPENED = ("The folder of the sample files, \"%s\", could not be opened: the desktop has no program set to open it "
              "with. Open it in your file manager to look at the sample files.")


def webp_header_size(path):
    """(width, height) from a WebP file's header: lossy, lossless or extended."""
    with open(path, "rb") as f:
        head = f.read(30)
    check(head[:4] == b"RIFF" and head[8:12] == b"WEBP", "%s is a WebP file" % path)
    kind = head[12:16]
    if kind == b"VP8X":
        return (int.from_bytes(head[24:27], "little") + 1, int.from_bytes(head[27:30], "little") + 1)
    if kind == b"VP8 ":
        width, height = struct.unpack("<HH", head[26:30])
        return width & 0x3FFF, height & 0x3FFF
    if kind == b"VP8L":
        bits = int.from_bytes(head[21:25], "little")
        return (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1
    raise AssertionError("%s: unknown WebP chunk %r" % (path, kind))


def decoded_size(path, scratch):
    """(width, height) of the picture dwebp decodes from path."""
    pam = os.path.join(scratch, "decoded.pam")
    subprocess.run(["dwebp", "-quiet", path, "-pam", "-o", pam], check=True, timeout=60, stdin=subprocess.DEVNULL)
    with open(pam, "rb") as f:
        header = f.read(200).split(b"ENDHDR")[0].split()
    return int(header[header.index(b"WIDTH") + 1]), int(header[header.index(b"HEIGHT") + 1])


def scaled(side, percent):
    """A side reduced as the join reduces it: by the single-precision fraction, rounded half to even."""
    fraction = struct.unpack("f", struct.pack("f", percent / 100))[0]
    return round(side * fraction)


def listed(names):
    """The listing order: case-insensitive, names equal but for case in their exact order."""
    return sorted(names, key=lambda name: (name.lower(), name))


def open_window(session, executable):
    app = session.start("tessaline", [executable])
    app.find(role="filler", name="Tessaline")
    return app


def load_samples_answering_no(app):
    press(app.find(role="push button", name="Load Sample/Example Files"))
    box = app.message_box()
    check_equal(box.title, "Tessaline", "the question's title")
    check_equal(box.text, OPEN_SAMPLES, "the question's text")
    check_equal(box.buttons, ["Yes", "No"], "the question's buttons")
    # An icon shows as an image beside the text; without one there is none.
    showing = app.session.pyatspi.STATE_SHOWING
    check_equal([harness.describe(image) for image in harness.find_all(box.accessible, role="image")
                 if image.getState().contains(showing)], [], "the question's icon")
    box.press("No")
    wait_until(lambda: not app.find_all(role="alert"), "the question to close")


def expected_rows(program_folder):
    samples = os.path.join(program_folder, "Samples")
    names = listed(os.listdir(samples))
    check(len(names) >= 3, "the program's Samples folder holds the example pictures (found %r)" % names)
    return [os.path.join(samples, name) for name in names]


def test(session):
    executable = harness.program("TESSALINE_E2E_TESSALINE")
    samples = expected_rows(os.path.dirname(os.path.realpath(executable)))
    output = os.path.join(session.sandbox, "joined here")
    os.makedirs(output)
    percent = 33

    app = open_window(session, executable)
    the_list = app.find(role="tree", name="WebP files to join")
    load_samples_answering_no(app)
    wait_equal(lambda: rows(the_list), samples, "the samples as rows, in listing order")

    vertical = app.find(role="radio button", name="Up and down (vertical)")
    reduced = app.find(role="radio button", name="Reduced-size:")
    press(vertical)
    press(reduced)
    wait_until(lambda: is_checked(vertical) and is_checked(reduced), "up and down, reduced size chosen")
    check(not is_checked(app.find(role="radio button", name="Left and right (horizontal)")), "left and right cleared")
    check(not is_checked(app.find(role="radio button", name="Full-sized")), "full size cleared")
    # The click into the box also makes the window the active one, which takes the keyboard.
    box = app.find(role="text", name="Output folder")
    session.click(box)
    session.key("ctrl+a")
    session.type_text(output)
    wait_equal(lambda: text_of(box), output, "the typed output folder")

    slider = app.find(role="slider", name="Reduced size percentage")
    check_equal(value_of(slider), 40, "the slider before it is moved")
    focus(slider)
    session.key("Page_Down", "Page_Down", "Right", "Right", "Right")
    wait_equal(lambda: value_of(slider), percent, "the slider moved by the keyboard")

    window = app.find(role="filler", name="Tessaline")
    shot = session.screenshot("window", window)
    check_equal(harness.png_size(shot), (916, 607), "the screenshot's size")  # with the layout panel
    check(harness.png_colours(shot) > 16, "the screenshot shows the window, not a blank area")

    press(app.find(role="push button", name="Start Joining"))
    done = app.message_box(timeout=180)
    check_equal((done.title, done.text, done.buttons),
                ("Tessaline", "Done.\n\n%s/joined.webp" % output, ["Open", "Show in Folder", "OK"]), "the final message")
    done.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "the final message to close")
    check_equal(value_of(app.find(role="progress bar")), 0, "the progress bar after the job")

    sizes = [webp_header_size(path) for path in samples]
    expected = (max(scaled(w, percent) for w, _ in sizes), sum(scaled(h, percent) for _, h in sizes))
    joined = os.path.join(output, "joined.webp")
    check(os.path.isfile(joined), "joined.webp is in the output folder")
    check_equal(webp_header_size(joined), expected, "joined.webp's size in its header")
    check_equal(decoded_size(joined, session.sandbox), expected, "joined.webp's size as dwebp decodes it")
    check_equal(sorted(os.listdir(output)), ["joined.webp"], "what the job left in the output folder")

    check_equal(session.stored_settings(),
                {"Option1": "False", "Option2": "True", "Option6": "False", "Option7": "True",
                 "Slider2": str(percent), "Text1": output},
                "the settings saved")

    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")

    # Started with nothing on its PATH that could open a folder (no xdg-open, no file manager).
    no_openers = os.path.join(session.sandbox, "no-openers")
    os.makedirs(no_openers)
    again = session.start("tessaline-again", [executable], env={"PATH": no_openers})
    again.find(role="filler", name="Tessaline")
    check(is_checked(again.find(role="radio button", name="Up and down (vertical)")), "up and down came back")
    check(not is_checked(again.find(role="radio button", name="Left and right (horizontal)")),
          "left and right stays cleared")
    check(is_checked(again.find(role="radio button", name="Reduced-size:")), "reduced size came back")
    check(not is_checked(again.find(role="radio button", name="Full-sized")), "full size stays cleared")
    check_equal(value_of(again.find(role="slider", name="Reduced size percentage")), percent, "the slider came back")
    check_equal(text_of(again.find(role="text", name="Output folder")), output, "the output folder came back")
    check_equal(rows(again.find(role="tree", name="WebP files to join")), [], "the list starts empty")

    # Yes, with nothing on the desktop to open the folder: the user who asked is told, the rows stay.
    press(again.find(role="push button", name="Load Sample/Example Files"))
    check_equal(again.message_box().text, OPEN_SAMPLES, "the question")
    again.message_box().press("Yes")
    folder = os.path.join(os.path.dirname(os.path.realpath(executable)), "Samples")
    told = NOT_OPENED % folder

    def told_box():
        alerts = [w for w in again.windows() if w.getRoleName() == "alert"]
        box = harness.MessageBox(alerts[0]) if len(alerts) == 1 else None
        return box if box and box.text == told else None

    box = wait_until(told_box, "the message that the folder could not be opened")
    check_equal((box.title, box.buttons), ("Tessaline", ["OK"]), "the message's title and buttons")
    box.press("OK")
    wait_until(lambda: not again.find_all(role="alert"), "the message to close")
    check_equal(rows(again.find(role="tree", name="WebP files to join")), samples, "the samples as rows")

    session.close_window(again, "Tessaline")
    check_equal(again.wait_for_exit(), 0, "tessaline's exit status after the restart")

    # "Show in Folder" with no file manager on the bus and nothing to open the folder with (the
    # programs of the system but the desktop's openers): the user who asked is told.
    programs = os.path.join(session.sandbox, "programs-but-openers")
    os.makedirs(programs)
    for folder in ("/usr/bin", "/bin"):
        for name in os.listdir(folder):
            if name.startswith(("xdg-", "gio", "gvfs-", "kde-open", "exo-open", "gnome-open", "mimeopen")):
                continue
            if not os.path.lexists(os.path.join(programs, name)):
                os.symlink(os.path.join(folder, name), os.path.join(programs, name))
    third = session.start("tessaline-third", [executable] + samples, env={"PATH": programs})
    press(third.find(role="push button", name="Start Joining"))
    done = third.message_box(timeout=180)
    check_equal(done.buttons, ["Open", "Show in Folder", "OK"], "the final box's buttons (%r)" % done.text)
    done.press("Show in Folder")
    told = ("The folder \"%s/\" could not be opened: the desktop has no program set to open it with." % output)

    def told_third():
        alerts = [w for w in third.windows() if w.getRoleName() == "alert"]
        box = harness.MessageBox(alerts[0]) if len(alerts) == 1 else None
        return box if box and box.text == told else None

    box = wait_until(told_third, "the message that the output folder could not be opened")
    box.press("OK")
    wait_until(lambda: not third.find_all(role="alert"), "the message to close")
    again = third
    session.close_window(again, "Tessaline")
    check_equal(again.wait_for_exit(), 0, "tessaline's exit status after Show in Folder")


if __name__ == "__main__":
    harness.run(test)
