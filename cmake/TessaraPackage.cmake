# Installed layout: the programs in bin/, what they ship in share/tessara/ (copied into
# the user's data folder at the first start, since bin/ is not the user's to write), the
# desktop entry and the icon for the desktop's menu.
include(GNUInstallDirs)
install(TARGETS tessara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tessara-cli)
  install(TARGETS tessara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The placeholder that keeps the folder in the repository is no language file.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/LANGUAGE DESTINATION ${CMAKE_INSTALL_DATADIR}/tessara
        PATTERN ".gitkeep" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tessara.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tessara.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessara developers <tessara@norvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator of the IEC61850 Server / Ethernet - Converter")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins (xcb, wayland) are packaged apart from the Qt libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
