"""A test that fails, and a test that is stopped from outside, still end every process they
started, each by its id: Xvfb, dbus-run-session and its bus, the accessibility bus and its daemons,
the programs. A process that slips away from the test (a daemon that forks off) is found, ended,
and fails the test.

Run without arguments this is the check: it runs itself as a harness test in each case, and then
looks for every process that case's tree held while it ran."""

import json
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import check, check_equal, wait_until  # noqa: E402

RECORD = "TESSALINE_E2E_CLEANUP_RECORD"
CASE_SECONDS = 120


def _start_time(pid):
    """The start time in clock ticks of a living process (with the id, it names one process, not
    a reused id); None for a process that ended, a zombie not yet collected included."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    fields = stat[stat.rfind(b")") + 2:].split()
    return None if fields[0] == b"Z" else int(fields[19])


def case(mode):
    def body(session):
        target = session.start("droptarget", [harness.program("TESSALINE_E2E_DROPTARGET"), "--at", "600,80"])
        session.drag_source([session.sandbox])
        target.find(role="tree", name="Dropped files")
        if mode == "stray":
            # A process that forks off and leaves its parent: the harness never started it.
            subprocess.run(["sh", "-c", "sleep 600 >/dev/null 2>&1 &"], check=True, timeout=20)
        # The whole tree, from the outer stage down (inner stage < dbus-run-session < outer stage).
        outer = harness.parent_of(harness.parent_of(os.getpid()))
        tree = {pid: [harness.command_of(pid), _start_time(pid)] for pid in harness.descendants(outer)}
        with open(os.environ[RECORD] + ".part", "w") as f:
            json.dump({"display": session.display, "processes": tree}, f)
        os.rename(os.environ[RECORD] + ".part", os.environ[RECORD])
        if mode == "fail":
            raise AssertionError("failing on purpose")
        if mode == "stop":
            wait_until(lambda: False, "the stop from outside", timeout=CASE_SECONDS)

    harness.run(body, timeout=CASE_SECONDS)


def run_case(mode):
    record = os.path.join(harness.output_folder(), mode + ".json")
    if os.path.exists(record):
        os.remove(record)
    env = dict(os.environ, TESSALINE_E2E_CLEANUP_RECORD=record)
    outer = subprocess.Popen([sys.executable, os.path.abspath(__file__), mode], env=env,
                             stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        if mode == "stop":
            wait_until(lambda: os.path.exists(record) or outer.poll() is not None,
                       "the case to start its programs", timeout=CASE_SECONDS)
            outer.send_signal(signal.SIGTERM)
        _, errors = outer.communicate(timeout=CASE_SECONDS)
    finally:
        if outer.poll() is None:
            outer.kill()
            outer.wait()
    sys.stderr.write(errors)
    check_equal(outer.returncode, 1, "the %s case's exit status" % mode)
    check(os.path.exists(record), "the %s case did not get as far as starting its programs" % mode)
    with open(record) as f:
        recorded = json.load(f)
    by_name = {}
    for pid, (command, _) in recorded["processes"].items():
        by_name.setdefault(os.path.basename(command.split(" ")[0]), []).append(int(pid))
    # What the harness started, it ended itself by its id (not the loss of the display or bus).
    for name in ("Xvfb", "dbus-run-session", "at-spi-bus-launcher", "droptarget", "dragsource"):
        check(len(by_name.get(name, [])) == 1, "the %s case's tree lacks one %s: %s" % (mode, name, by_name))
        pid = by_name[name][0]
        check("ended %s (pid %d)" % (name, pid) in errors or "%s (pid %d) had ended" % (name, pid) in errors,
              "the %s case did not end %s (pid %d) itself" % (mode, name, pid))
    # Each recorded process is gone (an id now held by another process does not count).
    for pid, (command, started) in recorded["processes"].items():
        start_now = _start_time(int(pid))
        check(start_now is None or start_now != started,
              "the %s case left %s %s running" % (mode, pid, command))
    if mode == "stray":
        check("left behind" in errors and "sleep 600" in errors,
              "the stray case's harness did not name the process left behind")
    else:
        check("left behind" not in errors, "the %s case's harness found processes left behind" % mode)
    # The X socket went with our server; another test's server may since have taken the number,
    # which its lock file then names (a server that is starting may not have written it yet, so a
    # socket without a lock gets a moment, longer on a loaded machine; a socket our server left
    # stays for ever and still fails).
    number = recorded["display"].lstrip(":")
    socket = "/tmp/.X11-unix/X" + number
    wait_until(lambda: not os.path.exists(socket) or _lock_holder(number) not in (None, *by_name["Xvfb"]),
               "the %s case's X socket %s to be gone or another server's" % (mode, socket), timeout=30)


def _lock_holder(number):
    """The process id the display's lock file names, or None without one."""
    try:
        with open("/tmp/.X%s-lock" % number) as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


def main():
    for mode in ("fail", "stop", "stray"):
        run_case(mode)
        harness.log("%s case: every process ended" % mode)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        case(sys.argv[1])
    else:
        main()
