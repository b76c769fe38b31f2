# The event messages of the Application log, compiled by windmc into a
# message table (packaging/windows/Messages.mc) that windres puts into an
# executable beside its version block: Event Viewer reads each entry's
# message from the file the source's EventMessageFile names.

set(TARNIVOX_EVENT_MESSAGES ${CMAKE_SOURCE_DIR}/packaging/windows/Messages.mc)

function(tarnivox_embed_event_messages target)
  set(folder ${CMAKE_BINARY_DIR}/event-messages)
  if(NOT TARGET tarnivox_event_messages)
    find_program(TARNIVOX_WINDMC NAMES x86_64-w64-mingw32-windmc windmc REQUIRED)
    add_custom_command(
      OUTPUT ${folder}/Messages.rc ${folder}/Messages.h ${folder}/MSG00409.bin
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${TARNIVOX_WINDMC} -U -r ${folder} -h ${folder} ${TARNIVOX_EVENT_MESSAGES}
      DEPENDS ${TARNIVOX_EVENT_MESSAGES}
      COMMENT "Compiling the event messages"
      VERBATIM)
    add_custom_target(tarnivox_event_messages DEPENDS ${folder}/Messages.rc)
  endif()
  set_source_files_properties(${folder}/Messages.rc PROPERTIES GENERATED TRUE
                              OBJECT_DEPENDS ${folder}/MSG00409.bin)
  target_sources(${target} PRIVATE ${folder}/Messages.rc)
  # windres finds the table's binary beside the script it compiles only
  # through the include path.
  target_include_directories(${target} PRIVATE ${folder})
  add_dependencies(${target} tarnivox_event_messages)
endfunction()
