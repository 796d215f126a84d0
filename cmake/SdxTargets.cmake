# Project-wide compile settings and the helpers that turn one folder into one library
# or one test program. Sources are picked up by glob so that adding a file needs no
# edit of a shared list.

set(SDX_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SDX_WARNINGS -Wshadow=local)
endif()
if(SDX_WERROR)
  list(APPEND SDX_WARNINGS -Werror)
endif()

if(SDX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Builds every *.cpp of DIR into a static library NAME. A folder without sources yet
# still gets an (empty) library so that the layers above can link it.
function(_sdx_folder_library name dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${dir}/*.h)
  if(NOT _sources)
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_sources} ${_headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SDX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# sdx_library(NAME DEPS targets...): the logic of the calling folder.
function(sdx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _sdx_folder_library(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DEPS})
endfunction()

# sdx_ui_library(NAME DEPS targets...): the windows of a feature, from its ui/ subfolder.
function(sdx_ui_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _sdx_folder_library(${name} ${CMAKE_CURRENT_SOURCE_DIR}/ui ${ARG_DEPS})
endfunction()

# sdx_test_folder(NAME DEPS targets...)
# tests/<folder>/*Test.cpp        -> NAME        (logic tests, QCoreApplication main)
# tests/<folder>/gui/*Test.cpp    -> NAME_gui    (window tests, QApplication main, offscreen)
# Both get SDX_SOURCE_DIR, the source tree, for data files that ship with the program,
# and SDX_BINARY_DIR and SDX_CMAKE_COMMAND to install the build for a look at the result.
function(_sdx_test_program name sources support testmain)
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${SDX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARGN} ${support} ${testmain} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE SDX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SDX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    SDX_CMAKE_COMMAND="${CMAKE_COMMAND}")
  # Every test may use the throw-away database server of tests/CMakeLists.txt.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    FIXTURES_REQUIRED sdx_pgserver)
endfunction()

# The suites the server catalogue shares with the file run a second time, prefixed
# "server.", with their catalogues on the throw-away test server (SDX_TEST_CATALOGUE,
# see tests/support/TempCatalogue.h).
function(sdx_server_run name)
  if(TARGET ${name})
    gtest_discover_tests(${name} TEST_PREFIX "server." DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "SDX_TEST_CATALOGUE=set:server"
      FIXTURES_REQUIRED sdx_pgserver)
  endif()
endfunction()

function(sdx_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;GUI_DEPS" ${ARGN})
  file(GLOB _logic CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(_logic)
    _sdx_test_program(${name} "${_logic}" sdx_testsupport sdx_testmain_core ${ARG_DEPS})
  endif()
  file(GLOB _gui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*Test.cpp)
  if(_gui)
    _sdx_test_program(${name}_gui "${_gui}" sdx_testsupport_gui sdx_testmain_gui ${ARG_DEPS} ${ARG_GUI_DEPS})
  endif()
endfunction()
