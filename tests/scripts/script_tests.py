#!/usr/bin/env python3
"""Tests of the three diagnostic scripts in resources/scripts.

Run one group with `script_tests.py <TestCaseClass>` (CTest runs each group as its own test), or
all of them without arguments. Every run uses a temporary home folder. Scenarios either put fake
tools first on PATH (fake_tools.py; the PATH holds nothing else but openssl, and timeout for the
Linux branch), or use the real tools inside a private network namespace. No test sends traffic
beyond this machine: the only real connections go to servers on 127.0.0.1.
"""

import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from concurrent.futures import ThreadPoolExecutor as _ThreadPoolExecutor
from html.parser import HTMLParser


def ThreadPoolExecutor(jobs):
    """Runs side by side only as many scripts as the machine can keep to their 2-second schedule:
    a starved probe misses its deadline and reads as a lost reply."""
    return _ThreadPoolExecutor(max(1, min(jobs, 2 * len(os.sched_getaffinity(0)))))


HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPTS = os.path.join(ROOT, "resources", "scripts")
REACH = os.path.join(SCRIPTS, "norvane-mac-client-reach.zsh")
MONITOR = os.path.join(SCRIPTS, "norvane-mac-network-monitor.zsh")
TRACE = os.path.join(SCRIPTS, "norvane-mac-traceroute.zsh")
COMMON = os.path.join(SCRIPTS, "norvane-common.zsh")
PREFIX = {REACH: "NorvaneMacClientReach_", MONITOR: "NorvaneNetMonitor_", TRACE: "NorvaneTraceRoute_"}
ZSH = "/bin/zsh"

FAKES = {
    "macos": ["scutil", "route", "lsof", "ping", "ps", "dscacheutil", "sw_vers", "traceroute"],
    "linux": ["ip", "ss", "ping", "ps", "getent", "traceroute"],
}
REAL = {"macos": ["openssl"], "linux": ["openssl", "timeout"]}  # macOS has no `timeout`
BRANCHES = ("macos", "linux")

# Addresses from the documentation ranges: even a fault could not reach anything with them.
GATEWAY = "192.168.50.1"
DNS1, DNS2 = "192.0.2.53", "192.0.2.54"
FRONT_ADDR = "198.51.100.10"
RELAY = "203.0.113.7"


# ---------------------------------------------------------------------------------------------
# Sandboxes and runs.

def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class Result:
    def __init__(self, rc, out, elapsed, home):
        self.rc, self.out, self.elapsed, self.home = rc, out, elapsed, home
        lines = out.rstrip("\n").split("\n")
        self.last_line = lines[-1] if lines else ""
        self.report = self.last_line if self.last_line.startswith(home) else None
        self.html = read(self.report) if self.report and os.path.exists(self.report) else ""

    def __repr__(self):
        return f"rc={self.rc} elapsed={self.elapsed:.1f}s\n{self.out}"


