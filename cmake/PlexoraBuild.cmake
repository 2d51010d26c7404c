# How Plexora declares its pieces. Every later module uses these functions; nothing else sets
# output folders, RUNPATHs or test environments.
#
#   plexora_add_deliverable(<name> PACKAGE <core|ui|hotkeys|customNodes|.> SOURCES ...
#                           [LINKS ...] [QT <components>])
#       A shared library that is at once the Python extension module
#       orvane_ext_plexora.<PACKAGE>.<name> (file <name><EXT_SUFFIX>, SONAME = file name) and a C++
#       library other deliverables link. Its RUNPATH is $ORIGIN-relative, so the package works
#       wherever it is placed.
#   plexora_add_platform_library(<name> SOURCES ... [LINKS ...] [QT ...])
#       A shared C++ library lib<name>.so in <build>/lib for the platform stand-ins.
#   plexora_add_executable(<name> SOURCES ... [LINKS ...] [QT ...])
#       A program in <build>/bin that embeds the interpreter (the host program).
#   plexora_add_object_library(<name> SOURCES ... [LINKS ...] [QT ...])
#       Sources compiled once and linked straight into each target that links <name> (a
#       deliverable's internals that a test also drives, a fixture that two tests share).
#   plexora_add_gtest(<name> SOURCES ... [LINKS ...] [QT ...] [APP])
#       A GoogleTest binary run by ctest. APP: its main() makes a QApplication and starts the
#       embedded interpreter with the built package on sys.path.
#   plexora_add_gtest_run(<name> BINARY <gtest> ENVIRONMENT <VAR=value>...)
#       ctest runs an existing GoogleTest binary once more, as <name>, with extra environment.
#   plexora_add_x11_run(<name> BINARY <gtest> [FILTER <gtest filter>] [WINDOW_MANAGER])
#       ctest runs an existing GoogleTest binary once more, as <name>, on a virtual X display of its
#       own (xvfb-run, a 1600x1000 screen, Qt's xcb platform): only the tests FILTER matches, and
#       with WINDOW_MANAGER under openbox where it is installed. Such runs take turns.
#   plexora_add_pytest(<name> DIR <folder>)
#       ctest runs pytest on the folder under Debian's python3.11 with the built package importable.
#   plexora_add_benchmark(<name> SOURCES ... [LINKS ...] [QT ...])
#       A Google Benchmark binary in <build>/bench; built, not run by ctest.
#   plexora_copy_to_package(<name> DEST <folder in the package> FILES ...)
#       Copies data files into the package at build time.
#   plexora_test_code_unoptimised(<target>)
#       Test code (gtest binaries, test fixtures) builds at -O0.
#   plexora_include_own_tree(<target>)
#       The include directories every target above gets; for targets declared by hand.
#   plexora_add_subdirectories(<dir>)
#       Adds every folder below <dir> that holds a CMakeLists.txt (the first one on each path).

set(PLEXORA_PYTHON_DIR "${CMAKE_BINARY_DIR}/python")
set(PLEXORA_PACKAGE_DIR "${PLEXORA_PYTHON_DIR}/orvane_ext_plexora")
set(PLEXORA_LIB_DIR "${CMAKE_BINARY_DIR}/lib")
set(PLEXORA_PACKAGE_FOLDERS . core ui hotkeys customNodes)
set(PLEXORA_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "PYTHONPATH=${PLEXORA_PYTHON_DIR}"
    "PYTHONDONTWRITEBYTECODE=1"
    "PLEXORA_PYTHON_DIR=${PLEXORA_PYTHON_DIR}")

