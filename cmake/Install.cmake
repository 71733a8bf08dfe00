# What `cmake --install` puts beside the two programs, and the Debian package.

install(FILES docs/man/quelvarin.1 docs/man/quelvarin-render.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The desktop entry, its Exec lines naming the installed program by its path.
install(CODE "
  set(quelvarin_desktop_source \"${PROJECT_SOURCE_DIR}/res/quelvarin.desktop\")
  set(quelvarin_desktop_staged \"${CMAKE_BINARY_DIR}/installed/quelvarin.desktop\")
  set(quelvarin_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(quelvarin_datadir \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT cmake/InstallDesktopEntry.cmake)
install(FILES res/quelvarin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon in the hicolor theme: eight colour bars over a red lower half,
# drawn by the program's own renderer at each size.
foreach(size 16 32 48 128 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/quelvarin.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND quelvarin-render --size ${size}x${size} bars75-red ${icon}
    DEPENDS quelvarin-render
    VERBATIM)
  list(APPEND quelvarin_icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quelvarin_icons ALL DEPENDS ${quelvarin_icons})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelvarin)
set(CPACK_PACKAGE_VENDOR "The Quelvarin developers")
set(CPACK_PACKAGE_CONTACT "The Quelvarin developers <quelvarin@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monitor test-pattern generator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Fills a window or the whole screen with one of ten test patterns (a test card, grids, colour bars, grey steps, a grey ramp) to judge and adjust a monitor, and draws any of them into a PNG file with quelvarin-render.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time rather than linked: the Arial-compatible face, Qt's
# platform plugins for X11 and for Wayland, and the keyboard layouts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fontconfig, qt6-qpa-plugins, qt6-wayland, xkb-data")
# The Wayland device-pixel layer asks Qt's platform native interface, a
# private part of Qt, for the window's surface: the program needs the very Qt
# it was built with, as Debian's packages that use it say.
if(QUELVARIN_BUILD_APP)
  find_package(Qt6 QUIET COMPONENTS Core)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-abi (= ${Qt6Core_VERSION})")
endif()
set(CPACK_PACKAGE_INSTALL_DIRECTORY quelvarin)
include(CPack)
