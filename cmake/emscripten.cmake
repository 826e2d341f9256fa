# Builds for the browser with Debian's emscripten and its LLVM.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's Node finds the JavaScript packages emscripten's optimiser needs (acorn) only here.
set(ZERRIT_NODE_PATH env NODE_PATH=/usr/share/nodejs)
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER ${ZERRIT_NODE_PATH})
  set(CMAKE_${language}_LINKER_LAUNCHER ${ZERRIT_NODE_PATH})
endforeach()

# The prefix holding the static SDL2, SDL2_ttf, FreeType and HarfBuzz built for the browser.
# It goes before emscripten's own sysroot, whose SDL2 package stands for a port that emscripten
# would download.
set(ZERRIT_DEPS_PREFIX "" CACHE PATH "Prefix of the dependencies built for the browser")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZERRIT_DEPS_PREFIX)
if(ZERRIT_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${ZERRIT_DEPS_PREFIX}")
endif()
