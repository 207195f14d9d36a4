# Debian packages, by use. Sourced by the run scripts.
# The diagnostic scripts run with zsh and call openssl, ip/ss, ping, traceroute and ps; the X11
# adapters read the window manager through xcb; dconf keeps the accessibility switch that
# "Grant" turns on across logins.
BUILD_PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 qt6-gtk-platformtheme zsh openssl iproute2 iputils-ping traceroute procps libxcb-ewmh-dev libxcb-icccm4-dev dconf-gsettings-backend"
# What the application needs at run time besides: the accessibility bus, whose switch stands
# for the Accessibility permission on Linux.
RUN_PACKAGES="at-spi2-core"
# The script tests build a small network of namespaces: nftables injects its faults (loss,
# partitions, dropped SYNs, filtered ICMP), vde2 its delay and jitter (vde_switch, wirefilter),
# dnsmasq-base is its DNS server.
SCRIPT_TEST_PACKAGES="nftables vde2 dnsmasq-base"
# The end-to-end test against real RDP connections: FreeRDP's client and shadow server under
# openbox; wmctrl is what the X11 pass's benchmark compares with.
RDP_TEST_PACKAGES="openbox freerdp2-x11 freerdp2-shadow-x11 wmctrl"
# The Debian package's checks: lintian, the desktop entry's and the AppStream metadata's
# validators; gsettings resets the accessibility switch as the README says.
PACKAGE_TEST_PACKAGES="lintian desktop-file-utils appstream libglib2.0-bin"
# clang builds the fuzzers and checks the macOS sources; clang-format checks every C++ file.
TEST_PACKAGES="$BUILD_PACKAGES $SCRIPT_TEST_PACKAGES $RDP_TEST_PACKAGES $PACKAGE_TEST_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev python3 util-linux xvfb xauth dbus-daemon at-spi2-core python3-pyatspi python3-dbus python3-gi gir1.2-atspi-2.0 python3-xlib xdotool clang libclang-rt-14-dev clang-format"
