# Run at install time (the prefix is known only then): writes the systemd user unit, the menu entry and
# the autostart entry for the installed program, each with the program's path quoted as its format
# asks, and puts each where the session reads it:
#
#   prefix /usr (the package):    lib/systemd/user; /etc/xdg/autostart/lumiroll.desktop, a conffile
#                                 of the package (an administrator's edit is kept on upgrade)
#   a prefix in the home folder:  share/systemd/user; the user's own $XDG_CONFIG_HOME/autostart
#   any other prefix:             share/systemd/user; PREFIX/etc/xdg/autostart (never the system's)
#
# DESTDIR comes first in every case (file(INSTALL) adds it).
#
# In: LUMIROLL_ENTRIES_SOURCE, LUMIROLL_ENTRIES_BINARY (folders), LUMIROLL_BINDIR, LUMIROLL_DATADIR.

set(_program "${CMAKE_INSTALL_PREFIX}/${LUMIROLL_BINDIR}/lumiroll")
if(NOT IS_ABSOLUTE "${_program}")
  message(FATAL_ERROR "lumiroll: the install prefix must be an absolute path, not '${CMAKE_INSTALL_PREFIX}'")
endif()
# Neither format can hold a line break or another control character in a command.
foreach(_code RANGE 1 31)
  string(ASCII ${_code} _control)
  string(FIND "${_program}" "${_control}" _at)
  if(NOT _at EQUAL -1)
    message(FATAL_ERROR "lumiroll: the program's path holds a control character: '${_program}'")
  endif()
endforeach()

# Desktop entries: an argument with a reserved character goes in double quotes, with \ " ` $ escaped by a
# backslash inside them; % is a field code's start (%%); then the whole value is a string, where each
# backslash is written twice.
set(_desktop "${_program}")
if(_desktop MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" _desktop "${_desktop}")
  set(_desktop "\"${_desktop}\"")
endif()
string(REPLACE "%" "%%" _desktop "${_desktop}")
string(REPLACE "\\" "\\\\" LUMIROLL_DESKTOP_EXEC "${_desktop}")
string(REPLACE "\\" "\\\\" LUMIROLL_TRY_EXEC "${_program}")

# systemd: one double-quoted word with C escapes; % starts a specifier (%%). The program's own path
# takes no variables: a $ there stays as it is.
set(_service "${_program}")
string(REGEX REPLACE "([\\\\\"])" "\\\\\\1" _service "${_service}")
string(REPLACE "%" "%%" _service "${_service}")
set(LUMIROLL_SERVICE_EXEC "\"${_service}\"")

# One folder per destination: installs that run at once (a package build beside a user's install)
# never read each other's entries.
string(SHA1 _destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(_entries "${LUMIROLL_ENTRIES_BINARY}/entries-${_destination}")
foreach(_entry lumiroll.service lumiroll-autostart.desktop org.lumiroll.Lumiroll.desktop)
  configure_file("${LUMIROLL_ENTRIES_SOURCE}/${_entry}.in" "${_entries}/${_entry}" @ONLY)
endforeach()

set(_home "$ENV{HOME}")
string(LENGTH "${_home}/" _home_length)
string(SUBSTRING "${CMAKE_INSTALL_PREFIX}/" 0 ${_home_length} _prefix_start)
set(_user_prefix OFF)
if(NOT _home STREQUAL "" AND NOT _home STREQUAL "/" AND _prefix_start STREQUAL "${_home}/")
  set(_user_prefix ON)
endif()

# systemd refuses to run a program whose path holds a quote or a backslash, however it is quoted: such
# an install has no user unit (the autostart entry still starts Lumiroll at login).
set(_unit ON)
if(_program MATCHES "['\"\\]")
  set(_unit OFF)
  message(WARNING "lumiroll: systemd cannot start a program from a path with a quote or a backslash "
                  "('${_program}'), so the user unit is not installed; the autostart entry starts Lumiroll")
endif()

set(_data "${CMAKE_INSTALL_PREFIX}/${LUMIROLL_DATADIR}")
# The menu entry's file is named by the AppStream id, as the software centres look it up.
file(INSTALL "${_entries}/org.lumiroll.Lumiroll.desktop" DESTINATION "${_data}/applications")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  file(INSTALL "${_entries}/lumiroll.service" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
  file(INSTALL "${_entries}/lumiroll-autostart.desktop" DESTINATION "/etc/xdg/autostart" RENAME lumiroll.desktop)
else()
  if(_unit)
    file(INSTALL "${_entries}/lumiroll.service" DESTINATION "${_data}/systemd/user")
  endif()
  if(_user_prefix)
    if(NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "" AND IS_ABSOLUTE "$ENV{XDG_CONFIG_HOME}")
      set(_autostart "$ENV{XDG_CONFIG_HOME}/autostart")
    else()
      set(_autostart "${_home}/.config/autostart")
    endif()
  else()
    set(_autostart "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
  endif()
  file(INSTALL "${_entries}/lumiroll-autostart.desktop" DESTINATION "${_autostart}"
       RENAME lumiroll.desktop)
endif()
