# Every subsystem folder under src/ holds its logic and, beside it, its windows.
# A file whose base name ends in _window, _dialog, _form or _ui is a window file and
# goes into tessara_ui; a file ending in _picture draws with QtGui (no widgets) and goes
# into tessara_picture, which the windows and tessara-cli share; every other file goes
# into tessara_core (QtCore, no widgets). src/app/main.cpp, src/app/*_on_demand.cpp and
# src/cli/ belong to the executables.
file(GLOB_RECURSE TESSARA_ALL_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER TESSARA_ALL_SOURCES EXCLUDE REGEX "/src/app/(main|openssl_on_demand|svg_on_demand)\\.cpp$")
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
target_link_libraries(tessara_core PUBLIC Qt6::Core pugixml::pugixml OpenSSL::Crypto)
target_link_libraries(tessara_core PRIVATE EXPAT::EXPAT)
target_compile_definitions(tessara_core PUBLIC
  TESSARA_WEB_SITE="${TESSARA_WEB_SITE}")

# The window icons, drawn from their SVG files into PNG pictures once, at build time: the
# program then loads no SVG renderer at start. NAME:SIZE, the size the windows show.
add_executable(tessara_render_icons ${PROJECT_SOURCE_DIR}/tools/render_icons.cpp)
target_link_libraries(tessara_render_icons PRIVATE Qt6::Gui Qt6::Svg)
set(TESSARA_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TESSARA_ICONS info:40 options:40 close:40 tessara:64)
set(TESSARA_ICON_FILES ${TESSARA_ICON_DIR}/icons.qrc)
set(TESSARA_ICON_SVGS)
foreach(icon ${TESSARA_ICONS})
  string(REPLACE ":" ";" parts ${icon})
  list(GET parts 0 name)
  list(GET parts 1 size)
  list(APPEND TESSARA_ICON_FILES ${TESSARA_ICON_DIR}/${name}_${size}.png ${TESSARA_ICON_DIR}/${name}_${size}@2x.png)
  list(APPEND TESSARA_ICON_SVGS ${PROJECT_SOURCE_DIR}/resources/icons/${name}.svg)
endforeach()
# A sanitizer build's leak report at the tool's end is no failure of the build.
add_custom_command(OUTPUT ${TESSARA_ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:tessara_render_icons> ${TESSARA_ICON_DIR} ${PROJECT_SOURCE_DIR}/resources/icons ${TESSARA_ICONS}
  DEPENDS tessara_render_icons ${TESSARA_ICON_SVGS} VERBATIM)

add_library(tessara_picture STATIC ${TESSARA_PICTURE_SOURCES})
target_link_libraries(tessara_picture PUBLIC tessara_core Qt6::Gui Qt6::Svg)

add_library(tessara_ui STATIC ${TESSARA_UI_SOURCES} ${TESSARA_ICON_DIR}/icons.qrc)
target_link_libraries(tessara_ui PUBLIC tessara_core tessara_picture Qt6::Gui Qt6::Widgets)

# The window program loads libcrypto only when it first inspects a TLS text
# (openssl_on_demand.cpp) and QtSvg only when it first writes an SVG picture
# (svg_on_demand.cpp); --as-needed then leaves both out of the libraries loaded at start.
add_executable(tessara ${PROJECT_SOURCE_DIR}/src/app/main.cpp ${PROJECT_SOURCE_DIR}/src/app/openssl_on_demand.cpp
               ${PROJECT_SOURCE_DIR}/src/app/svg_on_demand.cpp)
target_link_libraries(tessara PRIVATE tessara_ui ${CMAKE_DL_LIBS})
# The loader looks each symbol up in the loaded libraries in the order the program names
# them, and nearly every lookup ends in Qt's: those come first, the small libraries after.
target_link_options(tessara PRIVATE LINKER:--no-as-needed $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Gui>
                    $<TARGET_FILE:Qt6::Core> LINKER:--as-needed)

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
