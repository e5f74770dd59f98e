# Cross toolchain for 32-bit Windows: Debian's mingw-w64 i686 compilers and windres.
# Programs built with it run under wine (the tests use it as the emulator).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QORVU_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QORVU_MINGW_PREFIX}-gcc-posix ${QORVU_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QORVU_MINGW_PREFIX}-g++-posix ${QORVU_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QORVU_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${QORVU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built for Windows run through wine.
find_program(QORVU_WINE NAMES wine)
if(QORVU_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QORVU_WINE})
endif()
