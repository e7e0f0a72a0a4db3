# How much of the machine each test takes while CTest runs it.
#
# CTest starts a test when the PROCESSORS of the tests running and of the
# new one fit in its -j budget. A test that drives a window, a peer or a
# screen reader spends most of its time waiting for them (a tenth to a half
# of its wall time on a core), and counted as a whole core it keeps a core
# idle for minutes of a two-core run. So the budget is counted in quarter
# cores:
#   - a test's declared PROCESSORS N (1 when it declares none) takes 4N;
#   - a test labelled "waits" (it declares no more than 1 processor and its
#     CPU time is under half its wall time under /usr/bin/time) takes 2,
#     and runs beside another on the same core;
#   - a test labelled "idles" (it declares no more than 1 processor and its
#     CPU time is under a quarter of its wall time, alone and beside other
#     tests on two cores) takes 1: it sleeps on its window, peer or reader
#     for most of its run, and three more such run beside it on one core.
# tools/test.sh passes four times the number of cores to ctest -j; by hand,
# `ctest -j 4N` runs as many tests at once as N cores carry.
#
# Contract:
#   - dravin_weigh_tests() is called once in each directory that registers
#     tests (dravin_test calls it for its directory); it runs at the end of
#     the directory's processing, after every add_test and
#     set_tests_properties there, and is idempotent.
#   - dravin_check_test_weights(<dir>) at the end of the top-level
#     configure fails the configure for a directory under <dir> whose tests
#     were never weighed, since a test counted at a quarter of its size
#     would run beside more work than its PROCESSORS promise.
#   - Misuse: a "waits" or "idles" test that declares PROCESSORS above 1,
#     or a test labelled both, fails the configure (a test that needs
#     several cores does not wait, and a test has one weight).

function(dravin_weigh_tests)
  get_property(weighed DIRECTORY PROPERTY DRAVIN_TESTS_WEIGHED)
  if(NOT weighed)
    set_property(DIRECTORY PROPERTY DRAVIN_TESTS_WEIGHED ON)
    cmake_language(DEFER CALL dravin_weigh_directory_tests)
  endif()
endfunction()

function(dravin_weigh_directory_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} PROCESSORS declared)
    get_test_property(${test} LABELS labels)
    if(NOT declared)
      set(declared 1)
    endif()
    set(kind)
    foreach(label waits idles)
      if(label IN_LIST labels)
        if(kind)
          message(FATAL_ERROR "test ${test} is labelled both ${kind} and ${label}")
        endif()
        if(declared GREATER 1)
          message(FATAL_ERROR "test ${test} ${label} but declares ${declared} processors")
        endif()
        set(kind ${label})
      endif()
    endforeach()
    if(kind STREQUAL "waits")
      set(quarters 2)
    elseif(kind STREQUAL "idles")
      set(quarters 1)
    else()
      math(EXPR quarters "4 * ${declared}")
    endif()
    set_tests_properties(${test} PROPERTIES PROCESSORS ${quarters})
  endforeach()
endfunction()

function(dravin_check_test_weights dir)
  get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
  get_property(weighed DIRECTORY ${dir} PROPERTY DRAVIN_TESTS_WEIGHED)
  if(tests AND NOT weighed)
    message(FATAL_ERROR "${dir} registers tests but never calls dravin_weigh_tests()")
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    dravin_check_test_weights(${sub})
  endforeach()
endfunction()
