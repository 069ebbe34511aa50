"""Runs one end-to-end test of our programs under a real X server.

A test script ends with ``harness.run(test)``; ``test(session)`` gets a ``Session``. The script then
runs twice: first as the outer stage, which starts ``Xvfb -displayfd`` (a display of its own, so
tests running side by side never share one) and runs the script again inside ``dbus-run-session``;
that inner stage starts the accessibility bus, runs the test and ends what it started. Programs run
on Qt's xcb platform with accessibility on, so the test reads and drives their windows through
AT-SPI (pyatspi) and moves the real mouse with xdotool.

Every process is ended by its id: the inner stage ends the processes it started, the outer stage
ends dbus-run-session and Xvfb, and since the outer stage is the subreaper of everything below it,
any process left behind (a daemon that forked away) is adopted by it, ended, and fails the test.
Every wait has a time limit; the outer stage also bounds the whole test.

Each session lives in a sandbox of its own (HOME, XDG folders, TEMP), so settings, work folders and
desktop folders never touch the user's. Logs and screenshots go to
``$TESSALINE_E2E_OUTPUT/<test name>/``.
"""

import configparser
import ctypes
import glob
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

STAGE = "TESSALINE_E2E_STAGE"
SANDBOX = "TESSALINE_E2E_SANDBOX"
# The inner stage starts a window manager when the outer stage sets this.
WINDOW_MANAGER = "TESSALINE_E2E_WINDOW_MANAGER"
SCREEN = (1280, 1024)

# A whole test, inner stage included, ends within this; CTest's TIMEOUT lies above it.
DEFAULT_TEST_SECONDS = 240
# One wait for one condition.
DEFAULT_WAIT_SECONDS = 20
# A process asked to end gets this long before it is killed.
END_GRACE_SECONDS = 5


class Stopped(BaseException):
    """The test was asked to stop (SIGTERM, SIGINT, SIGHUP): end everything and go. Not an
    Exception, so no retrying wait swallows it."""


def _stop_on_signals():
    def stop(signum, _frame):
        raise Stopped("stopped by signal %d" % signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop)


_BEGAN = time.monotonic()


def log(text):
    """A line on stderr with the seconds since this stage began."""
    print("e2e %6.2f s: %s" % (time.monotonic() - _BEGAN, text), file=sys.stderr, flush=True)


def test_name():
    """The script's name, and the case it runs when it is given one."""
    return "_".join([os.path.splitext(os.path.basename(sys.argv[0]))[0]] + sys.argv[1:2])


def output_folder():
    """Where this test's logs and screenshots go (in the build folder when run by CTest)."""
    base = os.environ.get("TESSALINE_E2E_OUTPUT") or os.path.join(tempfile.gettempdir(), "tessaline-e2e")
    folder = os.path.join(base, test_name())
    os.makedirs(folder, exist_ok=True)
    return folder


def program(variable):
    """The path of a built program that CTest names in an environment variable."""
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise AssertionError("%s does not name a built program (got %r); run the test through CTest" % (variable, path))
    return path


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError("%s: expected %r, got %r" % (what, expected, actual))


class WaitTimeout(AssertionError):
    """A wait ran out of time."""


def wait_until(condition, what, timeout=DEFAULT_WAIT_SECONDS, interval=0.05, between=None):
    """Polls condition() until it returns a true value, which is returned; fails after timeout
    seconds naming what was awaited and the last value seen. between(), when given, runs after
    each unsuccessful poll (for instance a one-pixel nudge of the mouse)."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = condition()
        except AssertionError:  # a failed check (a program that ended, say) does not heal
            raise
        except Exception as error:  # the accessible tree changes under us; try again
            last = error
        else:
            if last:
                return last
        if time.monotonic() >= deadline:
            raise WaitTimeout("timed out after %g s waiting for %s (last seen: %r)" % (timeout, what, last))
        if between:
            between()
        time.sleep(interval)


def wait_equal(read, expected, what, timeout=DEFAULT_WAIT_SECONDS):
    """Waits until read() returns expected; fails naming the last value read."""
    seen = []

    def equal():
        seen[:] = [read()]
        return seen[0] == expected

    try:
        wait_until(equal, what, timeout=timeout)
    except WaitTimeout:
        raise WaitTimeout("timed out after %g s waiting for %s: expected %r, last read %r"
                             % (timeout, what, expected, seen[0] if seen else "nothing"))


# Processes --------------------------------------------------------------------------------------


def _children_by_parent():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The name is in parentheses and may hold blanks; the fields after it are plain.
        fields = stat[stat.rfind(b")") + 2:].split()
        if fields[0] == b"Z":
            continue
        parents.setdefault(int(fields[1]), []).append(int(entry))
    return parents


def descendants(pid=None):
    """Ids of the living processes below pid (this process by default)."""
    parents = _children_by_parent()
    found, todo = [], [pid or os.getpid()]
    while todo:
        for child in parents.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def parent_of(pid):
    with open("/proc/%d/stat" % pid, "rb") as f:
        stat = f.read()
    return int(stat[stat.rfind(b")") + 2:].split()[1])


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def state_of(pid):
    """A process's state letter (R, S, T, ...), None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return None
    return stat[stat.rfind(b")") + 2:].split()[0].decode()


