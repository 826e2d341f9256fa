# Included by the top-level CMakeLists.txt for Windows, after the game's targets: zerrit.exe
# as a windowed program, with its icon and version as resources, and the zip it is handed out
# in.

# SDL starts a windowed program at its own WinMain, which calls main with UTF-8 arguments.
# GUI subsystem: double-clicked, no console window opens beside the game.
set(ZERRIT_ID org.zerrit.Zerrit)
set(ZERRIT_WINDOWS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows)
target_link_libraries(zerrit PRIVATE SDL2::SDL2main)
target_link_options(zerrit PRIVATE -mwindows)

# The icon, rendered from the same drawing as on Linux, at the sizes Explorer shows.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)
set(ZERRIT_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${ZERRIT_ID}.svg)
set(ZERRIT_ICO ${CMAKE_CURRENT_BINARY_DIR}/zerrit.ico)
set(ZERRIT_ICO_PNGS)
set(ZERRIT_ICO_RENDERS)
foreach(size 16 24 32 48 64 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/ico/${size}.png)
  list(APPEND ZERRIT_ICO_PNGS ${png})
  list(APPEND ZERRIT_ICO_RENDERS
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${ZERRIT_ICON_SVG} -o ${png})
endforeach()
add_custom_command(OUTPUT ${ZERRIT_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/ico
  ${ZERRIT_ICO_RENDERS}
  COMMAND ${ICOTOOL} -c -o ${ZERRIT_ICO} ${ZERRIT_ICO_PNGS}
  DEPENDS ${ZERRIT_ICON_SVG} VERBATIM)
string(REPLACE "." "," ZERRIT_VERSION_COMMAS "${PROJECT_VERSION}.0.0")
configure_file(${ZERRIT_WINDOWS_DIR}/zerrit.rc.in zerrit.rc @ONLY)
target_sources(zerrit PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zerrit.rc)
# The game's target is made in another folder, which sees this folder's rule for the icon only
# through a target of its own.
add_custom_target(zerrit_icon DEPENDS ${ZERRIT_ICO})
add_dependencies(zerrit zerrit_icon)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/zerrit.rc TARGET_DIRECTORY zerrit
  PROPERTIES OBJECT_DEPENDS ${ZERRIT_ICO})

# The zip: the game, its font, how to play, and the licences of all it holds.
install(TARGETS zerrit DESTINATION .)
install(FILES ${ZERRIT_DEFAULT_FONT} DESTINATION . RENAME SigmaFive.otf)
# Old Notepad shows a text file with Unix line ends as one line.
function(zerrit_windows_text source name)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows_text/${name} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/windows_text/${name} DESTINATION .)
endfunction()
zerrit_windows_text(${ZERRIT_WINDOWS_DIR}/README.txt README.txt)
zerrit_windows_text(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE LICENSE.txt)
include(packaging/licences.cmake)
# The C runtime and the threads mingw-w64 links into zerrit.exe.
zerrit_licence(MinGW-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright)
install(FILES ${ZERRIT_LICENCE_FILES} DESTINATION licenses)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zerrit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zerrit-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