execute_process(
  COMMAND "${Python_EXECUTABLE}" -c "import sysconfig; print(sysconfig.get_config_var('EXT_SUFFIX'))"
  OUTPUT_VARIABLE PLEXORA_EXT_SUFFIX OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

function(plexora_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY "${child}")
      continue()
    endif()
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${child}")
    if(EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    else()
      plexora_add_subdirectories("${rel}")
    endif()
  endforeach()
endfunction()

# $ORIGIN-relative RUNPATH from <from_dir> to every package folder and the platform libraries.
function(_plexora_runpath out from_dir)
  set(package_root "${PLEXORA_PACKAGE_DIR}")
  if(ARGC GREATER 2)
    set(package_root "${ARGV2}")
  endif()
  set(entries "")
  foreach(folder IN LISTS PLEXORA_PACKAGE_FOLDERS)
    file(RELATIVE_PATH rel "${from_dir}" "${package_root}/${folder}")
    list(APPEND entries "\$ORIGIN/${rel}")
  endforeach()
  file(RELATIVE_PATH rel "${from_dir}" "${PLEXORA_LIB_DIR}")
  list(APPEND entries "\$ORIGIN/${rel}")
  list(TRANSFORM entries REPLACE "/$" "")
  list(TRANSFORM entries REPLACE "/\\.$" "")
  list(REMOVE_DUPLICATES entries)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Python faces (*_bindings*.cpp, and init_*.cpp for one face split over files) are glue that pybind11
# templates make large: built for size, which also compiles faster (bench/build/README.md).
function(_plexora_bindings_for_size target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "(_bindings[^/]*|(^|/)init_[^/]*)\\.cpp$")
  if(sources)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Os)
  endif()
endfunction()

# Include directories are per target: a target under plexora/ or platform/ sees its own top folder
# and publishes it to what links it, so the platform stand-ins cannot reach into the system (they
# link only plexora_common). Tests, benchmarks and programs also see the root, for their own shared
# headers (tests/support/...).
function(plexora_include_own_tree target)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(top STREQUAL "plexora" OR top STREQUAL "platform")
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/${top}")
  else()
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# Test code is compiled without optimisation: the code under test is in the libraries, built as
# the product is, and a test file compiles in two thirds of the time (bench/build/README.md).
function(plexora_test_code_unoptimised target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# SUPPORT names the shared helpers: plexora_support for the system, plexora_common (the neutral
# library) for the platform stand-ins.
function(_plexora_link_common target)
  cmake_parse_arguments(ARG "" "SUPPORT" "LINKS;QT" ${ARGN})
  if(NOT ARG_SUPPORT)
    set(ARG_SUPPORT plexora_support)
  endif()
  foreach(component IN LISTS ARG_QT)
    target_link_libraries(${target} PUBLIC Qt6::${component})
  endforeach()
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} ${ARG_SUPPORT} nlohmann_json::nlohmann_json)
  plexora_include_own_tree(${target})
  _plexora_bindings_for_size(${target})
endfunction()

# PACKAGE_ROOT (tests only) writes the module into another package than orvane_ext_plexora.
function(plexora_add_deliverable name)
  cmake_parse_arguments(ARG "" "PACKAGE;PACKAGE_ROOT" "SOURCES;LINKS;QT" ${ARGN})
  if(NOT DEFINED ARG_PACKAGE)
    message(FATAL_ERROR "plexora_add_deliverable(${name}): PACKAGE is required")
  endif()
  if(NOT DEFINED ARG_PACKAGE_ROOT)
    set(ARG_PACKAGE_ROOT "${PLEXORA_PACKAGE_DIR}")
  endif()
  set(out_dir "${ARG_PACKAGE_ROOT}/${ARG_PACKAGE}")
  cmake_path(NORMAL_PATH out_dir)
  string(REGEX REPLACE "/$" "" out_dir "${out_dir}")
  add_library(${name} SHARED ${ARG_SOURCES})
  _plexora_runpath(runpath "${out_dir}" "${ARG_PACKAGE_ROOT}")
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}" SUFFIX "${PLEXORA_EXT_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY "${out_dir}"
    BUILD_RPATH "${runpath}" INSTALL_RPATH "${runpath}"
    BUILD_RPATH_USE_ORIGIN ON)
  target_link_libraries(${name} PUBLIC pybind11::module)
  _plexora_link_common(${name} LINKS ${ARG_LINKS} QT ${ARG_QT})
  add_dependencies(${name} plexora_package)
