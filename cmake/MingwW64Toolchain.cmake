# Cross-building for 64-bit Windows with Debian's mingw-w64.
#
# The "-posix" compilers use POSIX threads under the C++ library, without
# which std::thread does not exist. Everything is linked statically
# (libstdc++, libgcc, winpthread), so an executable runs alone, without DLLs
# beside it. Programs with a wide entry point (wmain, wWinMain) add -municode
# themselves; the test programs have a narrow main.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNIVOX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNIVOX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNIVOX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNIVOX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNIVOX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs (and the test discovery after each build) run under Wine, in
# a prefix of this build's own, so that no test sees or changes the user's.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
