# The Firebird client library (FBCLIENT_LIBRARY) the access layer and the tests' server helper link.
if(NOT WIN32)
  find_library(FBCLIENT_LIBRARY fbclient REQUIRED)
  return()
endif()

# Windows: fbclient.dll comes with the office's Firebird installation, not with this program, and no Windows
# client is at hand where the program is built. A delay-loaded import library made from the three entry
# points used keeps the DLL out of the program's start: it is loaded when a connection is first made.
find_program(ARFOLYAM_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
set(def ${CMAKE_BINARY_DIR}/fbclient/fbclient.def)
set(FBCLIENT_LIBRARY ${CMAKE_BINARY_DIR}/fbclient/libfbclient.delay.a)
file(WRITE ${def} "LIBRARY fbclient.dll\nEXPORTS\n  fb_get_master_interface\n  fb_shutdown_callback\n  fb_sqlstate\n")
execute_process(COMMAND ${ARFOLYAM_DLLTOOL} --input-def ${def} --dllname fbclient.dll
                        --output-delaylib ${FBCLIENT_LIBRARY}
                RESULT_VARIABLE dlltool_result)
if(NOT dlltool_result EQUAL 0)
  message(FATAL_ERROR "dlltool could not make ${FBCLIENT_LIBRARY}")
endif()
