"""End-to-end test of the real application against real RDP connections on an X11 desktop.

Usage: rdp_test.py <path to norvane-mac-toolkit>

Inside a private network namespace with only loopback: FreeRDP's shadow server serves one Xvfb
display on 127.0.0.1:3389; xfreerdp clients connect to it from a second Xvfb display under
openbox, where the application runs with its tray host and tracks them without a desktop
document. Exits 77 (skipped) where a namespace cannot be made or a program is missing.
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import e2e_test  # noqa: E402  (the namespaces' private X sockets)

SKIP = 77
PASS_WAIT = 5 * 6  # detection polls every 5 s: six periods before a step counts as hung
CONNECT_WAIT = 60  # an RDP connection on a loaded machine
PORT = 3389
SHADOW_DISPLAY = 20
PROGRAMS = ["Xvfb", "openbox", "xfreerdp", "freerdp-shadow-cli", "dbus-daemon", "xdotool"]


def missing_requirement():
    for program in PROGRAMS:
        if shutil.which(program) is None:
            return f"{program} is not installed"
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        return "at-spi2-core is not installed"
    for module in ("Xlib", "dbus", "pyatspi"):
        try:
            __import__(module)
        except ImportError:
            return f"the Python module {module} is not installed"
    return None


def in_private_namespaces():
    """Re-runs this test with only loopback (a network namespace of its own), seeing only its own
    processes (a process namespace with its own /proc: the clients it counts are its own, whatever
    else runs on the machine, and all of them end with it) and its own X sockets. None when
    already inside."""
    if os.environ.get("NMT_RDP_NAMESPACES") == "1":
        return None
    unshare = ["unshare", "--net", "--pid", "--fork", "--mount-proc"]
    probe = subprocess.run(unshare + ["true"], capture_output=True)
    if probe.returncode != 0:
        print("SKIP: cannot create private network and process namespaces here:",
              probe.stderr.decode().strip())
        return SKIP
    env = dict(os.environ, NMT_RDP_NAMESPACES="1")
    # X sockets of its own as well, and no lock files: an X server here would take a lock file
    # whose owner it cannot see for stale, and the socket beside it from whoever holds it outside.
    command = e2e_test.PRIVATE_X_SOCKETS + ' && ip link set lo up && exec "$0" "$@"'
    return subprocess.call(unshare + ["sh", "-c", command, sys.executable, *sys.argv], env=env)


class Desktop:
    """The client display's windows as the window manager lists them (python-xlib)."""

    def __init__(self, name):
        from Xlib import X, display
        self.X = X
        self.display = display.Display(name)
        self.root = self.display.screen().root
        atom = self.display.intern_atom
        self.client_list = atom("_NET_CLIENT_LIST")
        self.active = atom("_NET_ACTIVE_WINDOW")
        self.name = atom("_NET_WM_NAME")
        self.pid = atom("_NET_WM_PID")
        self.state = atom("_NET_WM_STATE")
        self.hidden = atom("_NET_WM_STATE_HIDDEN")

    def _property(self, window, atom):
        value = window.get_full_property(atom, self.X.AnyPropertyType)
        return value.value if value is not None else None

    def windows(self):
        """(id, title, pid) of every managed window."""
        ids = self._property(self.root, self.client_list)
        result = []
        for ident in (ids if ids is not None else []):
            window = self.display.create_resource_object("window", ident)
            try:
                name = self._property(window, self.name)
                pid = self._property(window, self.pid)
            except Exception:  # gone meanwhile
                continue
            title = name.decode("utf-8", "replace") if isinstance(name, bytes) else None
            result.append((int(ident), title, int(pid[0]) if pid is not None and len(pid) else None))
        return result

    def window_of(self, title):
        matches = [w for w, t, _ in self.windows() if t == title]
        return matches[0] if matches else None

    def active_window(self):
        value = self._property(self.root, self.active)
        return int(value[0]) if value is not None and len(value) else None

    def is_hidden(self, ident):
        window = self.display.create_resource_object("window", ident)
        states = self._property(window, self.state)
        return states is not None and self.hidden in list(states)

    def wait_for_window_manager(self, wait):
        """Maps a probe until the window manager manages it (one that has just started can drop
        a map request), then destroys it."""
        screen = self.display.screen()
        probe = self.root.create_window(0, 0, 50, 50, 0, screen.root_depth)
        probe.change_property(self.name, self.display.intern_atom("UTF8_STRING"), 8, b"probe")
        managed = False
        for _ in range(30):
            probe.map()
            self.display.sync()
            for _ in range(50):
                ids = self._property(self.root, self.client_list)
                if ids is not None and probe.id in list(ids):
                    managed = True
                    break
                time.sleep(0.02)
            if managed:
                break
            probe.unmap()
        probe.destroy()
        self.display.sync()
        if not managed:
            raise AssertionError("openbox does not manage windows")
        wait("the probe to go", lambda: all(w != probe.id for w, _, _ in self.windows()), 10)


