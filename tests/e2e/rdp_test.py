"""End-to-end test of the real application against real RDP connections on an X11 desktop.

Usage: rdp_test.py <path to norvane-mac-toolkit>

Inside a private network namespace with only loopback: FreeRDP's shadow server serves one Xvfb
display on 127.0.0.1:3389; FreeRDP 2 and 3 clients (xfreerdp, xfreerdp3: Debian's where it has
one, else a copy of xfreerdp under that name, which is what the tracking sees) connect to it from
a second Xvfb display under openbox, where the application runs with its tray host and tracks
them without a desktop document. One session is focused on another workspace, Connector
Reachability finds the relay of a connected session, and the application is started once more on
a session bus without the accessibility bus. Exits 77 (skipped) where a namespace cannot be made
or a program is missing.
"""

import glob
import os
import re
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
PROGRAMS = ["Xvfb", "openbox", "xfreerdp", "freerdp-shadow-cli", "dbus-daemon", "xdotool", "zsh", "ss"]
# Every client the application tracks on X11.
CLIENTS = "xfreerdp,xfreerdp3,sdl-freerdp,sdl-freerdp3,remmina"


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
        self.current = atom("_NET_CURRENT_DESKTOP")
        self.desktop = atom("_NET_WM_DESKTOP")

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

    def current_desktop(self):
        value = self._property(self.root, self.current)
        return int(value[0]) if value is not None and len(value) else None

    def desktop_of(self, ident):
        window = self.display.create_resource_object("window", ident)
        value = self._property(window, self.desktop)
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
        # FreeRDP 3's X11 client: Debian's where it has one, else FreeRDP 2's under its name.
        if shutil.which("xfreerdp3") is None:
            shutil.copy(shutil.which("xfreerdp"), os.path.join(self.env.bin, "xfreerdp3"))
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

    def connect(self, title, program="xfreerdp"):
        log = open(os.path.join(self.env.root, f"client-{len(self.clients)}.log"), "ab")
        process = subprocess.Popen([program, f"/v:127.0.0.1:{PORT}", "/cert:ignore", "/u:x",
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

    def shown_texts(self):
        """The names of the application's widgets that are shown."""
        texts = []
        for node in self.ui.nodes():
            try:
                if node.getState().contains(self.ui.pyatspi.STATE_SHOWING) and node.name:
                    texts.append(node.name)
            except Exception:  # the tree changes while the window rebuilds
                continue
        return texts

    def reach_reports(self):
        return sorted(glob.glob(os.path.join(self.env.home, "Desktop", "NorvaneMacClientReach_*.html")))

    def run(self):
        tray, wait, desktop = self.tray, self.wait, self.desktop

        self.step("no client: the menu says the client is not running")
        wait("the tray item", tray.registered, 30)
        wait("the not-running entry", lambda: "RDP client not running" in self.labels(), PASS_WAIT)
        wait("the pass's trace", lambda: f"RDP client not running (bundle={CLIENTS})" in self.env.debug_log(),
             PASS_WAIT)
        display = self.env.env["DISPLAY"]
        assert f"Sessions are read from the X11 display {display}." in self.env.debug_log(), \
            self.env.debug_log()[:600]
        wait("the window's line about the source",
             lambda: f"Sessions are read from the X11 display {display}." in self.shown_texts(), 20)

        self.step("one FreeRDP 2 connection titled Office PC: one session")
        office = self.connect("Office PC")
        wait("the label of one session", lambda: tray.tooltip() == "1\u25cf Office PC", PASS_WAIT)
        assert self.labels()[:2] == ["Active Sessions (1)", "Office PC"], self.labels()
        office_pid = self.clients["Office PC"].pid
        assert f"RDP client pid={office_pid}" in self.env.debug_log()
        assert f"Client processes: xfreerdp pid={office_pid}" in self.env.debug_log()

        self.step("a FreeRDP 3 connection: two sessions, both processes named in the debug log")
        lab = self.connect("Lab PC", "xfreerdp3")
        wait("the label of two sessions", lambda: self.labels()[:3] == ["Active Sessions (2)", "Office PC", "Lab PC"],
             PASS_WAIT)
        assert tray.tooltip() == "2\u25cf Office PC", tray.tooltip()
        lab_pid = self.clients["Lab PC"].pid
        both = {f"xfreerdp pid={office_pid}", f"xfreerdp3 pid={lab_pid}"}
        wait("a trace naming both processes",
             lambda: any(set(line[len("Client processes: "):].split(", ")) == both
                         for line in self.env.debug_log().splitlines()
                         if line.startswith("Client processes: ")), PASS_WAIT)

        self.step("a session on the second workspace: choosing it shows that workspace and activates it")
        subprocess.run(["xdotool", "set_desktop_for_window", str(lab), "1"], env=self.env.env, check=True)
        wait("the window on desktop 2", lambda: desktop.desktop_of(lab) == 1, 10)
        assert desktop.current_desktop() == 0, desktop.current_desktop()
        wait("both sessions still listed",
             lambda: self.labels()[:3] == ["Active Sessions (2)", "Office PC", "Lab PC"], PASS_WAIT)
        assert tray.click("Lab PC")
        wait("desktop 2 shown with Lab PC active",
             lambda: desktop.current_desktop() == 1 and desktop.active_window() == lab, 10)
        subprocess.run(["xdotool", "set_desktop", "0"], env=self.env.env, check=True)
        subprocess.run(["xdotool", "set_desktop_for_window", str(lab), "0"], env=self.env.env, check=True)
        wait("back on the first desktop", lambda: desktop.current_desktop() == 0 and desktop.desktop_of(lab) == 0, 10)

        self.step("one minimised: still counted")
        subprocess.run(["xdotool", "windowminimize", str(lab)], env=self.env.env, check=True)
        wait("the window manager to hide it", lambda: desktop.is_hidden(lab), 10)
        wait("a pass that saw it minimised",
             lambda: 'AX win title="Lab PC" subrole=AXStandardWindow size=1024x768 min=true' in self.env.debug_log(),
             PASS_WAIT)
        assert self.labels()[:3] == ["Active Sessions (2)", "Office PC", "Lab PC"], self.labels()
        wait("the minimised session's marker", lambda: tray.has_icon("Lab PC"), PASS_WAIT)
        assert not tray.has_icon("Office PC")

        self.step("Focus Active Session: the first session's window becomes the active one")
        subprocess.run(["xdotool", "windowactivate", str(lab)], env=self.env.env, check=False)
        wait("another window active", lambda: desktop.active_window() not in (None, office), 10)
        focus = wait("the Focus Active Session button",
                     lambda: self.ui.one(role="push button", name="Focus Active Session"), 20)
        wait("the button enabled", lambda: self.ui.enabled(focus), PASS_WAIT)
        self.ui.press(focus)
        wait("Office PC active", lambda: desktop.active_window() == office, 10)

        self.step("Connector Reachability during the sessions finds their relay on loopback")
        run = wait("the reachability Run button",
                   lambda: next(iter(n for n in self.ui.find(role="push button", name="Run")
                                     if n.description.startswith("Run a one-shot reachability check")), None), 20)
        self.ui.press(run)
        wait("its report", self.reach_reports, 60)
        with open(self.reach_reports()[-1]) as f:
            report = f.read()
        assert "127.0.0.1:3389" in report, "the relay is not in the report"
        assert re.search(r"Running \(process [0-9, ]*\b" + str(office_pid) + r"\b", report), \
            "the clients' processes are not in the report"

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
        wait("the not-running entry again", lambda: "RDP client not running" in self.labels(), PASS_WAIT)
        self.step("the application still runs")

        self.without_accessibility_bus()

    def without_accessibility_bus(self):
        """Started again on a session bus where nothing answers for the accessibility bus: the
        debug log says what is missing and what to install (the permissions panel shows the same
        words; the widget tests read them there, since without that bus nothing outside can)."""
        self.step("on a session bus without the accessibility bus, the debug log says what to install")
        self.env.app.send_signal(signal.SIGTERM)
        self.env.app.wait(30)
        config = os.path.join(self.env.root, "bare-bus.conf")
        with open(config, "w") as f:
            f.write("<busconfig><type>session</type>"
                    f"<listen>unix:path={os.path.join(self.env.root, 'bare-bus')}</listen>"
                    '<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/>'
                    '<allow own="*"/></policy></busconfig>')
        bus = self.env._spawn(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE)
        bare = bus.stdout.readline().decode().strip()
        self.env.start_app(document=False, extra_env={"DBUS_SESSION_BUS_ADDRESS": bare})
        self.wait("the advice in the debug log",
                  lambda: "Accessibility: The accessibility bus is missing: install at-spi2-core"
                  in self.env.debug_log(), 30)
        self.wait("a pass that found no trust", lambda: "AX trust: NOT trusted" in self.env.debug_log(), PASS_WAIT)
        self.wait("the main window", lambda: self.desktop.window_of("Norvane Mac Toolkit"), 30)
        if not self.env.app_running():
            raise AssertionError(f"the application exited (status {self.env.app.returncode})")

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