def signal_pending(pid, signum):
    """Whether a signal sent to the process waits for it (as it does while the process is held)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except OSError:
        return False
    bit = 1 << (signum - 1)
    return any(int(fields.get(key, "0").strip(), 16) & bit for key in ("ShdPnd", "SigPnd"))


def hold_tool(app, name):
    """Holds back (SIGSTOP) the program's tool whose command names this, the moment it runs; its
    process id. The caller lets it go with SIGCONT."""
    def tool():
        for pid in descendants(app.pid):
            if name in command_of(pid):
                return pid
        return None

    pid = wait_until(tool, "the tool %s to start" % name, interval=0.002)
    os.kill(pid, signal.SIGSTOP)
    wait_until(lambda: state_of(pid) in ("T", "t"), "the tool %s to be held back" % name)
    return pid


def noise_pictures(folder, count=4, side=1400):
    """WebP pictures of noise, so that the encoder of their joined picture runs for a while."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        ppm = os.path.join(folder, "noise%d.ppm" % i)
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (side, side))
            f.write(os.urandom(side * side * 3))
        webp = os.path.join(folder, "noise%d.webp" % i)
        subprocess.run(["cwebp", "-quiet", "-q", "80", ppm, "-o", webp], check=True)
        os.remove(ppm)
        paths.append(webp)
    return paths


def _reap_adopted():
    """Collects the exit status of adopted children that ended, so they leave no zombies."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def _end_pids(pids):
    """Asks the processes to end, then kills those that do not within the grace time."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + END_GRACE_SECONDS
    alive = list(pids)
    while alive and time.monotonic() < deadline:
        _reap_adopted()
        alive = [pid for pid in alive if _is_alive(pid)]
        if alive:
            time.sleep(0.05)
    for pid in alive:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    _reap_adopted()


def _is_alive(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rfind(b")") + 2:][:1] != b"Z"


def _left_running():
    """The processes below this one that do not end by themselves within the grace time."""
    deadline = time.monotonic() + END_GRACE_SECONDS
    while True:
        running = descendants()
        # After the listing: when nothing runs any more, no zombie can appear after this reaping.
        _reap_adopted()
        if not running or time.monotonic() >= deadline:
            return running
        time.sleep(0.05)


