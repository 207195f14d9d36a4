"""The Debian package as a user gets it, checked without installing it: unpacked with
`dpkg-deb -x` into a temporary root, its program run from there (--version with no display;
started headless, it finds the scripts installed beside it), its desktop entry, AppStream
metadata, icons, manual page and documents checked, and lintian's verdict: no error and no
warning (docs/packaging.md explains what lintian still says).
Argument: the .deb."""

import gzip
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

PACKAGE = "norvane-mac-toolkit"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
# Deadlines only catch a hang.
HANG = 120

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL", what, flush=True)
    return condition


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=HANG, check=False,
                          **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def quiet_environment(work):
    """A user of this machine with nothing of the tester's: a fresh home and folders, no display,
    no session bus to talk to."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME",
                        "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR")}
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "run")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime,
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"))
    return env, home


def check_program(root, work, version):
    program = os.path.join(root, "usr/bin", PACKAGE)
    env, home = quiet_environment(work)
    out = run([program, "--version"], env=env)
    check(out.returncode == 0 and out.stdout == f"Norvane Mac Toolkit {version}\n",
          f"--version without a display: {out.returncode} {out.stdout!r} {out.stderr!r}")

    # Headless, on a simulated desktop: the debug log says where the scripts are.
    document = os.path.join(work, "desktop.json")
    with open(document, "w") as f:
        f.write("{}\n")
    env.update(QT_QPA_PLATFORM="offscreen", NORVANE_DESKTOP_DOCUMENT=document)
    log = os.path.join(home, ".cache/norvane_session_tracker/debug.log")
    scripts = os.path.join(root, "usr/share", PACKAGE, "scripts")
    expected = f"Diagnostic scripts in {scripts}"
    app = subprocess.Popen([program], env=env, cwd=home, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    seen = ""
    try:
        deadline = time.monotonic() + HANG
        while time.monotonic() < deadline and app.poll() is None:
            if os.path.exists(log):
                with open(log, encoding="utf-8", errors="replace") as f:
                    seen = f.read()
                if "Diagnostic scripts" in seen:
                    break
            time.sleep(0.1)
        check(expected in seen, f"started from the unpacked root, the debug log says "
                                f"{expected!r}; it holds {seen[:500]!r}")
    finally:
        if app.poll() is None:
            app.send_signal(signal.SIGTERM)
        try:
            status = app.wait(timeout=HANG)
        except subprocess.TimeoutExpired:
            app.kill()
            status = app.wait()
        err = app.stderr.read()
        app.stderr.close()
    check(status == 0, f"the headless start ends 0 on a terminate request, not {status}: {err}")


def check_files(root, version):
    share = os.path.join(root, "usr/share")
    doc = os.path.join(share, "doc", PACKAGE)
    with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
        copyright_text = f.read()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright file is machine-readable")
    check("The Norvane Mac Toolkit developers" in copyright_text, "copyright names its holders")
    with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
        check(f.readline().startswith(f"{PACKAGE} ({version}) "),
              "the changelog begins with this version")
    with gzip.open(os.path.join(share, "man/man1", PACKAGE + ".1.gz"), "rt") as f:
        check(f.read().startswith(".TH NORVANE-MAC-TOOLKIT 1"), "the manual page")
    for size in ICON_SIZES:
        icon = os.path.join(share, f"icons/hicolor/{size}x{size}/apps/{PACKAGE}.png")
        check(os.path.exists(icon) and png_size(icon) == (size, size), f"the {size} px icon")
    check(os.path.exists(os.path.join(share, f"icons/hicolor/scalable/apps/{PACKAGE}.svg")),
          "the scalable icon")
    for script in ("norvane-common.zsh", "norvane-mac-client-reach.zsh",
                   "norvane-mac-network-monitor.zsh", "norvane-mac-traceroute.zsh"):
        check(os.path.isfile(os.path.join(share, PACKAGE, "scripts", script)), script)

    desktop = os.path.join(share, "applications", PACKAGE + ".desktop")
    out = run(["desktop-file-validate", desktop])
    check(out.returncode == 0 and not out.stdout.strip(),
          f"desktop-file-validate: {out.stdout}{out.stderr}")
    with open(desktop, encoding="utf-8") as f:
        keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    for key in ("Comment", "GenericName", "Keywords"):
        check(bool(keys.get(key)), f"the desktop entry has {key}")
    main_categories = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game",
                       "Graphics", "Network", "Office", "Science", "Settings", "System",
                       "Utility"}
    categories = [c for c in keys.get("Categories", "").split(";") if c]
    check(len(main_categories.intersection(categories)) == 1,
          f"one main category: {categories}")

    metainfo = os.path.join(share, "metainfo", "com.norvane.mactoolkit.metainfo.xml")
    # --no-net: the validator would otherwise fetch the addresses it names.
    out = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
    check(out.returncode == 0, f"appstreamcli validate: {out.stdout}{out.stderr}")


def check_lintian(deb):
    if not shutil.which("lintian"):
        check(False, "lintian is not installed")
        return
    out = run(["lintian", "--display-info", "--pedantic", deb])
    tags = [line for line in out.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    print("lintian:", *(tags or ["(nothing)"]), sep="\n  ", flush=True)
    check(not [t for t in tags if t[:2] in ("E:", "W:")], "lintian finds no error or warning")
    check(out.returncode == 0, f"lintian ran: {out.returncode} {out.stderr}")


def main():
    deb = os.path.abspath(sys.argv[1])
    version = run(["dpkg-deb", "-f", deb, "Version"]).stdout.strip()
    fields = run(["dpkg-deb", "-f", deb, "Depends", "Recommends"]).stdout
    check("xdg-utils" in fields, "xdg-utils in Depends or Recommends")
    with tempfile.TemporaryDirectory(prefix="nmt-deb-") as work:
        root = os.path.join(work, "root")
        out = run(["dpkg-deb", "-x", deb, root])
        if check(out.returncode == 0, f"dpkg-deb -x: {out.stderr}"):
            check_files(root, version)
            check_program(root, work, version)
    check_lintian(deb)
    print(f"{len(failures)} failure(s)" if failures else "the package is sound")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
