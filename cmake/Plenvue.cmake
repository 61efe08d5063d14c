# Helpers shared by every folder of the tree.
#
# plenvue_library(<target> [RECURSE] [DEPS <targets>...] [PUBLIC_DEPS <targets>...])
#   Builds the static library of the current folder from its *.cpp files
#   (main.cpp excluded); with RECURSE, also from those of its subfolders
#   (platform/crt, platform/window, ...), whose tests sit in the matching
#   subfolders of tests/<folder>. One folder holds one library, named on the
#   ladder beside it; a subfolder that is another library's folder
#   (engine/rendering/gl) is left to that library. A folder without sources
#   yet gives an INTERFACE library so that dependants can already name it.
#   Every library sees the repository root as its include root:
#   #include "engine/system/linker.h".
#   Its tests are tests/<same folder>/*_test.cpp, one GoogleTest executable
#   (test_<folder>, e.g. test_engine_math), and its display tests
#   (*_display_test.cpp) one more (displaytest_<folder>); fuzz targets are
#   tests/<same folder>/*_fuzz.cpp with a seed corpus in
#   tests/<same folder>/corpus/<name>/. A test file listed in the folder's
#   PLENVUE_CLAIMED_TESTS directory property belongs to a program the folder
#   declares itself.
#   Every library and every DEPS entry must be on the ladder of
#   cmake/Layers.cmake, each dependency below the library, and the library's
#   folder must be the one the ladder gives it.

set(PLENVUE_PCH_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <string> <string_view> <utility> <vector>)

# Drops from list_var the files under another library's folder below here.
function(plenvue_drop_nested_libraries list_var rel)
  set(kept)
  foreach(file ${${list_var}})
    set(keep TRUE)
    foreach(other ${PLENVUE_LAYER_FOLDERS})
      foreach(prefix "${PROJECT_SOURCE_DIR}/${other}/" "${PROJECT_SOURCE_DIR}/tests/${other}/")
        string(FIND "${other}" "${rel}/" nested)
        string(FIND "${file}" "${prefix}" at)
        if(nested EQUAL 0 AND at EQUAL 0)
          set(keep FALSE)
        endif()
      endforeach()
    endforeach()
    if(keep)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${list_var} ${kept} PARENT_SCOPE)
endfunction()

