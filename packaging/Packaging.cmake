# Installation and the Debian package (cpack -G DEB, or scripts/package.sh).
#
# The programs and the keys file live together in /opt/arfolyam (the program finds its files beside the
# real executable); /usr/bin holds links to the two programs. Destinations are relative to the prefix,
# which is "/" unless given, so `cmake --install build --prefix <stage>` lays out the same tree under
# <stage>.

# A Debian package and its layout; other systems install nothing yet.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Installation prefix" FORCE)
endif()

# Installing (and cpack) builds nothing: scripts/package.sh builds what the package holds first, so the
# tests need not be built for a package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ARFOLYAM_PROGRAM_DIR /opt/arfolyam)
set(ARFOLYAM_DOC_DIR usr/share/doc/arfolyam)
set(pkgdir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(pkgsrc ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
file(MAKE_DIRECTORY ${pkgdir})

install(TARGETS arfolyam zwincred RUNTIME DESTINATION opt/arfolyam)
# Relocations resolved and made read-only at start, as Debian builds its own programs.
foreach(program arfolyam zwincred)
  target_link_options(${program} PRIVATE -Wl,-z,relro,-z,now)
endforeach()
# Holds the built-in secrets the stored credentials are enciphered with: root and the group arfolyam only
# (the group is made and given the file in postinst).
install(FILES startup/arfolyam-keys.ini DESTINATION opt/arfolyam
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)

foreach(program arfolyam zwincred)
  file(CREATE_LINK ${ARFOLYAM_PROGRAM_DIR}/${program} ${pkgdir}/${program} SYMBOLIC)
  install(FILES ${pkgdir}/${program} DESTINATION usr/bin)
endforeach()

# Manual pages and the changelog, compressed without a time stamp in the gzip header (the changelog's date
# follows SOURCE_DATE_EPOCH when that is set).
string(TIMESTAMP ARFOLYAM_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${pkgsrc}/changelog.in ${pkgdir}/changelog @ONLY)
set(compressed)
foreach(file arfolyam.1 zwincred.1)
  configure_file(${pkgsrc}/${file} ${pkgdir}/${file} @ONLY)
endforeach()
foreach(file arfolyam.1 zwincred.1 changelog)
  add_custom_command(OUTPUT ${pkgdir}/${file}.gz
                     COMMAND gzip -9nc ${pkgdir}/${file} > ${pkgdir}/${file}.gz
                     DEPENDS ${pkgdir}/${file} VERBATIM)
  list(APPEND compressed ${pkgdir}/${file}.gz)
endforeach()
add_custom_target(arfolyam_package_files ALL DEPENDS ${compressed})

install(FILES ${pkgdir}/arfolyam.1.gz ${pkgdir}/zwincred.1.gz DESTINATION usr/share/man/man1)
install(FILES ${pkgdir}/changelog.gz ${pkgsrc}/copyright DESTINATION ${ARFOLYAM_DOC_DIR})
install(FILES ${pkgsrc}/examples/arfolyam.service ${pkgsrc}/examples/arfolyam.timer
              ${pkgsrc}/examples/arfolyam.cron
        DESTINATION ${ARFOLYAM_DOC_DIR}/examples)
install(FILES ${pkgsrc}/arfolyam.desktop DESTINATION usr/share/applications)
install(FILES wizard/resources/program_icon.png DESTINATION usr/share/icons/hicolor/48x48/apps
        RENAME arfolyam.png)
install(FILES ${pkgsrc}/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME arfolyam)

set(CPACK_PACKAGE_NAME arfolyam)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_CONTACT "Varkeno arfolyam <arfolyam@varkeno.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "foreign-exchange rates into the Varkeno business database")
# The summary is the first line of the package's description; this is the rest.
set(CPACK_PACKAGE_DESCRIPTION
    "A wizard that fetches foreign-exchange rates from the Hungarian central bank
(MNB), OTP Bank or the European Central Bank, shows them for review and writes
them into the Firebird database of the Varkeno business system, interactively
or unattended.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by the libraries' scan: addgroup for postinst, the window system's plug-ins (for the window; a
# scheduled run loads none), and the Firebird client, which the program loads
# at run time instead of linking it (a 3.0 or later client: Debian's libfbclient2).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, qt6-qpa-plugins, libfbclient2 (>= 3.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkgsrc}/postinst ${pkgsrc}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
