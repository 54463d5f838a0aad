# Every subsystem folder under src/ holds its logic and, beside it, its windows.
# A file whose base name ends in _window, _dialog, _form or _ui is a window file and
# goes into tessara_ui; a file ending in _picture draws with QtGui (no widgets) and goes
# into tessara_picture, which the windows and tessara-cli's picture module share; every
# other file goes into tessara_core (QtCore, no widgets). src/app/main.cpp, src/cli/ and
# src/common/openssl_on_demand.cpp belong to the executables (src/cli/*_module.cpp to the
# modules of tessara-cli).
file(GLOB_RECURSE TESSARA_ALL_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
list(FILTER TESSARA_ALL_SOURCES EXCLUDE REGEX "/src/app/main\\.cpp$")
list(FILTER TESSARA_ALL_SOURCES EXCLUDE REGEX "/src/common/openssl_on_demand\\.cpp$")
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
# The programs link OpenSSL through openssl_on_demand.cpp instead (see below).
target_link_libraries(tessara_core PUBLIC Qt6::Core pugixml::pugixml OpenSSL::Crypto)
target_link_libraries(tessara_core PRIVATE EXPAT::EXPAT)
# The version check's GET goes through libcurl, which src/common/curl_http_client.cpp
# loads with dlopen at the first request: only its headers are needed to build.
target_include_directories(tessara_core PRIVATE ${CURL_INCLUDE_DIRS})
target_link_libraries(tessara_core PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(tessara_core PUBLIC
  TESSARA_WEB_SITE="${TESSARA_WEB_SITE}")

# The window icons, drawn from their SVG files into PNG pictures once, at build time: the
# program then loads no SVG renderer at start. NAME:SIZE, the size the windows show.
add_executable(tessara_render_icons ${PROJECT_SOURCE_DIR}/tools/render_icons.cpp)
target_link_libraries(tessara_render_icons PRIVATE Qt6::Gui Qt6::Svg)
set(TESSARA_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TESSARA_ICONS info:40 options:40 close:40 tessara:64 warning:12)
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

# Both programs need OpenSSL only when they inspect a TLS text, which most runs never do:
# they link openssl_on_demand.cpp, which loads the system's libcrypto at the first call,
# and --as-needed leaves libcrypto out of the libraries loaded at start. The tests link
# libcrypto itself, except test_common, which checks the on-demand loading.
set(TESSARA_OPENSSL_ON_DEMAND ${PROJECT_SOURCE_DIR}/src/common/openssl_on_demand.cpp)
function(tessara_link_openssl_on_demand target)
  target_sources(${target} PRIVATE ${TESSARA_OPENSSL_ON_DEMAND})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE LINKER:--as-needed)
endfunction()

add_executable(tessara ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(tessara PRIVATE tessara_ui)
# The loader looks each symbol up in the loaded libraries in the order the program names
# them, and nearly every lookup ends in Qt's: those come first, the small libraries after.
# (CMake keeps only the first of equal link options: this one's --as-needed stays last.)
target_link_options(tessara PRIVATE LINKER:--no-as-needed $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Gui>
                    $<TARGET_FILE:Qt6::Core> LINKER:--as-needed)
tessara_link_openssl_on_demand(tessara)

file(GLOB TESSARA_CLI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/cli/*.cpp ${PROJECT_SOURCE_DIR}/src/cli/*.h)
list(FILTER TESSARA_CLI_SOURCES EXCLUDE REGEX "/src/cli/[a-z]+_module\\.cpp$")
if(TESSARA_CLI_SOURCES)
  add_executable(tessara-cli ${TESSARA_CLI_SOURCES})
  target_link_libraries(tessara-cli PRIVATE tessara_core ${CMAKE_DL_LIBS})
  tessara_link_openssl_on_demand(tessara-cli)

  # What most commands never need is in modules that tessara-cli loads only for the
  # commands that do: QtGui and QtSvg for the map's pictures (map --svg/--png). They lie beside the program in the build tree and in
  # a portable folder, and in the package's private library folder when installed; the
  # program finds that folder from its own path, by the way from the programs' folder.
  #
  # The multiarch folder, as Debian keeps a package's private libraries: GNUInstallDirs
  # names it only when the prefix is /usr itself, and the package is made under /usr/local.
  # (Directly in /usr/lib the modules would also get CPack's ldconfig calls, which they
  # do not need.)
  include(GNUInstallDirs)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(TESSARA_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/tessara)
  else()
    set(TESSARA_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tessara)
  endif()
  cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_BINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE bin_dir)
  cmake_path(ABSOLUTE_PATH TESSARA_PRIVATE_LIBDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE lib_dir)
  file(RELATIVE_PATH TESSARA_MODULE_DIR_FROM_BIN ${bin_dir} ${lib_dir})
  target_compile_definitions(tessara-cli PRIVATE TESSARA_MODULE_DIR_FROM_BIN="${TESSARA_MODULE_DIR_FROM_BIN}")

  # tessara_cli_NAME from src/cli/NAME_module.cpp, the file tessara-cli-NAME.so.
  set(TESSARA_CLI_MODULES)
  function(tessara_cli_module name library)
    set(target tessara_cli_${name})
    add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/src/cli/${name}_module.cpp)
    target_link_libraries(${target} PRIVATE ${library})
    set_target_properties(${target} PROPERTIES
      PREFIX "" OUTPUT_NAME tessara-cli-${name} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # The module's copies of our static libraries stay its own: it exports its entry only.
    target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL LINKER:--as-needed)
    if(NOT TESSARA_SANITIZE AND NOT TESSARA_FUZZ)
      # Every symbol is found when the module is linked, not when it is loaded.
      target_link_options(${target} PRIVATE LINKER:-z,defs)
    endif()
    add_dependencies(tessara-cli ${target})
    string(TOUPPER ${name} upper)
    target_compile_definitions(tessara-cli PRIVATE TESSARA_${upper}_MODULE_FILE="$<TARGET_FILE_NAME:${target}>")
    set(TESSARA_CLI_MODULES ${TESSARA_CLI_MODULES} ${target} PARENT_SCOPE)
  endfunction()
  tessara_cli_module(picture tessara_picture)
endif()

# The program folder: the executable with the shipped language files beside it.
add_custom_command(TARGET tessara POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:tessara>/LANGUAGE
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/LANGUAGE $<TARGET_FILE_DIR:tessara>/LANGUAGE
  VERBATIM)
