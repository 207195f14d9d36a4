"""Quitting the real application while Network Monitor runs keeps the run's report.

Usage: quit_test.py <path to norvane-mac-toolkit>

For each way to quit (the menu's Quit, the Ctrl+Q shortcut in the main window, SIGTERM, SIGINT and
SIGHUP to the application) on a fresh private desktop: start Network Monitor, wait until it is
under way, quit, and check that exactly one report marked as stopped early is on the Desktop,
that the run left nothing in its temporary folder, and that no process of it is left. Then quit
while a detection pass is stuck in System Events, and check that the quit does not wait for it.
Last, a desktop document that is a FIFO: the application starts, says why in its debug log and
ends on SIGTERM.
Runs inside a private network namespace (only loopback); exits 77 (skipped) where none can be
made.
"""

import os
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import e2e_test  # noqa: E402  (the private network and the scenario's helpers)

WAYS = ["menu", "shortcut", "SIGTERM", "SIGINT", "SIGHUP"]


def processes_with(marker):
    """Pids of live processes whose environment holds `marker`."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker.encode() in f.read().split(b"\0"):
                    found.append(int(pid))
        except OSError:
            pass
    return found


def press_quit_shortcut(env):
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Norvane Mac Toolkit$"], env=env.env,
                            capture_output=True, text=True).stdout.split()
    if not window:
        raise AssertionError("no main window to press Ctrl+Q in")
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0], "key", "--clearmodifiers",
                    "ctrl+q"], env=env.env, check=True)


def quit_during_a_run(env, tray, ui, way):
    """One way to quit, with the application started afresh in a home folder of its own."""
    import harness

    print(f"- quit by {way} during a Network Monitor run", flush=True)
    home = tempfile.mkdtemp(prefix=f"home-{way}-", dir=env.root)
    tmp = tempfile.mkdtemp(prefix=f"tmp-{way}-", dir=env.root)
    marker = f"TMPDIR={tmp}"
    desktop = os.path.join(home, "Desktop")
    try:
        env.start_app(extra_env={"HOME": home, "TMPDIR": tmp})
        scenario = e2e_test.Scenario.__new__(e2e_test.Scenario)
        scenario.env, scenario.ui, scenario.tray = env, ui, tray
        harness.wait_for("the tray item", tray.registered, 15)
        harness.wait_for("the main window", scenario.main_window, 20)

        ui.press(harness.wait_for("the Run button", lambda: scenario.button(
            "Run", "Run a network monitor"), 10))
        harness.wait_for("the run under way", lambda: "Network Monitor" in scenario.output_text()
                         and os.listdir(tmp), 20)

        if way == "menu":
            assert tray.click("Quit")
        elif way == "shortcut":
            press_quit_shortcut(env)
        else:
            env.app.send_signal(getattr(signal, way))
        try:
            env.app.wait(30)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the application did not quit after {way}")
        assert env.app.returncode == 0, (way, env.app.returncode)

        reports = [f for f in os.listdir(desktop) if f.startswith("NorvaneNetMonitor_")
                   and f.endswith(".html")] if os.path.isdir(desktop) else []
        assert len(reports) == 1, (way, os.listdir(desktop) if os.path.isdir(desktop) else None)
        with open(os.path.join(desktop, reports[0])) as report:
            assert 'id="stopped-early"' in report.read(), f"{way}: the report is not marked"
        assert os.listdir(tmp) == [], (way, os.listdir(tmp))
        harness.wait_for(f"the run's processes to go after {way}", lambda: not processes_with(marker), 10)
    except AssertionError:
        try:
            print(open(env.app_log).read()[-3000:])
        except OSError:
            pass
        raise
    finally:
        if env.app_running():
            env.app.kill()
            env.app.wait()
        for pid in processes_with(marker):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def quit_while_a_pass_is_stuck(env, tray):
    """Quit from the menu while a detection pass waits on System Events, which answers only after
    two minutes (as a stuck System Events does, up to its timeout): the orderly quit's few seconds
    hold, and the application is gone well before the script would answer."""
    import harness

    print("- quit while a pass is stuck in System Events", flush=True)
    env.write_document({"clients": [{"pid": 501, "windows": [{"title": "Office PC"}]}],
                        "systemEventsDelaySeconds": 120})
    home = tempfile.mkdtemp(prefix="home-stuck-", dir=env.root)
    try:
        # The first pass starts at launch and goes straight into the script.
        env.start_app(extra_env={"HOME": home})
        harness.wait_for("the tray item", tray.registered, 15)
        assert tray.click("Quit")
        try:
            env.app.wait(30)
        except subprocess.TimeoutExpired:
            raise AssertionError("the quit waited for the stuck pass")
        assert env.app.returncode == 0, env.app.returncode
    except AssertionError:
        try:
            print(open(env.app_log).read()[-3000:])
        except OSError:
            pass
        raise
    finally:
        if env.app_running():
            env.app.kill()
            env.app.wait()


def blocking_document(env):
    """A desktop document that is a FIFO nobody writes to: the application starts, its debug
    log says why the document is unusable (noted before the log existed), and a terminate signal
    still ends it."""
    import harness

    print("- a FIFO as the desktop document, then SIGTERM", flush=True)
    home = tempfile.mkdtemp(prefix="home-fifo-", dir=env.root)
    fifo = os.path.join(env.root, "fifo.json")
    os.mkfifo(fifo)
    log = os.path.join(home, ".cache", "norvane_session_tracker", "debug.log")

    def logged():
        try:
            with open(log) as f:
                return "not a regular file" in f.read()
        except OSError:
            return False

    try:
        env.start_app(document=False, extra_env={"HOME": home, "NORVANE_DESKTOP_DOCUMENT": fifo})
        harness.wait_for("the document's fault in the debug log", logged, 10)
        env.app.send_signal(signal.SIGTERM)
        try:
            env.app.wait(30)
        except subprocess.TimeoutExpired:
            raise AssertionError("the application did not end on SIGTERM")
        assert env.app.returncode == 0, env.app.returncode
    except AssertionError:
        try:
            print(open(env.app_log).read()[-3000:])
        except OSError:
            pass
        raise
    finally:
        if env.app_running():
            env.app.kill()
            env.app.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    outer = e2e_test.in_private_network()
    if outer is not None:
        return outer
    import harness
    import sni_host

    env = harness.Environment(os.path.abspath(sys.argv[1]))
    try:
        env.write_document({"clients": []})
        env.start()
        tray = sni_host.Tray()
        ui = harness.Accessibility("Norvane Mac Toolkit")
        for way in WAYS:
            quit_during_a_run(env, tray, ui, way)
        quit_while_a_pass_is_stuck(env, tray)
        blocking_document(env)
    except AssertionError as error:
        print("FAILED:", error)
        return 1
    finally:
        env.stop()
    print("quit during a run: all ways passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
