"""The installed program: `cmake --install` into a temporary prefix, <prefix>/bin/tessaline started
under a real X server, the samples loaded and read as rows under <prefix>/lib/tessaline/Samples, the
window closed."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, rows, wait_equal  # noqa: E402
from test_window_samples import expected_rows, load_samples_answering_no, open_window  # noqa: E402


def install(build, prefix, log_path):
    environment = dict(os.environ)
    environment.pop("DESTDIR", None)
    with open(log_path, "w") as log_file:
        finished = subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=environment,
                                  stdin=subprocess.DEVNULL, stdout=log_file, stderr=subprocess.STDOUT, timeout=120)
    check_equal(finished.returncode, 0, "cmake --install's exit status (see %s)" % log_path)


def test(session):
    prefix = os.path.join(session.sandbox, "prefix")
    install(os.environ["TESSALINE_E2E_BUILD"], prefix, os.path.join(session.output, "install.log"))
    program_folder = os.path.join(prefix, "lib", "tessaline")
    command = os.path.join(prefix, "bin", "tessaline")
    check(os.path.islink(command), "%s is a link to the program" % command)
    check_equal(os.path.realpath(command), os.path.join(os.path.realpath(program_folder), "tessaline"),
                "where the link leads")
    samples = expected_rows(os.path.realpath(program_folder))

    app = open_window(session, command)
    the_list = app.find(role="tree", name="WebP files to join")
    load_samples_answering_no(app)
    wait_equal(lambda: rows(the_list), samples, "the installed samples as rows, in listing order")
    session.close_window(app, "Tessaline")
    check_equal(app.wait_for_exit(), 0, "the installed tessaline's exit status")


if __name__ == "__main__":
    harness.run(test)
