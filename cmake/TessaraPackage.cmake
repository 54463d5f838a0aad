# Installed layout: the programs in bin/, what they ship in share/tessara/ (copied into
# the user's data folder at the first start, since bin/ is not the user's to write), the
# desktop entry and the icon for the desktop's menu.
include(GNUInstallDirs)
install(TARGETS tessara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tessara-cli)
  install(TARGETS tessara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Modules for dlopen, no libraries of the system: private folder, not executable.
  install(TARGETS ${TESSARA_CLI_MODULES} LIBRARY DESTINATION ${TESSARA_PRIVATE_LIBDIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# The placeholder that keeps the folder in the repository is no language file.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/LANGUAGE DESTINATION ${CMAKE_INSTALL_DATADIR}/tessara
        PATTERN ".gitkeep" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tessara.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tessara.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# What the platform expects beside the programs: the software centre's description, shell
# completion, the package's copyright and changelog, and manual pages.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.norvik.tessara.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessara-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tessara-cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessara)
set(TESSARA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${TESSARA_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${TESSARA_CHANGELOG}'"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
set(TESSARA_PACKAGE_FILES ${TESSARA_CHANGELOG})
install(FILES ${TESSARA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessara)

# Manual pages, made from each program's own --help (help2man, installed by scripts/setup).
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  set(TESSARA_MAN_PROGRAMS tessara)
  if(TARGET tessara-cli)
    list(APPEND TESSARA_MAN_PROGRAMS tessara-cli)
  endif()
  set(summary_tessara "configurator of the IEC61850 Server / Ethernet - Converter")
  set(summary_tessara-cli "compile, check and decode converter configurations without a window")
  foreach(program ${TESSARA_MAN_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/make_man.sh $<TARGET_FILE:${program}> "${summary_${program}}" ${page}
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/make_man.sh VERBATIM)
    list(APPEND TESSARA_PACKAGE_FILES ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
endif()
add_custom_target(tessara_package_files ALL DEPENDS ${TESSARA_PACKAGE_FILES})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessara developers <tessara@norvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator of the IEC61850 Server / Ethernet - Converter")
set(CPACK_PACKAGE_DESCRIPTION "Tessara prepares the IEC61850 Server / Ethernet - Converter: it keeps each
configuration as a folder of XML files, edits the converter's network identity,
its IEC 61850 server with its TLS material, its Ethernet data ports and NTP
client, the IEC 61850 variables and the accepted client certificates, compiles
them into the device's two bank files and starts the updater.
.
tessara-cli does the same work from scripts, without a window.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The maker's updater is a Windows program; wine starts it (optional).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins (xcb, wayland) are packaged apart from the Qt libraries; libcrypto
# and libcurl are loaded with dlopen at their first use (openssl_on_demand.cpp,
# curl_http_client.cpp), so no program names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libssl3, libcurl4 (>= 7.85)")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
