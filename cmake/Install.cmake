# Where `cmake --install` puts the program and what comes with it on Linux:
# the desktop entry, icon, manual page and AppStream metadata, and examples
# for a scheduled run, which are documentation and never enabled.

include(GNUInstallDirs)

# The distribution's name for the program; its documentation folder and the
# Debian package carry it.
set(TARNIVOX_PACKAGE_NAME tarnivox-backup)
set(TARNIVOX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARNIVOX_PACKAGE_NAME})
set(TARNIVOX_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

# Compresses a file as Debian wants it: gzip at its best, without the name
# and time stamp that would make every build's copy differ.
find_program(TARNIVOX_GZIP gzip REQUIRED)
function(tarnivox_gzip target source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${TARNIVOX_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

install(TARGETS TarnivoxBackup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`--strip`, the package) also drops the compiler's
# identification, as Debian's own packages do. The section that holds the
# program's version is not a debugging one, so stripping keeps it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:TarnivoxBackup>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

install(FILES ${TARNIVOX_PACKAGING_DIR}/org.tarnivox.Backup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNIVOX_PACKAGING_DIR}/org.tarnivox.Backup.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TARNIVOX_PACKAGING_DIR}/org.tarnivox.Backup.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

tarnivox_gzip(tarnivox_man_page ${TARNIVOX_PACKAGING_DIR}/TarnivoxBackup.1 ${CMAKE_BINARY_DIR}/TarnivoxBackup.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/TarnivoxBackup.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.service ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.timer
              ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.cron
        DESTINATION ${TARNIVOX_DOC_DIR}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/alerts/ DESTINATION ${TARNIVOX_DOC_DIR}/examples/alerts)
# What /Report writes, for whoever reads the reports.
install(FILES ${CMAKE_SOURCE_DIR}/docs/report.schema.json DESTINATION ${TARNIVOX_DOC_DIR})
