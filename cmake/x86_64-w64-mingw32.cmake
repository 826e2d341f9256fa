# Cross-builds for 64-bit Windows with Debian's mingw-w64. The posix thread variant, because
# the win32 one has no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZERRIT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZERRIT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZERRIT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZERRIT_MINGW_TRIPLE}-windres)

# The prefix holding the static SDL2, SDL2_ttf and FreeType built for Windows. It is a root of
# the search below rather than an entry of CMAKE_PREFIX_PATH: a prefix path would be re-rooted
# under the sysroot and never found.
set(ZERRIT_DEPS_PREFIX "" CACHE PATH "Prefix of the dependencies built for Windows")
# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZERRIT_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ZERRIT_MINGW_TRIPLE})
# pkg-config sees the target's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${ZERRIT_MINGW_TRIPLE}/lib/pkgconfig)
if(ZERRIT_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${ZERRIT_DEPS_PREFIX}")
  set(ENV{PKG_CONFIG_LIBDIR} "${ZERRIT_DEPS_PREFIX}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
endif()
# Tools from the build machine; libraries, headers and packages from the target only, so no
# Linux SDL2 is ever picked up. Host files (a font) need NO_CMAKE_FIND_ROOT_PATH.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets ctest and try_run start the .exe files. WINEDEBUG quiets Wine, which otherwise also
# asks for a 32-bit Wine no 64-bit program needs.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZERRIT_WINE wine)
  if(ZERRIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all ${ZERRIT_WINE})
  endif()
endif()
