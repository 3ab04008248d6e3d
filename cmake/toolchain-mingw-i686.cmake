# Cross build for 32-bit Windows with Debian's mingw-w64 (posix threads).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QEM_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QEM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QEM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QEM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QEM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime is linked in, so each .exe runs with nothing beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine (gtest_discover_tests and ctest use this).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/win32/wine-run.sh
                                   ${CMAKE_BINARY_DIR}/wineprefix)

