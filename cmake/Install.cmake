# What `cmake --install` places, laid out as a Debian program's files, and
# the .deb that CPack builds from the same rules (scripts/package). The
# installed programs find their language files in <prefix>/share/kestrova/.
include(GNUInstallDirs)

set(KESTROVA_MAINTAINER "Kestrova maintainers <kestrova@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)
find_program(GZIP gzip REQUIRED)

install(TARGETS kestrova RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/config.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrova)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Languages DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrova)
install(FILES ${packaging}/kestrova.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kestrova)

# Man pages carry the version and are compressed, as Debian keeps them;
# the changelog and copyright go with the package's documentation.
set(man_pages kestrova.1)
if(TARGET kestrova-gui)
  list(APPEND man_pages kestrova-gui.1)
endif()
set(VERSION ${PROJECT_VERSION})
set(compressed)
foreach(page IN LISTS man_pages)
  configure_file(${packaging}/${page} ${staged}/${page} @ONLY)
  list(APPEND compressed ${staged}/${page})
endforeach()
configure_file(${packaging}/changelog.in ${staged}/changelog @ONLY)
list(APPEND compressed ${staged}/changelog)
set(gzipped)
foreach(file IN LISTS compressed)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP} -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND gzipped ${file}.gz)
endforeach()
add_custom_target(kestrova_docs ALL DEPENDS ${gzipped})
foreach(page IN LISTS man_pages)
  install(FILES ${staged}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${staged}/changelog.gz ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrova)

if(TARGET kestrova-gui)
  install(TARGETS kestrova-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${packaging}/kestrova.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The application icon in the hicolor theme's sizes, rendered from the
  # skin's own SVG, and the SVG itself for any other size.
  set(icon_svg ${CMAKE_SOURCE_DIR}/skin/Icon/app.svg)
  set(icons)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${staged}/icons/${size}x${size}/kestrova.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
      DEPENDS ${icon_svg}
      VERBATIM)
    list(APPEND icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kestrova_icons ALL DEPENDS ${icons})
  install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME kestrova.svg)
endif()

# The Debian package: its dependencies are read from the installed
# binaries by dpkg-shlibdeps, not written here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KESTROVA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and recover deleted and lost files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Kestrova finds deleted and lost files on FAT12/16/32 and NTFS media (USB\n"
  "sticks, memory cards, disks, partitions and disk images), rebuilds the folder\n"
  "trees of formatted volumes, carves files by their content and copies the\n"
  "chosen files elsewhere. The medium being recovered is only ever read.\n"
  "\n"
  "This package holds the command-line program kestrova and the desktop app\n"
  "kestrova-gui.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTROVA_MAINTAINER}")
include(CPack)
