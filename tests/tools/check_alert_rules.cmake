# The alerting rules as the monitoring system reads them, and their unit
# tests. Without promtool the rules are unchecked, which is a failure.
find_program(PROMTOOL promtool)
if(NOT PROMTOOL)
  message(FATAL_ERROR "promtool is not installed, so the alerting rules cannot be checked: "
                      "scripts/setup.sh installs it (Debian package prometheus)")
endif()
foreach(step "check;rules;${RULES_DIR}/tarnivox-backup.rules.yml" "test;rules;${RULES_DIR}/tarnivox-backup.rules.test.yml")
  execute_process(COMMAND ${PROMTOOL} ${step} WORKING_DIRECTORY ${RULES_DIR} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "promtool ${step} failed")
  endif()
endforeach()
