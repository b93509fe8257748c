# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers. The
# -posix compilers are named on purpose: the win32 thread model has no
# std::thread or std::mutex.
#
# VELLUMINE_WINDOWS_DEPS names the folder holding the static libpng, libjpeg
# and googletest that scripts/build-windows.sh builds; it is searched like the
# mingw-w64 system folder.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_ASM_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLUMINE_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELLUMINE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The framework's CMake support is the build machine's own (Debian's JUCE runs
# its Linux juceaide when cross-building).
if(NOT JUCE_DIR)
    file(GLOB VELLUMINE_JUCE_CONFIG /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake /usr/lib/cmake/JUCE-*/JUCEConfig.cmake)
    if(VELLUMINE_JUCE_CONFIG)
        list(GET VELLUMINE_JUCE_CONFIG 0 VELLUMINE_JUCE_CONFIG)
        get_filename_component(JUCE_DIR "${VELLUMINE_JUCE_CONFIG}" DIRECTORY)
    endif()
endif()

# Everything links the compiler's runtime and every library statically, so the
# built module and programs need no mingw DLL next to them; the plug-in is a
# MODULE library, which takes its own flags.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
    # The static runtime brings its debugging sections along: a release drops them.
    set(CMAKE_${kind}_LINKER_FLAGS_RELEASE_INIT "-s")
endforeach()

# Programs built here run under wine, in tests and in CMake's own checks.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
