"""End-to-end test of the real application binary on a private desktop.

Usage: e2e_test.py <path to norvane-mac-toolkit>

Runs inside a private network namespace (only loopback), so the diagnostics it starts reach
nothing beyond this machine. Exits 77 (skipped) when a namespace cannot be made here.
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
REPO = os.path.abspath(os.path.join(HERE, "..", ".."))

SKIP = 77
POLL_PERIOD = 5  # detection
PERMISSIONS_PERIOD = 2.5  # permission poll plus its leeway
MARGIN = 4  # start-up and a loaded machine
# What "Focus Active Session" does, in order.
FOCUS_EVENTS = ("activateSelf", "yield", "activate", "setAttribute", "raise")

TWO_SESSIONS = {
    "clients": [{
        "pid": 501,
        "windows": [
            {"title": "Connection Center", "width": 900, "height": 600},
            {"title": "Office PC", "width": 1920, "height": 1080},
            {"title": "Lab Workstation", "width": 1440, "height": 900, "minimized": True},
        ],
    }],
}


# X servers' sockets in a folder of the namespace's own, and no lock files (-nolock in the
# harness): a test then shares nothing with X servers outside it, however many run at once, and
# the repository may live anywhere, /tmp included.
PRIVATE_X_SOCKETS = ('[ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix; '
                     'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix')


def in_private_network():
    """Re-runs this test with only loopback (a network namespace of its own) and X sockets of its
    own (a mount namespace); None when already inside."""
    if os.environ.get("NMT_E2E_NETNS") == "1":
        return None
    unshare = ["unshare", "--net", "--mount"]
    probe = subprocess.run(unshare + ["true"], capture_output=True)
    if probe.returncode != 0:
        print("SKIP: cannot create private network and mount namespaces here:",
              probe.stderr.decode().strip())
        return SKIP
    env = dict(os.environ, NMT_E2E_NETNS="1")
    command = PRIVATE_X_SOCKETS + ' && ip link set lo up && exec "$0" "$@"'
    return subprocess.call(unshare + ["sh", "-c", command, sys.executable, *sys.argv], env=env)


class Scenario:
    def __init__(self, binary):
        import harness
        import sni_host

        self.harness = harness
        self.env = harness.Environment(binary)
        # After login System Events usually does not run: it is started before the question.
        self.env.write_document({"clients": [], "systemEventsRunning": False})
        self.env.start()
        self.tray = sni_host.Tray()
        self.env.start_app()
        self.ui = harness.Accessibility("Norvane Mac Toolkit")
        self.wait = harness.wait_for

    def step(self, text):
        print("-", text, flush=True)
        if not self.env.app_running():
            raise AssertionError(f"the application exited (status {self.env.app.returncode})")

    def main_window(self):
        return [w for w in self.ui.windows() if w.name == "Norvane Mac Toolkit"
                and w.getState().contains(self.ui.pyatspi.STATE_SHOWING)]

    def button(self, name, description_start=""):
        nodes = [n for n in self.ui.find(role="push button", name=name)
                 if n.description.startswith(description_start)]
        return nodes[0] if len(nodes) == 1 else None

    def output_text(self):
        texts = self.ui.find(role="text")
        return self.ui.text(texts[0]) if texts else ""

    def report_rows(self):
        """The Recent Reports rows as (timestamp, type) while the table is shown."""
        tables = self.ui.find(role="table")
        if not tables:
            return []
        table = tables[0].queryTable()
        rows = []
        for row in range(table.nRows):
            cells = [table.getAccessibleAt(row, column) for column in range(2)]
            rows.append(tuple(self.ui.text(cell) if cell is not None else "" for cell in cells))
        return rows

    def desktop_reports(self):
        folder = os.path.join(self.env.home, "Desktop")
        return sorted(f for f in os.listdir(folder) if f.endswith(".html")) if os.path.isdir(folder) else []

    def click_at(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True, env=self.env.env)

    def close_main_window(self):
        """Asks every shown top-level window named Norvane Mac Toolkit to close, as a window
        manager's close button does; False when none is shown."""
        from Xlib import X, display, protocol

        d = display.Display(os.environ["DISPLAY"])
        atom = d.intern_atom

        def walk(window, targets):
            try:
                # Only the shown one: Qt keeps hidden top-level windows under the same name.
                if window.get_wm_name() == "Norvane Mac Toolkit" and \
                        window.get_attributes().map_state == X.IsViewable and \
                        atom("WM_DELETE_WINDOW") in (window.get_wm_protocols() or []):
                    targets.append(window)
                for child in window.query_tree().children:
                    walk(child, targets)
            except Exception:
                pass  # a window that went while we looked
            return targets

        targets = walk(d.screen().root, [])
        for window in targets:
            event = protocol.event.ClientMessage(window=window, client_type=atom("WM_PROTOCOLS"),
                                                 data=(32, [atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            window.send_event(event)
        d.flush()
        d.close()
        return bool(targets)

    def run(self):
        env, tray, ui, wait = self.env, self.tray, self.ui, self.wait

        self.step("at launch: the menu-bar item and the main window appear")
        wait("the tray item", tray.registered, 15)
        wait("the main window", self.main_window, 20)
        wait("the idle menu", lambda: ("Windows App not running" in [e[1] for e in tray.menu()]
                                       or "No active sessions" in [e[1] for e in tray.menu()]), MARGIN)
        labels = [e[1] for e in tray.menu()]
        assert labels[-4:] == ["-", "Open Toolkit Window", "Start at Login", "Quit"], labels
        idle_icon = tray.icon_pixels()
        assert idle_icon is not None
        assert not ui.enabled(self.button("Focus Active Session"))

        self.step("the automation question is asked once System Events runs, off the main thread")
        asked = wait("the question", lambda: [e for e in env.events_logged()
                                              if e["event"] == "automationQuestion"], 5)
        kinds = [e["event"] for e in env.events_logged()]
        assert kinds.index("launch") < kinds.index("automationQuestion"), kinds
        assert len(asked) == 1 and not asked[0]["mainThread"], asked

        self.step("two sessions appear within one polling period")
        env.write_document(TWO_SESSIONS)
        wait("the label of two sessions", lambda: tray.tooltip() == "2\u25cf Office PC", POLL_PERIOD + MARGIN)
        labels = [e[1] for e in tray.menu()]
        assert labels == ["Active Sessions (2)", "Office PC", "Lab Workstation", "-",
                          "Open Toolkit Window", "Start at Login", "Quit"], labels
        wait("Focus Active Session enabled", lambda: ui.enabled(self.button("Focus Active Session")), 2)

        self.step("Focus Active Session raises the first session's window")
        ui.press(self.button("Focus Active Session"))
        raised = wait("the raise", lambda: [e for e in env.events_logged() if e["event"] == "raise"], 5)
        assert raised[0]["title"] == "Office PC" and raised[0]["window"] == 1, raised
        focus = [e for e in env.events_logged() if e["event"] in FOCUS_EVENTS]
        kinds = [e["event"] for e in focus]
        assert kinds[:5] == ["activateSelf", "yield", "activate", "setAttribute", "raise"], kinds
        assert [e for e in focus if e["event"] == "activate"][0]["options"] == 1
        assert (focus[3]["attribute"], focus[3]["value"]) == ("AXMain", True), focus[3]
        assert all(e["mainThread"] for e in focus), focus

        self.step("a session chosen in the menu is raised too")
        assert tray.click("Lab Workstation")
        wait("the second raise", lambda: [e for e in env.events_logged()
                                          if e["event"] == "raise" and e["title"] == "Lab Workstation"], 5)

        self.step("Accessibility withdrawn: the permissions panel and the warning icon")
        assert self.button("Grant") is None
        env.write_document(dict(TWO_SESSIONS, accessibilityTrusted=False))
        wait("the Grant button", lambda: self.button("Grant"), PERMISSIONS_PERIOD + MARGIN)
        assert ui.find(role="label", name="Accessibility")
        ui.press(self.button("Grant"))
        grants = wait("Grant asked", lambda: [e for e in env.events_logged() if e["event"] == "grant"], 5)
        assert not grants[0]["mainThread"], grants
        wait("the warning icon", lambda: tray.icon_pixels() not in (None, idle_icon), 2)
        assert tray.tooltip() == "Norvane Mac Toolkit", tray.tooltip()
        wait("the permissions entry", lambda: "Permissions required" in [e[1] for e in tray.menu()],
             POLL_PERIOD + MARGIN)
        warning_icon = tray.icon_pixels()

        self.step("Accessibility granted again: the panel goes away by itself")
        env.write_document(TWO_SESSIONS)
        wait("the panel to go", lambda: self.button("Grant") is None, PERMISSIONS_PERIOD + MARGIN)
        wait("the session label", lambda: tray.tooltip() == "2\u25cf Office PC", POLL_PERIOD + MARGIN)
        assert tray.icon_pixels() != warning_icon

        self.step("a diagnostic started from its Run button streams output")
        monitor_run = self.button("Run", "Run a network monitor")
        ui.press(monitor_run)
        wait("the Network Monitor's first lines", lambda: "Network Monitor" in self.output_text(), 15)
        wait("Cancel while it runs", lambda: self.button("Cancel"), 2)
        assert not ui.enabled(self.button("Run", "Run a network monitor"))
        first = self.output_text()
        wait("more output while it runs", lambda: len(self.output_text()) > len(first), 30)

        self.step("Cancel stops it, and its report is listed")
        ui.press(self.button("Cancel"))
        wait("Cancel to go", lambda: self.button("Cancel") is None, 20)
        wait("the report row", lambda: any(t == "Network Monitor" for _, t in self.report_rows()), 5)
        monitor_reports = [f for f in self.desktop_reports() if f.startswith("NorvaneNetMonitor_")]
        assert len(monitor_reports) == 1, self.desktop_reports()
        with open(os.path.join(env.home, "Desktop", monitor_reports[0])) as report:
            assert 'id="stopped-early"' in report.read(), "the cancelled run's report is not marked"

        self.step("Connector Reachability runs to its end and leaves its report")
        ui.press(self.button("Run", "Run a one-shot reachability check"))
        wait("its report row", lambda: any(t == "Connector Reachability" for _, t in self.report_rows()), 60)
        reach_reports = [f for f in self.desktop_reports() if f.startswith("NorvaneMacClientReach_")]
        assert len(reach_reports) == 1, self.desktop_reports()
        assert reach_reports[0] in self.output_text().splitlines()[-1], self.output_text()[-300:]

        self.step("Open Latest Report asks the default application to open it")
        opener = wait("Open Latest Report enabled",
                      lambda: (lambda b: b if b is not None and ui.enabled(b) else None)(
                          self.button("Open Latest Report", "Open the most recent Connector Reachability")), 6)
        ui.press(opener)
        opened = wait("the opener's call", env.opened_files, 10)
        assert opened[-1].endswith("/Desktop/" + reach_reports[0]), opened

        self.step("the Trash button removes the row and the file lands in the Trash")
        rows_before = self.report_rows()
        table = ui.find(role="table")[0].queryTable()
        row = [i for i, (_, t) in enumerate(rows_before) if t == "Connector Reachability"][0]
        # The row's buttons are widgets inside the cell, which the accessibility tree does not
        # list: press the cross, the cell's rightmost button, with the pointer.
        cell = table.getAccessibleAt(row, 2).queryComponent().getExtents(ui.pyatspi.DESKTOP_COORDS)
        self.click_at(cell.x + cell.width - 14, cell.y + cell.height // 2)
        wait("the row to go", lambda: len(self.report_rows()) == len(rows_before) - 1, 5)
        trashed = os.path.join(env.home, ".local", "share", "Trash")
        assert os.path.exists(os.path.join(trashed, "files", reach_reports[0])), os.listdir(trashed)
        assert os.path.exists(os.path.join(trashed, "info", reach_reports[0] + ".trashinfo"))
        assert reach_reports[0] not in self.desktop_reports()

        self.step("closing the window leaves the process running; Open Toolkit Window brings it back")
        # The pointer away from the table first, so that no tooltip is up; and the request sent
        # again while the window stays, should one be lost on a loaded machine.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=env.env, check=True)
        assert self.close_main_window(), "no shown window named Norvane Mac Toolkit"

        def closed():
            if self.main_window():
                self.close_main_window()
                return False
            return True

        wait("the window to close", closed, 10, interval=1)
        time.sleep(1)
        assert env.app_running()
        assert tray.registered()
        assert tray.click("Open Toolkit Window")
        wait("the window again", self.main_window, 10)
        wait("its report table", lambda: any(t == "Network Monitor" for _, t in self.report_rows()), 10)

        self.step("Start at Login writes the autostart entry, and takes it away again")
        entry = os.path.join(env.home, ".config", "autostart", "norvane-mac-toolkit.desktop")
        assert tray.toggle_state("Start at Login") == 0
        assert tray.click("Start at Login")
        wait("the check mark", lambda: tray.toggle_state("Start at Login") == 1, 5)
        assert os.path.isfile(entry), entry
        with open(entry, encoding="utf-8") as f:
            assert "\nExec=" + os.path.realpath(env.binary) + "\n" in f.read()
        assert tray.click("Start at Login")
        wait("the check mark gone", lambda: tray.toggle_state("Start at Login") == 0, 5)
        assert not os.path.exists(entry)

        self.step("a malformed document leaves the application running and answering")
        env.write_document('{"clients": [{"pid": 501, "windows": [')
        wait("the empty-desktop menu", lambda: "Windows App not running" in [e[1] for e in tray.menu()],
             POLL_PERIOD + MARGIN)
        wait("the reason in the debug log", lambda: "not valid JSON" in env.debug_log(), POLL_PERIOD)
        for junk in ("", "[]", '{"clients": 7}', "{" * 100000):
            env.write_document(junk)
            time.sleep(0.3)
        env.write_document(TWO_SESSIONS)
        wait("sessions again", lambda: tray.tooltip() == "2\u25cf Office PC", POLL_PERIOD + MARGIN)

        self.step("Quit ends the application")
        assert tray.click("Quit")
        env.app.wait(15)
        assert env.app.returncode == 0, env.app.returncode

    def close(self, failed):
        if failed:
            print("--- application output ---")
            try:
                print(open(self.env.app_log).read()[-3000:])
            except OSError:
                pass
            if self.env.server is not None:
                print("--- X server ---")
                print(self.env.server_state())
        self.env.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    outer = in_private_network()
    if outer is not None:
        return outer
    scenario = Scenario(os.path.abspath(sys.argv[1]))
    failed = True
    try:
        scenario.run()
        failed = False
        print("end-to-end: all steps passed")
        return 0
    except AssertionError as error:
        print("FAILED:", error)
        return 1
    finally:
        scenario.close(failed)


if __name__ == "__main__":
    sys.exit(main())
