# The Debian packages (`cpack -G DEB` in the build folder), one per install
# component and both of the same version, the project's; the Debian revision
# counts rebuilds of the same version:
#   tarnivox-backup-cli  the server's program, with the manual page, examples
#                        and schema; it depends on the C and C++ runtimes only;
#   tarnivox-backup      the window, which depends on tarnivox-backup-cli of
#                        its own version, on the toolkit and on Wine's fonts.
# The window's package adds only what a desktop needs to the command line it
# depends on, so a server installs the command line alone and a desktop gets
# both; each package has its own documentation folder with its copyright and
# changelog.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TARNIVOX_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velqor, Inc.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the install makes take these, whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TARNIVOX_MAINTAINER "Velqor Packaging <packaging@velqor.example>"
    CACHE STRING "The Debian packages' Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNIVOX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Both come from one source, the project, whose changelog each carries.
set(CPACK_DEBIAN_PACKAGE_SOURCE ${TARNIVOX_PACKAGE_NAME})
# The libraries each program links come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# A package per group: the program's component and the Debian files that go
# with it in its package.
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL cli cli_debian)
set(CPACK_COMPONENT_CLI_GROUP cli)
set(CPACK_COMPONENT_CLI_DEBIAN_GROUP cli)
set(TARNIVOX_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${TARNIVOX_CLI_PACKAGE_NAME})
# The first line is the package's synopsis, the rest its description.
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "back up the day folders of an audio recorder (command line)
Tarnivox Backup copies the recordings of an unattended audio recorder
(channel/yyyymmdd/hhmmss.wav) of a range of days to a backup folder, copying
only files that are missing there or newer in the recorder, and writes a
plain-text run log.

This package holds the command-line program, tarnivox-backup, which runs one
backup unattended from cron or a systemd timer; it needs no display and no
graphical toolkit, for a server. Examples of both schedules are in
/usr/share/doc/tarnivox-backup-cli/examples. The window for backups by hand is
in the package tarnivox-backup.")

if(TARGET TarnivoxBackup)
  list(APPEND CPACK_COMPONENTS_ALL gui gui_debian)
  set(CPACK_COMPONENT_GUI_GROUP gui)
  set(CPACK_COMPONENT_GUI_DEBIAN_GROUP gui)
  set(CPACK_DEBIAN_GUI_PACKAGE_NAME ${TARNIVOX_PACKAGE_NAME})
  # The window runs its backups through the command line's program's layer
  # and its examples and schema are that package's; the window's
  # Tahoma-compatible font comes from Wine's fonts.
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "${TARNIVOX_CLI_PACKAGE_NAME} (= ${TARNIVOX_DEB_VERSION}), fonts-wine")
  set(CPACK_DEBIAN_GUI_DESCRIPTION
      "back up the day folders of an audio recorder (window)
Tarnivox Backup copies the recordings of an unattended audio recorder
(channel/yyyymmdd/hhmmss.wav) of a range of days to a backup folder, copying
only files that are missing there or newer in the recorder, and writes a
plain-text run log.

This package holds the window, TarnivoxBackup, to choose the folders and the
days and to start and stop backups by hand. Scheduled backups are run by
tarnivox-backup from the package tarnivox-backup-cli, which this one brings.")
endif()

# Debian's own documentation files go into the packages only, not into a
# plain `cmake --install`: they belong to the components below, which each
# package installs besides its program's.
# The build's date, or SOURCE_DATE_EPOCH's when the build is to be reproducible.
string(TIMESTAMP TARNIVOX_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${TARNIVOX_PACKAGING_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
tarnivox_gzip(tarnivox_deb_changelog ${CMAKE_BINARY_DIR}/changelog.Debian ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
function(tarnivox_install_debian_files package doc_dir component)
  install(FILES ${TARNIVOX_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
          DESTINATION ${doc_dir} COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${TARNIVOX_PACKAGING_DIR}/${package}.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
tarnivox_install_debian_files(${TARNIVOX_CLI_PACKAGE_NAME} ${TARNIVOX_CLI_DOC_DIR} cli_debian)
if(TARGET TarnivoxBackup)
  tarnivox_install_debian_files(${TARNIVOX_PACKAGE_NAME} ${TARNIVOX_DOC_DIR} gui_debian)
endif()

include(CPack)
