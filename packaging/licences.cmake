# Included by the Windows and browser builds, which hand out inside the game what it is built
# from: the licence of each part, under the name it goes by in the build's licenses folder,
# gathered in ZERRIT_LICENCES_DIR with their files in ZERRIT_LICENCE_FILES.
set(ZERRIT_LICENCES_DIR ${CMAKE_CURRENT_BINARY_DIR}/licenses)
set(ZERRIT_LICENCE_FILES)

# zerrit_licence(name file): the licence `file` goes as licenses/name.txt.
function(zerrit_licence name file)
  configure_file(${file} ${ZERRIT_LICENCES_DIR}/${name}.txt COPYONLY)
  set(ZERRIT_LICENCE_FILES ${ZERRIT_LICENCE_FILES} ${ZERRIT_LICENCES_DIR}/${name}.txt PARENT_SCOPE)
endfunction()

# The libraries cross_deps built into the game, by the licences it took from their sources.
file(GLOB ZERRIT_LIBRARY_LICENCES ${ZERRIT_DEPS_PREFIX}/licenses/*.txt)
foreach(licence IN LISTS ZERRIT_LIBRARY_LICENCES)
  get_filename_component(name ${licence} NAME_WE)
  zerrit_licence(${name} ${licence})
endforeach()
# The font handed out beside the game, by Debian's record of its licence.
zerrit_licence(DejaVu /usr/share/doc/fonts-dejavu-core/copyright)