class Sandbox:
    """A temporary home, a PATH of fakes (and a few real tools) and a scenario for the fakes."""

    def __init__(self, branch, scenario=None, real=None):
        self.branch = branch
        self.dir = tempfile.mkdtemp(prefix="nmt-scripts-")
        self.home = os.path.join(self.dir, "home")
        self.bin = os.path.join(self.dir, "bin")
        self.state = os.path.join(self.dir, "state")
        self.tmp = os.path.join(self.dir, "tmp")
        for d in (self.home, self.bin, self.state, self.tmp):
            os.makedirs(d)
        sc = dict(scenario or {})
        sc["branch"] = branch
        self.scenario = os.path.join(self.dir, "scenario.json")
        with open(self.scenario, "w") as f:
            json.dump(sc, f)
        for tool in FAKES.get(branch, []):
            self.add_fake(tool)
        for tool in REAL.get(branch, []) if real is None else real:
            found = shutil.which(tool)
            if found:
                os.symlink(found, os.path.join(self.bin, tool))

    def add_fake(self, tool):
        path = os.path.join(self.bin, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\nexec "{sys.executable}" "{HERE}/fake_tools.py" {tool} "$@"\n')
        os.chmod(path, 0o755)

    def env(self, extra=None, path=None):
        env = {
            "HOME": self.home,
            "USER": "tester",
            "PATH": path or self.bin,
            "TERM": "dumb",
            "TMPDIR": self.tmp,
            "FAKE_SCENARIO": self.scenario,
            "FAKE_STATE": self.state,
            "NORVANE_STATE_DIR": os.path.join(self.dir, "cache"),
            "NORVANE_FRONTEND_HOST": "frontend.test",
            "NORVANE_ENDPOINTS": "",
            "NORVANE_DNS_RESOLVERS": f"{DNS1} {DNS2}",
        }
        env.update(extra or {})
        return env

    def command(self, script, args, netns=False):
        cmd = [ZSH, script, *args]
        if netns:
            ip = shutil.which("ip") or "/usr/sbin/ip"
            cmd = [shutil.which("unshare"), "--net", "/bin/sh", "-c", f'"{ip}" link set lo up && exec "$@"', "sh", *cmd]
        return cmd

    # Deadlines in these tests only catch a hang: ten times what a run is expected to take, or
    # more, so that a busy machine never fails them. What a script promises about its own time
    # (budgets, probe bounds) is checked through what its report says it did.
    def run(self, script, args=(), extra=None, timeout=600, netns=False, path=None):
        start = time.monotonic()
        p = subprocess.run(self.command(script, args, netns), cwd=self.home, env=self.env(extra, path),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return Result(p.returncode, p.stdout.decode("utf-8", "replace"), time.monotonic() - start, self.home)

    def start(self, script, args=(), extra=None, session=False):
        return subprocess.Popen(self.command(script, args), cwd=self.home, env=self.env(extra),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=session)

    def reports(self):
        desk = os.path.join(self.home, "Desktop")
        return sorted(os.listdir(desk)) if os.path.isdir(desk) else []

    def leftovers(self):
        """What is left in the run's private temporary folder."""
        return sorted(os.listdir(self.tmp))

    def calls(self):
        path = os.path.join(self.state, "calls.log")
        return [json.loads(line) for line in read(path).splitlines()] if os.path.exists(path) else []

    def survivors(self):
        path = os.path.join(self.state, "started.pids")
        alive = []
        if os.path.exists(path):
            for line in read(path).splitlines():
                pid, tool = line.split()
                try:
                    os.kill(int(pid), 0)
                    alive.append(f"{tool}({pid})")
                except ProcessLookupError:
                    pass
        return alive

    def survivors_after_stop(self, tries=100):
        """The fakes still running once the script is gone, after a bounded wait (about 10 s) for
        the ones that were being stopped."""
        alive = self.survivors()
        for _ in range(tries):
            if not alive:
                break
            time.sleep(0.1)
            alive = self.survivors()
        return alive

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def netns_problem():
    """None when `unshare --net` works here, else why not."""
    if not shutil.which("unshare"):
        return "unshare (util-linux) is not installed"
    ip = shutil.which("ip") or "/usr/sbin/ip"
    if not os.path.exists(ip):
        return "ip (iproute2) is not installed"
    try:
        p = subprocess.run(["unshare", "--net", ip, "link", "set", "lo", "up"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"unshare --net failed: {e}"
    if p.returncode != 0:
        return f"unshare --net is not permitted on this machine: {p.stdout.decode().strip()}"
    return None


def group_members(pgid):
    """Live processes (zombies aside) of a process group, as "pid command" texts."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid and fields[0] != "Z":
            found.append(f"{entry} {cmd}")
    return found


def wait_group_empty(pgid, tries=100):
    """The group's members once it is empty, or after a bounded wait (about 10 s) what is left."""
    left = group_members(pgid)
    for _ in range(tries):
        if not left:
            break
        time.sleep(0.1)
        left = group_members(pgid)
    return left


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Listener:
    """A TCP listener on 127.0.0.1 that accepts and closes, or (silent) never answers at all."""

    def __init__(self, silent=False):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.held = []
        if not silent:
            threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                c, _ = self.sock.accept()
                c.close()
            except OSError:
                return

    def close(self):
        self.sock.close()


# ---------------------------------------------------------------------------------------------
# Reading reports.

class ReportParser(HTMLParser):
    """Check rows by section, findings, verdicts and the text of the whole report."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.sections = {}       # section id -> {check: (status, text)}
        self.findings = {}       # path id -> [(rule, class, text)]
        self.verdict = None
        self.outages = []        # verdicts of outage rows
        self.targets = {}        # target id -> [cell texts]
        self.errors = []
        self._section = None
        self._row = None
        self._cells = None
        self._finding = None
        self._path = None
        self._target = None
        self._stack = []
        self.svg_open = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "h2":
            self._section = a.get("id")
            if self._section and self._section.startswith("path-"):
                self._path = self._section[5:]
        if tag == "tr" and "data-check" in a:
            self._row = (a["data-check"], a.get("class", "")[3:])
            self._cells = []
        if tag == "tr" and "data-target" in a:
            self._target = a["data-target"]
            self.targets[self._target] = []
        if tag == "tr" and "data-verdict" in a:
            self.outages.append(a["data-verdict"])
        if tag == "p" and "data-verdict" in a:
            self.verdict = a["data-verdict"]
        if tag == "p" and "data-rule" in a:
            cls = a.get("class", "").split()
            self._finding = [a["data-rule"], cls[1] if len(cls) > 1 else "", ""]
        if tag == "td" and self._cells is not None:
            self._cells.append("")
        if tag == "td" and self._target:
            self.targets[self._target].append("")
        if tag == "svg":
            self.svg_open += 1

    def handle_endtag(self, tag):
        if tag == "tr" and self._row:
            check, status = self._row
            self.sections.setdefault(self._section, {})[check] = (status, " ".join(self._cells[1:]))
            self._row = self._cells = None
        if tag == "tr":
            self._target = None
        if tag == "p" and self._finding:
            self.findings.setdefault(self._path, []).append(tuple(self._finding))
            self._finding = None
        if tag == "svg":
            self.svg_open -= 1

    def handle_data(self, data):
        if self._cells:
            self._cells[-1] += data
        if self._target and self.targets[self._target]:
            self.targets[self._target][-1] += data
        if self._finding:
            self._finding[2] += data


def stats(rep, target):
    """Sent, lost, loss, min, median, 95th percentile, max and jitter cells of a monitor target."""
    return rep.targets[target][1:9]


def parse(report_html):
    p = ReportParser()
    p.feed(report_html)
    p.close()
    return p


class ScriptTestCase(unittest.TestCase):
    maxDiff = None

    def sandbox(self, branch="linux", scenario=None, real=None):
        sb = Sandbox(branch, scenario, real)
        self.addCleanup(sb.close)
        return sb

    def assertWellFormedReport(self, res, script, stopped=False):
        """The run left exactly one sound report on the Desktop and named it last."""
        self.assertEqual(res.rc, 0, res)
        self.assertIsNotNone(res.report, f"the last line is not the report path:\n{res}")
        desk = os.path.join(res.home, "Desktop")
        self.assertEqual(os.path.dirname(res.report), desk)
        name = os.path.basename(res.report)
        self.assertRegex(name, "^" + PREFIX[script] + r"\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.html$")
        self.assertEqual(os.listdir(desk), [name], "hidden or extra files left on the Desktop")
        doc = res.html
        self.assertIn('http-equiv="Content-Security-Policy"', doc)
        self.assertRegex(doc, r"<style>\n[^<]*body\{[^<]*</style>")
        self.assertIn("default-src 'none'", doc)
        self.assertNotRegex(doc.lower(), r"<script|javascript:|\bon\w+=|src=\"http|href=\"http|<link")
        self.assertEqual(doc.count("<svg"), doc.count("</svg>"))
        self.assertEqual(parse(doc).svg_open, 0)
        self.assertEqual('id="stopped-early"' in doc, stopped, "stopped-early banner")
        # Nothing but the script's own markup: no shell output (such as a `local` that prints
        # a variable) slipped in.
        self.assertEqual(re.findall(r"^[A-Za-z_][A-Za-z0-9_]*=.*$", doc, re.M), [])
        tmp = os.path.join(os.path.dirname(res.home), "tmp")
        if os.path.isdir(tmp):
            self.assertEqual(os.listdir(tmp), [], "left in $TMPDIR")
        return parse(doc)


# ---------------------------------------------------------------------------------------------

class Syntax(ScriptTestCase):
    def test_every_script_parses_and_is_executable(self):
        for path in (COMMON, REACH, MONITOR, TRACE):
            with self.subTest(script=os.path.basename(path)):
                p = subprocess.run([ZSH, "-n", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                self.assertEqual(p.returncode, 0, p.stdout.decode())
        for path in (REACH, MONITOR, TRACE):
            self.assertTrue(os.access(path, os.X_OK), path)


def zsh_quoted(text):
    """Any text as a zsh $'...' word."""
    return "$'" + "".join(c if c.isalnum() or c in " .,:;=-_/()<>*@[]$+" else f"\\x{ord(c):02x}"
                          for c in text) + "'"


class Helpers(ScriptTestCase):
    """The shared helpers that decide a result: name matching, escaping, parsing of settings."""

    def zsh_lines(self, body, env=None):
        prog = f'emulate -R zsh\nsource "{COMMON}"\n{body}\n'
        p = subprocess.run([ZSH, "-c", prog], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           env={"PATH": os.environ.get("PATH", ""), "HOME": "/nonexistent", **(env or {})})
        self.assertEqual(p.returncode, 0, p.stdout.decode())
        return p.stdout.decode().split("\n")[:-1]

    def test_certificate_name_rules(self):
        cases = [
            # name, SAN text as openssl prints it, expected matching entry or None
            ("frontend.norvane.com", "DNS:frontend.norvane.com", "DNS:frontend.norvane.com"),
            ("FrontEnd.Norvane.COM.", "DNS:frontend.norvane.com", "DNS:frontend.norvane.com"),
            ("a.norvane.com", "DNS:x.test, DNS:*.norvane.com", "DNS:*.norvane.com"),
            ("a.b.norvane.com", "DNS:*.norvane.com", None),       # one label only
            ("norvane.com", "DNS:*.norvane.com", None),            # the wildcard needs a label
            ("x.com", "DNS:*.com", None),                          # not across a top-level label
            ("fa.norvane.com", "DNS:f*.norvane.com", None),        # no partial-label wildcards
            ("127.0.0.1", "DNS:127.0.0.1", None),                  # addresses match IP entries only
            ("127.0.0.1", "DNS:a.test, IP Address:127.0.0.1", "IP Address:127.0.0.1"),
            ("::1", "IP Address:0:0:0:0:0:0:0:1", "IP Address:0:0:0:0:0:0:0:1"),
            ("2001:db8::5", "IP Address:2001:DB8:0:0:0:0:0:5", "IP Address:2001:DB8:0:0:0:0:0:5"),
            ("10.0.0.1", "IP Address:10.0.0.10", None),
            ("a.test", "", None),
        ]
        body = "\n".join(f"nv_san_match '{n}' '{s}' && print -r -- \"$REPLY\" || print -r -- NONE"
                         for n, s, _ in cases)
        for (name, san, want), got in zip(cases, self.zsh_lines(body)):
            with self.subTest(name=name, san=san):
                self.assertEqual(got, want or "NONE")

    def test_certificate_fields_from_hostile_openssl_output(self):
        # What openssl printed for one field asked on its own, and what the script takes from it.
        # A certificate can put line feeds into text that openssl prints as it is (a comment, a
        # name): no line of such text may pass for a field. None: the field is not read.
        fp = ":".join(["AB"] * 32)
        cases = [
            # function, text as openssl printed it (stderr included), expected REPLY or None
            ("nv_cert_line subject", "subject=CN=front.norvane.test, O=Norvane", "CN=front.norvane.test, O=Norvane"),
            ("nv_cert_line subject", "subject=CN=a\\0Asubject=CN=forged", "CN=a\\0Asubject=CN=forged"),
            ("nv_cert_line subject", "subject=CN=other.test\nsubject=CN=front.norvane.test", None),
            ("nv_cert_line subject", "issuer=CN=front.norvane.test", None),
            ("nv_cert_line subject", "subject=CN=x\x1b[2J", None),
            ("nv_cert_line subject", "Could not open file or uri for loading certificate", None),
            ("nv_cert_line notAfter", "notAfter=2030-01-02 03:04:05Z", "2030-01-02 03:04:05Z"),
            ("nv_cert_line notAfter", "notAfter=2020-01-01 00:00:00Z\nnotAfter=2099-01-01 00:00:00Z", None),
            ("nv_cert_fingerprint", f"sha256 Fingerprint={fp}", fp),
            ("nv_cert_fingerprint", f"SHA256 Fingerprint={fp.lower()}", fp),      # older openssl, LibreSSL
            ("nv_cert_fingerprint", f"sha256 Fingerprint={fp}\nsha256 Fingerprint={fp}", None),
            ("nv_cert_fingerprint", "sha256 Fingerprint=AB:CD", None),
            ("nv_cert_fingerprint", f"sha256 Fingerprint={fp}:EE", None),
            ("nv_cert_san", "X509v3 Subject Alternative Name: \n    DNS:a.test, IP Address:10.0.0.1",
             "DNS:a.test, IP Address:10.0.0.1"),
            ("nv_cert_san", "X509v3 Subject Alternative Name: critical\n    DNS:a.test", "DNS:a.test"),
            # A name holding a line feed prints as a line of its own.
            ("nv_cert_san", "X509v3 Subject Alternative Name: \n    DNS:x.test\n    DNS:front.norvane.test", None),
            ("nv_cert_san", "Netscape Comment: \n    DNS:front.norvane.test", None),
            ("nv_cert_san", "No extensions in certificate", None),
            ("nv_cert_san", "", None),
            ("nv_cert_date", "2030-01-02 03:04:05Z", "1893553445"),
            ("nv_cert_date", "Jan  2 03:04:05 2030 GMT", "1893553445"),
            ("nv_cert_date", "2030-01-02 03:04:05Z; rm -rf", None),
            ("nv_cert_date", "Jan  2 03:04:05 2099 GMT junk", None),
            ("nv_cert_date", "$(( 1 + 1 ))", None),
        ]
        body = "\n".join(f"REPLY=; {fn} {zsh_quoted(text)} && print -r -- \"OK:$REPLY\" || print -r -- NONE"
                         for fn, text, _ in cases)
        for (fn, text, want), got in zip(cases, self.zsh_lines(body)):
            with self.subTest(fn=fn, text=text):
                self.assertEqual(got, "NONE" if want is None else f"OK:{want}")

    def test_files_it_writes_are_never_written_through_a_link(self):
        # The names are guessable (the process id, the second): links planted under the report's
        # hidden name, its final name and the relay's state file, or a state folder that is a
        # link or someone else's, never make the script write elsewhere.
        tmp = tempfile.mkdtemp(prefix="nmt-links-")
        self.addCleanup(shutil.rmtree, tmp, True)
        victim = os.path.join(tmp, "victim")
        home = os.path.join(tmp, "home")
        desk = os.path.join(home, "Desktop")
        os.makedirs(desk)
        prog = f"""
            NV_PREFIX=NorvaneTest_ NV_TITLE=Test NV_STARTED=$EPOCHREALTIME
            report_body() {{ print -r -- '<p>written</p>' }}
            local -a stamps=() rnd=()
            strftime -s REPLY '%Y-%m-%d_%H-%M-%S' $EPOCHSECONDS; stamps+=($REPLY)
            strftime -s REPLY '%Y-%m-%d_%H-%M-%S' $(( EPOCHSECONDS + 1 )); stamps+=($REPLY)
            RANDOM=7; rnd=($RANDOM $RANDOM $RANDOM $RANDOM $RANDOM $RANDOM); RANDOM=7
            for st in $stamps; do
                ln -s {victim} {desk}/.NorvaneTest_$st.$$.partial
                ln -s {victim} {desk}/NorvaneTest_$st.html
                for r in $rnd[1,2]; do ln -s {victim} {desk}/.NorvaneTest_$st.$$.$r.partial; done
            done
            nv_write_report && print -r -- "REPORT:$REPLY" || print -r -- "NOREPORT"
            NORVANE_STATE_DIR=$1
            nv_remember_relay 10.1.2.3 443
        """

        def run(state_dir):
            with open(victim, "w") as f:
                f.write("keep\n")
            os.chmod(victim, 0o644)
            p = subprocess.run([ZSH, "-f", "-c", f'emulate -R zsh\nsource "{COMMON}"\n{prog}', "zsh", state_dir],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env={"PATH": os.environ.get("PATH", ""), "HOME": home})
            self.assertEqual(read(victim), "keep\n", "written through a link")
            self.assertEqual(os.stat(victim).st_mode & 0o777, 0o644)
            return p.stdout.decode(), p.stderr.decode()

        state = os.path.join(tmp, "state")
        os.makedirs(state)
        os.symlink(victim, os.path.join(state, "last-relay"))
        out, err = run(state)
        report = re.search(r"REPORT:(.*)", out)
        self.assertIsNotNone(report, out + err)
        self.assertRegex(report.group(1), r"/NorvaneTest_[\d_-]+_2\.html$")
        self.assertIn("<p>written</p>", read(report.group(1)))
        # The link was replaced by a file of the script's own, not written through.
        relay = os.path.join(state, "last-relay")
        self.assertFalse(os.path.islink(relay))
        self.assertTrue(read(relay).startswith("10.1.2.3 443 "))
        self.assertEqual(os.stat(relay).st_mode & 0o777, 0o600)

        elsewhere = os.path.join(tmp, "elsewhere")
        os.makedirs(elsewhere)
        os.symlink(elsewhere, os.path.join(tmp, "linked-state"))
        foreign = os.path.join(tmp, "foreign-state")
        os.makedirs(foreign)
        cases = [(os.path.join(tmp, "linked-state"), "is a symbolic link")]
        if os.geteuid() == 0:
            os.chown(foreign, 65534, 65534)
            cases.append((foreign, "belongs to another user"))
        for folder, words in cases:
            with self.subTest(state=os.path.basename(folder)):
                _, err = run(folder)
                self.assertIn(words, err)
                self.assertEqual(os.listdir(elsewhere), [])
                self.assertFalse(os.path.exists(os.path.join(foreign, "last-relay")))

    def test_number_settings_keep_their_bounds(self):
        env = {"NORVANE_TLS_TIMEOUT": "1+", "NORVANE_REACH_BUDGET": "600", "NORVANE_TRACE_BUDGET": "0",
               "NORVANE_DNS_TIMEOUT": "2.5", "NORVANE_CERT_WARN_DAYS": ""}
        got = self.zsh_lines("print -r -- $NORVANE_TLS_TIMEOUT $NORVANE_REACH_BUDGET $NORVANE_TRACE_BUDGET "
                             "$NORVANE_DNS_TIMEOUT $NORVANE_CERT_WARN_DAYS", env)
        self.assertEqual(got, ['Ignoring NORVANE_TLS_TIMEOUT="1+": not a number; using 8.', "8 55 10 2.5 30"])
        # Unset, the DNS bound outlasts the system resolver's own retry after 5 s.
        self.assertEqual(self.zsh_lines("print -r -- $NORVANE_DNS_TIMEOUT"), ["6"])

    def test_millisecond_text(self):
        # microseconds, what a report shows: no more digits than ping gives, and never "0.0 ms"
        cases = [(45, "< 0.1 ms"), (0, "< 0.1 ms"), (50, "0.1 ms"), (12345, "12.3 ms"), (99940, "99.9 ms"),
                 (99960, "100 ms"), (152000, "152 ms"), (1650400, "1650 ms")]
        got = self.zsh_lines("\n".join(f"nv_ms_text {us}; print -r -- $REPLY" for us, _ in cases))
        self.assertEqual(got, [want for _, want in cases])

    def test_one_escape_for_html(self):
        got = self.zsh_lines("nv_esc $'<b>x</b>&y \"q\" \\'s\\''; print -r -- $REPLY")
        self.assertEqual(got, ["&lt;b&gt;x&lt;/b&gt;&amp;y &quot;q&quot; &#39;s&#39;"])

    def test_settings_and_outside_values_are_checked(self):
        cases = [
            ("nv_split_endpoint api.norvane.com:8443", "api.norvane.com 8443"),
            ("nv_split_endpoint api.norvane.com", "api.norvane.com 443"),
            ("nv_split_endpoint '[2001:db8::1]:3389'", "2001:db8::1 3389"),
            ("nv_split_endpoint '-proxy:443'", "BAD"),
            ("nv_split_endpoint 'a.test:99999'", "BAD"),
            ("nv_split_endpoint 'a.test;rm:443'", "BAD"),
            ("nv_redact_url 'http://user:secret@proxy.corp:3128/'", "http://***@proxy.corp:3128/"),
            ("nv_redact_url 'http://proxy.corp:3128'", "http://proxy.corp:3128"),
            ("nv_proxy_endpoint 'http://u:p@proxy.corp:3128/'", "proxy.corp 3128"),
            ("nv_proxy_endpoint 'socks5://gate.corp'", "gate.corp 1080"),
        ]
        body = "\n".join(f"reply=(); REPLY=; {c} && print -r -- \"${{reply:-$REPLY}}\" || print BAD" for c, _ in cases)
        for (cmd, want), got in zip(cases, self.zsh_lines(body)):
            with self.subTest(cmd=cmd):
                self.assertEqual(got, want)


# ---------------------------------------------------------------------------------------------

def mac_processes(*names):
    return [[str(100 + i), n] for i, n in enumerate(names)]


class TlsServers:
    """openssl s_server instances on 127.0.0.1 with certificates made for the test."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="nmt-tls-")
        self.procs = []
        self.ports = {}
        self._ca()
        self.leaf("valid", "/CN=valid.test", "DNS:valid.test,IP:127.0.0.1", days=200)
        self.leaf("mismatch", "/CN=<b>x<\\/b>&y", "DNS:other.test", days=200)
        self.leaf("expiring", "/CN=expiring.test", "DNS:expiring.test", days=10)
        self.leaf("wild", "/CN=wild", "DNS:*.wild.test", days=200)
        self.selfsigned("selfsigned", "/CN=selfsigned.test", "DNS:selfsigned.test", days=200)
        for name in ("valid", "mismatch", "expiring", "wild", "selfsigned"):
            self.serve(name)
        self.ports["relay"] = self.serve("valid", key="relay")
        self.silent = Listener(silent=True)
        self.ports["silent"] = self.silent.port
        self.ports["closed"] = free_port()

    def openssl(self, *args):
        subprocess.run(["openssl", *args], cwd=self.dir, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _ca(self):
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                     "-days", "30", "-subj", "/CN=Norvane Test Root", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def leaf(self, name, subj, san, days):
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                     "-subj", subj)
        with open(os.path.join(self.dir, f"{name}.ext"), "w") as f:
            f.write(f"subjectAltName={san}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        self.openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", f"{name}.pem", "-days", str(days), "-extfile", f"{name}.ext")

    def selfsigned(self, name, subj, san, days):
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.pem",
                     "-days", str(days), "-subj", subj, "-addext", f"subjectAltName={san}")

    def serve(self, name, key=None):
        port = free_port()
        p = subprocess.Popen(["openssl", "s_server", "-accept", f"127.0.0.1:{port}", "-cert", f"{name}.pem",
                              "-key", f"{name}.key", "-quiet"], cwd=self.dir,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        self.ports[key or name] = port
        return port

    @property
    def ca(self):
        return os.path.join(self.dir, "ca.pem")

    def close(self):
        for p in self.procs:
            p.terminate()
            p.wait()
        self.silent.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class ConnectorReachability(ScriptTestCase):
    @classmethod
    def setUpClass(cls):
        cls.tls = TlsServers()

    @classmethod
    def tearDownClass(cls):
        cls.tls.close()

    def scenario(self, proxy_port):
        names = ("valid.test", "mismatch.test", "expiring.test", "a.wild.test", "selfsigned.test",
                 "silent.test", "closed.test", "proxy.test")
        hosts = {n: ["127.0.0.1"] for n in names}
        return {
            "hosts": hosts,
            "processes": mac_processes("Norvane Mac Connector", "Windows App"),
            "connections": [["127.0.0.1", self.tls.ports["valid"]], ["127.0.0.1", self.tls.ports["relay"]]],
            "proxy": {"HTTPEnable": 0, "HTTPSEnable": 1, "HTTPSProxy": "proxy.test", "HTTPSPort": proxy_port,
                      "ProxyAutoConfigEnable": 1,
                      "ProxyAutoConfigURLString": "http://pacuser:pacsecret@wpad.test/proxy.pac",
                      "ExceptionsList": ["*.local", "169.254/16"]},
        }

    def endpoints(self):
        p = self.tls.ports
        return {
            "ep1": f"valid.test:{p['valid']}",
            "ep2": f"mismatch.test:{p['mismatch']}",
            "ep3": f"expiring.test:{p['expiring']}",
            "ep4": f"selfsigned.test:{p['selfsigned']}",
            "ep5": f"a.wild.test:{p['wild']}",
            "ep6": f"silent.test:{p['silent']}",
            "ep7": f"closed.test:{p['closed']}",
            "ep8": f"127.0.0.1:{p['valid']}",
        }

    # section -> {check: expected status}
    EXPECTED = {
        "ep1": {"dns": "ok", "tcp": "ok", "tls": "ok", "cert-name": "ok", "cert-expiry": "ok", "cert-chain": "ok"},
        "ep2": {"tls": "ok", "cert-name": "fail", "cert-expiry": "ok", "cert-chain": "ok"},
        "ep3": {"tls": "ok", "cert-name": "ok", "cert-expiry": "warn", "cert-chain": "ok"},
        "ep4": {"tls": "ok", "cert-name": "ok", "cert-expiry": "ok", "cert-chain": "fail"},
        "ep5": {"cert-name": "ok", "cert-chain": "ok"},
        "ep6": {"tcp": "ok", "tls": "fail"},
        "ep7": {"tcp": "fail", "tls": "notrun"},
        "ep8": {"tcp": "ok", "cert-name": "ok", "cert-chain": "ok"},
        "relay": {"rdp-client": "ok", "relay": "info", "tcp": "ok", "tls": "ok", "cert-name": "ok", "cert-chain": "ok"},
        "connector": {"connector": "ok"},
    }

    def run_reach(self, branch):
        proxy = Listener()
        self.addCleanup(proxy.close)
        sb = self.sandbox(branch, self.scenario(proxy.port))
        eps = self.endpoints()
        res = sb.run(REACH, extra={
            "NORVANE_FRONTEND_HOST": eps["ep1"].split(":")[0],
            "NORVANE_FRONTEND_PORT": eps["ep1"].split(":")[1],
            "NORVANE_ENDPOINTS": " ".join(eps[f"ep{i}"] for i in range(2, 9)),
            "NORVANE_CA_FILE": self.tls.ca,
            "NORVANE_TLS_TIMEOUT": "3",
            "https_proxy": f"http://envuser:envsecret@proxy.test:{proxy.port}/",
        })
        return sb, res

    def test_endpoint_checks_on_both_branches(self):
        with ThreadPoolExecutor(2) as pool:
            runs = dict(zip(BRANCHES, pool.map(self.run_reach, BRANCHES)))
        for branch, (sb, res) in runs.items():
            with self.subTest(branch=branch):
                rep = self.assertWellFormedReport(res, REACH)
                for section, checks in self.EXPECTED.items():
                    for check, status in checks.items():
                        got = rep.sections.get(section, {}).get(check, ("missing", ""))
                        self.assertEqual(got[0], status, f"{branch} {section} {check}: {got[1]}\n{res.out}")
                self.assertIn("Timed out", rep.sections["ep6"]["tls"][1])
                self.assertIn("self-signed", rep.sections["ep4"]["cert-chain"][1])
                self.assertRegex(rep.sections["ep3"]["cert-expiry"][1], r"Expires in (9|10) days")
                self.assertIn("DNS:*.wild.test", rep.sections["ep5"]["cert-name"][1])
                self.assertIn("IP Address:127.0.0.1", rep.sections["ep8"]["cert-name"][1])
                self.assertIn(f"127.0.0.1:{self.tls.ports['relay']}", rep.sections["relay"]["relay"][1])
                # Credentials in proxy settings never reach the report or the console.
                for secret in ("envsecret", "pacsecret"):
                    self.assertNotIn(secret, res.html)
                    self.assertNotIn(secret, res.out)
                self.assertEqual(rep.sections["proxy"]["proxy-reach"][0], "ok")
                # The whole name of the connector (Linux keeps 15 characters of it), without
                # the arguments of its command line.
                self.assertIn("Norvane Mac Connector", rep.sections["connector"]["connector"][1].split("Running")[-1])
                self.assertNotIn("s3cret", res.html)
                if branch == "macos":
                    self.assertEqual(rep.sections["proxy"]["proxy-https"][0], "info")
                    self.assertIn("***@wpad.test", rep.sections["proxy"]["proxy-pac"][1])
                # The relay is remembered for Trace Route.
                cache = os.path.join(sb.dir, "cache", "last-relay")
                self.assertTrue(read(cache).startswith(f"127.0.0.1 {self.tls.ports['relay']} "))

    def test_hostile_certificate_subject_shows_literally(self):
        sb, res = self.run_reach("linux")
        self.assertEqual(parse(res.html).sections["ep2"]["cert-subject"][1], "CN=<b>x</b>&y")
        self.assertIn("CN=&lt;b&gt;x&lt;/b&gt;&amp;y", res.html)
        self.assertNotIn("<b>x</b>", res.html)

    def test_relay_of_any_of_the_clients_processes(self):
        # The application passes every process name of the client it tracks, comma-separated.
        for branch in BRANCHES:
            with self.subTest(branch=branch):
                sb = self.sandbox(branch, {"hosts": {}, "processes": mac_processes("xfreerdp3"),
                                           "client": "xfreerdp3",
                                           "connections": [["127.0.0.1", self.tls.ports["relay"]]]})
                res = sb.run(REACH, extra={"NORVANE_RDP_CLIENT_PROCESS": "xfreerdp, xfreerdp3,remmina",
                                           "NORVANE_CA_FILE": self.tls.ca, "NORVANE_TLS_TIMEOUT": "3"})
                rep = self.assertWellFormedReport(res, REACH)
                self.assertEqual(rep.sections["relay"]["rdp-client"][0], "ok", res.out)
                self.assertIn(f"127.0.0.1:{self.tls.ports['relay']}", rep.sections["relay"]["relay"][1])
                self.assertIn("xfreerdp, xfreerdp3, remmina", res.html)

    def test_no_session_and_no_connector(self):
        sb = self.sandbox("macos", {"hosts": {}, "processes": []})
        res = sb.run(REACH)
        rep = self.assertWellFormedReport(res, REACH)
        self.assertEqual(rep.sections["connector"]["connector"][0], "warn")
        self.assertEqual(rep.sections["relay"]["relay"][0], "notrun")
        self.assertEqual(rep.sections["ep1"]["dns"][0], "fail")
        self.assertEqual(rep.sections["ep1"]["tcp"][0], "notrun")

    def test_proxy_variable_that_cannot_be_read_is_said_so(self):
        sb = self.sandbox("linux", {"hosts": {}})
        res = sb.run(REACH, extra={"http_proxy": "http://proxy.corp:99999/", "NORVANE_TLS_TIMEOUT": "1"})
        rep = self.assertWellFormedReport(res, REACH)
        self.assertEqual(rep.sections["proxy"]["proxy-env-unread"][0], "unknown")
        self.assertIn("could not be read", rep.sections["proxy"]["proxy-env-unread"][1])
        self.assertIn("Proxy: http_proxy set but could not be read", res.out)
        self.assertNotIn("none configured", res.out + res.html)

    def test_report_goes_to_the_desktop_folder_the_desktop_names(self):
        # On Linux user-dirs.dirs names it (here in XDG_CONFIG_HOME); macOS has only ~/Desktop.
        for branch, folder in (("linux", "Bureau"), ("macos", "Desktop")):
            with self.subTest(branch=branch):
                sb = self.sandbox(branch, {"hosts": {}, "processes": []})
                config = os.path.join(sb.dir, "config")
                os.makedirs(config)
                with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
                    f.write('XDG_DESKTOP_DIR="$HOME/Bureau"\n')
                res = sb.run(REACH, extra={"XDG_CONFIG_HOME": config})
                self.assertEqual(os.path.dirname(res.report or ""), os.path.join(sb.home, folder), res)
                self.assertTrue(os.path.isfile(res.report), res)

    def test_report_that_cannot_be_written_fails_the_run(self):
        sb = self.sandbox("linux", {"hosts": {}})
        open(os.path.join(sb.home, "Desktop"), "w").close()   # a file where the folder should be
        res = sb.run(REACH)
        self.assertNotEqual(res.rc, 0, res)
        self.assertIsNone(res.report)

    def test_missing_tools_say_unknown_not_failure(self):
        sb = self.sandbox("linux", {"hosts": {}}, real=[])
        for tool in ("ps", "ss", "getent"):
            os.remove(os.path.join(sb.bin, tool))
        res = sb.run(REACH)
        rep = self.assertWellFormedReport(res, REACH)
        self.assertEqual(rep.sections["connector"]["connector"][0], "unknown")
        self.assertEqual(rep.sections["ep1"]["dns"][0], "unknown")
        self.assertEqual(rep.sections["relay"]["relay"][0], "unknown")


# ---------------------------------------------------------------------------------------------

MONITOR_SECONDS = 24          # 13 probe rounds
OUT = [[3, 8]]                # probes 3..7 get no reply


def monitor_scenario(down=(), relay=True, extra_ping=None):
    ping = {a: {"rtt": [5.0, 6.0]} for a in (DNS1, DNS2, GATEWAY, FRONT_ADDR, RELAY)}
    for a in down:
        ping[a]["down"] = OUT
    ping.update(extra_ping or {})
    return {
        "hosts": {"frontend.test": [FRONT_ADDR]},
        "gateway": GATEWAY,
        "processes": mac_processes("Windows App") if relay else [],
        "connections": [[FRONT_ADDR, 443], [RELAY, 443]],
        "ping": ping,
    }


# The fake ping answers for every target; no TCP probe goes to an outside address.
ICMP_PROBES = {"NORVANE_FRONTEND_PROBE": "icmp", "NORVANE_RELAY_PROBE": "icmp"}
MONITOR_ICMP = {"NORVANE_MONITOR_TEST_SECONDS": str(MONITOR_SECONDS), **ICMP_PROBES}


class MonitorVerdicts(ScriptTestCase):
    # scenario, what does not answer, expected verdict, words the explanation must contain
    VERDICTS = [
        ("all fine", (), "none", None),
        ("local network", (GATEWAY, DNS1, DNS2, FRONT_ADDR, RELAY), "local-network", GATEWAY),
        ("internet provider", (DNS1, DNS2, FRONT_ADDR, RELAY), "internet-provider", "internet provider"),
        ("front end", (FRONT_ADDR,), "service", "frontend.test"),
        ("relay", (RELAY,), "service", RELAY),
        ("one resolver", (DNS1,), "inconclusive", DNS1),
        ("gateway only", (GATEWAY,), "inconclusive", "gateway"),
    ]

    def test_verdict_table_on_both_branches(self):
        jobs = [(name, down, want, words, branch) for name, down, want, words in self.VERDICTS for branch in BRANCHES]

        def run(job):
            name, down, want, words, branch = job
            sb = self.sandbox(branch, monitor_scenario(down))
            return sb.run(MONITOR, extra=MONITOR_ICMP)

        with ThreadPoolExecutor(len(jobs)) as pool:
            results = list(pool.map(run, jobs))
        for (name, down, want, words, branch), res in zip(jobs, results):
            with self.subTest(scenario=name, branch=branch):
                rep = self.assertWellFormedReport(res, MONITOR)
                self.assertEqual(rep.verdict, want, res.out)
                if want != "none":
                    self.assertEqual(rep.outages, [want], "one outage cluster")
                    self.assertIn(words, res.html)
                # Every target was probed every round: 13 sent, the relay found at the start.
                for target in ("dns1", "dns2", "gateway", "front", "relay"):
                    self.assertEqual(stats(rep, target)[0], str(MONITOR_SECONDS // 2 + 1), f"{target}: {res.out}")
                self.assertIn("remaining]", res.out)
                self.assertIn(f"Probed every 2 s for 0:{MONITOR_SECONDS}: {MONITOR_SECONDS // 2 + 1} rounds.", res.html)


class MonitorLatency(ScriptTestCase):
    # scenario, reply times per address (ms, cycling), expected findings, where the latency starts
    SLOW = {a: [1200.0] for a in (GATEWAY, DNS1, DNS2, FRONT_ADDR, RELAY)}
    CASES = [
        ("fine", {}, ["latency-ok"], "none"),
        # Slower than a ping used to wait (1.5 s), within the 3 s it waits now.
        ("slow local network", {a: [2500.0] for a in (GATEWAY, DNS1, DNS2, FRONT_ADDR, RELAY)},
         ["high-latency"], "local-network"),
        ("slow provider", {GATEWAY: [2.0], DNS1: [300.0], DNS2: [310.0], FRONT_ADDR: [320.0], RELAY: [330.0]},
         ["high-latency"], "internet-provider"),
        ("slow service", {GATEWAY: [2.0], DNS1: [20.0], DNS2: [22.0], FRONT_ADDR: [400.0]},
         ["high-latency"], "service"),
        ("spikes at the service", {FRONT_ADDR: [20.0, 21.0, 20.0, 900.0]}, ["latency-spikes"], "service"),
        # Every target spikes in the same round, the gateway with them.
        ("spikes on the local network", {a: [20.0, 21.0, 20.0, 900.0] for a in (GATEWAY, DNS1, DNS2, FRONT_ADDR, RELAY)},
         ["latency-spikes"], "local-network"),
    ]

    def test_latency_findings_and_where_they_start(self):
        jobs = [(c, "linux") for c in self.CASES] + [(self.CASES[1], "macos")]

        def run(job):
            (name, rtts, _, _), branch = job
            sc = monitor_scenario(extra_ping={a: {"rtt": r} for a, r in rtts.items()})
            return self.sandbox(branch, sc).run(MONITOR, extra=MONITOR_ICMP)

        with ThreadPoolExecutor(len(jobs)) as pool:
            results = list(pool.map(run, jobs))
        for ((name, rtts, rules, where), branch), res in zip(jobs, results):
            with self.subTest(scenario=name, branch=branch):
                rep = self.assertWellFormedReport(res, MONITOR)
                self.assertEqual(rep.verdict, "none", "slow replies are no outage")
                self.assertEqual([f[0] for f in rep.findings[None]], rules, res.out)
                m = re.search(r'data-latency="([a-z-]+)"', res.html)
                self.assertEqual(m.group(1) if m else "none", where, res.out)
                for target in ("dns1", "gateway", "front"):
                    self.assertEqual(stats(rep, target)[1], "0", f"{target}: late replies are not lost")
                if where != "none":
                    self.assertEqual(rep.outages, [])
                    self.assertIn('class="banner warn"', res.html)
                    self.assertIn("150 ms", res.html)
        slow = parse(results[1].html)
        self.assertEqual(stats(slow, "gateway")[4], "2500 ms")
        # The console's minute line gives the median, labelled, and rounded loss.
        self.assertIn("gateway median 2500 ms, 0% lost", results[1].out)

    def test_reply_beyond_the_wait_is_lost(self):
        sc = monitor_scenario(extra_ping={DNS1: {"rtt": [3500.0]}})
        res = self.sandbox("linux", sc).run(MONITOR, extra={**MONITOR_ICMP, "NORVANE_MONITOR_TEST_SECONDS": "4"})
        rep = self.assertWellFormedReport(res, MONITOR)
        self.assertEqual(stats(rep, "dns1")[:3], ["3", "3", "100.0%"], res.out)
        self.assertIn("A ping waits 3 s for its reply", res.html)


class NetworkMonitor(ScriptTestCase):
    def test_statistics_hysteresis_and_chart(self):
        # dns1 replies 10, 20, 30, 40 ms in turn and loses probe 5; dns2 loses 3, 4, 6 and 7 (the
        # one reply in between does not end the outage: three are needed).
        sc = monitor_scenario(extra_ping={
            DNS1: {"rtt": [10.0, 20.0, 30.0, 40.0], "down": [[5, 6]]},
            DNS2: {"rtt": [5.0], "down": [[3, 5], [6, 8]]},
        })
        sb = self.sandbox("linux", sc)
        res = sb.run(MONITOR, extra=MONITOR_ICMP)
        rep = self.assertWellFormedReport(res, MONITOR)
        sent, lost, loss, mn, p50, p95, mx, jit = stats(rep, "dns1")
        self.assertEqual((sent, lost, loss), ("13", "1", "7.7%"))
        self.assertEqual((mn, p50, p95, mx), ("10.0 ms", "20.0 ms", "40.0 ms", "40.0 ms"))
        self.assertEqual(jit, "16.4 ms")     # 180 ms of change over 11 steps
        self.assertEqual(rep.outages, ["inconclusive"], "dns2's losses form one outage")
        self.assertRegex(res.html, r'data-verdict="inconclusive"><td>[\d:]+</td><td>[\d:]+</td><td>0:10<')
        # dns1's single loss is marked on its chart, without an outage band.
        chart = re.search(r'<svg[^>]*data-target="dns1".*?</svg>', res.html, re.S).group(0)
        self.assertIn('class="lost"', chart)
        self.assertNotIn('class="outage"', chart)
        self.assertIn('class="line"', chart)
        chart2 = re.search(r'<svg[^>]*data-target="dns2".*?</svg>', res.html, re.S).group(0)
        self.assertEqual(chart2.count('class="outage"'), 1)
        self.assertIn("ICMP echo (ping) every 2 s", rep.targets["dns1"][0])

    def test_schedule_resumes_after_the_computer_slept(self):
        sb = self.sandbox("linux", monitor_scenario())
        p = sb.start(MONITOR, extra={**MONITOR_ICMP, "NORVANE_MONITOR_TEST_SECONDS": "16"})
        time.sleep(4)
        p.send_signal(signal.SIGSTOP)       # the shell stands still as if the Mac slept
        time.sleep(5)
        p.send_signal(signal.SIGCONT)
        out = p.communicate(timeout=60)[0].decode()
        res = Result(p.returncode, out, 0, sb.home)
        rep = self.assertWellFormedReport(res, MONITOR)
        self.assertRegex(res.html, r"(1 round was|2 rounds were) skipped because the computer was asleep or the run "
                                   r"was suspended \(the clock jumped \d+ s\)")
        self.assertEqual(rep.verdict, "none", "skipped rounds are not lost probes")
        sent = int(stats(rep, "dns1")[0])
        self.assertTrue(6 <= sent <= 8, sent)

    def test_equal_outages_on_different_sides_are_inconclusive(self):
        # The front end alone fails for two rounds (the service), later everything does for two
        # rounds (the local network): neither side failed longer.
        everything = (DNS1, DNS2, GATEWAY, RELAY)
        sc = monitor_scenario(extra_ping={
            FRONT_ADDR: {"rtt": [5.0], "down": [[1, 3], [7, 9]]},
            **{a: {"rtt": [5.0], "down": [[7, 9]]} for a in everything}})
        sb = self.sandbox("linux", sc)
        res = sb.run(MONITOR, extra=MONITOR_ICMP)
        rep = self.assertWellFormedReport(res, MONITOR)
        self.assertEqual(rep.outages, ["service", "local-network"], res.out)
        self.assertEqual(rep.verdict, "inconclusive", res.out)
        self.assertIn("equally long", res.html)

    def test_outage_ongoing_at_the_stop_lasts_until_the_stop(self):
        sb = self.sandbox("linux", monitor_scenario(extra_ping={DNS2: {"always_down": True}}))
        p = sb.start(MONITOR, ["--indefinite"], ICMP_PROBES)
        out = []
        opened = threading.Event()

        def reader():
            for raw in p.stdout:
                out.append(raw.decode("utf-8", "replace"))
                if "stopped answering" in out[-1]:
                    opened.set()

        t = threading.Thread(target=reader, daemon=True)
        t.start()
        self.assertTrue(opened.wait(60), "".join(out))
        # Opened after the second lost probe (about 2 s in); stopped 5 s later, between rounds.
        time.sleep(5)
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=120)
        t.join(10)
        res = Result(p.returncode, "".join(out), 0, sb.home)
        rep = self.assertWellFormedReport(res, MONITOR, stopped=True)
        row = re.search(r'<tr data-verdict="[a-z-]+"><td>([\d:]+)</td><td>([\d:]+)</td><td>(\d+):(\d\d) \(still ongoing at the stop\)',
                        res.html)
        self.assertIsNotNone(row, res.html)
        self.assertGreaterEqual(int(row.group(3)) * 60 + int(row.group(4)), 7, row.group(0))

    def test_tcp_probe_of_the_front_end(self):
        up = Listener()
        self.addCleanup(up.close)
        sc = monitor_scenario()
        sc["hosts"] = {"frontend.test": ["127.0.0.1"]}
        sb = self.sandbox("linux", sc)
        res = sb.run(MONITOR, extra={"NORVANE_MONITOR_TEST_SECONDS": "6", "NORVANE_FRONTEND_PORT": str(up.port),
                                     "NORVANE_RELAY_PROBE": "icmp"})
        rep = self.assertWellFormedReport(res, MONITOR)
        self.assertEqual(stats(rep, "front")[:3], ["4", "0", "0.0%"], res.out)
        self.assertIn(f"TCP connect to port {up.port}", res.html)

    def test_bad_arguments_are_refused(self):
        sb = self.sandbox("linux", monitor_scenario())
        for args in (["--duration"], ["--duration", "0"], ["--duration", "ten"], ["--minutes", "5"]):
            with self.subTest(args=args):
                res = sb.run(MONITOR, args)
                self.assertEqual(res.rc, 2, res)
                self.assertIn("usage:", res.out)
        self.assertFalse(os.path.exists(os.path.join(sb.home, "Desktop")))


# ---------------------------------------------------------------------------------------------

def hops(*rows):
    """Traceroute lines from (address or None, [rtt ms or None per probe]) rows."""
    lines = []
    for n, (addr, rtts) in enumerate(rows, 1):
        if addr is None:
            lines.append(f"{n:2d}  * * *")
        else:
            parts = [f"{r:.3f} ms" if r is not None else "*" for r in rtts]
            lines.append(f"{n:2d}  {addr}  " + "  ".join(parts))
    return lines


OK3 = [1.0, 1.1, 1.2]


def path(*mids, dest=FRONT_ADDR, dest_rtts=(20.0, 21.0, 22.0)):
    return hops((GATEWAY, OK3), *mids, (dest, list(dest_rtts)))


class TraceRoute(ScriptTestCase):
    # scenario, trace of the front end, expected rules of the front-end path, words
    RULES = [
        ("clean", path(("10.0.0.1", [8.0, 8.2, 8.1])), ["clean"], "no loss"),
        ("loss into hop 3", hops((GATEWAY, OK3), ("10.0.0.1", [8, 8, 8]), ("10.0.0.2", [9, None, 9]),
                                 ("10.0.0.3", [12, 12, None]), (FRONT_ADDR, [20, None, 20])),
         ["loss-from-hop"], "hop 3 (10.0.0.2)"),
        ("rate limiting", path(("10.0.0.1", [None, None, 8.0]), ("10.0.0.2", [9.0, 9.0, 9.0])),
         ["rate-limited", "reached"], "hop 2 (10.0.0.1) 70%"),
        ("silent router", path((None, []), ("10.0.0.2", [9.0, 9.0, 9.0])), ["silent-hops", "reached"], "Hop(s) 2"),
        ("latency added", path(("10.0.0.1", [8, 8, 8]), ("10.0.0.2", [130, 131, 129]), dest_rtts=(135, 136, 134)),
         ["latency-from-hop"], "Latency rises by 122 ms at hop 3 (10.0.0.2)"),
        # The first router already slow: no rise along the path, but a local link takes a few ms.
        ("slow local link", hops((GATEWAY, [150, 152, 151]), ("10.0.0.1", [158, 157, 159]), (FRONT_ADDR, [170, 171, 169])),
         ["local-link-slow"], "hop 1 (192.168.50.1), the first router, answers in 151 ms"),
        # Jitter from hop 2 on: hop 3's median is 15 ms below hop 2's, well within their spread.
        ("jitter", path(("10.0.0.1", [30, 70, 110, 50, 90]), ("10.0.0.2", [15, 95, 55, 35, 75]),
                        dest_rtts=(25, 105, 65, 45, 85)),
         ["latency-from-hop", "reached"], "at hop 2 (10.0.0.1)"),
        ("slow reply", path(("10.0.0.1", [200, 210, 205]), ("10.0.0.2", [9, 9, 9])),
         ["slow-reply", "reached"], "hop 2 (10.0.0.1) answers slowly"),
    ]

    def scenario(self, front_trace, front=FRONT_ADDR, **extra):
        sc = {"hosts": {"frontend.test": [front]}, "gateway": None, "processes": [],
              "traces": {front: {"lines": front_trace}},
              "reverse": {GATEWAY: "router.home.test", "10.0.0.1": "core1.isp.test"}}
        sc.update(extra)
        return sc

    def test_rules_table(self):
        def run(case):
            sb = self.sandbox("linux", self.scenario(case[1]))
            return sb.run(TRACE)

        with ThreadPoolExecutor(len(self.RULES)) as pool:
            results = list(pool.map(run, self.RULES))
        for (name, _, rules, words), res in zip(self.RULES, results):
            with self.subTest(scenario=name):
                rep = self.assertWellFormedReport(res, TRACE)
                got = [f[0] for f in rep.findings["front"]]
                self.assertEqual(got, rules, res.out)
                self.assertIn(words, " ".join(f[2] for f in rep.findings["front"]))
                self.assertEqual(rep.findings["relay"][0][0], "not-run")
                self.assertEqual(rep.findings["gateway"][0][0], "not-run")
                self.assertIn("core1.isp.test" if "10.0.0.1" in res.html else "router.home.test", res.html)
                self.assertIn('data-path="front"', res.html)

    def test_loss_that_reaches_the_destination_is_not_called_rate_limiting(self):
        # Middle hops lose many replies and the destination one of ten: no longer a case for "the
        # router limits its replies". More rounds follow; hop 2 limits its replies far more than
        # the destination loses, so its count cannot place the loss: it may start there.
        trace = hops((GATEWAY, OK3), ("10.0.0.1", [8, None, None]), ("10.0.0.2", [9, 9, None]),
                     (FRONT_ADDR, [20] * 9 + [None]))
        res = self.sandbox("linux", self.scenario(trace)).run(TRACE, extra={"NORVANE_TRACE_BUDGET": "40"})
        rep = self.assertWellFormedReport(res, TRACE)
        found = dict((f[0], f[2]) for f in rep.findings["front"])
        self.assertNotIn("rate-limited", found, res.out)
        self.assertNotIn("loss-from-hop", found, res.out)
        self.assertIn("more-rounds", found, res.out)
        if "loss-unlocated" in found:
            self.assertRegex(found["loss-unlocated"], r"anywhere from hop [12] to the destination")
        else:
            self.assertIn("loss-minor", found, res.out)

    def test_traffic_called_not_lost_only_on_the_destinations_count(self):
        # Hop 2 loses one reply in ten, the destination none: ten probes leave a loss of that
        # size open, more rounds close it. Without the time for them it says so.
        trace = path(("10.0.0.1", [None] + [8.0] * 9))
        cases = [("time for more rounds", {}, ["rate-limited", "more-rounds"]),
                 ("no time for more", {"NORVANE_TRACE_BUDGET": "14"}, ["rate-limited-unsure"])]

        def run(case):
            return self.sandbox("linux", self.scenario(trace)).run(TRACE, extra=case[1])

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (name, _, want), res in zip(cases, results):
            with self.subTest(case=name):
                rep = self.assertWellFormedReport(res, TRACE)
                found = dict((f[0], f[2]) for f in rep.findings["front"])
                for rule in want:
                    self.assertIn(rule, found, res.out)
                self.assertNotIn("rate-limited" if "rate-limited-unsure" in want else "rate-limited-unsure", found)
        found = dict((f[0], f[2]) for f in parse(results[0].html).findings["front"])
        self.assertRegex(found["more-rounds"], r"rests on \d\d probes per hop")
        self.assertRegex(dict((f[0], f[2]) for f in parse(results[1].html).findings["front"])["rate-limited-unsure"],
                         r"too few to show that your traffic is not being lost there \(about \d+% sure, 90% needed\)")

    def test_destination_counted_like_every_hop(self):
        # Round 1 loses its probe of the destination at hop 3, and hop 4's probe reaches it: a
        # second probe of the destination in that round, which does not count.
        trace = hops((GATEWAY, OK3), ("10.0.0.1", [8]), (FRONT_ADDR, [None] + [20.0] * 19), (FRONT_ADDR, [20.0]))
        res = self.sandbox("linux", self.scenario(trace)).run(TRACE, extra={"NORVANE_TRACE_BUDGET": "60"})
        self.assertWellFormedReport(res, TRACE)
        sent = re.findall(r'<tr data-hop="(\d)"><td>\d</td><td class="mono">[^<]*</td><td>[^<]*</td><td>(\d+)</td>', res.html)
        self.assertEqual([h for h, _ in sent], ["1", "2", "3"], res.out)
        self.assertEqual(len({n for _, n in sent}), 1, f"probes per hop: {sent}")

    def test_first_round_cut_short_by_lost_probes_still_finds_the_destination(self):
        # Round 1 loses hop 3 and every probe that reached the destination, which ends it after
        # six silent hops: the later rounds must look beyond hop 3 once it answers.
        trace = hops((GATEWAY, OK3), ("10.0.0.1", [8.0] * 20), ("10.0.0.2", [None] + [9.0] * 19),
                     *[(FRONT_ADDR, [None] + [20.0] * 19)] * 5)
        res = self.sandbox("linux", self.scenario(trace)).run(TRACE, extra={"NORVANE_TRACE_BUDGET": "60"})
        rep = self.assertWellFormedReport(res, TRACE)
        self.assertRegex(res.out, r"reached in 4 hops", res.out)
        self.assertIn('<tr data-hop="4"><td>4</td><td class="mono">198.51.100.10</td>', res.html)
        self.assertIn("reached", [f[0] for f in rep.findings["front"]], res.out)

    def test_rounds_keep_each_hop_a_second_apart(self):
        # Routers answer about one probe a second: in rounds sent in a random order of hops, a hop
        # probed late in one round and early in the next would be refused and read as lost. Linux's
        # traceroute is told to wait the stated time for every hop, not a few times a later hop's
        # round trip, which a router slow to make its own reply exceeds.
        trace = path(*[(f"10.0.0.{i}", [8.0 + i] * 20) for i in range(1, 9)])
        for version, wait in (("Modern traceroute for Linux, version 2.1.2", "2,0,0"),
                              ("traceroute 1.0", "2")):
            with self.subTest(version=version):
                sc = self.scenario(trace, traceroute_version=version)
                sb = self.sandbox("linux", sc)
                res = sb.run(TRACE, extra={"NORVANE_TRACE_BUDGET": "60"})
                self.assertWellFormedReport(res, TRACE)
                runs = [json.loads(line) for line in read(os.path.join(sb.state, "traceroute.times")).splitlines()]
                self.assertTrue(all(r[r.index("-w") + 1] == wait for r in runs), runs[:2])
                starts = {}
                for run in runs:
                    if "-f" in run:
                        starts.setdefault(run[run.index("-f") + 1], []).append(run[0])
                self.assertGreater(max(len(t) for t in starts.values()), 5, runs[:12])
                closest = min(b - a for t in starts.values() for a, b in zip(t, t[1:]))
                self.assertGreaterEqual(closest, 1.0, starts)

    def test_every_hop_shown_when_the_tool_is_slow(self):
        # Each line arrives well after the last poll saw the output end on a line feed: none may
        # be lost between two looks at the growing output.
        trace = path(*[(f"10.0.0.{i}", [8.0 + i, 8.1 + i, 8.2 + i]) for i in range(1, 7)])
        sc = self.scenario(trace)
        sc["traces"][FRONT_ADDR]["delay"] = 0.08
        res = self.sandbox("linux", sc).run(TRACE)
        for n in range(1, len(trace) + 1):
            self.assertRegex(res.out, rf"\n  hop {n}: ", res.out)

    def test_filtered_probes_with_working_tcp(self):
        up = Listener()
        self.addCleanup(up.close)
        trace = hops((GATEWAY, OK3), *[(None, [])] * 29)
        closed = free_port()
        cases = ((up.port, "filtered-tcp-ok"), (closed, "filtered-tcp-refused"))

        def run(case):
            sb = self.sandbox("linux", self.scenario(trace, front="127.0.0.1"))
            return sb.run(TRACE, extra={"NORVANE_FRONTEND_PORT": str(case[0])})

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (port, rule), res in zip(cases, results):
            with self.subTest(rule=rule):
                rep = self.assertWellFormedReport(res, TRACE)
                rules = [f[0] for f in rep.findings["front"]]
                self.assertEqual(rules, [rule, "stopped-early"], res.out)
                self.assertIn("hop 7: no reply", res.out)          # six silent hops, then it stops
                self.assertNotIn("hop 8:", res.out)

    def test_paths_that_do_not_arrive_in_a_private_network(self):
        # In a namespace of its own the TCP check after the trace fails without leaving it.
        problem = netns_problem()
        if problem:
            self.skipTest(problem)
        loop = [("10.0.0.1", [8, 8, 8]), ("10.0.0.2", [9, 9, 9])] * 8
        cases = [
            # name, trace, expected first rule, words
            ("broken", hops((GATEWAY, OK3), ("10.0.0.1", [8, 8, 8]), *[(None, [])] * 10), "path-broken",
             "after hop 2 (10.0.0.1)"),
            ("loop", hops((GATEWAY, OK3), *loop), "routing-loop", "10.0.0.1 answers at hop 2 and again at hop 4"),
        ]

        def run(case):
            sb = self.sandbox("linux", self.scenario(case[1]))
            return sb.run(TRACE, netns=True)

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (name, _, rule, words), res in zip(cases, results):
            with self.subTest(case=name):
                rep = self.assertWellFormedReport(res, TRACE)
                self.assertEqual(rep.findings["front"][0][0], rule, res.out)
                self.assertIn(words, rep.findings["front"][0][2])
        self.assertNotIn("where traffic stops", results[1].html)
        self.assertIn("goes round in a loop; stopping this trace", results[1].out)
        self.assertNotIn("hop 9:", results[1].out)

    def test_trace_tool_output_cannot_forge_the_page(self):
        # The tool's own words go into a finding; its separators and markup must stay text, in
        # attributes too: no refresh that navigates the report away, no finding of its making.
        problem = netns_problem()
        if problem:
            self.skipTest(problem)
        meta = '<meta http-equiv="refresh" content="0;url=http://evil.test/">'
        said = f'boom\x1eevil\x1fok" {meta}<x a="\x1fforged finding <b>bold</b>'
        sc = self.scenario(hops((None, []), (None, []), (None, [])))
        sc["traces"][FRONT_ADDR]["error"] = said
        res = self.sandbox("linux", sc).run(TRACE, netns=True)
        rep = self.assertWellFormedReport(res, TRACE)
        self.assertNotIn("<meta http-equiv=\"refresh", res.html)
        self.assertNotIn("<b>bold</b>", res.html)
        rules = [f[0] for f in rep.findings["front"]]
        self.assertEqual(rules[0], "path-broken", res.out)
        self.assertNotIn("evil", rules)
        self.assertEqual({f[1] for f in rep.findings["front"]} - {"ok", "info", "warn", "fail"}, set())
        # What the tool said is shown as the text it is.
        self.assertIn(f'the trace tool said: boom evil ok" {meta}<x a=" forged finding <b>bold</b>',
                      rep.findings["front"][0][2])

    def test_three_paths_on_both_branches(self):
        sc = self.scenario(path(("10.0.0.1", [8, 8, 8])), gateway=GATEWAY,
                           processes=mac_processes("Windows App"), connections=[[FRONT_ADDR, 443], [RELAY, 443]],
                           traces={FRONT_ADDR: {"lines": path(("10.0.0.1", [8, 8, 8]))},
                                   RELAY: {"lines": path(("10.0.0.1", [8, 8, 8]), dest=RELAY)},
                                   GATEWAY: {"lines": hops((GATEWAY, OK3))}})
        with ThreadPoolExecutor(len(BRANCHES)) as pool:
            results = list(pool.map(lambda branch: self.sandbox(branch, sc).run(TRACE), BRANCHES))
        for branch, res in zip(BRANCHES, results):
            with self.subTest(branch=branch):
                rep = self.assertWellFormedReport(res, TRACE)
                # Ten rounds of one probe per hop.
                self.assertRegex(res.html, r'<tr data-hop="2"><td>2</td><td class="mono">10\.0\.0\.1</td>'
                                           r'<td>core1\.isp\.test</td><td>10</td><td>0</td>')
                for p in ("front", "relay", "gateway"):
                    self.assertEqual(rep.findings[p][0][0], "clean", f"{p}: {res.out}")
                self.assertIn(f"RDP relay {RELAY}:443", res.html)
                self.assertIn(f"Trace to Default gateway {GATEWAY}", res.out)
                self.assertRegex(res.out, r"hop 2: 10\.0\.0\.1")

    def test_tracepath_when_traceroute_is_missing(self):
        lines = [" 1?: [LOCALHOST]                      pmtu 1500",
                 f" 1:  {GATEWAY}                                          0.512ms ",
                 f" 1:  {GATEWAY}                                          0.423ms ",
                 " 2:  10.0.0.1                                              8.123ms ",
                 " 3:  no reply",
                 " 4:  10.0.0.3                                              9.100ms ",
                 f" 5:  {FRONT_ADDR}                                        20.100ms reached",
                 "     Resume: pmtu 1500 hops 5 back 5 "]
        sb = self.sandbox("linux", self.scenario(lines))
        os.remove(os.path.join(sb.bin, "traceroute"))
        sb.add_fake("tracepath")
        res = sb.run(TRACE)
        rep = self.assertWellFormedReport(res, TRACE)
        self.assertEqual([f[0] for f in rep.findings["front"]], ["silent-hops", "reached"], res.out)
        self.assertIn("Tool: tracepath", res.html)
        # Two probes of hop 1, both answered.
        self.assertRegex(res.html, r'<tr data-hop="1"><td>1</td><td class="mono">192\.168\.50\.1</td>'
                                   r'<td>router\.home\.test</td><td>2</td><td>0</td>')
        self.assertIn(["tracepath", "-n", "-m", "30", FRONT_ADDR], sb.calls())

    def test_latest_known_relay_without_a_session(self):
        sb = self.sandbox("linux", self.scenario(path(), traces={RELAY: {"lines": path(dest=RELAY)}}))
        os.makedirs(os.path.join(sb.dir, "cache"))
        with open(os.path.join(sb.dir, "cache", "last-relay"), "w") as f:
            f.write(f"{RELAY} 443 {int(time.time()) - 3600}\n")
        res = sb.run(TRACE)
        rep = self.assertWellFormedReport(res, TRACE)
        self.assertEqual(rep.findings["relay"][0][0], "clean", res.out)
        self.assertIn("no session is active now", res.html)


# ---------------------------------------------------------------------------------------------

class Bounds(ScriptTestCase):
    """Nothing hangs: every call is cut off, and the whole run keeps to its budget."""

    def test_tools_that_never_answer(self):
        silent = Listener(silent=True)
        self.addCleanup(silent.close)
        never = {"hang": 3600}
        cases = [
            # script, scenario, settings, bound in seconds, timeout tool present
            (REACH, {"hosts": {f"e{i}.test": ["127.0.0.1"] for i in range(6)},
                     "processes": mac_processes("Windows App")},
             {"NORVANE_FRONTEND_HOST": "e0.test", "NORVANE_FRONTEND_PORT": str(silent.port),
              "NORVANE_ENDPOINTS": " ".join(f"e{i}.test:{silent.port}" for i in range(1, 6)),
              "NORVANE_TLS_TIMEOUT": "20", "NORVANE_REACH_BUDGET": "8"}, 8, True),
            # Loopback addresses: the TCP checks after an unfinished trace stay on this machine.
            (TRACE, {"hosts": {"frontend.test": ["127.0.0.1"]}, "gateway": "127.0.0.2", "processes": [],
                     "traces": {"default": {"lines": [" 1  * * *"], **never}}},
             {"NORVANE_TRACE_BUDGET": "30"}, 30, True),
            (TRACE, {"hosts": {"frontend.test": ["127.0.0.1"]}, "gateway": "127.0.0.2", "processes": [],
                     "traces": {"default": {"lines": [], **never}}},
             {"NORVANE_TRACE_BUDGET": "30"}, 30, False),
        ]

        def run(case):
            script, sc, settings, bound, with_timeout = case
            sb = self.sandbox("linux", sc, real=["openssl", "timeout"] if with_timeout else ["openssl"])
            return sb, sb.run(script, extra=settings, timeout=10 * bound + 60)

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (script, _, _, bound, with_timeout), (sb, res) in zip(cases, results):
            with self.subTest(script=os.path.basename(script), timeout_tool=with_timeout):
                self.assertWellFormedReport(res, script)
                # A hang (a call that was not cut off) would take the fakes' hour.
                self.assertLess(res.elapsed, 10 * bound, res)
                self.assertEqual(sb.survivors_after_stop(), [])
        reach_rep = parse(results[0][1].html)
        # The session is there, but no time was left to look at it: said as such.
        self.assertEqual(reach_rep.sections["relay"]["rdp-client"], ("notrun", "Time budget used up"))
        self.assertEqual(reach_rep.sections["ep1"]["tls"][0], "fail")
        self.assertIn("notrun", {reach_rep.sections[f"ep{i}"].get("tls", ("",))[0] for i in range(2, 7)} |
                      {reach_rep.sections[f"ep{i}"].get("tcp", ("",))[0] for i in range(2, 7)})


class Terminate(ScriptTestCase):
    """A terminate request stops the run at once, ends what it started and still leaves a report."""

    def stop_when(self, sb, script, args, extra, marker):
        p = sb.start(script, args, extra)
        out = []
        seen = threading.Event()

        def reader():
            for raw in p.stdout:
                line = raw.decode("utf-8", "replace")
                out.append(line)
                if marker in line:
                    seen.set()

        t = threading.Thread(target=reader, daemon=True)
        t.start()
        self.assertTrue(seen.wait(60), "".join(out))
        time.sleep(0.5)
        sent = time.monotonic()
        p.send_signal(signal.SIGTERM)
        rc = p.wait(timeout=120)
        took = time.monotonic() - sent
        t.join(5)
        p.stdout.close()
        return Result(rc, "".join(out), took, sb.home)

    def test_terminate_table(self):
        slow_ping = monitor_scenario(extra_ping={DNS1: {"hang": 30}})
        silent = Listener(silent=True)
        self.addCleanup(silent.close)
        cases = [
            # name, branch, script, arguments, scenario, settings, line to wait for, text in the report
            ("monitor until stopped", "linux", MONITOR, ["--indefinite"], slow_ping, ICMP_PROBES,
             "until stopped]", "until stopped"),
            ("monitor, no timeout tool", "macos", MONITOR, ["--indefinite"], slow_ping, ICMP_PROBES,
             "until stopped]", "until stopped"),
            ("monitor for 15 minutes", "linux", MONITOR, ["--duration", "15"], slow_ping, ICMP_PROBES,
             "remaining]", "for 15:00"),
            ("monitor for the default hour", "macos", MONITOR, [], slow_ping, ICMP_PROBES,
             "remaining]", "for 1:00:00"),
            ("reachability in a TLS handshake", "linux", REACH, [],
             {"hosts": {"frontend.test": ["127.0.0.1"]}, "processes": []},
             {"NORVANE_FRONTEND_PORT": str(silent.port), "NORVANE_TLS_TIMEOUT": "30"}, "TCP: connected", "Not run"),
            ("trace in progress", "macos", TRACE, [],
             {"hosts": {"frontend.test": ["127.0.0.1"]}, "processes": [],
              "traces": {"127.0.0.1": {"lines": hops((GATEWAY, OK3), ("10.0.0.1", [8, 8, 8])), "hang": 600}}},
             {}, "hop 2:", "10.0.0.1"),
        ]

        def run(case):
            name, branch, script, args, sc, settings, marker, _ = case
            sb = self.sandbox(branch, sc)
            return sb, self.stop_when(sb, script, args, settings, marker)

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for case, (sb, res) in zip(cases, results):
            name, _, script, _, _, _, _, words = case
            with self.subTest(case=name):
                self.assertWellFormedReport(res, script, stopped=True)
                # At once: well before the 30 s of the blocked call it interrupts (a stop is
                # expected within a second).
                self.assertLess(res.elapsed, 20, res)
                self.assertIn(words, res.html)
                self.assertEqual(sb.survivors_after_stop(), [], "processes left running")
        monitor = parse(results[0][1].html)
        self.assertIn(monitor.verdict, ("none", "inconclusive"))
        self.assertNotEqual(stats(monitor, "dns2")[0], "0")
        trace = parse(results[-1][1].html)
        self.assertIn('data-hop="2"', results[-1][1].html)
        self.assertIsNotNone(trace.findings.get("front"))
        # A trace cut short never concludes that nothing is wrong.
        self.assertNotIn("No problem found", results[-1][1].html)
        self.assertNotIn('class="banner ok"', results[-1][1].html)


class Lifecycle(ScriptTestCase):
    """Whatever ends a run, it leaves exactly one report and nothing else: no temporary files and
    no process."""

    def read_until(self, p, marker, deadline_s=60):
        """Reads the console until a line holds marker (bounded); returns what was read."""
        fd = p.stdout.fileno()
        got = b""
        deadline = time.monotonic() + deadline_s
        while marker.encode() not in got and time.monotonic() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.5)
            if ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    break
                got += chunk
        return got.decode("utf-8", "replace")

    def test_stop_after_the_console_was_closed(self):
        # The reader (the app, a terminal) goes away first; then the stop comes, to the shell
        # alone or, as Ctrl+C and a hang-up do, to its whole process group.
        cases = [(sig, to, branch)
                 for sig, to in (("SIGTERM", "shell"), ("SIGINT", "group"), ("SIGHUP", "group"),
                                 ("SIGHUP", "shell"))
                 for branch in BRANCHES]
        sc = monitor_scenario(extra_ping={DNS1: {"hang": 600}})

        def run(case):
            sig, to, branch = case
            sb = self.sandbox(branch, sc)
            p = sb.start(MONITOR, ["--indefinite"], ICMP_PROBES, session=True)
            seen = self.read_until(p, "until stopped]")
            p.stdout.close()              # the reader is gone
            time.sleep(0.5)
            if to == "group":
                os.killpg(p.pid, getattr(signal, sig))
            else:
                p.send_signal(getattr(signal, sig))
            try:
                rc = p.wait(timeout=120)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                rc = p.wait()
            return sb, seen, rc, wait_group_empty(p.pid)

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (sig, to, branch), (sb, seen, rc, left) in zip(cases, results):
            with self.subTest(signal=sig, to=to, branch=branch):
                self.assertIn("until stopped]", seen)
                self.assertEqual(rc, 0, seen)
                reports = sb.reports()
                self.assertEqual(len(reports), 1, reports)
                self.assertRegex(reports[0], "^" + PREFIX[MONITOR] + r"[\d_-]+\.html$")
                html = read(os.path.join(sb.home, "Desktop", reports[0]))
                self.assertIn('id="stopped-early"', html)
                self.assertIn("</html>", html)
                self.assertEqual(sb.leftovers(), [], "left in $TMPDIR")
                self.assertEqual(left, [], "processes left in the run's group")
                self.assertEqual(sb.survivors_after_stop(), [])

    def test_internal_error_still_reports_and_cleans_up(self):
        # A fault in the shell itself, injected into a copy of the scripts.
        cases = [
            # name, script, text to put the fault before, banner id
            ("during the probe rounds", MONITOR, "        run_tick $k\n", "internal-error"),
            ("while writing the report", MONITOR, "    print -r -- '<h2>Outages</h2>'\n", "internal-error-writing"),
            ("during a check", REACH, "    check_connector\n", "internal-error"),
            ("while reading a trace", TRACE, "    analyse $p\n", "internal-error"),
        ]

        def run(case):
            name, script, before, _ = case
            sb = self.sandbox("linux", {**monitor_scenario(), "traces": {}})
            copy = os.path.join(sb.dir, "scripts")
            shutil.copytree(SCRIPTS, copy)
            target = os.path.join(copy, os.path.basename(script))
            text = read(target)
            self.assertIn(before, text)
            with open(target, "w") as f:
                f.write(text.replace(before, "    local -a nv_fault; nv_fault[0]=1\n" + before, 1))
            os.chmod(target, 0o755)
            return sb, sb.run(target, extra={"NORVANE_MONITOR_TEST_SECONDS": "4", **ICMP_PROBES})

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (name, script, _, banner), (sb, res) in zip(cases, results):
            with self.subTest(case=name):
                self.assertEqual(res.rc, 1, res)
                reports = sb.reports()
                self.assertEqual(len(reports), 1, f"{reports}\n{res}")
                self.assertTrue(reports[0].startswith(PREFIX[script]), reports)
                self.assertIn(f'id="{banner}"', read(os.path.join(sb.home, "Desktop", reports[0])))
                self.assertEqual(sb.leftovers(), [], "left in $TMPDIR")
                self.assertEqual(sb.survivors_after_stop(), [])


class NoNetwork(ScriptTestCase):
    """The real tools in a private network namespace with only loopback: everything outside is
    unreachable. Each script ends within its bound, exits 0 and leaves its report."""

    def test_every_script_without_a_network(self):
        problem = netns_problem()
        if problem:
            self.skipTest(problem)
        path = os.environ.get("PATH", "") + ":/usr/sbin:/sbin:/usr/bin:/bin"
        # The monitor's length is checked by its rounds; reach and trace take a second or two
        # here, far below the bounds they promise.
        cases = [(REACH, [], {}, 60), (TRACE, [], {}, 180),
                 (MONITOR, [], {"NORVANE_MONITOR_TEST_SECONDS": "64"}, 640)]

        def run(case):
            script, args, settings, bound = case
            sb = self.sandbox("real")
            sb_env = sb.env(settings, path)
            for k in ("NORVANE_FRONTEND_HOST", "NORVANE_ENDPOINTS", "NORVANE_DNS_RESOLVERS"):
                sb_env.pop(k)             # the product's own endpoints
            start = time.monotonic()
            p = subprocess.run(sb.command(script, args, netns=True), cwd=sb.home, env=sb_env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=bound + 60)
            return Result(p.returncode, p.stdout.decode("utf-8", "replace"), time.monotonic() - start, sb.home)

        with ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(run, cases))
        for (script, _, _, bound), res in zip(cases, results):
            with self.subTest(script=os.path.basename(script)):
                self.assertWellFormedReport(res, script)
                self.assertLessEqual(res.elapsed, bound, res)
        monitor = results[2]
        self.assertRegex(monitor.out, r"\[1:0[01] elapsed, 0:0[34] remaining\]")
        self.assertIn("Probed every 2 s for 1:04: 33 rounds.", monitor.html)
        self.assertIn(parse(monitor.html).verdict, ("inconclusive", "local-network"))


def main():
    suite = unittest.defaultTestLoader.loadTestsFromNames(sys.argv[1:], sys.modules[__name__]) \
        if len(sys.argv) > 1 else unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun and len(result.skipped) == result.testsRun:
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