class Started:
    """The processes one stage started, each ended by its id, last started first."""

    def __init__(self):
        self._processes = []

    def start(self, name, argv, env=None, log_file=None, **popen):
        if log_file is not None:
            popen.setdefault("stdout", log_file)
            popen.setdefault("stderr", subprocess.STDOUT)
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, **popen)
        process.e2e_name = name
        self._processes.append(process)
        log("started %s (pid %d)" % (name, process.pid))
        return process

    def end(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(END_GRACE_SECONDS)
            except subprocess.TimeoutExpired:
                log("%s (pid %d) did not end; killing it" % (process.e2e_name, process.pid))
                process.kill()
                process.wait(END_GRACE_SECONDS)
            log("ended %s (pid %d)" % (process.e2e_name, process.pid))
        else:
            log("%s (pid %d) had ended with status %d" % (process.e2e_name, process.pid, process.returncode))
        if process in self._processes:
            self._processes.remove(process)

    def end_all(self):
        for process in reversed(list(self._processes)):
            try:
                self.end(process)
            except Exception as error:  # go on ending the others
                log("could not end %s (pid %d): %s" % (process.e2e_name, process.pid, error))


# Screenshots ------------------------------------------------------------------------------------


def _png(width, height, rgb_rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class _XImage(ctypes.Structure):
    """The head of Xlib's XImage, as far as a screenshot reads it."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def grab_screen(display):
    """The whole screen as the X server shows it: one GetImage of the root window, its
    sub-windows included. Not xwd -root: where windows carry colormaps of their own (Qt's do), it
    puts the screen together window by window, and a message box came out black."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XRootWindow.restype = ctypes.c_ulong
    x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError("cannot open display %s" % display)
    try:
        screen = x11.XDefaultScreen(connection)
        width, height = x11.XDisplayWidth(connection, screen), x11.XDisplayHeight(connection, screen)
        all_planes, z_pixmap = 0xFFFFFFFFFFFFFFFF, 2
        image = x11.XGetImage(connection, x11.XRootWindow(connection, screen), 0, 0, width, height, all_planes, z_pixmap)
        if not image:
            raise AssertionError("the X server gave no picture of the screen")
        try:
            head = image.contents
            data = ctypes.string_at(head.data, head.bytes_per_line * head.height)
            return {"width": head.width, "height": head.height, "byte_order": head.byte_order,
                    "bits_per_pixel": head.bits_per_pixel, "bytes_per_line": head.bytes_per_line,
                    "masks": (head.red_mask, head.green_mask, head.blue_mask), "data": data}
        finally:
            x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(connection)


def screen_to_png(screen, box=None):
    """Converts a true-colour picture of the screen (grab_screen's, as Xvfb gives at depth 24) to
    PNG bytes, cropped to box (x, y, width, height) when given."""
    width, height, byte_order = screen["width"], screen["height"], screen["byte_order"]
    bits_per_pixel, bytes_per_line, masks = screen["bits_per_pixel"], screen["bytes_per_line"], screen["masks"]
    if bits_per_pixel not in (24, 32) or not all(masks):
        raise AssertionError("unexpected picture of the screen: %d bits, masks %r" % (bits_per_pixel, masks))
    data = screen["data"]
    x0, y0, w, h = box or (0, 0, width, height)
    x0, y0 = max(0, x0), max(0, y0)
    w, h = min(w, width - x0), min(h, height - y0)
    if w <= 0 or h <= 0:
        raise AssertionError("nothing of %r is on the screen" % (box,))
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    # Where each colour's byte sits in a pixel, when every mask is one whole byte.
    offsets = []
    for mask, shift in zip(masks, shifts):
        if mask >> shift != 0xFF or shift % 8:
            offsets = None
            break
        offsets.append(shift // 8 if order == "little" else step - 1 - shift // 8)
    rows = []
    for y in range(y0, y0 + h):
        start = y * bytes_per_line + x0 * step
        line = data[start:start + w * step]
        row = bytearray(3 * w)
        if offsets:
            for c in range(3):
                row[c::3] = line[offsets[c]::step]
        else:
            for x in range(w):
                pixel = int.from_bytes(line[x * step:x * step + step], order)
                for c in range(3):
                    row[3 * x + c] = (pixel & masks[c]) >> shifts[c]
        rows.append(bytes(row))
    return _png(w, h, rows)


def png_colours(path):
    """How many different colours a PNG written by screenshot() holds (8-bit RGB, no filters)."""
    return len(set(png_pixels(path)[2]))


def png_pixels(path):
    """(width, height, [(r, g, b), ...] row by row) of a PNG written by screenshot()."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = png_size(path)
    idat, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    pixels = []
    for y in range(height):
        row = raw[y * stride + 1:(y + 1) * stride]
        pixels.extend(tuple(row[i:i + 3]) for i in range(0, len(row), 3))
    return width, height, pixels


def png_size(path):
    """(width, height) of a PNG file."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def luminance(rgb):
    """Relative luminance of an 8-bit sRGB colour, as contrast ratios are measured."""
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def namespaces_work():
    """Whether this machine lets us start a program in user and mount namespaces of its own."""
    try:
        return subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"], timeout=DEFAULT_WAIT_SECONDS,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def send_close_request(display, window_id):
    """Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW); there is
    no window manager on our display to do it."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError("cannot open display %s" % display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(connection, window_id, 0, 0, ctypes.byref(event)):
            raise AssertionError("could not send the close request to window %d" % window_id)
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


# The session (inner stage) ----------------------------------------------------------------------


class Session:
    """The X display, the accessibility bus, and the programs a test starts on them."""

    def __init__(self):
        self.display = os.environ["DISPLAY"]
        self.sandbox = os.environ[SANDBOX]
        self.home = os.environ["HOME"]  # in the sandbox; settings under home/.config
        self.output = output_folder()
        self._started = Started()
        self._logs = []
        self.pyatspi = None

    # Set-up and tear-down.

    def open(self):
        launcher = self._find_bus_launcher()
        self._started.start("at-spi-bus-launcher", [launcher, "--launch-immediately"],
                            log_file=self._log_file("at-spi-bus-launcher"))
        try:
            import pyatspi  # noqa: F401  (only to know it is there; it connects on first use)
            from gi.repository import Gio, GLib
        except ImportError as error:
            raise AssertionError("%s; run the tests with Debian's /usr/bin/python3 (scripts/setup installs "
                                 "python3-pyatspi), not %s" % (error, sys.executable))
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def launcher_on_bus():
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), None,
                                  Gio.DBusCallFlags.NONE, 2000, None)
            return reply.unpack()[0]

        wait_until(launcher_on_bus, "the accessibility bus launcher on the session bus")
        # Programs that look at the desktop's switch (not only at Qt's variable) see it on.
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        self.pyatspi = pyatspi
        pyatspi.setTimeout(2000, 15000)
        if os.environ.get(WINDOW_MANAGER):
            self._start_window_manager()

    def _start_window_manager(self):
        """openbox, so windows get frames and title bars and are placed as on a desktop."""
        self._started.start("openbox", ["openbox", "--sm-disable"], log_file=self._log_file("openbox"))

        def managed():
            found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True,
                                   timeout=DEFAULT_WAIT_SECONDS, stdin=subprocess.DEVNULL).stdout
            return "window id" in found

        wait_until(managed, "openbox to manage the screen")

    def close(self):
        self._started.end_all()
        for handle in self._logs:
            handle.close()

    @staticmethod
    def _find_bus_launcher():
        candidates = (["/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"]
                      + glob.glob("/usr/lib/*/at-spi2-core/at-spi-bus-launcher"))
        for path in candidates:
            if os.access(path, os.X_OK):
                return path
        raise AssertionError("at-spi-bus-launcher not found; scripts/setup installs at-spi2-core")

    def _log_file(self, name):
        handle = open(os.path.join(self.output, name + ".log"), "w")
        self._logs.append(handle)
        return handle

    # Programs.

    def start(self, name, argv, env=None, **popen):
        """Starts a Qt program on this display with accessibility on; returns its App once its
        first window shows in the accessibility tree. popen: more for subprocess (cwd, …)."""
        environment = dict(os.environ)
        environment.pop(STAGE, None)
        environment.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        environment.update(env or {})
        process = self._started.start(name, argv, env=environment, log_file=self._log_file(name), **popen)
        app = App(self, name, process)
        app.wait_for_window()
        return app

    def dark_scheme(self):
        """The environment of a program that takes qt6ct's "darker" colour scheme, as a user who
        chose a dark scheme in qt6ct has it."""
        folder = os.path.join(self.home, ".config", "qt6ct")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "qt6ct.conf"), "w") as f:
            f.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\n"
                    "style=Fusion\n")
        return {"QT_QPA_PLATFORMTHEME": "qt6ct"}

    def stored_settings(self):
        """The [Tessaline] keys of the program's settings file, as the file holds them."""
        settings = configparser.ConfigParser(interpolation=None)
        settings.optionxform = str
        path = os.path.join(self.home, ".config", "Varnelle.ini")
        check_equal(settings.read(path), [path], "the settings file is read")
        return dict(settings["Tessaline"])

    def end(self, app):
        """Ends a program by its id (asks first, then kills)."""
        self._started.end(app.process)

    # The mouse and the keyboard, as a user would use them.

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=DEFAULT_WAIT_SECONDS,
                       stdin=subprocess.DEVNULL)

    def mouse_position(self):
        found = subprocess.run(["xdotool", "getmouselocation", "--shell"], check=True, capture_output=True, text=True,
                               timeout=DEFAULT_WAIT_SECONDS, stdin=subprocess.DEVNULL).stdout
        values = dict(line.split("=", 1) for line in found.split())
        return int(values["X"]), int(values["Y"])

    def move_mouse(self, x, y):
        # --sync returns once the pointer is there, so later events come from that place. It waits
        # for the pointer to move, so a pointer already there (a second click on the same control)
        # is left where it is: --sync would wait for xdotool's own time limit.
        if self.mouse_position() == (int(x), int(y)):
            return
        self.xdotool("mousemove", "--sync", int(x), int(y))

    def mouse_down(self, button=1):
        self.xdotool("mousedown", button)

    def mouse_up(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, accessible, button=1):
        self.move_mouse(*self.centre(accessible))
        self.xdotool("click", button)

    def type_text(self, text):
        """Types text on the keyboard. Only printable ASCII: for any other character xdotool
        changes the keyboard map just before the key, and a program may read the key before the
        change (the letter is then lost at random). Give such text with set_text()."""
        odd = sorted({c for c in text if not " " <= c <= "~"})
        if odd:
            raise AssertionError("type_text() types printable ASCII only; use set_text() for %r" % "".join(odd))
        self.xdotool("type", "--delay", 10, "--", text)

    def key(self, *keys):
        """Presses key combinations such as "ctrl+a", "Return", "Down"."""
        self.xdotool("key", "--delay", 10, "--", *keys)

    def centre(self, accessible):
        x, y, width, height = extents(accessible)
        if width <= 0 or height <= 0:
            raise AssertionError("%s has no area on the screen" % describe(accessible))
        return x + width // 2, y + height // 2

    def drag_and_drop(self, source, target):
        """A real drag and drop with the mouse: press on the drag source's grip, move until it
        drags, move onto target (an accessible of another program), wait until the target accepts,
        release, and wait until the drag source says it dropped."""
        grip = source.find(name="Drag grip")
        status = source.find(role="label", name_prefix="Drag status: ")
        x, y = self.centre(grip)
        self.move_mouse(x, y)
        self.mouse_down()
        try:
            offset = [0]

            def further():
                # Past the drag distance, to and fro inside the grip.
                offset[0] = offset[0] + 4 if offset[0] < 60 else 52
                self.move_mouse(x + offset[0], y)

            wait_until(lambda: name_of(status) == "Drag status: Dragging", "the drag to start", between=further)
            tx, ty = self.centre(target)
            self.move_mouse(tx - 8, ty - 8)
            self.move_mouse(tx, ty)
            nudge = [0]

            def wiggle():
                # Each move asks the target again, as a hand never holds quite still.
                nudge[0] ^= 1
                self.move_mouse(tx + nudge[0], ty)

            wait_until(lambda: name_of(status) == "Drag status: Dragging, accepted", "the target to accept the drag",
                       between=wiggle)
        finally:
            self.mouse_up()
        wait_until(lambda: name_of(status) == "Drag status: Dropped", "the drop to finish")
        log("dropped on %s" % describe(target))

    def drag_source(self, paths, at=(20, 820)):
        """Starts our drag source with these paths at a place of the screen."""
        argv = [program("TESSALINE_E2E_DRAGSOURCE"), "--at", "%d,%d" % at, "--"] + list(paths)
        return self.start("dragsource", argv)

    # Pictures of the screen.

    def screenshot(self, name, accessible=None, box=None):
        """Saves the screen, or only the part an accessible (a window, say) or a box (x, y, width,
        height) covers, as <output>/<name>.png; returns the path."""
        if accessible is not None:
            box = extents(accessible)
        picture = screen_to_png(grab_screen(self.display), box)
        path = os.path.join(self.output, name + ".png")
        with open(path, "wb") as f:
            f.write(picture)
        log("screenshot " + path)
        return path

    # Windows.

    def close_window(self, app, title):
        """Closes the program's window of that title as a user does with the title bar's close
        button (the program gets a close event and may refuse)."""

        def window_id():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                                   capture_output=True, text=True, timeout=DEFAULT_WAIT_SECONDS).stdout.split()
            for wid in found:
                name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True,
                                      timeout=DEFAULT_WAIT_SECONDS).stdout.rstrip("\n")
                if name == title:
                    return int(wid)
            return None

        send_close_request(self.display, wait_until(window_id, "the X window %r of %s" % (title, app.name)))


# Reading the accessibility tree -------------------------------------------------------------------

# Their children are rows, not controls: a search does not walk into them.
LIST_ROLES = ("list", "list box", "table", "tree", "tree table")
ROW_ROLES = ("list item", "table cell", "tree item")


def fresh(accessible):
    """The accessible with what the AT-SPI library cached of it and below it dropped: the cache is
    kept up to date by events only while a main loop runs, and a test runs none."""
    accessible.clear_cache()
    return accessible


def name_of(accessible):
    return fresh(accessible).name


def describe(accessible):
    try:
        return "%s %r" % (accessible.getRoleName(), accessible.name)
    except Exception:
        return "a vanished accessible"


def children(accessible):
    result = []
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            result.append(child)
    return result


def _matches(accessible, role, name, name_prefix):
    if role is not None and accessible.getRoleName() != role:
        return False
    if name is not None and accessible.name != name:
        return False
    if name_prefix is not None and not accessible.name.startswith(name_prefix):
        return False
    return True


def find_all(root, role=None, name=None, name_prefix=None):
    """Every accessible below root (depth first) of that role and name; rows are not searched."""
    found = []

    def walk(node):
        for child in children(node):
            if _matches(child, role, name, name_prefix):
                found.append(child)
            if child.getRoleName() not in LIST_ROLES:
                walk(child)

    walk(root)
    return found


def rows(list_accessible):
    """The texts of a list's, table's or tree's rows (first column), in order; headers left out."""
    fresh(list_accessible)
    try:
        table = list_accessible.queryTable()
    except NotImplementedError:
        table = None
    if table is not None:
        texts = []
        for row in range(table.nRows):
            cell = table.getAccessibleAt(row, 0)
            texts.append(cell.name if cell is not None else None)
        return texts
    return [child.name for child in children(list_accessible) if child.getRoleName() in ROW_ROLES]


def press(accessible):
    """Presses a button, or turns an option button on, through the accessibility interface (its
    "Press" action; option buttons and check boxes call theirs "Toggle")."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for wanted in ("press", "click", "toggle"):
        for i, name in enumerate(names):
            if name.lower() == wanted:
                if not action.doAction(i):
                    raise AssertionError("%s refused its %s action" % (describe(accessible), name))
                return
    raise AssertionError("%s has no Press action (it has %s)" % (describe(accessible), names))


def is_focused(accessible):
    import pyatspi  # noqa: E402  (loaded by the session already)
    return fresh(accessible).getState().contains(pyatspi.STATE_FOCUSED)


def focus(accessible):
    """Gives a control the keyboard focus (as Tab would), without clicking on it: a click on a
    slider or list would change it."""
    accessible.queryComponent().grabFocus()
    wait_until(lambda: is_focused(accessible), "the keyboard focus on %s" % describe(accessible))


def set_text(accessible, text):
    """Replaces the contents of a text box through the accessibility interface."""
    if not accessible.queryEditableText().setTextContents(text):
        raise AssertionError("%s refused the text %r" % (describe(accessible), text))


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def extents(accessible):
    """(x, y, width, height) of an accessible on the screen."""
    import pyatspi  # noqa: E402  (loaded by the session already)
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def value_of(accessible):
    """The current value of a slider, progress bar or spin box."""
    return accessible.queryValue().currentValue


def is_checked(accessible):
    """Whether an option button or check box is on."""
    import pyatspi  # noqa: E402  (loaded by the session already)
    return fresh(accessible).getState().contains(pyatspi.STATE_CHECKED)


class MessageBox:
    """A message box on the screen: its title, its text (every label, one per line) and its buttons."""

    def __init__(self, accessible):
        self.accessible = accessible
        self.title = accessible.name
        self.text = "\n".join(label.name for label in find_all(accessible, role="label") if label.name)
        self.buttons = [button.name for button in find_all(accessible, role="push button")]

    def press(self, button):
        found = find_all(self.accessible, role="push button", name=button)
        if len(found) != 1:
            raise AssertionError("the message box %r has no one button %r (it has %s)" % (self.title, button, self.buttons))
        press(found[0])


class App:
    """One running program and its place in the accessibility tree."""

    def __init__(self, session, name, process):
        self.session = session
        self.name = name
        self.process = process
        self.accessible = None

    @property
    def pid(self):
        return self.process.pid

    def _application(self):
        desktop = self.session.pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue
        return None

    def _check_running(self):
        if self.process.poll() is not None:
            raise AssertionError("%s (pid %d) ended with status %s; see %s.log" %
                                 (self.name, self.pid, self.process.returncode, self.name))

    def wait_for_window(self, timeout=DEFAULT_WAIT_SECONDS):
        def shown():
            self._check_running()
            app = self._application()
            if app is not None and self._showing_windows(app):
                return app
            return None

        self.accessible = wait_until(shown, "%s to show a window" % self.name, timeout=timeout)

    def _showing_windows(self, app):
        showing = self.session.pyatspi.STATE_SHOWING
        return [w for w in children(fresh(app)) if w.getState().contains(showing)]

    def windows(self):
        """The program's top-level windows that show, main window and dialogs alike."""
        self._check_running()
        return self._showing_windows(self.accessible)

    def find_all(self, role=None, name=None, name_prefix=None):
        """Every showing accessible of that role and name, in every showing window (a control
        that is hidden, on a page not shown say, does not count)."""
        found = []
        for window in self.windows():
            fresh(window)
            if _matches(window, role, name, name_prefix):
                found.append(window)
            found.extend(find_all(window, role, name, name_prefix))
        showing = self.session.pyatspi.STATE_SHOWING
        return [accessible for accessible in found if accessible.getState().contains(showing)]

    def find(self, role=None, name=None, name_prefix=None, timeout=DEFAULT_WAIT_SECONDS):
        """The one showing accessible of that role and name, waiting for it to appear."""
        what = "%s %s" % (role or "anything", repr(name) if name is not None else "named %r..." % name_prefix)

        def one():
            found = self.find_all(role, name, name_prefix)
            if len(found) > 1:
                raise AssertionError("%d accessibles match %s in %s: %s" %
                                     (len(found), what, self.name, [describe(a) for a in found]))
            return found[0] if found else None

        return wait_until(one, "%s in %s" % (what, self.name), timeout=timeout)

    def message_box(self, timeout=DEFAULT_WAIT_SECONDS):
        """Waits for a message box (QMessageBox shows as an alert) and returns it."""

        def box():
            alerts = [w for w in self.windows() if w.getRoleName() == "alert"]
            return alerts[0] if len(alerts) == 1 else None

        return MessageBox(wait_until(box, "one message box in %s" % self.name, timeout=timeout))

    def wait_for_exit(self, timeout=DEFAULT_WAIT_SECONDS):
        """Waits for the program to end by itself; returns its exit status."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s (pid %d) did not end within %g s" % (self.name, self.pid, timeout))

    def dump(self):
        """The accessibility tree as indented text, for finding names while writing a test."""
        lines = []

        def walk(node, depth):
            lines.append("  " * depth + describe(node))
            if node.getRoleName() not in LIST_ROLES or depth < 1:
                for child in children(node):
                    walk(child, depth + 1)

        walk(self.accessible, 0)
        return "\n".join(lines)


# The two stages -----------------------------------------------------------------------------------


def _become_subreaper():
    # Orphans below us come to us instead of to init, so none can slip away unended.
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _start_xvfb(started, log_file, screen):
    read_end, write_end = os.pipe()
    try:
        xvfb = started.start("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "%dx%dx24" % screen, "-nolisten", "tcp", "-noreset"],
                             log_file=log_file, pass_fds=(write_end,))
        os.close(write_end)
        write_end = None
        number = b""
        deadline = time.monotonic() + DEFAULT_WAIT_SECONDS
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise AssertionError("Xvfb did not report its display within %d s" % DEFAULT_WAIT_SECONDS)
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb ended before reporting its display (status %s)" % xvfb.poll())
            number += chunk
        return ":" + number.decode().strip()
    finally:
        os.close(read_end)
        if write_end is not None:
            os.close(write_end)


def _sandbox_environment(sandbox):
    home = os.path.join(sandbox, "home")
    runtime = os.path.join(sandbox, "runtime")
    temp = os.path.join(sandbox, "temp")
    for folder in (home, runtime, temp):
        os.makedirs(folder, mode=0o700)
    env = dict(os.environ)
    # Nothing of the desktop the test was started from: Qt's own dialogs and style, not a desktop's.
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "XAUTHORITY",
                 "XDG_CONFIG_DIRS", "XDG_SESSION_TYPE", "SESSION_MANAGER", "QT_QPA_PLATFORM",
                 "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                 "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION"):
        env.pop(name, None)
    env.update({
        SANDBOX: sandbox,
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        "TEMP": temp,
        "TMPDIR": temp,
    })
    return env


def _stop_inner(session_runner):
    """Asks the inner stage, if it still runs, to end what it started and go; dbus-run-session
    then ends by itself. (Ending dbus-run-session first would orphan the inner stage instead.)"""
    if session_runner.poll() is not None:
        return
    for pid in _children_by_parent().get(session_runner.pid, []):
        if command_of(pid).startswith(sys.executable):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    try:
        session_runner.wait(4 * END_GRACE_SECONDS)
    except subprocess.TimeoutExpired:
        pass


NEEDED = {"Xvfb": "xvfb", "dbus-run-session": "dbus-daemon", "xdotool": "xdotool"}
NEEDED_FOR_WINDOW_MANAGER = {"openbox": "openbox", "xprop": "x11-utils"}


def _outer(timeout, screen, window_manager):
    needed = dict(NEEDED, **(NEEDED_FOR_WINDOW_MANAGER if window_manager else {}))
    missing = ["%s (Debian package %s)" % (name, package) for name, package in needed.items() if not shutil.which(name)]
    if missing:
        log("missing " + ", ".join(missing) + "; scripts/setup installs them")
        return 1
    _become_subreaper()
    _stop_on_signals()
    started = Started()
    status = 1
    output = output_folder()
    sandbox = tempfile.mkdtemp(prefix="tessaline-e2e-")
    xvfb_log = open(os.path.join(output, "Xvfb.log"), "w")
    began = time.monotonic()
    inner = None
    try:
        display = _start_xvfb(started, xvfb_log, screen)
        log("display %s (%dx%d), sandbox %s, output %s" % ((display,) + tuple(screen) + (sandbox, output)))
        env = _sandbox_environment(sandbox)
        env.update({STAGE: "inner", "DISPLAY": display})
        if window_manager:
            env[WINDOW_MANAGER] = "1"
        inner = started.start("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv, env=env)
        try:
            status = inner.wait(timeout)
        except subprocess.TimeoutExpired:
            log("the test did not finish within %d s; ending it" % timeout)
            status = 1
    except Stopped as stop:
        log(str(stop))
    except Exception:
        traceback.print_exc()
    finally:
        if inner is not None:
            _stop_inner(inner)
        started.end_all()
        # Daemons whose bus went away end by themselves; what is still running after the grace
        # time was left behind.
        strays = _left_running()
        if strays:
            log("processes left behind, now ended: " + "; ".join("%d %s" % (p, command_of(p)) for p in strays))
            _end_pids(strays)
            status = 1
        xvfb_log.close()
        shutil.rmtree(sandbox, ignore_errors=True)
    log("%s in %.1f s" % ("passed" if status == 0 else "FAILED", time.monotonic() - began))
    return status


def _inner(test):
    _stop_on_signals()
    session = Session()
    began = time.monotonic()
    try:
        session.open()
        log("accessibility bus up after %.1f s" % (time.monotonic() - began))
        test(session)
        return 0
    except BaseException:
        traceback.print_exc()
        try:
            session.screenshot("failure")
        except Exception as error:
            log("no screenshot of the failure: %s" % error)
        return 1
    finally:
        session.close()
        # What the programs started (an activated registry daemon, say) ends with them here,
        # not when dbus-run-session's daemon goes.
        _end_pids(descendants())


def run(test, timeout=DEFAULT_TEST_SECONDS, screen=SCREEN, window_manager=False):
    """The entry point of a test script: runs test(session) under its own X server and bus, on a
    screen of that size, with a window manager (openbox) when asked."""
    if os.environ.get(STAGE) == "inner":
        sys.exit(_inner(test))
    sys.exit(_outer(timeout, screen, window_manager))
