# Configures small projects that include cmake/DravinTestWeights.cmake and
# checks what CTest is told: a test takes four times its declared
# PROCESSORS (four for one that declares none), a "waits" test two, an
# "idles" test one, whether its properties are set before or after the
# weighing is asked for; a directory that registers tests and never asks,
# a "waits" or "idles" test that declares two processors, and a test
# labelled both, fail the configure with their reason.
#   cmake -DROOT=<checkout> -DWORK=<folder> -DGENERATOR=<generator>
#         -DMAKE_PROGRAM=<tool> -DCTEST=<ctest> -P test_weights.cmake
file(REMOVE_RECURSE ${WORK})

# A project with the sub-folder <name> whose CMakeLists.txt is <body>.
function(make_project name body)
  file(WRITE ${WORK}/${name}/src/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(weights NONE)\n"
       "include(${ROOT}/cmake/DravinTestWeights.cmake)\nenable_testing()\n"
       "add_subdirectory(sub)\ndravin_check_test_weights(\${CMAKE_SOURCE_DIR})\n")
  file(WRITE ${WORK}/${name}/src/sub/CMakeLists.txt "${body}")
endfunction()

function(configure name result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/${name}/src -B ${WORK}/${name}/build -G ${GENERATOR}
                          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # the messages come wrapped
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  set(${result_var} "${failed}" PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

make_project(weighed [=[
add_test(NAME plain COMMAND true)
dravin_weigh_tests()
add_test(NAME three COMMAND true)
set_tests_properties(three PROPERTIES PROCESSORS 3)
add_test(NAME waiting COMMAND true)
set_tests_properties(waiting PROPERTIES LABELS "window;waits")
add_test(NAME idle COMMAND true)
set_tests_properties(idle PROPERTIES LABELS "idles;window" PROCESSORS 1)
add_test(NAME one COMMAND true)
set_tests_properties(one PROPERTIES PROCESSORS 1)
dravin_weigh_tests()
]=])
configure(weighed failed out)
if(failed)
  message(FATAL_ERROR "the weighed project did not configure:\n${out}")
endif()
execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${WORK}/weighed/build
                OUTPUT_VARIABLE json RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ctest could not list the weighed project's tests")
endif()
string(JSON count LENGTH "${json}" tests)
set(seen)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  # CTest leaves out a PROCESSORS of 1, its default
  set(processors 1)
  string(JSON props_count LENGTH "${json}" tests ${i} properties)
  math(EXPR props_last "${props_count} - 1")
  foreach(j RANGE ${props_last})
    string(JSON prop GET "${json}" tests ${i} properties ${j} name)
    if(prop STREQUAL "PROCESSORS")
      string(JSON processors GET "${json}" tests ${i} properties ${j} value)
    endif()
  endforeach()
  list(APPEND seen "${name}=${processors}")
endforeach()
list(SORT seen)
if(NOT seen STREQUAL "idle=1;one=4;plain=4;three=12;waiting=2")
  message(FATAL_ERROR "quarter cores told to CTest: ${seen}; wanted idle=1;one=4;plain=4;three=12;waiting=2")
endif()

make_project(unweighed [=[
add_test(NAME plain COMMAND true)
]=])
configure(unweighed failed out)
if(NOT failed OR NOT out MATCHES "sub registers tests but never calls dravin_weigh_tests")
  message(FATAL_ERROR "a folder whose tests were never weighed configured (${failed}):\n${out}")
endif()

# Misuse, one row each: the project's name, the labels of its one test
# "busy" (';' as ','), the processors it declares, the reason the configure
# must give.
set(misuses
  "waits_on_two|waits|2|test busy waits but declares 2 processors"
  "idles_on_two|idles|2|test busy idles but declares 2 processors"
  "two_weights|waits,idles|1|test busy is labelled both waits and idles")
foreach(row IN LISTS misuses)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 labels)
  list(GET fields 2 processors)
  list(GET fields 3 reason)
  string(REPLACE "," ";" labels "${labels}")
  make_project(${name} "add_test(NAME busy COMMAND true)
set_tests_properties(busy PROPERTIES PROCESSORS ${processors} LABELS \"${labels}\")
dravin_weigh_tests()
")
  configure(${name} failed out)
  if(NOT failed OR NOT out MATCHES "${reason}")
    message(FATAL_ERROR "${name} configured (${failed}), wanted \"${reason}\":\n${out}")
  endif()
endforeach()
