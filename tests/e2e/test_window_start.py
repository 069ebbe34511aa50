"""The window as it opens: the built tessaline under a real X server, its title, client size and
every caption read through the accessibility interface, the output folder of a fresh account,
Help pressed and its box read, the box and then the window closed as a user closes them; then the
window opened with files, as a file manager opens it, empty arguments among them."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, is_checked, press, rows, text_of, value_of, wait_until  # noqa: E402

HELP_TEXT = ("Add WebP pictures to the list with the buttons above it or by dragging them onto it, put them in order "
             "with Move Up and Move Down, choose the formation, full or reduced size and the output folder, then press "
             "Start Joining. The result is joined.webp in the output folder.\n\n"
             "On the command line: tessaline join --help, and man tessaline.")
# Follows only when the build names a contact page.
HELP_CONTACT = "\n\nQuestions? Please contact Team Varnelle at %s"

# Every control by the role AT-SPI gives it and its caption (or the name of its own).
CONTROLS = [
    ("push button", "Help"),
    ("tree", "WebP files to join"),
    ("push button", "Move Up"),
    ("push button", "Move Down"),
    ("push button", "Add WebP File(s)"),
    ("push button", "Add All WebP File(s) In Folder"),
    ("push button", "Clear List"),
    ("push button", "Load Sample/Example Files"),
    ("panel", "Picture Formation"),
    ("radio button", "Left and right (horizontal)"),
    ("radio button", "Up and down (vertical)"),
    ("panel", "Join Images As.."),
    ("radio button", "Full-sized"),
    ("radio button", "Reduced-size:"),
    ("slider", "Reduced size percentage"),
    ("panel", "Save Results To This Folder"),
    ("text", "Output folder"),
    ("push button", "..."),
    ("push button", "Start Joining"),
    ("progress bar", "Progress"),
    # The layout panel; a combo box is named by its current choice here (its caption is its
    # label's), and its popup list comes with it.
    ("panel", "Layout"),
    ("combo box", "Top"), ("list", ""),
    ("spin button", "Gap"),
    ("combo box", "Default"), ("list", ""),
    ("push button", "Background colour"),
    ("spin button", "Wrap after"),
    ("combo box", "Off"), ("list", ""),
    ("spin button", "Quality"),
    ("check box", "Lossless"),
    ("check box", "Split"),
]


def test(session):
    app = session.start("tessaline", [harness.program("TESSALINE_E2E_TESSALINE")])
    windows = app.windows()
    check_equal([(w.getRoleName(), w.name) for w in windows], [("filler", "Tessaline")], "the windows at start")
    window = windows[0]
    # No window manager on this display: the window's extents are its client area.
    check_equal(harness.extents(window)[2:], (916, 607), "the window's client size")  # with the layout panel

    found = [(c.getRoleName(), c.name) for c in harness.find_all(window)
             if c.getRoleName() not in ("filler", "label")]
    check_equal(found, CONTROLS, "every control, in order, by role and name")

    the_list = app.find(role="tree", name="WebP files to join")
    check_equal(rows(the_list), [], "the rows at start")
    check_equal(the_list.queryTable().getColumnDescription(0), " WebP File(s)", "the list's column header")
    check(is_checked(app.find(role="radio button", name="Left and right (horizontal)")), "left and right at start")
    check(is_checked(app.find(role="radio button", name="Full-sized")), "full size at start")
    check_equal(value_of(app.find(role="slider")), 40, "the slider at start")
    check_equal(value_of(app.find(role="progress bar")), 0, "the progress bar at start")
    # A fresh account without a Desktop or Pictures folder: the output folder is the home folder,
    # which exists, so a first join has somewhere to go.
    check(not os.path.exists(os.path.join(session.home, "Desktop")), "a fresh account without a Desktop folder")
    check_equal(text_of(app.find(role="text", name="Output folder")), session.home + "/",
                "the output folder at start")

    press(app.find(role="push button", name="Help"))
    box = app.message_box()
    check_equal(box.title, "Tessaline", "Help's title")
    contact_page = os.environ["TESSALINE_E2E_CONTACT_PAGE"]
    help_text = HELP_TEXT
    if contact_page:
        help_text += HELP_CONTACT % contact_page
    check_equal(box.text, help_text, "Help's text")
    check_equal(box.buttons, ["OK"], "Help's buttons")
    # An icon would show as an image beside the text.
    showing = session.pyatspi.STATE_SHOWING
    check_equal([harness.describe(image) for image in harness.find_all(box.accessible, role="image")
                 if image.getState().contains(showing)], [], "Help's icon")
    box.press("OK")
    wait_until(lambda: not app.find_all(role="alert"), "Help's box to close")

    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status")

    # Opened with files, as a file manager's "Open with" does: they are the rows, in order, as
    # absolute paths. A launcher's empty arguments, first and last, are left out.
    pictures = os.path.join(session.home, "Pictures")
    os.makedirs(os.path.join(pictures, "two words"))
    given = [os.path.join(pictures, "two words", "b c.webp"), "a.webp", os.path.join(pictures, "-dash.webp")]
    app = session.start("tessaline-open-with", [harness.program("TESSALINE_E2E_TESSALINE"), ""] + given + [""],
                        cwd=pictures)
    check_equal(rows(app.find(role="tree", name="WebP files to join")),
                [given[0], os.path.join(pictures, "a.webp"), given[2]], "the rows of the files opened with")
    # The stored home folder was the default, not a choice, and it still exists: it stays.
    check_equal(text_of(app.find(role="text", name="Output folder")), session.home + "/",
                "the output folder at the second start")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "tessaline's exit status after opening files")


if __name__ == "__main__":
    harness.run(test)
