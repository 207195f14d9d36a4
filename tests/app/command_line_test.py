"""The program's command line, run as a user would, with no display at all: --help and --version
answer and exit 0, anything the program does not take prints the usage to stderr and exits 2.
Argument: the program."""

import os
import subprocess
import sys

PROGRAM = sys.argv[1]
# No display and no platform chosen: a program that opened its window here would abort.
ENV = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}

# (arguments, exit status, what stdout holds, what stderr holds)
CASES = [
    (["--help"], 0, "Usage: norvane-mac-toolkit [options]", ""),
    (["-h"], 0, "--version", ""),
    (["--version"], 0, "Norvane Mac Toolkit ", ""),
    (["-v"], 0, "Norvane Mac Toolkit ", ""),
    # Qt's own options are taken along with ours.
    (["-platform", "offscreen", "--version"], 0, "Norvane Mac Toolkit ", ""),
    # macOS's process serial number is not an argument.
    (["-psn_0_12345", "--version"], 0, "Norvane Mac Toolkit ", ""),
    (["--bogus"], 2, "", "Unknown option 'bogus'."),
    (["-x"], 2, "", "Usage: norvane-mac-toolkit [options]"),
    (["report.html"], 2, "", "Unexpected argument 'report.html'."),
    (["-platform"], 2, "", "Missing value after '-platform'."),
]


def main():
    failures = []
    for arguments, status, out, err in CASES:
        run = subprocess.run([PROGRAM, *arguments], env=ENV, capture_output=True, text=True,
                             timeout=60, check=False)
        problems = []
        if run.returncode != status:
            problems.append(f"exit {run.returncode}, not {status}")
        if out not in run.stdout or (not out and run.stdout):
            problems.append(f"stdout {run.stdout!r}")
        if err not in run.stderr or (not err and run.stderr):
            problems.append(f"stderr {run.stderr!r}")
        if problems:
            failures.append(f"{arguments}: " + "; ".join(problems))
    # The help names the options a user can give, and none of Qt's hidden ones.
    help_text = subprocess.run([PROGRAM, "--help"], env=ENV, capture_output=True, text=True,
                               timeout=60, check=False).stdout
    for hidden in ("-platform", "--help-all"):
        if hidden in help_text:
            failures.append(f"--help shows {hidden}")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
