# The tools' display tests run by test file: the tests of one ctest entry
# share one main window in one process (see toolTestSupport.h), which a
# process per test would start again for each. A file of more than
# TESTS_PER_ENTRY tests runs as several entries, <target>.<file>.1, .2, ...,
# each a run of at most that many of its tests in file order (a case takes
# from seconds to a few minutes on a loaded machine, and every entry must
# end well inside its limit there). The filter names the entry's tests, read
# from the file's TEST_F lines; an edited file configures again.
#
#   plenvue_add_display_tests_per_file(<target> TESTS_PER_ENTRY <n> SOURCES <file>...)
function(plenvue_add_display_tests_per_file target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TESTS_PER_ENTRY" "SOURCES")
  plenvue_run_under_xvfb(${target} found)
  foreach(src ${arg_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} lines REGEX "^TEST_F\\(")
    set(tests)
    foreach(line ${lines})
      if(NOT line MATCHES "^TEST_F\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
        message(FATAL_ERROR "${src}: a TEST_F line that names no suite and test: ${line}")
      endif()
      list(APPEND tests "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    endforeach()
    list(LENGTH tests count)
    if(count EQUAL 0)
      continue()
    endif()
    # As many entries as the limit asks for, the tests spread evenly.
    math(EXPR entries "(${count} + ${arg_TESTS_PER_ENTRY} - 1) / ${arg_TESTS_PER_ENTRY}")
    foreach(k RANGE 1 ${entries})
      math(EXPR first "(${k} - 1) * ${count} / ${entries}")
      math(EXPR length "${k} * ${count} / ${entries} - ${first}")
      list(SUBLIST tests ${first} ${length} chunk)
      string(JOIN ":" filter ${chunk})
      if(entries EQUAL 1)
        set(name ${target}.${stem})
      else()
        set(name ${target}.${stem}.${k})
      endif()
      add_test(NAME ${name} COMMAND ${target} --gtest_filter=${filter} --gtest_also_run_disabled_tests)
      if(found)
        set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
          SKIP_REGULAR_EXPRESSION "${PLENVUE_ALL_SKIPPED_PATTERN}" TIMEOUT 600 COST 200 LABELS display)
      else()
        set_tests_properties(${name} PROPERTIES DISABLED TRUE LABELS display)
      endif()
    endforeach()
  endforeach()
endfunction()
