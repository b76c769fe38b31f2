# The native Win32 front end: the window library, its resources (icon and
# manifest), the program and its window tests under Wine with a virtual
# display. Included from CMakeLists.txt on Windows when the window is built.

# The window calls Windows 10's density functions by name, so the program
# still starts on Windows 7; the declarations it needs are Vista's.
set(TARNIVOX_WIN32_LIBRARIES comctl32 comdlg32 ole32 uuid shell32 shlwapi gdi32 user32)

# The Win32 front end: the main window as a view of the logic, the help
# window, the presenter, the message loop.
tarnivox_library(tarnivox_ui_win32 ui/win32 tarnivox_ui ${TARNIVOX_WIN32_LIBRARIES})

# The icon and the manifest go into every executable that opens the window:
# without the manifest the system hands out the old common controls, which
# draw no cue texts and no marquee.
set(TARNIVOX_RESOURCES_HEADER ${CMAKE_SOURCE_DIR}/ui/win32/Resources.h)
set(TARNIVOX_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/TarnivoxBackup.ico)
set(TARNIVOX_FOLDER_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/Folder.ico)
set(TARNIVOX_MANIFEST ${CMAKE_SOURCE_DIR}/packaging/windows/TarnivoxBackup.manifest)
configure_file(${CMAKE_SOURCE_DIR}/ui/win32/Window.rc.in ${CMAKE_BINARY_DIR}/TarnivoxWindow.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/TarnivoxWindow.rc PROPERTIES
  OBJECT_DEPENDS "${TARNIVOX_ICON};${TARNIVOX_FOLDER_ICON};${TARNIVOX_MANIFEST};${TARNIVOX_RESOURCES_HEADER}")
function(tarnivox_window_resources target)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/TarnivoxWindow.rc)
endfunction()

# The program: a window program (no console) with a wide entry point.
add_executable(TarnivoxBackup WIN32 ${CMAKE_SOURCE_DIR}/app/win32/WinMain.cpp)
target_link_options(TarnivoxBackup PRIVATE -municode)
target_link_libraries(TarnivoxBackup PRIVATE tarnivox_ui_win32)
tarnivox_embed_version(TarnivoxBackup)
tarnivox_window_resources(TarnivoxBackup)
# The event source's test opens the program's own message table, as Event
# Viewer does through the installer's registration.
if(TARGET platform_tests)
  add_dependencies(platform_tests TarnivoxBackup)
  target_compile_definitions(platform_tests PRIVATE TARNIVOX_PROGRAM="$<TARGET_FILE:TarnivoxBackup>")
endif()

# Window tests need an X display for Wine: each run gets a virtual one and a
# Wine prefix of its own, so that it never meets a console test's Wine
# server, which has none.
set(TARNIVOX_WINE_DISPLAY_EMULATOR
    "${CMAKE_SOURCE_DIR}/scripts/wine-display-run.sh;${CMAKE_BINARY_DIR}/wineprefix-display")

# The window's own tests, in tests/ui/win32 as the Qt window's are in
# tests/ui/qt.
if(TARNIVOX_TESTS)
  file(GLOB ui_win32_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/ui/win32/*.cpp)
  if(ui_win32_test_sources)
    add_executable(ui_win32_tests ${ui_win32_test_sources})
    # On the logic's fixture too: its recording presenter, clock and settings
    # store; and on the engine's, whose worked example the program's run log
    # is compared with.
    target_sources(ui_win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/ui/UiTestSupport.cpp
                                          ${CMAKE_SOURCE_DIR}/tests/ui/system/win32/TestSettingsStore.cpp
                                          ${CMAKE_SOURCE_DIR}/tests/engine/BackupFixture.cpp
                                          ${CMAKE_SOURCE_DIR}/tests/engine/win32/FixtureSystem.cpp)
    target_link_libraries(ui_win32_tests PRIVATE tarnivox_ui_win32 GTest::gtest GTest::gmock GTest::gtest_main)
    add_dependencies(ui_win32_tests TarnivoxBackup)
    tarnivox_window_resources(ui_win32_tests)
    set_target_properties(ui_win32_tests PROPERTIES CROSSCOMPILING_EMULATOR "${TARNIVOX_WINE_DISPLAY_EMULATOR}")
    gtest_discover_tests(ui_win32_tests DISCOVERY_TIMEOUT 120 PROPERTIES RESOURCE_LOCK wine_display)
  endif()
endif()
