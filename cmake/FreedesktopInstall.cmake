# What a Linux desktop and Debian expect beside the program: icons at the theme's sizes, the
# AppStream metadata, the manual page, the licence and the changelog. Included from app/.
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)

# The PNG icons, drawn from the SVG at build time (offscreen: no display is needed).
add_executable(nmt_render_icons ${PROJECT_SOURCE_DIR}/cmake/render-icons.cpp)
target_link_libraries(nmt_render_icons PRIVATE Qt6::Gui Qt6::Svg)
set(nmt_icon_sizes 16 22 24 32 48 64 128 256 512)
set(nmt_hicolor ${PROJECT_BINARY_DIR}/hicolor)
set(nmt_icon_files)
foreach(size ${nmt_icon_sizes})
    list(APPEND nmt_icon_files ${nmt_hicolor}/${size}x${size}/apps/norvane-mac-toolkit.png)
endforeach()
add_custom_command(OUTPUT ${nmt_icon_files}
    # A sanitizer build's tool would report Qt's own allocations at exit.
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:nmt_render_icons> ${PROJECT_SOURCE_DIR}/resources/icons/logo.svg
        ${nmt_hicolor} norvane-mac-toolkit ${nmt_icon_sizes}
    DEPENDS nmt_render_icons ${PROJECT_SOURCE_DIR}/resources/icons/logo.svg
    COMMENT "Drawing the PNG icons")
add_custom_target(nmt_png_icons ALL DEPENDS ${nmt_icon_files})
install(DIRECTORY ${nmt_hicolor}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Compressed as Debian wants them: best compression, no name or time stamp inside.
function(nmt_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND gzip -9nc ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
endfunction()
set(nmt_man ${PROJECT_BINARY_DIR}/norvane-mac-toolkit.1.gz)
set(nmt_changelog ${PROJECT_BINARY_DIR}/changelog.gz)
nmt_gzip(${PROJECT_SOURCE_DIR}/resources/norvane-mac-toolkit.1 ${nmt_man})
nmt_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${nmt_changelog})
add_custom_target(nmt_compressed_docs ALL DEPENDS ${nmt_man} ${nmt_changelog})

# The changelog's newest entry names the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog nmt_changelog_head LIMIT_COUNT 1)
if(NOT nmt_changelog_head MATCHES "^norvane-mac-toolkit \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog does not begin with version ${PROJECT_VERSION}")
endif()

install(FILES ${nmt_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/com.norvane.mactoolkit.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${nmt_changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/norvane-mac-toolkit)
