# What `cmake --install` puts beside the program for the desktop, how `cpack -G DEB` packs it,
# and the `uninstall` target that takes it away again.
include(GNUInstallDirs)

set(mavrok_data ${CMAKE_SOURCE_DIR}/data)
# The MIME package, the thumbnailer and the menu entry name the formats: mavrok-desktop fills
# their templates (data/*.in) from the format table.
set(desktop_files ${CMAKE_BINARY_DIR}/data/mavrok.xml ${CMAKE_BINARY_DIR}/data/mavrok.thumbnailer
                  ${CMAKE_BINARY_DIR}/data/mavrok.desktop)
file(GLOB desktop_templates CONFIGURE_DEPENDS ${mavrok_data}/*.in)
add_custom_command(OUTPUT ${desktop_files}
                   COMMAND mavrok-desktop ${mavrok_data} ${CMAKE_BINARY_DIR}/data
                   DEPENDS mavrok-desktop ${desktop_templates}
                   COMMENT "Making the desktop files from the format table")
add_custom_target(desktop_files ALL DEPENDS ${desktop_files})
install(FILES ${CMAKE_BINARY_DIR}/data/mavrok.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_BINARY_DIR}/data/mavrok.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CMAKE_BINARY_DIR}/data/mavrok.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${mavrok_data}/mavrok.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_SOURCE_DIR}/data/NOTICE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Straight into a prefix (no DESTDIR, as a package build uses): the desktop's caches learn the
# new types at once. A Debian package leaves this to the triggers of shared-mime-info and
# desktop-file-utils.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    if(update_mime)
      execute_process(COMMAND ${update_mime} "${CMAKE_INSTALL_PREFIX}/share/mime" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(update_desktop)
      execute_process(COMMAND ${update_desktop} "${CMAKE_INSTALL_PREFIX}/share/applications" OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
]])

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DPREFIX=${CMAKE_INSTALL_PREFIX} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the files that cmake --install put in place")

set(CPACK_PACKAGE_NAME mavrok)
set(CPACK_PACKAGE_VENDOR "MAVROK maintainers")
set(CPACK_PACKAGE_CONTACT "MAVROK maintainers <maintainers@users.noreply.c-seed-f38993a8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and converter for DOS-era screen pictures")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows and converts PCX, OGF, GX screen dumps, GEM IMG bit images and PIC and OVI\n\
memory images exactly as an IBM PC under MS-DOS showed and wrote them, on a software\n\
model of that PC with its CGA, EGA, VGA, VESA and Hercules adapters. Identifies such\n\
files, exports them to PNG and makes thumbnails for file managers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
