# Where `cmake --install` puts the programs and what comes with them on Linux,
# in two components, one per Debian package:
#   cli  the server's program (tarnivox-backup), the overview of many
#        recorders' reports (tarnivox-report-overview), their manual pages, the
#        report's schema, the alerting rules and examples for a scheduled run,
#        which are documentation and never enabled; it needs no toolkit, font
#        or display;
#   gui  the window's program (TarnivoxBackup), its desktop entry, icon,
#        AppStream metadata and manual page.
# A scheduled run belongs to the server's program, so its examples and the
# report's schema live in the cli package's documentation folder: a server
# that never installs the window has them all.

include(GNUInstallDirs)

# The distribution's names: each package's documentation folder carries its
# package's name.
set(TARNIVOX_PACKAGE_NAME tarnivox-backup)
set(TARNIVOX_CLI_PACKAGE_NAME tarnivox-backup-cli)
set(TARNIVOX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARNIVOX_PACKAGE_NAME})
set(TARNIVOX_CLI_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TARNIVOX_CLI_PACKAGE_NAME})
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

# Installs a program into the component's package. A stripped install
# (`--strip`, the package) also drops the compiler's identification, as
# Debian's own packages do. The section that holds the program's version is
# not a debugging one, so stripping keeps it.
function(tarnivox_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()

# The manual page of a program, compressed, into the component's package.
function(tarnivox_install_man_page page component)
  string(MAKE_C_IDENTIFIER "tarnivox_man_${page}" target)
  tarnivox_gzip(${target} ${TARNIVOX_PACKAGING_DIR}/${page} ${CMAKE_BINARY_DIR}/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

tarnivox_install_program(tarnivox-backup cli)
tarnivox_install_man_page(tarnivox-backup.1 cli)
# The overview runs where the reports are gathered, often the server that
# runs the backups: the server's package, beside the program writing them.
if(TARGET tarnivox-report-overview)
  tarnivox_install_program(tarnivox-report-overview cli)
  tarnivox_install_man_page(tarnivox-report-overview.1 cli)
endif()
install(FILES ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.service ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.timer
              ${TARNIVOX_PACKAGING_DIR}/tarnivox-backup.cron
        DESTINATION ${TARNIVOX_CLI_DOC_DIR}/examples COMPONENT cli)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/alerts/ DESTINATION ${TARNIVOX_CLI_DOC_DIR}/examples/alerts COMPONENT cli)
# What /Report writes, for whoever reads the reports.
install(FILES ${CMAKE_SOURCE_DIR}/docs/report.schema.json DESTINATION ${TARNIVOX_CLI_DOC_DIR} COMPONENT cli)

if(TARGET TarnivoxBackup)
  tarnivox_install_program(TarnivoxBackup gui)
  tarnivox_install_man_page(TarnivoxBackup.1 gui)
  install(FILES ${TARNIVOX_PACKAGING_DIR}/org.tarnivox.Backup.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${TARNIVOX_PACKAGING_DIR}/org.tarnivox.Backup.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${TARNIVOX_PACKAGING_DIR}/org.tarnivox.Backup.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
endif()
