# Installed as Debian installs games: the game, the intro and the tools in
# games/ (the tools under the package's prefix, as their names are generic),
# the shipped data set in share/games/tak-jr/, manual pages, the menu entry
# with its icons, the level type, the thumbnailer, the AppStream metadata and
# the package's documents. `cpack` makes the Debian package from the same rules.

set(LUMA_APP_ID "org.example.tak_jr")
set(LUMA_PACKAGE "tak-jr")
set(LUMA_LEVEL_MIME "application/x-tak-jr-level")
# Placeholder for the homepage to come; the screenshots lie under it.
set(LUMA_HOMEPAGE "https://tak-jr.example.org/")
set(LUMA_DIST_OUT "${CMAKE_BINARY_DIR}/dist")
set(LUMA_DOC_DIR "share/doc/${LUMA_PACKAGE}")
set(LUMA_INSTALL_GAMES "${CMAKE_INSTALL_PREFIX}/games")

# The package's version: the changelog's latest entry, which is dated
# LUMA_PACKAGE_DATE.
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/changelog LUMA_CHANGELOG_HEAD LIMIT_COUNT 1)
string(REGEX REPLACE "^[^(]*\\(([^)]*)\\).*" "\\1" LUMA_PACKAGE_VERSION "${LUMA_CHANGELOG_HEAD}")
set(LUMA_PACKAGE_DATE "2026-12-18")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog)

install(TARGETS tak_jr auftakt tilecut lvltool pictool DESTINATION games)
# Without the compiler's name and version, as Debian strips its binaries.
install(CODE "
  foreach(program tak_jr auftakt ${LUMA_TOOL_PREFIX}tilecut ${LUMA_TOOL_PREFIX}lvltool ${LUMA_TOOL_PREFIX}pictool)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()")
# Everything the programs read; the picture of the whole demo level is the README's.
install(DIRECTORY ${LUMA_DATA_DIR}/ DESTINATION ${LUMA_INSTALL_DATA_SUBDIR} PATTERN demo.png EXCLUDE)

# Manual pages: each page's source with the parts they share filled in, then
# compressed as Debian wants them (gzip -9n: no name, no time stamp).
set(LUMA_RELEASE_DATE "2026-12-16")
set(LUMA_MAN_PARTS)
foreach(part common_options exit_codes gamepad environment data_dirs tool_files)
  set(file ${CMAKE_SOURCE_DIR}/dist/man/${part}.roff)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(TOUPPER ${part} name)
  list(APPEND LUMA_MAN_PARTS ${name})
  set(LUMA_MAN_${name}_TEMPLATE "${text}")
endforeach()
# The files that make a directory the user's data directory, by program.
set(LUMA_MAN_DATA_FILES_tak_jr "\\fIlib.pic\\fP")
set(LUMA_MAN_DATA_FILES_auftakt "\\fItrotter.mon\\fP und \\fIfall.mon\\fP")

set(LUMA_COMPRESSED)
function(luma_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND gzip -9n -c ${source} > ${target}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND LUMA_COMPRESSED ${target})
  set(LUMA_COMPRESSED ${LUMA_COMPRESSED} PARENT_SCOPE)
endfunction()

# A tool's page goes by the tool's installed name.
foreach(page tak_jr.6 auftakt.6 tilecut.1 lvltool.1 pictool.1)
  string(REGEX REPLACE ".*\\." "" section ${page})
  string(REGEX REPLACE "\\..*" "" program ${page})
  set(LUMA_PROGRAM ${program})
  if(section STREQUAL "1")
    set(LUMA_PROGRAM ${LUMA_TOOL_PREFIX}${program})
  endif()
  string(TOUPPER ${LUMA_PROGRAM} LUMA_PROGRAM_UPPER)
  set(installed ${LUMA_PROGRAM}.${section})
  set(LUMA_MAN_DATA_FILES "${LUMA_MAN_DATA_FILES_${program}}")
  foreach(part ${LUMA_MAN_PARTS})
    string(CONFIGURE "${LUMA_MAN_${part}_TEMPLATE}" LUMA_MAN_${part} @ONLY)
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/dist/man/${page}.in ${LUMA_DIST_OUT}/man/${installed} @ONLY)
  luma_gzip(${LUMA_DIST_OUT}/man/${installed} ${LUMA_DIST_OUT}/man/${installed}.gz)
  install(FILES ${LUMA_DIST_OUT}/man/${installed}.gz DESTINATION share/man/man${section})
endforeach()

luma_gzip(${CMAKE_SOURCE_DIR}/dist/changelog ${LUMA_DIST_OUT}/changelog.gz)
add_custom_target(dist ALL DEPENDS ${LUMA_COMPRESSED})
configure_file(${CMAKE_SOURCE_DIR}/dist/README.in ${LUMA_DIST_OUT}/README @ONLY)
install(FILES ${LUMA_DIST_OUT}/changelog.gz ${CMAKE_SOURCE_DIR}/dist/copyright ${LUMA_DIST_OUT}/README
        DESTINATION ${LUMA_DOC_DIR})

# The menu entry, its icon and the AppStream metadata.
configure_file(${CMAKE_SOURCE_DIR}/dist/tak_jr.desktop.in ${LUMA_DIST_OUT}/${LUMA_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tak_jr.metainfo.xml.in ${LUMA_DIST_OUT}/${LUMA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${LUMA_DIST_OUT}/${LUMA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${LUMA_DIST_OUT}/${LUMA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# The level type, and the thumbnailer that draws a level for the file manager.
configure_file(${CMAKE_SOURCE_DIR}/dist/tak_jr.mime.xml.in ${LUMA_DIST_OUT}/${LUMA_APP_ID}.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/tak_jr.thumbnailer.in ${LUMA_DIST_OUT}/${LUMA_APP_ID}.thumbnailer @ONLY)
install(FILES ${LUMA_DIST_OUT}/${LUMA_APP_ID}.xml DESTINATION share/mime/packages)
install(FILES ${LUMA_DIST_OUT}/${LUMA_APP_ID}.thumbnailer DESTINATION share/thumbnailers)
foreach(size ${LUMA_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/tak_jr_${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${LUMA_APP_ID}.png)
endforeach()

# The Debian package: dependencies from dpkg-shlibdeps, binaries stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LUMA_PACKAGE})
set(CPACK_PACKAGE_VERSION ${LUMA_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT "Tak JR <tak-jr@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tiled")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(READ ${CMAKE_SOURCE_DIR}/dist/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/description)
include(CPack)
