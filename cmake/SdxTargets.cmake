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

# sdx_library(NAME [QT comps...] [DEPS targets...])
# Builds every *.cpp of the calling folder into a static library NAME.
function(sdx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sources)
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_sources} ${_headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SDX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# sdx_test_folder(NAME DEPS targets...)
# tests/<folder>/*Test.cpp        -> NAME        (logic tests, QCoreApplication main)
# tests/<folder>/gui/*Test.cpp    -> NAME_gui    (window tests, QApplication main, offscreen)
# Both get SDX_SOURCE_DIR, the source tree, for data files that ship with the program.
function(sdx_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;GUI_DEPS" ${ARGN})
  file(GLOB _logic CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(_logic)
    add_executable(${name} ${_logic})
    target_compile_options(${name} PRIVATE ${SDX_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} sdx_testsupport sdx_testmain_core GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE SDX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  file(GLOB _gui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/*Test.cpp)
  if(_gui)
    add_executable(${name}_gui ${_gui})
    target_compile_options(${name}_gui PRIVATE ${SDX_WARNINGS})
    target_link_libraries(${name}_gui PRIVATE ${ARG_DEPS} ${ARG_GUI_DEPS} sdx_testsupport_gui sdx_testmain_gui GTest::gtest GTest::gmock)
    target_compile_definitions(${name}_gui PRIVATE SDX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}_gui DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# sdx_ui_library(NAME DEPS ...): the windows of a feature, from its ui/ subfolder.
# A folder without window sources yet still gets an (empty) library so that the
# layers above can link it.
function(sdx_ui_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/ui)
  file(GLOB _sources CONFIGURE_DEPENDS ${_dir}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${_dir}/*.h)
  if(NOT _sources)
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_sources} ${_headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${SDX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
