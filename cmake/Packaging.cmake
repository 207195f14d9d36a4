# `cpack -G DEB` in a build folder makes the Debian package of the application: the program, its
# scripts and icons, the desktop entry. The libraries it links come from dpkg-shlibdeps; what it
# only starts or loads at run time is named here.
set(CPACK_PACKAGE_NAME norvane-mac-toolkit)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Norvane <support@norvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tray utility: remote-desktop session tracking and network diagnostics")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the open sessions of the RDP client (FreeRDP or Remmina) in the tray, brings one to\n\
the front on request, and runs the connector reachability, network monitor and trace route\n\
diagnostics, keeping their reports on the Desktop.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The diagnostic scripts' interpreter and tools, the SVG icon plugins, the tray's session bus.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "zsh, openssl, iproute2, iputils-ping, traceroute, procps, libqt6svg6, at-spi2-core")
# One of the RDP clients it tracks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "freerdp3-x11 | freerdp2-x11 | remmina-plugin-rdp")
include(CPack)