class Scenario:
    def __init__(self, binary):
        import harness

        self.harness = harness
        self.wait = harness.wait_for
        self.env = harness.Environment(binary)
        self.clients = {}
        self.shadow_log = None

    def start(self):
        import sni_host

        harness = self.harness
        self.env.start()
        self.tray = sni_host.Tray()
        self.desktop = Desktop(self.env.env["DISPLAY"])
        self.env._spawn(["openbox", "--sm-disable"])
        self.desktop.wait_for_window_manager(self.wait)
        self._enable_accessibility()
        self._start_shadow_server()
        self.env.start_app(document=False)
        self.ui = harness.Accessibility("Norvane Mac Toolkit")

    # The desktop's accessibility switch, which the X11 edition takes for Accessibility trust.
    def _enable_accessibility(self):
        import dbus
        bus = dbus.SessionBus()
        launcher = bus.get_object("org.a11y.Bus", "/org/a11y/bus")
        launcher.Set("org.a11y.Status", "IsEnabled", True, dbus_interface=dbus.PROPERTIES_IFACE)

    def _start_shadow_server(self):
        # A number of its own beside the desktop's server, which took the first free one: without
        # lock files two servers looking for a free number can take each other's socket.
        name = f":{SHADOW_DISPLAY}"
        # -noreset: the probe below is its first client, and a server that resets when its last
        # client goes refuses connections meanwhile.
        server = self.env._spawn(["Xvfb", "-nolock", "-noreset", name, "-screen", "0", "1024x768x24",
                                  "-nolisten", "tcp"])

        def answers():
            from Xlib import display, error
            if server.poll() is not None:
                raise AssertionError("the shadow server's Xvfb ended")
            try:
                display.Display(name).close()
                return True
            except (error.DisplayError, ConnectionError, OSError):
                return False
        self.wait("the shadow server's X server", answers, 20, interval=0.1)
        env = dict(self.env.env, DISPLAY=name)
        self.shadow_log = os.path.join(self.env.root, "shadow.log")
        with open(self.shadow_log, "ab") as log:
            process = subprocess.Popen(["freerdp-shadow-cli", f"/port:{PORT}", "-auth"], env=env,
                                       stdout=log, stderr=log, start_new_session=True)
        self.env.processes.append(process)

        def listening():
            with socket.socket() as probe:
                probe.settimeout(1)
                return probe.connect_ex(("127.0.0.1", PORT)) == 0
        self.wait("the shadow server on 127.0.0.1:3389", listening, 30, interval=0.2)

    def connect(self, title):
        log = open(os.path.join(self.env.root, f"client-{len(self.clients)}.log"), "ab")
        process = subprocess.Popen(["xfreerdp", f"/v:127.0.0.1:{PORT}", "/cert:ignore", "/u:x",
                                    "/p:x", f"/t:{title}"], env=self.env.env, stdout=log,
                                   stderr=log, start_new_session=True)
        log.close()
        self.env.processes.append(process)
        self.clients[title] = process
        return self.wait(f"the window \"{title}\"", lambda: self.desktop.window_of(title), CONNECT_WAIT)

    def end(self, title, how=signal.SIGTERM):
        process = self.clients.pop(title)
        process.send_signal(how)
        process.wait(30)

    def step(self, text):
        print("-", text, flush=True)
        if not self.env.app_running():
            raise AssertionError(f"the application exited (status {self.env.app.returncode})")

    def labels(self):
        return [e[1] for e in self.tray.menu()]

    def run(self):
        tray, wait, desktop = self.tray, self.wait, self.desktop

        self.step("no client: the menu says the client is not running")
        wait("the tray item", tray.registered, 30)
        wait("the not-running entry", lambda: "xfreerdp not running" in self.labels(), PASS_WAIT)
        wait("the pass's trace", lambda: "xfreerdp not running (bundle=xfreerdp)" in self.env.debug_log(),
             PASS_WAIT)

        self.step("one connection titled Office PC: one session")
        office = self.connect("Office PC")
        wait("the label of one session", lambda: tray.tooltip() == "1\u25cf Office PC", PASS_WAIT)
        assert self.labels()[:2] == ["Active Sessions (1)", "Office PC"], self.labels()
        assert "xfreerdp pid=" + str(self.clients["Office PC"].pid) in self.env.debug_log()

        self.step("a second connection: two sessions")
        lab = self.connect("Lab PC")
        wait("the label of two sessions", lambda: self.labels()[:3] == ["Active Sessions (2)", "Office PC", "Lab PC"],
             PASS_WAIT)
        assert tray.tooltip() == "2\u25cf Office PC", tray.tooltip()

        self.step("one minimised: still counted")
        subprocess.run(["xdotool", "windowminimize", str(lab)], env=self.env.env, check=True)
        wait("the window manager to hide it", lambda: desktop.is_hidden(lab), 10)
        wait("a pass that saw it minimised",
             lambda: 'AX win title="Lab PC" subrole=AXStandardWindow size=1024x768 min=true' in self.env.debug_log(),
             PASS_WAIT)
        assert self.labels()[:3] == ["Active Sessions (2)", "Office PC", "Lab PC"], self.labels()

        self.step("Focus Active Session: the first session's window becomes the active one")
        subprocess.run(["xdotool", "windowactivate", str(lab)], env=self.env.env, check=False)
        wait("another window active", lambda: desktop.active_window() not in (None, office), 10)
        focus = wait("the Focus Active Session button",
                     lambda: self.ui.one(role="push button", name="Focus Active Session"), 20)
        wait("the button enabled", lambda: self.ui.enabled(focus), PASS_WAIT)
        self.ui.press(focus)
        wait("Office PC active", lambda: desktop.active_window() == office, 10)

        self.step("a client closed: the count drops")
        self.end("Lab PC")
        wait("the label of one session", lambda: tray.tooltip() == "1\u25cf Office PC", PASS_WAIT)

        self.step("clients killed while passes run: nothing crashes")
        for round in range(3):
            self.connect(f"Brief {round}")
            self.end(f"Brief {round}", signal.SIGKILL)
            time.sleep(1)  # lets a pass run over what is left of it
            if not self.env.app_running():
                raise AssertionError(f"the application exited (status {self.env.app.returncode})")
        self.end("Office PC", signal.SIGKILL)
        wait("the not-running entry again", lambda: "xfreerdp not running" in self.labels(), PASS_WAIT)
        self.step("the application still runs")

    def close(self, failed):
        if failed:
            print("--- application output ---")
            for title, read in (("application output", lambda: open(self.env.app_log).read()),
                                ("debug log", self.env.debug_log),
                                ("shadow server", lambda: open(self.shadow_log).read())):
                try:
                    print(f"--- {title} (end) ---")
                    print(read()[-2500:])
                except (OSError, TypeError):
                    pass
        self.env.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    reason = missing_requirement()
    if reason:
        print("SKIP:", reason)
        return SKIP
    outer = in_private_namespaces()
    if outer is not None:
        return outer

    # A terminate or hang-up (ctest's time limit) still tears everything down.
    def stop(signum, _frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)

    scenario = Scenario(os.path.abspath(sys.argv[1]))
    failed = True
    try:
        scenario.start()
        scenario.run()
        failed = False
        print("rdp end-to-end: all steps passed")
        return 0
    except AssertionError as error:
        print("FAILED:", error)
        return 1
    finally:
        scenario.close(failed)


if __name__ == "__main__":
    sys.exit(main())
