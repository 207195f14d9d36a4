# macOS before any target exists: the oldest system the application supports, Objective-C++ for
# the adapters, and both architectures when the Qt in use carries both.
if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
    set(CMAKE_OSX_DEPLOYMENT_TARGET 13.5 CACHE STRING "Oldest macOS the application runs on" FORCE)
endif()
enable_language(OBJCXX)

if(NOT CMAKE_OSX_ARCHITECTURES)
    get_target_property(nmt_qt_core Qt6::Core LOCATION)
    execute_process(COMMAND lipo -archs ${nmt_qt_core}
        OUTPUT_VARIABLE nmt_qt_archs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(nmt_qt_archs MATCHES "arm64" AND nmt_qt_archs MATCHES "x86_64")
        set(CMAKE_OSX_ARCHITECTURES "arm64;x86_64")
        message(STATUS "Qt carries arm64 and x86_64: building both")
    endif()
endif()
