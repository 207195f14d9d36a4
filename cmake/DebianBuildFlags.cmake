# -DNMT_DEBIAN_BUILDFLAGS=ON compiles and links with the flags Debian builds its packages with
# (dpkg-buildflags, every hardening feature on): fortified functions, stack protector, relocations
# read-only and bound at start. Used for the .deb; the flags come before the build type's own.
option(NMT_DEBIAN_BUILDFLAGS "Build with Debian's dpkg-buildflags (hardening)" OFF)
if(NMT_DEBIAN_BUILDFLAGS)
    find_program(NMT_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${NMT_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE nmt_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    string(APPEND CMAKE_CXX_FLAGS " ${nmt_CPPFLAGS} ${nmt_CXXFLAGS}")
    string(APPEND CMAKE_EXE_LINKER_FLAGS " ${nmt_LDFLAGS}")
    string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${nmt_LDFLAGS}")
endif()