function(plenvue_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  plenvue_check_rung(${target} ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT PLENVUE_LAYER_FOLDER_${target} STREQUAL rel)
    message(FATAL_ERROR "${target} is declared in ${rel}, but cmake/Layers.cmake gives it "
      "${PLENVUE_LAYER_FOLDER_${target}}: one folder a library")
  endif()
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  else()
    set(glob GLOB)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  file(${glob} headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  plenvue_drop_nested_libraries(sources ${rel})
  plenvue_drop_nested_libraries(headers ${rel})
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
    target_precompile_headers(${target} PRIVATE ${PLENVUE_PCH_HEADERS})
    if(PLENVUE_UNITY_LIBS)
      plenvue_unity(${target} 8)
    endif()
  else()
    add_library(${target} INTERFACE ${headers})
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY PLENVUE_LIBRARIES ${target})
  if(PLENVUE_TESTS)
    string(REPLACE "/" "_" name ${rel})
    set(dir ${PROJECT_SOURCE_DIR}/tests/${rel})
    file(${glob} tests CONFIGURE_DEPENDS ${dir}/*_test.cpp ${dir}/*_fuzz.cpp)
    plenvue_drop_nested_libraries(tests ${rel})
    get_directory_property(claimed_tests PLENVUE_CLAIMED_TESTS)
    if(claimed_tests)
      list(REMOVE_ITEM tests ${claimed_tests})
    endif()
    plenvue_tests_for(${target} ${name} "${tests}")
  endif()
endfunction()

# The sanitizer build compiles the libraries at -O2 with AddressSanitizer
# and UBSan; the code of the tests themselves (gtest's expansions make up
# most of a build's compile time, and most of that goes to optimising them)
# at -Og with AddressSanitizer only: it compiles in about 60 % of -O1's time
# and runs about as fast (at -O0 the library templates a test instantiates,
# and the copies of them the linker may keep, run slower). Benchmarks added
# to it (-DPLENVUE_BENCH=ON; the preset leaves them out), whose timings mean
# nothing there and which only have to build and run, are compiled at -O1
# without instrumentation or debug information: the peers' template code,
# CGAL's above all, compiles in 60 % of its -O2 time, and their short runs
# there are spent in the sanitized libraries and allocator, so they take
# about as long. Their calls into the libraries are checked as before.
#
# Files are compiled in batches (a unity build): most of a file's compile
# time goes to the inline code of the standard library, gtest and the
# engine's headers that it expands, which a batch expands once. A library
# batches up to 8 files, a test program up to 16. A file that cannot share a
# batch (a name of its own clashing with another file's) is listed in
# PLENVUE_UNITY_ALONE (cmake/UnityAlone.cmake) and compiled alone.
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)
function(plenvue_unity target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # A type in a file's anonymous namespace that a class or a lambda of an
  # included header holds (a test's fixture, a mutex's state): in a batch gcc
  # takes the file for a header and warns.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(file ${sources})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
    if(rel IN_LIST PLENVUE_UNITY_ALONE)
      set_source_files_properties(${file} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
function(plenvue_test_code target)
  if(PLENVUE_SANITIZE AND NOT PLENVUE_FUZZ)
    target_compile_options(${target} PRIVATE -Og -fno-sanitize=undefined)
  endif()
  if(PLENVUE_UNITY_TESTS)
    plenvue_unity(${target} 16)
  endif()
endfunction()
function(plenvue_benchmark_code target)
  if(PLENVUE_SANITIZE AND NOT PLENVUE_FUZZ)
    # At -O1 gcc follows less of the peers' code (CGAL, boost::optional,
    # OpenMesh, Eigen) and takes their lazily set members for unset ones.
    target_compile_options(${target} PRIVATE -O1 -g0 -fno-sanitize=all -Wno-maybe-uninitialized)
    # The libraries under them are still the sanitized ones: the benchmarks
    # keep their smaller sanitizer-build inputs.
    target_compile_definitions(${target} PRIVATE PLENVUE_SANITIZED_LIBRARIES)
  endif()
endfunction()

# Test executable, display-test executable and fuzz targets of one library
# from its test sources (*_test.cpp, *_display_test.cpp, *_fuzz.cpp).
function(plenvue_tests_for target name sources)
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(display_tests ${tests})
  list(FILTER display_tests INCLUDE REGEX "_display_test\\.cpp$")
  list(FILTER tests EXCLUDE REGEX "_display_test\\.cpp$")
  set(fuzzers ${sources})
  list(FILTER fuzzers INCLUDE REGEX "_fuzz\\.cpp$")
  if(tests AND NOT PLENVUE_FUZZ)
    add_executable(test_${name} ${tests})
    target_link_libraries(test_${name} PRIVATE ${target} plenvue_test_main)
    target_precompile_headers(test_${name} PRIVATE ${PLENVUE_PCH_HEADERS} <gtest/gtest.h>)
    plenvue_test_code(test_${name})
    plenvue_add_suite_tests(test_${name} TIMEOUT 600 LABELS ${name})
    plenvue_test_program(test_${name} ${target})
  endif()
  if(display_tests AND NOT PLENVUE_FUZZ)
    add_executable(displaytest_${name} ${display_tests})
    plenvue_test_code(displaytest_${name})
    target_link_libraries(displaytest_${name} PRIVATE ${target} plenvue_test_main plenvue_display_support)
    plenvue_add_display_test(displaytest_${name})
    plenvue_test_program(displaytest_${name} ${target})
  endif()
  foreach(src ${fuzzers})
    get_filename_component(fname ${src} NAME_WE)
    get_filename_component(fdir ${src} DIRECTORY)
    set(exe ${name}_${fname})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${target})
    plenvue_test_program(${exe} ${target})
    if(PLENVUE_FUZZ)
      target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    else()
      # Without libFuzzer the target replays its seed corpus once.
      target_link_libraries(${exe} PRIVATE plenvue_fuzz_replay)
      string(REGEX REPLACE "_fuzz$" "" corpus ${fname})
      add_test(NAME fuzz.${exe} COMMAND ${exe} ${fdir}/corpus/${corpus})
      set_tests_properties(fuzz.${exe} PROPERTIES TIMEOUT 300 LABELS "fuzz;${name}")
    endif()
  endforeach()
endfunction()

# Records a test program of library target for the layer check, which lets
# it link only target, libraries below target and test support.
function(plenvue_test_program program target)
  set_property(TARGET ${program} PROPERTY PLENVUE_TESTED_LIBRARY ${target})
  set_property(GLOBAL APPEND PROPERTY PLENVUE_TEST_PROGRAMS ${program})
endfunction()

# Runs the target's tests (and benchmarks) under a virtual X server of
# their own (tests/support/ownXServer.sh: Xvfb picking a free display
# itself, so display tests run side by side) with Mesa's software
# rasteriser, which draws on the calling thread (LP_NUM_THREADS=0) and keeps
# no shader-cache thread; found_var tells whether Xvfb is there.
# The leak checker runs with intercept_tls_get_addr=0: gcc 12's sanitizer
# runtime takes a dynamic TLS block (Mesa's, loaded with dlopen) that malloc
# happens to place 16 bytes past a page boundary for one with a pre-2.25
# glibc header, reads the two words before it as an address and a size, and
# its tracer then crashed at exit, failing about one display test run in 30
# on a loaded machine. The block is a heap block the thread's own TLS leads
# to, so the checker still follows what it holds.
function(plenvue_run_under_xvfb target found_var)
  find_program(XVFB Xvfb)
  if(NOT XVFB)
    set(${found_var} FALSE PARENT_SCOPE)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/tests/support/ownXServer.sh 1280x1024x24
    env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:intercept_tls_get_addr=0)
  set(${found_var} TRUE PARENT_SCOPE)
endfunction()

# A test binary that needs a real display: discovered and run under a
# virtual X server of each test's own with Mesa's software rasteriser. The
# application's display tests drive the real main window, a minute or more
# each on a loaded machine: their suites run two tests a process.
function(plenvue_add_display_test target)
  set(per_entry)
  if(target MATCHES "^displaytest_app_")
    set(per_entry PER_ENTRY 2)
  endif()
  plenvue_run_under_xvfb(${target} found)
  if(NOT found)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES DISABLED TRUE LABELS display)
    return()
  endif()
  # Display suites take seconds to minutes: started first, they leave the
  # short headless suites to fill the end of a clean run. On two cores shared
  # with other work a test takes several times its quiet length, and every
  # ctest test ends well inside the limit there.
  plenvue_add_suite_tests(${target} TIMEOUT 600 COST 100 ${per_entry} LABELS display)
endfunction()
