"""Stand-ins for the system tools the diagnostic scripts call, driven by a JSON scenario.

Called as `fake_tools.py <tool> <args...>` from small wrappers that a test puts first on PATH.
The scenario file is named by FAKE_SCENARIO; FAKE_STATE is a folder for call counters and the
list of started processes (so that a test can check that nothing outlives a stopped script).
Nothing here touches the network.
"""

import json
import os
import sys
import time


def scenario():
    with open(os.environ["FAKE_SCENARIO"]) as f:
        return json.load(f)


def state_path(name):
    return os.path.join(os.environ["FAKE_STATE"], name)


def note_started(tool):
    with open(state_path("started.pids"), "a") as f:
        f.write(f"{os.getpid()} {tool}\n")


def next_call(key):
    """0-based index of this call for the given key."""
    path = state_path(f"count.{key}")
    n = 0
    if os.path.exists(path):
        with open(path) as f:
            n = int(f.read() or 0)
    with open(path, "w") as f:
        f.write(str(n + 1))
    return n


def in_ranges(i, ranges):
    return any(a <= i < b for a, b in ranges)


def processes(sc):
    return sc.get("processes", [])


def running(sc, name):
    return any(p[1] == name for p in processes(sc))


def ps(sc, args):
    macos = sc["branch"] == "macos"
    for pid, name in processes(sc):
        if macos:
            comm = f"/Applications/{name}.app/Contents/MacOS/{name}"
        elif "args=" in args:
            # The whole command line, with arguments that are nobody's business.
            comm = f"/opt/{name}/{name} --token=s3cret"
        else:
            comm = name[:15]
        print(f"{pid:>6} {comm}")
    print(f"{1:>6} {'/sbin/launchd' if macos else 'init'}")
    return 0


def ping(sc, args):
    addr = args[-1]
    plan = sc.get("ping", {}).get(addr, {})
    i = next_call("ping." + addr)
    if plan.get("hang"):
        time.sleep(plan["hang"])
    down = in_ranges(i, plan.get("down", [])) or plan.get("always_down", False)
    if not plan and not sc.get("ping_default_up", True):
        down = True
    print(f"PING {addr} ({addr}): 56 data bytes")
    if down:
        time.sleep(plan.get("lost_delay", 0.2))
        print(f"--- {addr} ping statistics ---")
        print("1 packets transmitted, 0 received, 100% packet loss")
        return 1 if sc["branch"] == "linux" else 2
    rtts = plan.get("rtt", [5.0])
    rtt = rtts[i % len(rtts)]
    print(f"64 bytes from {addr}: icmp_seq=0 ttl=57 time={rtt:.3f} ms")
    print(f"--- {addr} ping statistics ---")
    print("1 packets transmitted, 1 received, 0% packet loss")
    return 0


def resolve(sc, name):
    return sc.get("hosts", {}).get(name, [])


def getent(sc, args):
    if args[0] == "ahosts":
        addrs = resolve(sc, args[1])
        for a in addrs:
            for kind in ("STREAM", "DGRAM", "RAW"):
                print(f"{a:<15} {kind} {args[1] if kind == 'STREAM' else ''}".rstrip())
        return 0 if addrs else 2
    if args[0] == "hosts":
        name = sc.get("reverse", {}).get(args[1])
        if name:
            print(f"{args[1]:<15} {name}")
            return 0
        return 2
    return 1


def dscacheutil(sc, args):
    if args[:3] == ["-q", "host", "-a"] and args[3] == "name":
        for a in resolve(sc, args[4]):
            print(f"name: {args[4]}")
            print(("ipv6_address: " if ":" in a else "ip_address: ") + a)
            print()
        return 0
    if args[:3] == ["-q", "host", "-a"] and args[3] == "ip_address":
        name = sc.get("reverse", {}).get(args[4])
        if name:
            print(f"name: {name}\nip_address: {args[4]}\n")
        return 0
    return 1


def ip(sc, args):
    if "route" in args:
        gw = sc.get("gateway")
        if gw:
            print(f"default via {gw} dev eth0 proto dhcp src 192.168.50.20 metric 100")
        return 0
    return 1


def route(sc, args):
    if args[:3] == ["-n", "get", "default"]:
        gw = sc.get("gateway")
        if not gw:
            print("route: writing to routing socket: not in table", file=sys.stderr)
            return 1
        print("   route to: default\ndestination: default\n       mask: default")
        print(f"    gateway: {gw}\n  interface: en0\n      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING>")
        return 0
    return 1


def client_name(sc):
    """The RDP client's process, whose connections these are."""
    return sc.get("client", "Windows App")


def client_connections(sc):
    if not running(sc, client_name(sc)):
        return []
    return sc.get("connections", [])


