# Cross-builds the Windows (x86-64) programs with Debian's mingw-w64 compilers, posix thread
# model (std::thread needs it). The runtime libraries are linked in statically, so the .exe
# files run on a bare Windows, or under Wine, without extra DLLs beside them.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DPALVEK_GUI=OFF -DPALVEK_BENCH=OFF
#
# The desktop program as well: -DPALVEK_GUI=ON -DPALVEK_QT_PREFIX=$(scripts/build-qt-windows)
# (the Qt that script builds from Debian's source into a cache outside the tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PALVEK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PALVEK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PALVEK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PALVEK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PALVEK_MINGW_TRIPLE})
# Qt's libraries are built for Windows; its tools (moc, uic, rcc) run here and come from
# Debian's qt6-base-dev-tools, which has the same version, and so do lupdate and lrelease
# (qt6-tools-dev, qt6-l10n-tools), which make the translation palvek.exe embeds.
if(PALVEK_QT_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${PALVEK_QT_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${PALVEK_QT_PREFIX})
  set(QT_HOST_PATH /usr)
  file(GLOB _palvek_host_info /usr/lib/*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake)
  if(_palvek_host_info)
    list(GET _palvek_host_info 0 _palvek_host_info)
    cmake_path(GET _palvek_host_info PARENT_PATH _palvek_host_info)
    cmake_path(GET _palvek_host_info PARENT_PATH QT_HOST_PATH_CMAKE_DIR)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes winpthread from its archive as well; without it the programs would need
# libwinpthread-1.dll next to them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the cross-built programs through Wine. The prefix lives in the build folder so that
# a build never touches the user's own Wine setup.
set(PALVEK_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix for the test runs")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${PALVEK_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
