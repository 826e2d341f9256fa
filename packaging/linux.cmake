# Included by the top-level CMakeLists.txt, whose folder the paths here are relative to.
# Installed, the game runs from any folder: a launcher starts it beside its font, which is a
# link to the system's free font rather than a copy.
include(GNUInstallDirs)
set(ZERRIT_ID org.zerrit.Zerrit)
configure_file(packaging/zerrit.in zerrit-launcher @ONLY)
install(TARGETS zerrit DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zerrit)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/zerrit-launcher DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME zerrit)
# Under /usr, as in the package, the link is relative, as Debian wants links within /usr.
install(CODE "
  set(font_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zerrit\")
  set(target \"${ZERRIT_DEFAULT_FONT}\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(RELATIVE_PATH target \"\${font_dir}\" \"\${target}\")
  endif()
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${font_dir}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${font_dir}/SigmaFive.otf -> \${target}\")
  file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${font_dir}/SigmaFive.otf\" SYMBOLIC)")

# The icon, drawn once as SVG and rendered at the sizes desktops look for.
find_program(RSVG_CONVERT rsvg-convert)
set(ZERRIT_ICON_SVG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${ZERRIT_ID}.svg)
install(FILES ${ZERRIT_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(RSVG_CONVERT)
  set(ZERRIT_ICONS)
  foreach(size 16 24 32 48 64 128 256)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/${ZERRIT_ID}.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${ZERRIT_ICON_SVG} -o ${icon}
      DEPENDS ${ZERRIT_ICON_SVG} VERBATIM)
    list(APPEND ZERRIT_ICONS ${icon})
    install(FILES ${icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${ZERRIT_ICONS})
else()
  message(STATUS "rsvg-convert not found (Debian's librsvg2-bin): PNG icons are not built")
endif()

# Manual page and the package's documents, compressed as Debian wants them.
configure_file(packaging/changelog.in changelog @ONLY)
foreach(document packaging/zerrit.6 ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  get_filename_component(name ${document} NAME)
  if(NOT IS_ABSOLUTE ${document})
    set(document ${CMAKE_CURRENT_SOURCE_DIR}/${document})
  endif()
  # The shell takes the paths as arguments, so no character in them can break the command.
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${document} ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
    DEPENDS ${document} VERBATIM)
  list(APPEND ZERRIT_DOCUMENTS ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(documents ALL DEPENDS ${ZERRIT_DOCUMENTS})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zerrit.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(packaging/${ZERRIT_ID}.metainfo.xml ${ZERRIT_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZERRIT_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu entry names the launcher by the prefix chosen at install time.
install(CODE "
  set(ZERRIT_DESKTOP_IN \"${CMAKE_CURRENT_SOURCE_DIR}/packaging/zerrit.desktop.in\")
  set(ZERRIT_DESKTOP_NAME \"${ZERRIT_ID}.desktop\")
  set(ZERRIT_ICON_NAME \"${ZERRIT_ID}\")
  set(ZERRIT_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZERRIT_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT packaging/install_desktop_entry.cmake)

# The Debian package: scripts/package.sh configures a tree with the launcher in games/, as
# Debian keeps games, and runs cpack -G DEB there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zerrit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-paddle ball game for two players and one score")
set(CPACK_PACKAGE_DESCRIPTION "Two players share one keyboard, or play with a game controller
each, and one score: every return by either paddle scores for both. The ball
speeds up as the score grows, and at eleven a second ball joins.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Zerrit maintainers <maintainers@users.noreply.c-seed-86a87f19.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# On Wayland, the window's title bar and close button come from libdecor's plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
