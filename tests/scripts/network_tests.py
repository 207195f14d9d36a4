#!/usr/bin/env python3
"""The diagnostic scripts with their real tools on a small network built for each case.

Every case gets a topology of network namespaces of its own:

    client 10.77.1.2 -- gw 10.77.1.1|10.77.2.1 -- r1 10.77.2.2|10.77.3.1 -- r2 10.77.3.2
                                                                             |-- 10.77.4.1 -- front 10.77.4.10 (TLS :443)
                                                                             |-- 10.77.5.1 -- dns 10.77.5.53, .54

The links are veth pairs made inside the namespaces, so nothing touches the host's interfaces and
no namespace has a route out; the addresses exist only there. The front end's certificate comes
from a CA made at test time; dnsmasq answers for the names. Faults are nftables rules in the
routers (loss, partitions, dropped SYNs, filtered probes, rate-limited time-exceeded replies).
Delay and jitter (this kernel has no netem) come from vde2: in the router's namespace the link's
end moves onto a bridge with a tap device A, the router's address onto a bridge with a tap B, and
`wirefilter` between a hub switch on A and the tap B delays both directions. What a delayed link
really adds is measured before a case relies on it.
Namespaces carry a unique prefix and are removed on every exit path (finally, atexit and a signal
handler); those of an earlier run that crashed are removed first.

Run with `network_tests.py` (CTest: scripts.RealNetwork). Exits 77 when namespaces, nftables or
dnsmasq are not available here.
"""

import atexit
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import script_tests as st  # noqa: E402

NS_PREFIX = "nmtnet-"
NETNS_ETC = "/etc/netns"
FRONT = "10.77.4.10"
DNS1, DNS2 = "10.77.5.53", "10.77.5.54"
GW = "10.77.1.1"
NAMES = {
    "gw.lan.norvane.test": ["10.77.1.1", "10.77.2.1"],
    "r1.isp.norvane.test": ["10.77.2.2", "10.77.3.1"],
    "r2.isp.norvane.test": ["10.77.3.2", "10.77.4.1", "10.77.5.1"],
    "front.norvane.test": [FRONT],
}

# role: [(interface, address/prefix)], routes
LINKS = [
    # (role a, interface a, address a, role b, interface b, address b)
    ("client", "lan0", "10.77.1.2/24", "gw", "lan", "10.77.1.1/24"),
    ("gw", "wan", "10.77.2.1/24", "r1", "south", "10.77.2.2/24"),
    ("r1", "north", "10.77.3.1/24", "r2", "south", "10.77.3.2/24"),
    ("r2", "svc", "10.77.4.1/24", "front", "eth0", "10.77.4.10/24"),
    ("r2", "dnsl", "10.77.5.1/24", "dns", "eth0", "10.77.5.53/24"),
]
ROUTES = {
    "client": ["default via 10.77.1.1"],
    "gw": ["default via 10.77.2.2"],
    "r1": ["10.77.1.0/24 via 10.77.2.1", "default via 10.77.3.2"],
    "r2": ["default via 10.77.3.1"],
    "front": ["default via 10.77.4.1"],
    "dns": ["default via 10.77.5.1"],
}
ROUTERS = ("gw", "r1", "r2")
ROLES = ("client", "gw", "r1", "r2", "front", "dns")


