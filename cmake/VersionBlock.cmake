# Embeds a version block built from the project's version in an executable,
# so that the program can read its own file version like any other file's.
# On Windows it is a real VERSIONINFO resource compiled by windres, which the
# system's version calls read; elsewhere a generator built with the same
# compiler writes the block into a data section.
#
# On Windows the event messages go in with it: every program that carries
# the product's version is one the event source may name as its message file.

include(${CMAKE_CURRENT_LIST_DIR}/EventMessages.cmake)

function(tarnivox_embed_version target)
  # The block holds four numbers; those the project leaves out count as 0.
  set(numbers)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "." fileVersion)

  if(WIN32)
    set(TARNIVOX_VERSION_DOTS ${fileVersion})
    list(JOIN numbers "," TARNIVOX_VERSION_COMMAS)
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionInfo.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in ${resource} @ONLY)
    target_sources(${target} PRIVATE ${resource})
    tarnivox_embed_event_messages(${target})
    return()
  endif()

  if(NOT TARGET tarnivox_version_block_generator)
    add_executable(tarnivox_version_block_generator
      ${CMAKE_SOURCE_DIR}/cmake/VersionBlockGenerator.cpp
      ${CMAKE_SOURCE_DIR}/platform/common/VersionBlock.cpp)
    target_link_libraries(tarnivox_version_block_generator PRIVATE tarnivox_flags)
  endif()

  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionBlock.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND tarnivox_version_block_generator ${generated} ${fileVersion}
    DEPENDS tarnivox_version_block_generator
    COMMENT "Generating the version block of ${target} (${fileVersion})"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
