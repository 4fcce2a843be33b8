# Windows: the run-time files the programs need beside them, in the build folder (so the programs and the
# tests start from bin/) and in the NSIS installer (cpack -G NSIS, or scripts/windows/build.sh).
#
# The installer holds the program, its console twin, zwincred, the keys file and exactly the Qt and MinGW
# files these load; scripts/windows/check-imports.sh proves with objdump that every DLL they import is
# shipped or comes with Windows, and that every shipped DLL is imported (the Qt plug-ins, which Qt loads by
# name, aside).

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The MinGW run-time DLLs, where the cross compiler keeps them.
set(ARFOLYAM_MINGW_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${dll} not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  get_filename_component(path "${path}" REALPATH)
  list(APPEND ARFOLYAM_MINGW_DLLS "${path}")
endforeach()

set(qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(ARFOLYAM_QT_DLLS ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll
                     ${qt_bin}/Qt6Network.dll ${qt_bin}/Qt6Xml.dll)
# Plug-ins, by the folder Qt looks for them in: the window system, the native look, Windows' own TLS.
set(ARFOLYAM_QT_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll)

# The build folder's bin/ gets them, stripped of their symbols, plus what only the tests load: Qt Test and
# the headless window system (the minimal one; Qt for Windows has the offscreen one only with FreeType).
set(bin ${CMAKE_BINARY_DIR}/bin)
set(copies)
foreach(file ${ARFOLYAM_MINGW_DLLS} ${ARFOLYAM_QT_DLLS} ${qt_bin}/Qt6Test.dll)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${bin}/${name} COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${bin}/${name} ${file}
                     DEPENDS ${file} VERBATIM)
  list(APPEND copies ${bin}/${name})
endforeach()
foreach(plugin ${ARFOLYAM_QT_PLUGINS} platforms/qminimal.dll)
  get_filename_component(folder ${plugin} DIRECTORY)
  add_custom_command(OUTPUT ${bin}/${plugin}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder}
                     COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${bin}/${plugin} ${qt_plugins}/${plugin}
                     DEPENDS ${qt_plugins}/${plugin} VERBATIM)
  list(APPEND copies ${bin}/${plugin})
endforeach()
add_custom_target(arfolyam_windows_runtime ALL DEPENDS ${copies})

# The installed tree: everything in one folder, as the business system expects its helper programs.
install(TARGETS arfolyam arfolyam-console zwincred RUNTIME DESTINATION .)
install(FILES startup/arfolyam-keys.ini DESTINATION .)
foreach(file ${ARFOLYAM_MINGW_DLLS} ${ARFOLYAM_QT_DLLS})
  get_filename_component(name ${file} NAME)
  install(FILES ${bin}/${name} DESTINATION .)
endforeach()
foreach(plugin ${ARFOLYAM_QT_PLUGINS})
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES ${bin}/${plugin} DESTINATION ${folder})
endforeach()
install(FILES packaging/windows/arfolyam-nightly.xml DESTINATION examples)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME arfolyam)
set(CPACK_PACKAGE_VENDOR Varkeno)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "foreign-exchange rates into the Varkeno business database")
set(CPACK_PACKAGE_FILE_NAME arfolyam-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY arfolyam)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY arfolyam)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/packaging/windows/licence.txt)
set(CPACK_STRIP_FILES ON)
# A 64-bit installer (the 32-bit one CPack makes by default starts only where 32-bit programs run).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME arfolyam)
set(CPACK_NSIS_DISPLAY_NAME "arfolyam ${PROJECT_VERSION}")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/windows/arfolyam.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/windows/arfolyam.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME arfolyam.exe)
# The Start-menu entry starts the window program.
set(CPACK_PACKAGE_EXECUTABLES arfolyam arfolyam)
# The keys file's access rights (readable by Administrators, SYSTEM and the local group "arfolyam" only);
# the size in Programs and Features; the Task Scheduler example with the folder installed in.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!include \\\"${CMAKE_SOURCE_DIR}/packaging/windows/keys-access.nsh\\\"
  !include \\\"${CMAKE_SOURCE_DIR}/packaging/windows/install-extras.nsh\\\"")
# The installer's script: packaging/windows/NSIS.template.in (Hungarian, version information, the
# complete uninstall entry).
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/packaging/windows)
include(CPack)
