# Writes the menu entry at install time, when the prefix is known. ZERRIT_DESKTOP_IN,
# ZERRIT_DESKTOP_NAME, ZERRIT_ICON_NAME, ZERRIT_BINDIR and ZERRIT_DATADIR are set by the
# install step that runs this script.
set(launcher "${CMAKE_INSTALL_PREFIX}/${ZERRIT_BINDIR}/zerrit")

# Menu entries quote their command this way: an argument holding a reserved character is put
# in double quotes, with " ` $ and \ escaped inside them; then, as in every string value,
# each backslash is doubled and a literal % is written %%.
set(exec "${launcher}")
set(reserved " ;\t;\";';\\;>;<;~;|;&;\;;$;*;?;#;`;(;)")
set(needs_quotes FALSE)
foreach(character IN LISTS reserved)
  string(FIND "${exec}" "${character}" at)
  if(NOT at EQUAL -1)
    set(needs_quotes TRUE)
  endif()
endforeach()
if(needs_quotes)
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(ZERRIT_EXEC "${exec}")

set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZERRIT_DATADIR}/applications/${ZERRIT_DESKTOP_NAME}")
message(STATUS "Installing: ${entry}")
configure_file("${ZERRIT_DESKTOP_IN}" "${entry}" @ONLY)
