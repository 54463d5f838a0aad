# Every subsystem folder under src/ holds its logic and, beside it, its windows.
# A file whose base name ends in _window, _dialog, _form or _ui is a window file and
# goes into tessara_ui; a file ending in _picture draws with QtGui (no widgets) and goes
# into tessara_picture, which the windows and tessara-cli share; every other file goes
# into tessara_core (QtCore, no widgets). src/app/main.cpp and src/cli/ belong to the
# executables.
file(GLOB_RECURSE TESSARA_ALL_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER TESSARA_ALL_SOURCES EXCLUDE REGEX "/src/app/main\\.cpp$")
list(FILTER TESSARA_ALL_SOURCES EXCLUDE REGEX "/src/cli/")
set(TESSARA_UI_SOURCES ${TESSARA_ALL_SOURCES})
list(FILTER TESSARA_UI_SOURCES INCLUDE REGEX "_(window|dialog|form|ui)\\.(cpp|h)$")
set(TESSARA_PICTURE_SOURCES ${TESSARA_ALL_SOURCES})
list(FILTER TESSARA_PICTURE_SOURCES INCLUDE REGEX "_picture\\.(cpp|h)$")
set(TESSARA_CORE_SOURCES ${TESSARA_ALL_SOURCES})
list(FILTER TESSARA_CORE_SOURCES EXCLUDE REGEX "_(window|dialog|form|ui|picture)\\.(cpp|h)$")

add_library(tessara_core STATIC ${TESSARA_CORE_SOURCES})
target_include_directories(tessara_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
# OpenSSL reads the TLS keys and certificates (checks a key against a certificate and
# a chain), which Qt's own TLS classes cannot.
# QtNetwork for the local socket that tells a second start the program already runs.
target_link_libraries(tessara_core PUBLIC Qt6::Core Qt6::Network pugixml::pugixml OpenSSL::Crypto)
target_link_libraries(tessara_core PRIVATE EXPAT::EXPAT)
target_compile_definitions(tessara_core PUBLIC
  TESSARA_WEB_SITE="${TESSARA_WEB_SITE}")

add_library(tessara_picture STATIC ${TESSARA_PICTURE_SOURCES})
target_link_libraries(tessara_picture PUBLIC tessara_core Qt6::Gui Qt6::Svg)

add_library(tessara_ui STATIC ${TESSARA_UI_SOURCES} ${PROJECT_SOURCE_DIR}/resources/resources.qrc)
target_link_libraries(tessara_ui PUBLIC tessara_core tessara_picture Qt6::Gui Qt6::Widgets Qt6::Svg)

add_executable(tessara ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(tessara PRIVATE tessara_ui)

file(GLOB TESSARA_CLI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/cli/*.cpp ${PROJECT_SOURCE_DIR}/src/cli/*.h)
if(TESSARA_CLI_SOURCES)
  add_executable(tessara-cli ${TESSARA_CLI_SOURCES})
  target_link_libraries(tessara-cli PRIVATE tessara_core tessara_picture)
endif()

# The program folder: the executable with the shipped language files beside it.
add_custom_command(TARGET tessara POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:tessara>/LANGUAGE
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/LANGUAGE $<TARGET_FILE_DIR:tessara>/LANGUAGE
  VERBATIM)
