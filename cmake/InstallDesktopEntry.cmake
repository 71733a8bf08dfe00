# Installs the desktop entry with the installed program's full path in its
# Exec lines. KWin lets a program use the D-Bus interfaces that its entry
# names in X-KDE-DBUS-Restricted-Interfaces (the screenshots of --check)
# only when the entry's Exec is that very program, by its path.
#
# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix installed to
# (/usr for the Debian package, /usr/local or --prefix for cmake --install),
# with these set by Install.cmake:
#   quelvarin_desktop_source  the entry in the source tree (Exec=quelvarin ...)
#   quelvarin_desktop_staged  where to write the installed text first
#   quelvarin_bindir, quelvarin_datadir  CMAKE_INSTALL_BINDIR and _DATADIR
foreach(dir bindir datadir)
  if(IS_ABSOLUTE "${quelvarin_${dir}}")
    set(${dir} "${quelvarin_${dir}}")
  else()
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${quelvarin_${dir}}")
  endif()
endforeach()

# The program as the first word of an Exec line: quoted when the path holds
# a character that desktop entries reserve there, and then with
# its backslashes doubled once more for the entry's string escapes.
set(program "${bindir}/quelvarin")
if(NOT program MATCHES "^[A-Za-z0-9/._+,:@%=-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()

file(READ "${quelvarin_desktop_source}" entry)
foreach(end " " "\n")
  string(REPLACE "\nExec=quelvarin${end}" "\nExec=${program}${end}" entry "${entry}")
endforeach()
file(WRITE "${quelvarin_desktop_staged}" "${entry}")
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${quelvarin_desktop_staged}")
