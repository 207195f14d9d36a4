# Debian packages, by use. Sourced by the run scripts.
BUILD_PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-svg-dev libqt6svg6 qt6-gtk-platformtheme zsh"
TEST_PACKAGES="$BUILD_PACKAGES libgtest-dev libgmock-dev libbenchmark-dev dbus-daemon"
