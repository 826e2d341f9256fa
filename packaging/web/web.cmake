# Included by the top-level CMakeLists.txt for the browser, after the game's targets:
# zerrit.js with zerrit.wasm, the folder a static web host serves
# (index.html, the game, its font, its icon, the licences), the same as a zip, and zerrit.html
# with all of it inside, which plays when opened from a disk (a file:// page cannot fetch the
# .wasm).
set(ZERRIT_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging/web)
# Given as a file: CMake's Ninja generator would mangle the $ of the names.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sdl_functions.txt
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n")
# Binaryen optimises the whole for size (-Oz after the build type's -O3): the page downloads it.
set(ZERRIT_WEB_LINK_OPTIONS
  -Oz -fexceptions -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','addRunDependency','removeRunDependency','ccall']"
  "@${CMAKE_CURRENT_BINARY_DIR}/sdl_functions.txt"
  --js-library ${ZERRIT_WEB_DIR}/library.js -lGL)
target_link_options(zerrit PRIVATE ${ZERRIT_WEB_LINK_OPTIONS})
set_target_properties(zerrit PROPERTIES SUFFIX .js LINK_DEPENDS ${ZERRIT_WEB_DIR}/library.js)

# The same game with its .wasm inside its .js, for the single page.
add_executable(zerrit_single src/app/main.cpp)
target_link_libraries(zerrit_single PRIVATE zerrit_core)
target_link_options(zerrit_single PRIVATE ${ZERRIT_WEB_LINK_OPTIONS} -sSINGLE_FILE=1)
set_target_properties(zerrit_single PROPERTIES SUFFIX .js LINK_DEPENDS ${ZERRIT_WEB_DIR}/library.js)

include(packaging/licences.cmake)
# Emscripten's runtime and the C and C++ libraries it builds into the game.
zerrit_licence(Emscripten /usr/share/doc/emscripten/copyright)
zerrit_licence(Zerrit ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

# The page's icon, rendered from the same drawing as the desktop's.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(ZERRIT_WEB_ICON ${CMAKE_CURRENT_BINARY_DIR}/zerrit.png)
add_custom_command(OUTPUT ${ZERRIT_WEB_ICON}
  COMMAND ${RSVG_CONVERT} -w 64 -h 64 ${CMAKE_CURRENT_SOURCE_DIR}/packaging/org.zerrit.Zerrit.svg
          -o ${ZERRIT_WEB_ICON}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/org.zerrit.Zerrit.svg VERBATIM)

set(ZERRIT_WEB_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/zerrit-${PROJECT_VERSION}-web)
set(ZERRIT_WEB_ZIP ${ZERRIT_WEB_FOLDER}.zip)
set(ZERRIT_WEB_PAGE ${CMAKE_CURRENT_BINARY_DIR}/zerrit.html)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${ZERRIT_WEB_ZIP} ${ZERRIT_WEB_PAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZERRIT_WEB_FOLDER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZERRIT_WEB_FOLDER}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy ${ZERRIT_WEB_DIR}/index.html
          $<TARGET_FILE_DIR:zerrit>/zerrit.js $<TARGET_FILE_DIR:zerrit>/zerrit.wasm
          ${ZERRIT_WEB_ICON} ${ZERRIT_WEB_FOLDER}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZERRIT_DEFAULT_FONT} ${ZERRIT_WEB_FOLDER}/SigmaFive.otf
  COMMAND ${CMAKE_COMMAND} -E copy ${ZERRIT_LICENCE_FILES} ${ZERRIT_WEB_FOLDER}/licenses
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZERRIT_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}
          ${CMAKE_COMMAND} -E tar cf ${ZERRIT_WEB_ZIP} --format=zip
          zerrit-${PROJECT_VERSION}-web
  COMMAND Python3::Interpreter ${ZERRIT_WEB_DIR}/single_page.py ${ZERRIT_WEB_DIR}/index.html
          $<TARGET_FILE_DIR:zerrit_single>/zerrit_single.js ${ZERRIT_DEFAULT_FONT} ${ZERRIT_WEB_PAGE}
          ${ZERRIT_WEB_ICON} ${ZERRIT_LICENCE_FILES}
  DEPENDS zerrit zerrit_single ${ZERRIT_WEB_DIR}/index.html ${ZERRIT_WEB_DIR}/single_page.py
          ${ZERRIT_WEB_ICON} ${ZERRIT_LICENCE_FILES}
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${ZERRIT_WEB_ZIP} ${ZERRIT_WEB_PAGE})

# The seeded game every build must play alike, for node: the browser's build of the rules
# reaches the same checksum as the others.
add_executable(play_checksum tests/play_checksum.cpp)
target_include_directories(play_checksum PRIVATE tests)
target_link_libraries(play_checksum PRIVATE zerrit_core)
# Node 20 would fetch a .wasm beside it as a URL: it goes inside the .js.
target_link_options(play_checksum PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
set_target_properties(play_checksum PROPERTIES SUFFIX .js)