def run(cmd, check=True, timeout=30, **kw):
    return subprocess.run(cmd, check=check, timeout=timeout, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def pid_alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def delete_namespace(name):
    """Ends whatever runs in the namespace, then removes it and its /etc/netns folder."""
    p = run(["ip", "netns", "pids", name], check=False)
    for pid in p.stdout.decode().split():
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
    run(["ip", "netns", "del", name], check=False)
    shutil.rmtree(os.path.join(NETNS_ETC, name), ignore_errors=True)


def remove_stale():
    """Namespaces left by an earlier run of these tests that died (its process is gone)."""
    p = run(["ip", "netns", "list"], check=False)
    for line in p.stdout.decode().splitlines():
        name = line.split()[0] if line.split() else ""
        if not name.startswith(NS_PREFIX):
            continue
        owner = name[len(NS_PREFIX):].split("-")[0]
        if owner.isdigit() and not pid_alive(int(owner)):
            delete_namespace(name)
    if os.path.isdir(NETNS_ETC):
        for name in os.listdir(NETNS_ETC):
            owner = name[len(NS_PREFIX):].split("-")[0]
            if name.startswith(NS_PREFIX) and owner.isdigit() and not pid_alive(int(owner)):
                shutil.rmtree(os.path.join(NETNS_ETC, name), ignore_errors=True)


_live = set()
_live_lock = threading.Lock()
_temp_dirs = []
_closing = threading.Event()


def own_namespaces():
    p = run(["ip", "netns", "list"], check=False)
    mine = f"{NS_PREFIX}{os.getpid()}-"
    return [line.split()[0] for line in p.stdout.decode().splitlines() if line.startswith(mine)]


def teardown_all():
    with _live_lock:
        topologies = list(_live)
    for t in topologies:
        t.close()
    # Whatever a topology still being built had made by then.
    for name in own_namespaces():
        delete_namespace(name)


def _on_signal(signum, frame):
    # No new topology from here on; what exists goes, then the run ends at once (the cases'
    # threads with it).
    _closing.set()
    teardown_all()
    for d in _temp_dirs:
        shutil.rmtree(d, ignore_errors=True)
    os._exit(128 + signum)


def wait_for(path, what):
    """Bounded wait (about 10 s) for a file or socket that a daemon makes."""
    for _ in range(100):
        if os.path.exists(path):
            return
        time.sleep(0.1)
    raise RuntimeError(f"{what} did not come up")


class Topology:
    _seq = 0

    def __init__(self, ca, delays=None):
        """delays: {(role, interface): wirefilter delay "MS" or "MS+JITTER", each direction}."""
        Topology._seq += 1
        self.tag = f"{NS_PREFIX}{os.getpid()}-{Topology._seq}"
        self.procs = []
        self.closed = False
        self.delays = dict(delays or {})
        self.mgmt = {}
        with _live_lock:
            _live.add(self)
        try:
            self._build(ca)
        except BaseException:
            self.close()
            raise

    def ns(self, role):
        return f"{self.tag}-{role}"

    def ip(self, role, *args):
        return run(["ip", "-n", self.ns(role), *args])

    def exec(self, role, *cmd, check=True):
        return run(["ip", "netns", "exec", self.ns(role), *cmd], check=check)

    def _build(self, ca):
        for role in ROLES:
            if _closing.is_set():
                raise RuntimeError("stopping")
            run(["ip", "netns", "add", self.ns(role)])
            self.ip(role, "link", "set", "lo", "up")
        for a, ia, aa, b, ib, ab in LINKS:
            self.ip(a, "link", "add", ia, "type", "veth", "peer", "name", ib, "netns", self.ns(b))
            self.ip(a, "addr", "add", aa, "dev", ia)
            self.ip(b, "addr", "add", ab, "dev", ib)
            self.ip(a, "link", "set", ia, "up")
            self.ip(b, "link", "set", ib, "up")
        self.ip("dns", "addr", "add", DNS2 + "/24", "dev", "eth0")
        for (role, iface), delay in self.delays.items():
            self._delay(role, iface, delay)
        for role, routes in ROUTES.items():
            for r in routes:
                self.ip(role, "route", "add", *r.split())
        for role in ROUTERS:
            self.exec(role, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1")
            # Only the faults below limit replies; the kernel's own limit would turn ten probes
            # a second into loss.
            self.exec(role, "sysctl", "-q", "-w", "net.ipv4.icmp_ratelimit=0")
            self.nft(role, "add table inet nmt")
            self.nft(role, "add chain inet nmt transit { type filter hook forward priority 0 ; }")
            self.nft(role, "add chain inet nmt own { type filter hook output priority 0 ; }")
        # The client resolves through the test's DNS server only.
        etc = os.path.join(NETNS_ETC, self.ns("client"))
        os.makedirs(etc, exist_ok=True)
        with open(os.path.join(etc, "resolv.conf"), "w") as f:
            f.write(f"nameserver {DNS1}\n")
        with open(os.path.join(etc, "hosts"), "w") as f:
            f.write("127.0.0.1 localhost\n")
        records = [f"--host-record={name},{addr}" for name, addrs in NAMES.items() for addr in addrs]
        self.start("dns", ["dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--bind-interfaces",
                           f"--listen-address={DNS1}", "--conf-file=/dev/null", "--pid-file=", "--user=root",
                           *records])
        self.start("front", ["openssl", "s_server", "-accept", f"{FRONT}:443", "-cert", ca.cert("front"),
                             "-key", ca.key("front"), "-quiet"])
        # Both servers answer before a case starts (bounded).
        for _ in range(100):
            ok_tls = self.exec("client", "zsh", "-c", f"zmodload zsh/net/tcp; ztcp {FRONT} 443",
                               check=False).returncode == 0
            ok_dns = self.exec("client", "getent", "hosts", "front.norvane.test", check=False).returncode == 0
            if ok_tls and ok_dns:
                return
            time.sleep(0.1)
        raise RuntimeError("the topology's servers did not come up")

    def _delay(self, role, iface, delay):
        addr = [aa for a, ia, aa, *_ in LINKS if (a, ia) == (role, iface)] + \
               [ab for *_, b, ib, ab in LINKS if (b, ib) == (role, iface)]
        tap_a, tap_b, wire, host = f"{iface}ta", f"{iface}tb", f"{iface}w", f"{iface}h"
        for tap in (tap_a, tap_b):
            self.exec(role, "ip", "tuntap", "add", "dev", tap, "mode", "tap")
        for br in (wire, host):
            self.ip(role, "link", "add", br, "type", "bridge")
        self.ip(role, "addr", "del", addr[0], "dev", iface)
        self.ip(role, "link", "set", iface, "master", wire)
        self.ip(role, "link", "set", tap_a, "master", wire)
        self.ip(role, "link", "set", tap_b, "master", host)
        self.ip(role, "addr", "add", addr[0], "dev", host)
        for dev in (tap_a, tap_b, wire, host):
            self.ip(role, "link", "set", dev, "up")
        d = tempfile.mkdtemp(prefix="nmt-vde-")
        _temp_dirs.append(d)
        switch, mgmt = os.path.join(d, "switch"), os.path.join(d, "mgmt")
        # Both stay in the router's namespace, whose removal ends them.
        with open(os.path.join(d, "switch.log"), "w") as log:
            subprocess.run(["ip", "netns", "exec", self.ns(role), "vde_switch", "--daemon", "--hub", "--tap", tap_a,
                            "--sock", switch], stdin=subprocess.DEVNULL, stdout=log, stderr=log, timeout=30, check=True)
        wait_for(os.path.join(switch, "ctl"), "vde_switch")
        with open(os.path.join(d, "wirefilter.log"), "w") as log:
            subprocess.run(["ip", "netns", "exec", self.ns(role), "setsid", "-f", "sh", "-c",
                            f"sleep infinity | wirefilter -M {mgmt} -v {switch}:tap://{tap_b} -d {delay}"],
                           stdin=subprocess.DEVNULL, stdout=log, stderr=log, timeout=30, check=True)
        wait_for(mgmt, "wirefilter")
        self.mgmt[(role, iface)] = mgmt

    def set_delay(self, role, iface, delay):
        """Changes a delayed link's delay while it runs, through wirefilter's management socket."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(self.mgmt[(role, iface)])
            self._until(s, b"$ ")
            s.sendall(f"delay {delay}\n".encode())
            self._until(s, b"1000 Success")

    @staticmethod
    def _until(s, marker):
        got = b""
        while marker not in got:
            chunk = s.recv(4096)
            if not chunk:
                raise RuntimeError(f"wirefilter closed its management socket: {got!r}")
            got += chunk

    def rtt(self, role, addr, count=10):
        """The round trip from a namespace to an address, in ms: (median, mean change between
        consecutive replies), by ping; the first probe (with its ARP lookup) left out."""
        out = self.exec(role, "ping", "-n", "-c", str(count + 1), "-i", "0.2", "-W", "3", addr).stdout.decode()
        times = [float(t) for t in re.findall(r"time=([\d.]+) ms", out)][1:]
        if len(times) < count // 2:
            raise RuntimeError(f"too few replies from {addr}:\n{out}")
        ordered = sorted(times)
        jitter = sum(abs(a - b) for a, b in zip(times, times[1:])) / max(1, len(times) - 1)
        return ordered[len(ordered) // 2], jitter

    def start(self, role, cmd):
        p = subprocess.Popen(["ip", "netns", "exec", self.ns(role), *cmd], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def nft(self, role, rule):
        run(["ip", "netns", "exec", self.ns(role), "nft", *rule.split()])

    def fault(self, role, chain, rule):
        self.nft(role, f"add rule inet nmt {chain} {rule}")

    def clear(self, role):
        self.nft(role, "flush chain inet nmt transit")
        self.nft(role, "flush chain inet nmt own")

    def close(self):
        if self.closed:
            return
        self.closed = True
        for p in self.procs:
            p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for role in ROLES:
            delete_namespace(self.ns(role))
        with _live_lock:
            _live.discard(self)


class TestCa:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="nmt-net-ca-")
        _temp_dirs.append(self.dir)
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                     "-days", "30", "-subj", "/CN=Norvane Test Root", "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "front.key", "-out", "front.csr",
                     "-subj", "/CN=front.norvane.test")
        with open(os.path.join(self.dir, "front.ext"), "w") as f:
            f.write("subjectAltName=DNS:front.norvane.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        self.openssl("x509", "-req", "-in", "front.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "front.pem", "-days", "200", "-extfile", "front.ext")

    def openssl(self, *args):
        run(["openssl", *args], cwd=self.dir)

    def forged(self):
        """A certificate for another name, expired in 2020, whose comment holds line feeds and, on
        lines of their own, the fields of a valid certificate for the front end. Made once."""
        if os.path.exists(self.cert("forged")):
            return
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "forged.key", "-out", "forged.csr",
                     "-subj", "/CN=other.test")
        fields = ["Forged", "subject=CN=front.norvane.test", "issuer=CN=Norvane Test Root",
                  "notBefore=Jan  1 00:00:00 2020 GMT", "notAfter=Jan  1 00:00:00 2099 GMT",
                  "notAfter=2099-01-01 00:00:00Z",
                  "            X509v3 Subject Alternative Name: ", "                DNS:front.norvane.test",
                  "sha256 Fingerprint=" + ":".join(["AA"] * 32)]
        with open(os.path.join(self.dir, "forged.ext"), "w") as f:
            f.write("subjectAltName=DNS:other.test\nbasicConstraints=CA:FALSE\n")
            f.write("nsComment=" + "\\n".join(fields) + "\n")
        with open(os.path.join(self.dir, "ca.cnf"), "w") as f:
            f.write("[ca]\ndefault_ca = test\n[test]\ndir = .\ndatabase = index.txt\nnew_certs_dir = .\n"
                    "serial = serial\ndefault_md = sha256\npolicy = any\nunique_subject = no\n"
                    "[any]\ncommonName = supplied\n")
        with open(os.path.join(self.dir, "index.txt"), "w"):
            pass
        with open(os.path.join(self.dir, "serial"), "w") as f:
            f.write("1000\n")
        # `openssl ca` is what can date a certificate in the past.
        self.openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key",
                     "-startdate", "20190101000000Z", "-enddate", "20200101000000Z", "-extfile", "forged.ext",
                     "-in", "forged.csr", "-out", "forged.pem", "-notext")

    def fingerprint(self, name):
        out = run(["openssl", "x509", "-in", self.cert(name), "-noout", "-fingerprint", "-sha256"]).stdout
        return out.decode().strip().split("=", 1)[1]

    def cert(self, name):
        return os.path.join(self.dir, f"{name}.pem")

    def key(self, name):
        return os.path.join(self.dir, f"{name}.key")

    @property
    def root(self):
        return os.path.join(self.dir, "ca.pem")

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def unavailable():
    """None when this machine can build the topology, else why not."""
    for tool in ("ip", "nft", "dnsmasq", "openssl", "traceroute", "ping", "getent", "ss", "ps", "vde_switch",
                 "wirefilter", "setsid"):
        if not shutil.which(tool) and not os.path.exists(f"/usr/sbin/{tool}"):
            return f"{tool} is not installed"
    probe = f"{NS_PREFIX}{os.getpid()}-probe"
    try:
        p = run(["ip", "netns", "add", probe], check=False)
        if p.returncode != 0:
            return f"network namespaces are not permitted here: {p.stdout.decode().strip()}"
        p = run(["ip", "netns", "exec", probe, "nft", "add", "table", "inet", "x"], check=False)
        if p.returncode != 0:
            return f"nftables does not work in a namespace here: {p.stdout.decode().strip()}"
    finally:
        delete_namespace(probe)
    return None


class Case:
    """One script run in the client namespace of a fresh topology (or of another case's, beside
    it, with a home of its own)."""

    def __init__(self, test, ca, delays=None, topo=None):
        self.test, self.ca = test, ca
        self.sb = st.Sandbox("real", real=[])
        _temp_dirs.append(self.sb.dir)
        test.addCleanup(self.sb.close)
        if topo is None:
            topo = Topology(ca, delays)
            test.addCleanup(topo.close)
        self.topo = topo
        self.env = self.sb.env({
            "NORVANE_FRONTEND_HOST": "front.norvane.test",
            "NORVANE_FRONTEND_PORT": "443",
            "NORVANE_ENDPOINTS": "",
            "NORVANE_DNS_RESOLVERS": f"{DNS1} {DNS2}",
            "NORVANE_CA_FILE": ca.root,
        }, os.environ.get("PATH", "") + ":/usr/sbin:/sbin:/usr/bin:/bin")
        self.env.pop("FAKE_SCENARIO")

    def start(self, script, args=(), extra=None):
        env = dict(self.env, **(extra or {}))
        self.t0 = time.monotonic()
        return subprocess.Popen(["ip", "netns", "exec", self.topo.ns("client"), st.ZSH, script, *args],
                                cwd=self.sb.home, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def finish(self, p, deadline):
        try:
            out = p.communicate(timeout=deadline)[0]
        except subprocess.TimeoutExpired:
            p.kill()
            out = p.communicate()[0]
        return st.Result(p.returncode, out.decode("utf-8", "replace"), time.monotonic() - self.t0, self.sb.home)

    def run(self, script, args=(), extra=None, deadline=900):
        return self.finish(self.start(script, args, extra), deadline)

    def beside(self):
        return Case(self.test, self.ca, topo=self.topo)

    def monitor_and_trace(self, seconds, trace_extra=None):
        """The monitor for a number of seconds and a trace at the same time, each with its own home."""
        other = self.beside()
        mon = self.start(st.MONITOR, extra={"NORVANE_MONITOR_TEST_SECONDS": str(seconds)})
        trace = other.run(st.TRACE, extra=trace_extra)
        return self.finish(mon, 10 * seconds + 60), trace


def findings(rep, path="front"):
    return [f[0] for f in rep.findings.get(path, [])]


def finding_texts(rep, path="front"):
    return dict((f[0], f[2]) for f in rep.findings.get(path, []))


def ms(cell):
    """A report's "152 ms", "12.3 ms" or "< 0.1 ms" in ms."""
    return 0.0 if cell.startswith("<") else float(cell.split()[0])


def latency_verdict(res):
    m = re.search(r'data-latency="([a-z-]+)"', res.html)
    return m.group(1) if m else "none"


class RealNetwork(st.ScriptTestCase):
    @classmethod
    def setUpClass(cls):
        cls.ca = TestCa()
        cls.ca.forged()

    @classmethod
    def tearDownClass(cls):
        cls.ca.close()

    def case(self, delays=None):
        return Case(self, self.ca, delays)

    def test_all_cases_side_by_side(self):
        # Each case has its own topology, so they run side by side; the whole group takes about
        # two minutes (the traces that send more rounds within 90 s, the monitors' 40 s).
        cases = {
            "reach": self.reach,
            "reach forged certificate": self.reach_forged_certificate,
            "monitor": self.monitor_with_faults,
            "monitor random loss": self.monitor_random_loss,
            "trace clean": self.trace_clean,
            "trace random loss": self.trace_random_loss,
            "trace filtered": self.trace_filtered,
            "trace rate limited": self.trace_rate_limited,
            "trace loop": self.trace_loop,
            "trace loss from hop 3": self.trace_loss_from_hop3,
            "trace periodic loss": self.trace_periodic_loss,
            "delay on the first hop": self.delay_first_hop,
            "delay at hop 2": self.delay_hop2,
            "slow path": self.slow_path,
            "latency spikes": self.latency_spikes,
            "jitter": self.jitter,
        }
        results = {}

        def one(name):
            try:
                results[name] = cases[name]()
            except BaseException as e:   # reported below, per case
                results[name] = e

        threads = [threading.Thread(target=one, args=(n,), daemon=True) for n in cases]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for name in cases:
            with self.subTest(case=name):
                check = results[name]
                if isinstance(check, BaseException):
                    raise check
                check()

    # Each case runs its script and returns the checks to make on the main thread.

    def reach(self):
        c = self.case()
        # A second endpoint on the front end whose SYNs are dropped: the TCP check gives up at
        # its bound.
        c.topo.fault("r2", "transit", f"ip daddr {FRONT} tcp dport 8443 drop")
        res = c.run(st.REACH, extra={"NORVANE_ENDPOINTS": "front.norvane.test:8443"})

        def check():
            rep = self.assertWellFormedReport(res, st.REACH)
            ep = rep.sections["ep1"]
            for check_id in ("dns", "tcp", "tls", "cert-name", "cert-expiry", "cert-chain"):
                self.assertEqual(ep[check_id][0], "ok", f"{check_id}: {ep[check_id][1]}\n{res.out}")
            self.assertIn(FRONT, ep["dns"][1])
            self.assertEqual(rep.sections["ep2"]["tcp"][0], "fail", res.out)
            self.assertIn("no answer within 4 s", rep.sections["ep2"]["tcp"][1])
        return check

    def reach_forged_certificate(self):
        # The front end serves the forged certificate: its comment must not pass for its fields.
        c = self.case()
        port = 9443
        c.topo.start("front", ["openssl", "s_server", "-accept", f"{FRONT}:{port}", "-cert", self.ca.cert("forged"),
                               "-key", self.ca.key("forged"), "-quiet"])
        for _ in range(100):
            if c.topo.exec("client", "zsh", "-c", f"zmodload zsh/net/tcp; ztcp {FRONT} {port}",
                           check=False).returncode == 0:
                break
            time.sleep(0.1)
        res = c.run(st.REACH, extra={"NORVANE_FRONTEND_PORT": str(port)})

        def check():
            rep = self.assertWellFormedReport(res, st.REACH)
            ep = rep.sections["ep1"]
            self.assertEqual(ep["tls"][0], "ok", res.out)
            self.assertEqual(ep["cert-subject"][1], "CN=other.test")
            self.assertEqual(ep["cert-san"][1], "DNS:other.test")
            self.assertEqual(ep["cert-name"][0], "fail", ep["cert-name"][1])
            self.assertEqual(ep["cert-expiry"][0], "fail", ep["cert-expiry"][1])
            self.assertIn("2020-01-01 00:00:00Z", ep["cert-expiry"][1])
            self.assertEqual(ep["cert-sha256"][1], self.ca.fingerprint("forged"))
            self.assertNotIn("2099", res.html)
            self.assertNotIn("AA:AA:AA", res.html)
        return check

    def monitor_with_faults(self):
        c = self.case()
        seconds = 40
        p = c.start(st.MONITOR, extra={"NORVANE_MONITOR_TEST_SECONDS": str(seconds)})
        # The front end drops SYNs for a while (the service fails), later the provider's router
        # forwards nothing (the internet provider fails). Both faults last five rounds or more.
        time.sleep(6)
        c.topo.fault("r2", "transit", f"ip daddr {FRONT} tcp dport 443 drop")
        time.sleep(10)
        c.topo.clear("r2")
        time.sleep(8)
        c.topo.fault("r1", "transit", "drop")
        time.sleep(10)
        c.topo.clear("r1")
        res = c.finish(p, 10 * seconds)

        def check():
            rep = self.assertWellFormedReport(res, st.MONITOR)
            self.assertEqual(rep.outages, ["service", "internet-provider"], res.out)
            # A target that is down never holds up a round: every target probed every round.
            rounds = seconds // 2 + 1
            self.assertIn(f"Probed every 2 s for 0:{seconds}: {rounds} rounds.", res.html)
            self.assertNotIn("skipped", res.html)
            for target in ("dns1", "dns2", "gateway", "front"):
                self.assertEqual(st.stats(rep, target)[0], str(rounds), f"{target}: {res.out}")
            self.assertEqual(st.stats(rep, "gateway")[1], "0")
            self.assertIn("within 3 s", rep.targets["front"][0])
        return check

    def monitor_random_loss(self):
        # 40 % of the SYNs to the front end are lost. A lost SYN is sent again after 1 s; the
        # probe gives up before that, so it counts as lost and never as a second of latency.
        # How stable: no SYN lost in 21 rounds has a chance of 0.6^21, about 2 in 100,000.
        c = self.case()
        c.topo.fault("r2", "transit", f"ip daddr {FRONT} tcp flags & (syn | ack) == syn numgen random mod 100 < 40 drop")
        seconds = 40
        res = c.run(st.MONITOR, extra={"NORVANE_MONITOR_TEST_SECONDS": str(seconds)}, deadline=10 * seconds)

        def check():
            rep = self.assertWellFormedReport(res, st.MONITOR)
            sent, lost, _, _, _, p95, mx, _ = st.stats(rep, "front")
            self.assertEqual(sent, str(seconds // 2 + 1), res.out)
            self.assertGreater(int(lost), 0, res.out)
            for cell in (p95, mx):
                self.assertLess(float(cell.split()[0]), 900, f"a retried handshake read as latency: {cell}")
            self.assertNotIn("skipped", res.html)
        return check

    def trace_clean(self):
        c = self.case()
        res = c.run(st.TRACE)

        def check():
            rep = self.assertWellFormedReport(res, st.TRACE)
            self.assertEqual(findings(rep), ["clean"], res.out)
            self.assertEqual(findings(rep, "gateway"), ["clean"], res.out)
            # Reverse names from the test's DNS server, shown (escaped) in the chart and table.
            self.assertIn("r1.isp.norvane.test", res.html)
            self.assertRegex(res.html, r'<tr data-hop="4"><td>4</td><td class="mono">10\.77\.4\.10</td>'
                                       r'<td>front\.norvane\.test</td><td>10</td><td>0</td>')
        return check

    def trace_random_loss(self):
        # Half of what the gateway forwards from the client is dropped (name lookups aside: the
        # front end must be found to be traced): every probe beyond hop 1 is lost at random. The
        # script must place the loss at hop 2 or give a stretch that holds it, and never call
        # hop 2's loss rate limiting.
        #
        # How stable: the same check on 40,000 simulated runs of these counts (50 % loss from hop 2
        # of 4, rounds added as the script adds them) fails in about 1 of 400 (0.24 %): a wrong hop
        # named with 99 % or more, or, when the destination lost none of its ten, its count taken
        # to show that the loss further up is only replies limited. A wrong hop named with less
        # certainty is within what the report says of itself and passes (about 0.9 % of runs);
        # about 99 % of runs name hop 2 outright (the first ten rounds alone: 86 %).
        c = self.case()
        c.topo.fault("gw", "transit", 'iifname "lan" udp dport 53 accept')
        c.topo.fault("gw", "transit", 'iifname "lan" numgen random mod 100 < 50 drop')
        res = c.run(st.TRACE)

        def check():
            rep = self.assertWellFormedReport(res, st.TRACE)
            found = dict((f[0], f[2]) for f in rep.findings["front"])
            self.assertNotIn("rate-limited", found, res.out)
            if "loss-from-hop" in found:
                text = found["loss-from-hop"]
                if "Loss starts at hop 2 " not in text:
                    self.assertNotRegex(text, r"more than 99%|about 99%", text)
            elif "loss-unlocated" in found:
                m = re.search(r"anywhere from hop (\d+) to (?:hop (\d+)|the destination)", found["loss-unlocated"])
                self.assertIsNotNone(m, found["loss-unlocated"])
                self.assertLessEqual(int(m.group(1)), 2, found["loss-unlocated"])
            else:
                # Too few probes lost at the destination to say anything (about 1 run in 90); the
                # loss further up is then not called rate limiting either.
                self.assertIn("loss-minor", found, res.out)
        return check

    def trace_filtered(self):
        c = self.case()
        # The front end's network drops trace probes (UDP to the traceroute ports) but serves TCP.
        c.topo.fault("r2", "transit", f"ip daddr {FRONT} udp dport 33434-33600 drop")
        res = c.run(st.TRACE)

        def check():
            rep = self.assertWellFormedReport(res, st.TRACE)
            self.assertEqual(findings(rep)[0], "filtered-tcp-ok", res.out)
            self.assertIn("after hop 3 (10.77.3.2)", rep.findings["front"][0][2])
        return check

    def trace_rate_limited(self):
        c = self.case()
        # r1 sends at most a few time-exceeded replies a minute; the path itself loses nothing.
        c.topo.fault("r1", "own", "icmp type time-exceeded limit rate over 4/minute burst 2 packets drop")
        res = c.run(st.TRACE)

        def check():
            rep = self.assertWellFormedReport(res, st.TRACE)
            self.assertEqual(findings(rep), ["rate-limited", "reached"], res.out)
            self.assertIn("hop 2 (10.77.2.2)", rep.findings["front"][0][2])
        return check

    def trace_loop(self):
        c = self.case()
        # r1 sends the front end's traffic back to the gateway, which sends it to r1 again.
        c.topo.ip("r1", "route", "add", "10.77.4.0/24", "via", "10.77.2.1")
        res = c.run(st.TRACE)

        def check():
            rep = self.assertWellFormedReport(res, st.TRACE)
            self.assertEqual(findings(rep)[0], "routing-loop", res.out)
            # The gateway and r1 answer in turn.
            self.assertRegex(rep.findings["front"][0][2], r"10\.77\.[12]\.[12] answers at hop [12] and again at hop [34]")
            self.assertNotIn("where traffic stops", res.html)
        return check


    # Latency. Each case measures what its delayed link adds before relying on it.

    def delay_first_hop(self):
        # 80 ms each way between the client and its router: hop 1 itself is slow.
        c = self.case({("gw", "lan"): "80"})
        added, _ = c.topo.rtt("gw", "10.77.1.2")
        mon, trace = c.monitor_and_trace(20)

        def check():
            self.assertGreaterEqual(added, 155, "the link adds less than asked")
            rep = self.assertWellFormedReport(trace, st.TRACE)
            for path in ("front", "gateway"):
                found = finding_texts(rep, path)
                self.assertIn("local-link-slow", found, trace.out)
                self.assertIn("hop 1 (10.77.1.1)", found["local-link-slow"])
            # The same delay is named once, at hop 1, not again as a rise further on.
            self.assertNotIn("latency-from-hop", findings(rep), trace.out)
            self.assertNotIn("No problem found", trace.html)
            m = self.assertWellFormedReport(mon, st.MONITOR)
            self.assertEqual(m.verdict, "none", mon.out)
            self.assertEqual(latency_verdict(mon), "local-network", mon.out)
            self.assertLess(abs(ms(st.stats(m, "gateway")[4]) - added), 0.2 * added, mon.out)
        return check

    def delay_hop2(self):
        # 75 ms each way between the router and the provider's first router: the delay starts at
        # hop 2.
        c = self.case({("gw", "wan"): "75"})
        added, _ = c.topo.rtt("gw", "10.77.2.2")
        mon, trace = c.monitor_and_trace(20)

        def check():
            self.assertGreaterEqual(added, 145, "the link adds less than asked")
            rep = self.assertWellFormedReport(trace, st.TRACE)
            self.assertEqual(findings(rep), ["latency-from-hop"], trace.out)
            self.assertEqual(rep.findings["front"][0][1], "warn")
            text = rep.findings["front"][0][2]
            rise = re.search(r"Latency rises by (\d+) ms at hop 2 \(10\.77\.2\.2\)", text)
            self.assertIsNotNone(rise, text)
            self.assertLess(abs(int(rise.group(1)) - added), 0.2 * added, text)
            self.assertEqual(findings(rep, "gateway"), ["clean"], trace.out)
            m = self.assertWellFormedReport(mon, st.MONITOR)
            self.assertEqual(latency_verdict(mon), "internet-provider", mon.out)
            self.assertLess(ms(st.stats(m, "gateway")[4]), 10, mon.out)
        return check

    def slow_path(self):
        # 825 ms each way between the client and its router: every answer takes about 1.65 s,
        # longer than a ping used to wait (1.5 s) and a TCP connect used to be given (0.9 s). The
        # kernel sends the SYN again after 1 s, but the answer is to the first one: latency, not
        # loss.
        c = self.case({("gw", "lan"): "825"})
        added, _ = c.topo.rtt("gw", "10.77.1.2", count=4)
        seconds = 24
        res = c.run(st.MONITOR, extra={"NORVANE_MONITOR_TEST_SECONDS": str(seconds)}, deadline=10 * seconds + 60)

        def check():
            self.assertGreaterEqual(added, 1600, "the link adds less than asked")
            rep = self.assertWellFormedReport(res, st.MONITOR)
            self.assertEqual(rep.verdict, "none", res.out)
            self.assertNotIn("skipped", res.html)
            for target in ("dns1", "dns2", "gateway", "front"):
                sent, lost, _, _, median = st.stats(rep, target)[:5]
                self.assertEqual((sent, lost), (str(seconds // 2 + 1), "0"), f"{target}: {res.out}")
                self.assertLess(abs(ms(median) - added), 0.15 * added, f"{target}: {median}")
            self.assertIn("reply within 3 s", rep.targets["dns1"][0])
            self.assertIn("within 3 s", rep.targets["front"][0])
            self.assertEqual(latency_verdict(res), "local-network", res.out)
            self.assertIn("high-latency", [f[0] for f in rep.findings[None]])
            self.assertRegex(res.out, r"front end median 1[67]\d\d ms, 0% lost")
        return check

    def latency_spikes(self):
        # The front end's link: 10 ms each way, and 400 ms for 2.5 s of every 10 s.
        c = self.case({("r2", "svc"): "10"})
        base, _ = c.topo.rtt("r2", FRONT)
        stop = threading.Event()

        def swing():
            while not stop.wait(7.5):
                c.topo.set_delay("r2", "svc", "400")
                stop.wait(2.5)
                c.topo.set_delay("r2", "svc", "10")

        t = threading.Thread(target=swing, daemon=True)
        t.start()
        seconds = 40
        try:
            res = c.run(st.MONITOR, extra={"NORVANE_MONITOR_TEST_SECONDS": str(seconds)}, deadline=10 * seconds + 60)
        finally:
            stop.set()
            t.join(20)

        def check():
            self.assertLess(base, 40, "the link adds more than asked")
            rep = self.assertWellFormedReport(res, st.MONITOR)
            self.assertEqual(rep.verdict, "none", res.out)
            found = dict((f[0], f[2]) for f in rep.findings[None])
            self.assertIn("latency-spikes", found, res.out)
            self.assertIn("Norvane front end", found["latency-spikes"])
            self.assertNotIn("high-latency", found)
            self.assertEqual(latency_verdict(res), "service", res.out)
            sent, lost, _, _, median, p95 = st.stats(rep, "front")[:6]
            self.assertEqual(lost, "0", res.out)
            self.assertLess(ms(median), 150)
            self.assertGreaterEqual(ms(p95), 150)
        return check

    def jitter(self):
        # 30 ms ± 25 ms each way into hop 2: hops 2 to 4 have equal medians give or take the noise,
        # which is no router answering slowly.
        c = self.case({("gw", "wan"): "30+25"})
        _, measured = c.topo.rtt("client", DNS1, count=30)
        mon, trace = c.monitor_and_trace(30)

        def check():
            rep = self.assertWellFormedReport(trace, st.TRACE)
            self.assertNotIn("slow-reply", findings(rep), trace.out)
            found = finding_texts(rep)
            if "latency-from-hop" in found:
                self.assertIn("at hop 2 (10.77.2.2)", found["latency-from-hop"])
            m = self.assertWellFormedReport(mon, st.MONITOR)
            # A busy machine adds its own delays (wirefilter runs in user space), so only what
            # the jitter itself cannot reach is checked: a median of 150 ms.
            self.assertNotIn("high-latency", [f[0] for f in m.findings[None]], mon.out)
            # The monitor's sixteen replies against ping's thirty, through the same link (whose
            # queue keeps packets in order, so probes sent together share their delay).
            jitter = ms(st.stats(m, "dns1")[7])
            self.assertTrue(measured / 3 <= jitter <= 3 * measured, f"jitter {jitter} ms, ping's {measured:.1f} ms")
        return check

    def trace_loss_from_hop3(self):
        # Half of what r1 forwards away from the client is lost (name lookups aside): the loss
        # starts at hop 3 (r2) and lasts to the front end. Rounds follow the first ten until hop 3
        # is named with 90 % certainty or the budget ends.
        #
        # How stable: the same check on 40,000 simulated runs of these counts (50 % from hop 3 of
        # 4, rounds added as the script adds them, at most 28 in this budget) fails in about 1 of
        # 450: a wrong hop named with 99 % or more, or, when the destination lost none of its ten,
        # its count taken to show that the loss at hop 3 is only replies limited. About 99 in 100
        # runs name hop 3 outright (the first ten rounds alone: 9 in 10).
        c = self.case()
        c.topo.fault("r1", "transit", 'iifname "south" udp dport 53 accept')
        c.topo.fault("r1", "transit", 'iifname "south" numgen random mod 100 < 50 drop')
        res = c.run(st.TRACE, extra={"NORVANE_TRACE_BUDGET": "90"})

        def check():
            rep = self.assertWellFormedReport(res, st.TRACE)
            self.check_loss_located(rep, res, 3)
        return check

    def trace_periodic_loss(self):
        # Every third packet the gateway forwards from the client is lost (name lookups aside):
        # one probe in each round of hops 2 to 4. Sent in the same order every round, the same
        # hop's probe would be lost every time (90 % at one hop, none at the others). In a random
        # order the loss falls on all three.
        #
        # How stable: it fails only when every round after the first loses the same hop's probe,
        # a chance of 3 in 3^9 (about 1 in 6,500).
        c = self.case()
        c.topo.fault("gw", "transit", 'iifname "lan" udp dport 53 accept')
        c.topo.fault("gw", "transit", 'iifname "lan" numgen inc mod 3 == 0 drop')
        res = c.run(st.TRACE, extra={"NORVANE_TRACE_BUDGET": "60"})

        def check():
            self.assertWellFormedReport(res, st.TRACE)
            rows = re.findall(r'<tr data-hop="(\d)"><td>\d</td><td class="mono">[^<]*</td><td>[^<]*</td>'
                              r'<td>(\d+)</td><td>(\d+)</td>', res.html)
            lost = {int(h): int(n) for h, _, n in rows}
            self.assertEqual(sorted(lost), [1, 2, 3, 4], res.out)
            self.assertEqual(lost[1], 0)
            self.assertGreaterEqual(sum(1 for h in (2, 3, 4) if lost[h] > 0), 2, f"lost per hop: {lost}")
        return check

    def check_loss_located(self, rep, res, hop):
        found = finding_texts(rep)
        self.assertNotIn("rate-limited", found, res.out)
        if "loss-from-hop" in found:
            text = found["loss-from-hop"]
            if f"Loss starts at hop {hop} " not in text:
                self.assertNotRegex(text, r"more than 99%|about 99%", text)
        else:
            self.assertIn("loss-unlocated", found, res.out)
            m = re.search(r"anywhere from hop (\d+) to (?:hop (\d+)|the destination)", found["loss-unlocated"])
            self.assertIsNotNone(m, found["loss-unlocated"])
            self.assertLessEqual(int(m.group(1)), hop, found["loss-unlocated"])
        # What the conclusion rests on is said.
        self.assertRegex(" ".join(found.values()), r"\d+ probes? per hop")


def main():
    problem = unavailable()
    if problem:
        print(f"SKIPPED: the network tests cannot run here: {problem}.")
        return 77
    remove_stale()
    atexit.register(teardown_all)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _on_signal)
    try:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(RealNetwork)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        teardown_all()
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
