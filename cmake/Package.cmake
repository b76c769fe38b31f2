# The Debian package (`cpack -G DEB` in the build folder). Its version is the
# project's; the Debian revision counts rebuilds of the same version.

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
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNIVOX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "back up the day folders of an audio recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnivox Backup copies the recordings of an unattended audio recorder
(channel/yyyymmdd/hhmmss.wav) of a range of days to a backup folder, copying
only files that are missing there or newer in the recorder, and writes a
plain-text run log.

It has a window for backups by hand and runs unattended from cron or a
systemd timer; examples of both are in /usr/share/doc/tarnivox-backup.")
# The libraries the program links come from dpkg-shlibdeps; the window's
# Tahoma-compatible font comes from Wine's fonts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-wine)

# Debian's own documentation files go into the package only, not into a plain
# `cmake --install`: they belong to the component below, which the package
# installs besides everything else.
set(TARNIVOX_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# The build's date, or SOURCE_DATE_EPOCH's when the build is to be reproducible.
string(TIMESTAMP TARNIVOX_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${TARNIVOX_PACKAGING_DIR}/changelog.Debian.in ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
tarnivox_gzip(tarnivox_deb_changelog ${CMAKE_BINARY_DIR}/changelog.Debian ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${TARNIVOX_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${TARNIVOX_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${TARNIVOX_PACKAGE_NAME}
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

include(CPack)