def ss(sc, args):
    # The name Linux keeps, cut to 15 characters.
    name = client_name(sc)[:15]
    for n, (addr, port) in enumerate(client_connections(sc)):
        peer = f"[{addr}]:{port}" if ":" in addr else f"{addr}:{port}"
        print(f"0      0      192.168.50.20:{50000 + n}   {peer}   users:((\"{name}\",pid=456,fd={20 + n}))")
    print('0      0      192.168.50.20:40000   198.51.100.99:443   users:(("Safari",pid=900,fd=7))')
    return 0


def lsof(sc, args):
    # Several -c options: a process with any of the names.
    names = [args[i + 1] for i, a in enumerate(args[:-1]) if a == "-c"]
    if client_name(sc) not in names:
        return 1
    conns = client_connections(sc)
    if not conns:
        return 1
    print("p456")
    for n, (addr, port) in enumerate(conns):
        peer = f"[{addr}]:{port}" if ":" in addr else f"{addr}:{port}"
        print(f"f{20 + n}\nn192.168.50.20:{50000 + n}->{peer}")
    return 0


def scutil(sc, args):
    if args != ["--proxy"]:
        return 1
    proxy = sc.get("proxy", {})
    print("<dictionary> {")
    for key, value in proxy.items():
        if isinstance(value, list):
            print(f"  {key} : <array> {{")
            for i, v in enumerate(value):
                print(f"    {i} : {v}")
            print("  }")
        else:
            print(f"  {key} : {value}")
    print("}")
    return 0


def sw_vers(sc, args):
    print("ProductName:\t\tmacOS\nProductVersion:\t\t14.5\nBuildVersion:\t\t23F79")
    return 0


def probes_of(line):
    """(hop, [(address, rtt text, flags) or None per probe]) of a traceroute line with any
    number of probes."""
    tok = line.split()
    hop, addr, probes = int(tok[0]), None, []
    i = 1
    while i < len(tok):
        t = tok[i]
        if t == "*":
            probes.append(None)
        elif i + 1 < len(tok) and tok[i + 1] == "ms":
            probes.append([addr, t, ""])
            i += 1
        elif t.startswith("!") and probes and probes[-1]:
            probes[-1][2] = " " + t
        else:
            addr = t
        i += 1
    return hop, probes


def one_probe(line, n):
    """Probe n (cycling) of a traceroute line, as the line `traceroute -q 1` prints."""
    hop, probes = probes_of(line)
    pr = probes[n % len(probes)] if probes else None
    return f"{hop:2d}  *" if pr is None else f"{hop:2d}  {pr[0]}  {pr[1]} ms{pr[2]}"


def traceroute(sc, args, header=True):
    if args == ["--version"]:
        print(sc.get("traceroute_version", "traceroute 1.0"))
        return 0
    if header:
        with open(state_path("traceroute.times"), "a") as f:
            f.write(json.dumps([time.monotonic()] + args) + "\n")
    dest = args[-1]
    traces = sc.get("traces", {})
    plan = traces.get(dest) or traces.get("default")
    # Round after round of one probe per hop: each probe of a hop shows that hop's next probe,
    # whether the round ran as one trace or as one run per hop (-f N -m N).
    single = "-q" in args and args[args.index("-q") + 1] == "1"
    maxhops = int(args[args.index("-m") + 1]) if "-m" in args else 30
    first = int(args[args.index("-f") + 1]) if "-f" in args else 1
    if header:
        print(f"traceroute to {dest} ({dest}), 30 hops max, 60 byte packets", flush=True)
    if plan is None:
        if first == 1:
            print(f" 1  {dest}  0.500 ms" + ("" if single else "  0.400 ms  0.450 ms"), flush=True)
        return 0
    for line in plan.get("lines", []):
        if header:     # traceroute; tracepath prints its lines as they are
            hop = int(line.split()[0])
            if hop > maxhops:
                break
            if hop < first:
                continue
        time.sleep(plan.get("delay", 0.01))
        print(one_probe(line, next_call(f"trace.{dest}.{hop}")) if single else line, flush=True)
    if plan.get("hang"):
        time.sleep(plan["hang"])
    if plan.get("error"):
        print(plan["error"], file=sys.stderr)
        return 1
    return 0


def tracepath(sc, args):
    return traceroute(sc, args, header=False)


TOOLS = {
    "ps": ps,
    "ping": ping,
    "getent": getent,
    "dscacheutil": dscacheutil,
    "ip": ip,
    "route": route,
    "ss": ss,
    "lsof": lsof,
    "scutil": scutil,
    "sw_vers": sw_vers,
    "traceroute": traceroute,
    "tracepath": tracepath,
}


def main():
    tool, args = sys.argv[1], sys.argv[2:]
    note_started(tool)
    with open(state_path("calls.log"), "a") as f:
        f.write(json.dumps([tool] + args) + "\n")
    sys.exit(TOOLS[tool](scenario(), args))


if __name__ == "__main__":
    main()
