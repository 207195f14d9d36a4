"""A private desktop for the real application: Xvfb, a session bus, the accessibility bus, a tray
host, a temporary home folder and a desktop document, all torn down afterwards.

The test drives the application only from outside: it rewrites the desktop document, reads and
presses widgets through the accessibility tree (AT-SPI), reads and clicks the tray item's menu
over D-Bus, and looks at the files the application leaves.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


# A wait names the time its step takes on an idle machine; its deadline is this many times that,
# so that only a hang fails, however busy the machine.
PATIENCE = 10


def wait_for(what, predicate, timeout, interval=0.1):
    """Polls until predicate() returns something truthy; fails the test with `what` otherwise."""
    timeout *= PATIENCE
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # the tree changes under our feet while the app rebuilds
            last_error = error
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}"
                         + (f" (last error: {last_error})" if last_error else ""))


class Environment:
    def __init__(self, binary):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="nmt-e2e-")
        self.home = os.path.join(self.root, "home")
        self.bin = os.path.join(self.root, "bin")
        self.runtime = os.path.join(self.root, "run")
        self.document = os.path.join(self.root, "desktop.json")
        self.events = os.path.join(self.root, "desktop.events.log")
        self.opened = os.path.join(self.root, "opened.log")
        for folder in (self.home, self.bin, self.runtime):
            os.makedirs(folder, mode=0o700)
        self._write_fake_opener()
        self.processes = []
        self.app = None
        self.app_log = os.path.join(self.root, "app.log")
        self.server_log = os.path.join(self.root, "xvfb.log")
        self.server = None

    # The default application: records what it was asked to open.
    def _write_fake_opener(self):
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{self.opened}"\n')
        os.chmod(opener, 0o755)

    def write_document(self, document):
        """Replaces the desktop document at once (write aside, then rename)."""
        text = document if isinstance(document, str) else json.dumps(document)
        partial = self.document + ".partial"
        with open(partial, "w") as f:
            f.write(text)
        os.replace(partial, self.document)

    def start(self):
        env = os.environ.copy()
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME",
                         "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "SESSION_MANAGER"):
            env.pop(variable, None)
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "PATH": self.bin + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        self.env = env

        env["DISPLAY"] = self._start_server()

        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()

        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        tray = self._spawn([sys.executable, os.path.join(HERE, "sni_host.py")], stdout=subprocess.PIPE)
        if tray.stdout.readline().decode().strip() != "tray host ready":
            raise AssertionError("the tray host did not start")

        # This process talks to the same buses.
        os.environ["DISPLAY"] = env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["XDG_RUNTIME_DIR"] = self.runtime

    def _start_server(self, attempts=3):
        """The display of a new Xvfb. A server that ends before it answers is started again, a
        few times, with what it said kept for the report."""
        for attempt in range(attempts):
            display_pipe_r, display_pipe_w = os.pipe()
            with open(self.server_log, "ab") as server_log:
                self.server = self._spawn(["Xvfb", "-nolock", "-noreset", "-displayfd", str(display_pipe_w),
                                           "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                          pass_fds=(display_pipe_w,), stderr=server_log)
            os.close(display_pipe_w)
            number = self._read_display_number(display_pipe_r)
            os.close(display_pipe_r)
            try:
                if not number:
                    raise AssertionError("Xvfb did not start")
                self._wait_for_display(":" + number)
                return ":" + number
            except AssertionError:
                if attempt + 1 == attempts:
                    raise AssertionError(f"Xvfb did not start:\n{self.server_state()}")
                self.server.kill()
                self.server.wait()

    @staticmethod
    def _read_display_number(pipe):
        """The whole line: Xvfb writes the number and its line feed separately, and dies of a
        broken pipe if the reader has gone in between."""
        line = b""
        while not line.endswith(b"\n") and len(line) < 32:
            piece = os.read(pipe, 32)
            if not piece:
                break
            line += piece
        return line.decode().strip()

    def _wait_for_display(self, name, patience=20):
        """Until a client can connect: a loaded machine can keep a new server slow to answer."""
        from Xlib import display, error
        deadline = time.monotonic() + patience
        while True:
            try:
                display.Display(name).close()
                return
            # A server still setting up may also close the first connection it accepts.
            except (error.DisplayError, error.ConnectionClosedError, ConnectionError, OSError):
                if self.server.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError(f"no X server answers on {name}")
                time.sleep(0.1)

    def server_state(self):
        """How the X server is, for a failure report."""
        state = "running" if self.server.poll() is None else f"ended ({self.server.returncode})"
        try:
            with open(self.server_log) as log:
                return f"Xvfb {state}\n" + log.read()[-2000:]
        except OSError:
            return f"Xvfb {state}"

    def start_app(self, document=True, extra_env=None):
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        env.update(extra_env or {})
        if document:
            env["NORVANE_DESKTOP_DOCUMENT"] = self.document
        log = open(self.app_log, "ab")
        self.app = subprocess.Popen([self.binary], env=env, cwd=self.home, stdout=log, stderr=log)
        return self.app

    def app_running(self):
        return self.app is not None and self.app.poll() is None

    def _spawn(self, argv, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=self.env, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def stop(self):
        if self.app is not None and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(10)
            except subprocess.TimeoutExpired:
                self.app.kill()
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
        shutil.rmtree(self.root, ignore_errors=True)

    def events_logged(self):
        if not os.path.exists(self.events):
            return []
        with open(self.events) as f:
            return [json.loads(line) for line in f if line.strip()]

    def opened_files(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return [line.strip() for line in f if line.strip()]

    def debug_log(self):
        path = os.path.join(self.home, ".cache", "norvane_session_tracker", "debug.log")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()


class Accessibility:
    """The application's widgets as the accessibility tree shows them."""

    def __init__(self, app_name):
        import pyatspi  # after the environment names the buses
        self.pyatspi = pyatspi
        self.app_name = app_name

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == self.app_name:
                return app
        return None

    def nodes(self, root=None):
        root = root or self.application()
        if root is None:
            return
        stack = [root]
        while stack:
            node = stack.pop()
            yield node
            try:
                children = [child for child in node if child is not None]
            except Exception:
                children = []
            stack.extend(reversed(children))

    def find(self, role=None, name=None, description=None, showing=True):
        """Every node with the given role name, name and description (None: any)."""
        found = []
        for node in self.nodes():
            try:
                if role is not None and node.getRoleName() != role:
                    continue
                if name is not None and node.name != name:
                    continue
                if description is not None and node.description != description:
                    continue
                if showing and not node.getState().contains(self.pyatspi.STATE_SHOWING):
                    continue
            except Exception:
                continue
            found.append(node)
        return found

    def one(self, **criteria):
        nodes = self.find(**criteria)
        return nodes[0] if len(nodes) == 1 else None

    def enabled(self, node):
        return node.getState().contains(self.pyatspi.STATE_ENABLED)

    def press(self, node):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click", "SetFocus") and action.getName(i) != "SetFocus":
                return action.doAction(i)
        return action.doAction(0)

    def text(self, node):
        try:
            t = node.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return node.name

    def windows(self):
        app = self.application()
        if app is None:
            return []
        # Top-level widgets are the application's direct children (their role varies without a
        # window manager).
        return [child for child in app if child is not None]
