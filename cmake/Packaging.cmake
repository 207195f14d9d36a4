# `cpack -G DEB` in a build folder makes the Debian package of the application: the program, its
# scripts and icons, the desktop entry, and what cmake/FreedesktopInstall.cmake adds (PNG icons,
# AppStream metadata, manual page, copyright, changelog). The libraries it links come from
# dpkg-shlibdeps; what it only starts or loads at run time is named here.
set(CPACK_PACKAGE_NAME norvane-mac-toolkit)
set(CPACK_PACKAGE_VENDOR Norvane)
set(CPACK_PACKAGE_CONTACT "Norvane <support@norvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tray utility: remote-desktop session tracking and network diagnostics")
# Debian shows the description on 80-column terminals: no line longer than that.
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the open sessions of the RDP client (FreeRDP or Remmina) in\n\
the tray, brings one to the front on request, and runs the connector\n\
reachability, network monitor and trace route diagnostics, keeping their\n\
reports in the Desktop folder.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The diagnostic scripts' interpreter and tools; the accessibility bus, and a settings store that
# keeps its switch on across logins once "Grant" turned it on. The SVG icon plugins come with
# libqt6svg6, which dpkg-shlibdeps names already. xdg-open opens the reports.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "zsh, openssl, iproute2, iputils-ping, traceroute, procps, at-spi2-core, \
dconf-gsettings-backend | gsettings-backend")
# Recommended: one of the RDP clients it tracks, and xdg-utils.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "freerdp3-x11 | freerdp2-x11 | remmina-plugin-rdp, xdg-utils")
include(CPack)
