#!/usr/bin/env bash
# Shared by the Windows build and test scripts: the cross-compilers and wine,
# the static libraries the framework's image loaders need (Debian ships no
# mingw build of them: they are built once from Debian's own source packages
# into a cache folder), and the CMake configure step of the Windows build.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

VELLUMINE_WINDOWS_ROOT="${VELLUMINE_WINDOWS_ROOT:-$VELLUMINE_ROOT/build-windows}"
VELLUMINE_WINDOWS_BUILD="$VELLUMINE_WINDOWS_ROOT/build"
VELLUMINE_WINDOWS_DEPS="$VELLUMINE_WINDOWS_ROOT/deps"
VELLUMINE_WINDOWS_TOOLCHAIN="$VELLUMINE_ROOT/cmake/mingw-w64-x86_64.cmake"
VELLUMINE_WINDOWS_BUNDLE="$VELLUMINE_WINDOWS_BUILD/Vellumine_artefacts/Release/VST3/Vellumine.vst3"
VELLUMINE_WINDOWS_DLL="$VELLUMINE_WINDOWS_BUNDLE/Contents/x86_64-win/Vellumine.vst3"

VELLUMINE_WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev libz-mingw-w64-dev
    dpkg-dev googletest
    wine64 wine
)

# Pinned so that every machine builds the same libraries; a newer upload can
# be listed in the index before its files reach the pool.
VELLUMINE_JPEG_SOURCE="libjpeg-turbo=1:2.1.5-2"
VELLUMINE_PNG_SOURCE="libpng1.6=1.6.39-2+deb12u5"

MINGW_SYSROOT=/usr/x86_64-w64-mingw32

vellumine_windows_packages() {
    VELLUMINE_PACKAGES+=("${VELLUMINE_WINDOWS_PACKAGES[@]}")
    vellumine_ensure_packages
}

# `apt-get source` needs deb-src entries: one mirroring each deb entry of the
# machine's Debian sources, added only when none is there.
vellumine_ensure_deb_src() {
    if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return 0
    fi
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    local debian=/etc/apt/sources.list.d/debian.sources
    if [ -f "$debian" ]; then
        sed 's/^Types: deb$/Types: deb-src/' "$debian" | $sudo tee /etc/apt/sources.list.d/vellumine-deb-src.sources >/dev/null
    elif [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/vellumine-deb-src.list >/dev/null
    else
        echo "No Debian package sources found to mirror as deb-src" >&2
        return 1
    fi
    $sudo apt-get update -q
}

# Configures the source folder $1 into the build folder $2 for Windows.
vellumine_windows_cmake() {
    local source="$1" build="$2"
    shift 2
    cmake $(vellumine_generator "$build") -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$VELLUMINE_WINDOWS_TOOLCHAIN" \
        -DVELLUMINE_WINDOWS_DEPS="$VELLUMINE_WINDOWS_DEPS/prefix" "$@"
}

# Builds static libjpeg, libpng and googletest for mingw into
# build-windows/deps/prefix, once: a stamp naming the pinned versions marks a
# finished cache.
vellumine_windows_deps() {
    local prefix="$VELLUMINE_WINDOWS_DEPS/prefix"
    local stamp="$prefix/.built"
    local wanted="$VELLUMINE_JPEG_SOURCE $VELLUMINE_PNG_SOURCE googletest-$(dpkg-query -W -f='${Version}' googletest)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
        return 0
    fi

    echo "Building the Windows dependencies into $prefix"
    vellumine_ensure_deb_src
    rm -rf "$VELLUMINE_WINDOWS_DEPS"
    local sources="$VELLUMINE_WINDOWS_DEPS/src" work="$VELLUMINE_WINDOWS_DEPS/work"
    mkdir -p "$sources" "$work" "$prefix/include" "$prefix/lib"
    (cd "$sources" && apt-get source -q --only-source "$VELLUMINE_JPEG_SOURCE" "$VELLUMINE_PNG_SOURCE")

    local jobs
    jobs="$(vellumine_jobs)"

    # libjpeg: only the static library; its programs are not needed.
    local jpeg
    jpeg="$(find "$sources" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)"
    vellumine_windows_cmake "$jpeg" "$work/jpeg" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
    cmake --build "$work/jpeg" --target jpeg-static -j "$jobs"
    cp "$work/jpeg/libjpeg.a" "$prefix/lib/"
    # jpegint.h goes with the headers, as Debian's -dev package does: the
    # framework includes it.
    cp "$jpeg/jpeglib.h" "$jpeg/jmorecfg.h" "$jpeg/jerror.h" "$jpeg/jpegint.h" "$prefix/include/"
    # The Windows configuration declares `boolean` only when rpcndr.h was not
    # read; the framework reads <windows.h> (and so rpcndr.h) first and then
    # jpeglib inside a namespace of its own, where `boolean` must be declared
    # too. It is the same type as rpcndr's.
    awk '
        /^#ifndef __RPCNDR_H__/ { skip = 1; next }
        skip && /^typedef unsigned char boolean;/ { print; next }
        skip && /^#endif/ { skip = 0; next }
        { print }
    ' "$work/jpeg/jconfig.h" > "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
    ! grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h"

    # libpng against mingw's static zlib.
    local png
    png="$(find "$sources" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)"
    vellumine_windows_cmake "$png" "$work/png" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$MINGW_SYSROOT/lib/libz.a" -DZLIB_INCLUDE_DIR="$MINGW_SYSROOT/include"
    cmake --build "$work/png" --target install -j "$jobs"

    # googletest from Debian's own sources, for the Windows test programs.
    vellumine_windows_cmake /usr/src/googletest "$work/gtest" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    cmake --build "$work/gtest" --target install -j "$jobs"

    rm -rf "$work" "$sources"
    echo "$wanted" > "$stamp"
}

# Configures the Windows build of the project in build-windows/build.
vellumine_windows_configure() {
    vellumine_windows_cmake "$VELLUMINE_ROOT" "$VELLUMINE_WINDOWS_BUILD" -DVELLUMINE_BENCH=OFF -DVELLUMINE_UNITY_BUILD=ON "$@"
}