endfunction()

function(plexora_add_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;QT" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  _plexora_runpath(runpath "${PLEXORA_LIB_DIR}")
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PLEXORA_LIB_DIR}"
    BUILD_RPATH "${runpath}" INSTALL_RPATH "${runpath}")
  target_link_libraries(${name} PUBLIC pybind11::pybind11)
  _plexora_link_common(${name} SUPPORT plexora_common LINKS ${ARG_LINKS} QT ${ARG_QT})
endfunction()

function(plexora_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;QT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _plexora_runpath(runpath "${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin"
    BUILD_RPATH "${runpath}" INSTALL_RPATH "${runpath}")
  target_link_libraries(${name} PRIVATE pybind11::embed)
  _plexora_link_common(${name} SUPPORT plexora_common LINKS ${ARG_LINKS} QT ${ARG_QT})
endfunction()

function(plexora_add_object_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;QT" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  _plexora_link_common(${name} LINKS ${ARG_LINKS} QT ${ARG_QT})
endfunction()

function(plexora_add_gtest name)
  cmake_parse_arguments(ARG "APP" "" "SOURCES;LINKS;QT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(test_dir "${CMAKE_BINARY_DIR}/tests")
  _plexora_runpath(runpath "${test_dir}")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${test_dir}" BUILD_RPATH "${runpath}")
  if(ARG_APP)
    target_link_libraries(${name} PRIVATE plexora_gtest_app_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock pybind11::embed)
  _plexora_link_common(${name} LINKS ${ARG_LINKS} QT ${ARG_QT})
  plexora_test_code_unoptimised(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PLEXORA_TEST_ENV}" LABELS cpp)
endfunction()

function(plexora_add_gtest_run name)
  cmake_parse_arguments(ARG "" "BINARY" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_BINARY})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PLEXORA_TEST_ENV};${ARG_ENVIRONMENT}" LABELS cpp)
endfunction()

function(plexora_add_x11_run name)
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "BINARY;FILTER" "" ${ARGN})
  set(display xvfb-run -a -s "-screen 0 1600x1000x24")
  set(binary $<TARGET_FILE:${ARG_BINARY}>)
  if(ARG_FILTER)
    list(APPEND binary --gtest_filter=${ARG_FILTER})
  endif()
  if(ARG_WINDOW_MANAGER)
    add_test(NAME ${name} COMMAND ${display}
             sh -c "command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & }; exec \"$@\"" sh ${binary})
  else()
    add_test(NAME ${name} COMMAND ${display} ${binary})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${PLEXORA_TEST_ENV};QT_QPA_PLATFORM=xcb" LABELS cpp RESOURCE_LOCK x_display)
endfunction()

function(plexora_add_pytest name)
  cmake_parse_arguments(ARG "" "DIR" "" ${ARGN})
  cmake_path(ABSOLUTE_PATH ARG_DIR BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${name}
    COMMAND "${Python_EXECUTABLE}" -m pytest -q -p no:cacheprovider "${ARG_DIR}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PLEXORA_TEST_ENV}" LABELS python)
endfunction()

function(plexora_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;QT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _plexora_runpath(runpath "${CMAKE_BINARY_DIR}/bench")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench" BUILD_RPATH "${runpath}")
  target_link_libraries(${name} PRIVATE benchmark::benchmark pybind11::embed)
  _plexora_link_common(${name} LINKS ${ARG_LINKS} QT ${ARG_QT})
endfunction()

function(plexora_copy_to_package name)
  cmake_parse_arguments(ARG "" "DEST" "FILES" ${ARGN})
  set(outputs "")
  foreach(file IN LISTS ARG_FILES)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    cmake_path(GET file FILENAME file_name)
    set(output "${PLEXORA_PACKAGE_DIR}/${ARG_DEST}/${file_name}")
    add_custom_command(OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${output}"
      DEPENDS "${file}" VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${name} ALL DEPENDS ${outputs})
  add_dependencies(${name} plexora_package)
endfunction()
