# Compiles one macOS source with clang in syntax-only mode: Objective-C++ with ARC for .mm files,
# C++ for .cpp files, C++20, warnings as errors, the platform's interfaces from the declarations
# beside this script. The target stays the build machine's, so Qt's headers take their own
# platform's paths; -fobjc-runtime names Apple's runtime, which ARC needs.
string(REPLACE "|" ";" qt_includes "${QT_INCLUDES}")
list(REMOVE_DUPLICATES qt_includes)
# The system's own folders stay where the compiler searches them already, or the C++ library's
# include_next finds nothing.
list(REMOVE_ITEM qt_includes /usr/include /usr/local/include)
set(includes "")
foreach(dir ${qt_includes})
    list(APPEND includes -isystem ${dir})
endforeach()

if(SOURCE MATCHES "\\.mm$")
    set(language -x objective-c++ -fobjc-arc -fobjc-runtime=macosx-13.5 -fblocks)
else()
    set(language -x c++)
endif()

execute_process(
    COMMAND ${CLANGXX} ${language} -std=c++20 -fsyntax-only -fPIC -Wall -Wextra -Werror
        -I${ROOT} -isystem ${SDK} ${includes} ${SOURCE}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile against the macOS declarations")
endif()
