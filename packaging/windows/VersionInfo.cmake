# Windows: the program icon and the version information (Explorer's Details, inventory tools) of every
# executable the installer ships, as a resource compiled into it.
#   arfolyam_windows_resources(<target> "<file description>")

find_program(ARFOLYAM_CONVERT convert REQUIRED)
set(ARFOLYAM_ICON ${CMAKE_BINARY_DIR}/windows/arfolyam.ico)
add_custom_command(OUTPUT ${ARFOLYAM_ICON}
                   COMMAND ${ARFOLYAM_CONVERT} ${CMAKE_SOURCE_DIR}/wizard/resources/program_icon.png
                           -define icon:auto-resize=48,32,16 ${ARFOLYAM_ICON}
                   DEPENDS ${CMAKE_SOURCE_DIR}/wizard/resources/program_icon.png VERBATIM)
add_custom_target(arfolyam_icon DEPENDS ${ARFOLYAM_ICON})

function(arfolyam_windows_resources target description)
  get_target_property(output ${target} OUTPUT_NAME)
  if(NOT output)
    set(output ${target})
  endif()
  set(ARFOLYAM_RC_DESCRIPTION "${description}")
  set(ARFOLYAM_RC_FILE "${output}.exe")
  set(ARFOLYAM_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(ARFOLYAM_RC_VERSION "${PROJECT_VERSION}")
  set(ARFOLYAM_RC_ICON "${ARFOLYAM_ICON}")
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARFOLYAM_ICON})
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} arfolyam_icon)
endfunction()
