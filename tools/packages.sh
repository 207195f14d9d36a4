# Debian packages, by use. Sourced by the run scripts.
# The diagnostic scripts run with zsh and call openssl, ip/ss, ping, traceroute and ps.
BUILD_PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 qt6-gtk-platformtheme zsh openssl iproute2 iputils-ping traceroute procps libxcb-ewmh-dev libxcb-icccm4-dev"
TEST_PACKAGES="$BUILD_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev python3 util-linux xvfb xauth dbus-daemon at-spi2-core python3-pyatspi python3-dbus python3-gi gir1.2-atspi-2.0 python3-xlib xdotool clang libclang-rt-14-dev openbox freerdp2-x11 freerdp2-shadow-x11 wmctrl"
