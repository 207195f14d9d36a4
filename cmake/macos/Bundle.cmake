# NorvaneMacToolkit.app from the application target: Info.plist, the scripts in
# Contents/Resources/scripts, an .icns drawn from our own SVG at build time, Qt deployed into the
# bundle, and a signature with the Apple Events entitlement. Ad hoc by default, for a build that
# runs where it was made; -DNMT_CODESIGN_IDENTITY="Developer ID Application: ..." signs a release,
# with the hardened runtime and a secure timestamp, as notarization asks.
# `cpack -G DragNDrop` in the build folder makes the .dmg.

set(NMT_BUNDLE_IDENTIFIER "com.norvane.mactoolkit" CACHE STRING "The application's bundle identifier")
set(NMT_BUNDLE_BUILD "${PROJECT_VERSION}" CACHE STRING "CFBundleVersion, the build number")
set(NMT_CODESIGN_IDENTITY "-" CACHE STRING "Signing identity; '-' signs ad hoc")

set(nmt_app norvane-mac-toolkit)
set(NMT_BUNDLE_EXECUTABLE NorvaneMacToolkit)
set(nmt_macos_dir ${PROJECT_SOURCE_DIR}/cmake/macos)
set(nmt_entitlements ${nmt_macos_dir}/NorvaneMacToolkit.entitlements)

configure_file(${nmt_macos_dir}/Info.plist.in ${PROJECT_BINARY_DIR}/macos/Info.plist @ONLY)

# The icon: a small Qt program draws the iconset, iconutil packs it.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(nmt_make_iconset ${nmt_macos_dir}/make-iconset.cpp)
target_link_libraries(nmt_make_iconset PRIVATE Qt6::Gui Qt6::Svg)
set(nmt_iconset ${PROJECT_BINARY_DIR}/macos/NorvaneMacToolkit.iconset)
set(nmt_icns ${PROJECT_BINARY_DIR}/macos/NorvaneMacToolkit.icns)
add_custom_command(OUTPUT ${nmt_icns}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${nmt_iconset}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        $<TARGET_FILE:nmt_make_iconset> ${PROJECT_SOURCE_DIR}/resources/icons/logo.svg ${nmt_iconset}
    COMMAND iconutil -c icns ${nmt_iconset} -o ${nmt_icns}
    DEPENDS nmt_make_iconset ${PROJECT_SOURCE_DIR}/resources/icons/logo.svg
    COMMENT "Drawing NorvaneMacToolkit.icns from logo.svg"
    VERBATIM)

set_target_properties(${nmt_app} PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME ${NMT_BUNDLE_EXECUTABLE}
    MACOSX_BUNDLE_INFO_PLIST ${PROJECT_BINARY_DIR}/macos/Info.plist)

find_program(NMT_MACDEPLOYQT macdeployqt HINTS ${QT6_INSTALL_PREFIX}/bin REQUIRED)
find_program(NMT_CODESIGN codesign REQUIRED)

set(nmt_bundle_dir $<TARGET_BUNDLE_DIR:${nmt_app}>)
# The hardened runtime's library validation loads only frameworks signed by Apple or with the
# executable's own Team ID. Ad-hoc code has no Team ID, so under it dyld refuses the bundled Qt
# before main ("different Team IDs"): an ad-hoc build goes without the hardened runtime rather
# than with library validation disabled, and a release keeps both.
if(NMT_CODESIGN_IDENTITY STREQUAL "-")
    set(nmt_runtime)
    set(nmt_deploy_runtime)
else()
    set(nmt_runtime --options runtime --timestamp)
    set(nmt_deploy_runtime -hardened-runtime -timestamp)
endif()
set(nmt_sign ${NMT_CODESIGN} --force ${nmt_runtime} --entitlements ${nmt_entitlements}
    --sign ${NMT_CODESIGN_IDENTITY})

# After every link of the application: the icon, the scripts (executable as they are in the
# sources), Qt's frameworks and plugins, then the signature, which must come last because it
# covers everything before it. A step of its own, because the application target lives in app/.
file(GLOB nmt_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/scripts/*)
set(nmt_bundle_stamp ${PROJECT_BINARY_DIR}/macos/bundle.stamp)
add_custom_command(OUTPUT ${nmt_bundle_stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${nmt_bundle_dir}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy ${nmt_icns} ${nmt_bundle_dir}/Contents/Resources/
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${nmt_bundle_dir}/Contents/Resources/scripts
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/scripts
        ${nmt_bundle_dir}/Contents/Resources/scripts
    COMMAND ${NMT_MACDEPLOYQT} ${nmt_bundle_dir} -always-overwrite
        -codesign=${NMT_CODESIGN_IDENTITY} ${nmt_deploy_runtime}
    # A strict verification refuses extended attributes (Finder information, resource forks).
    COMMAND xattr -cr ${nmt_bundle_dir}
    COMMAND ${nmt_sign} ${nmt_bundle_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${nmt_bundle_stamp}
    DEPENDS ${nmt_app} ${nmt_icns} ${nmt_scripts} ${nmt_entitlements}
        ${PROJECT_BINARY_DIR}/macos/Info.plist
    COMMENT "Completing NorvaneMacToolkit.app: icon, scripts, Qt, signature (${NMT_CODESIGN_IDENTITY})"
    VERBATIM)
add_custom_target(nmt_bundle ALL DEPENDS ${nmt_bundle_stamp})

# The disk image holds the bundle alone, beside a link to /Applications. Installing may rewrite
# the executable's search paths, so the installed copy is signed again.
install(TARGETS ${nmt_app} BUNDLE DESTINATION . COMPONENT macos_bundle)
list(JOIN nmt_sign " " nmt_sign_text)
install(CODE "
    execute_process(COMMAND ${nmt_sign_text} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${NMT_BUNDLE_EXECUTABLE}.app\"
        RESULT_VARIABLE signed)
    if(NOT signed EQUAL 0)
        message(FATAL_ERROR \"codesign failed on the installed bundle\")
    endif()"
    COMPONENT macos_bundle)

# The image's own layout: the bundle at its root (the default prefix of this generator is empty),
# and only the bundle's install component.
set(CPACK_PACKAGE_NAME "NorvaneMacToolkit")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "NorvaneMacToolkit-${PROJECT_VERSION}")
set(CPACK_GENERATOR DragNDrop)
set(CPACK_DMG_VOLUME_NAME "Norvane Mac Toolkit")
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};macos_bundle;/")
include(CPack)
