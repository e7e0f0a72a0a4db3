# Builds the program of incremental/ three times in one build tree: with its
# sources in one batch, after a change that cuts them into two, and after the
# change is undone. Every build must succeed and compile exactly the batches
# of the grouping it made: the batch list counts them, the batch folder holds
# those files and no other, and the program prints what its sources give now.
# Then a target that waits for nothing is built while a grouping is due: it
# builds nothing but itself.
#   cmake -DROOT=<checkout> -DWORK=<folder> -DGENERATOR=<generator>
#         -DMAKE_PROGRAM=<tool> -DCXX=<compiler> -DPYTHON=<python> -P incremental_build.cmake
file(REMOVE_RECURSE ${WORK})
file(COPY ${ROOT}/tests/cmake/incremental/ DESTINATION ${WORK}/src)
set(batches ${WORK}/build/batches_incremental.batches)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
endfunction()

function(build_and_check why count printed)
  run(${CMAKE_COMMAND} --build ${WORK}/build)
  file(STRINGS ${batches}/batches.list listed LIMIT_COUNT 1)
  file(GLOB files RELATIVE ${batches} ${batches}/batch_*.cpp)
  list(SORT files)
  set(want)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(APPEND want batch_${i}.cpp)
  endforeach()
  execute_process(COMMAND ${WORK}/build/batches_incremental OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT listed STREQUAL count OR NOT files STREQUAL want OR NOT output STREQUAL printed)
    message(FATAL_ERROR "${why}: ${listed} batches listed, files ${files}, the program printed '${output}'; "
                        "wanted ${count}, ${want}, '${printed}'")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_CXX_COMPILER=${CXX} -DPython3_EXECUTABLE=${PYTHON} -DDRAVIN_ROOT=${ROOT})
build_and_check("the first build" 1 10)
# The same file name with a new time: the build sees the change.
file(READ ${WORK}/src/step_macro.cpp macro_step)
file(WRITE ${WORK}/src/step.cpp "${macro_step}")
file(TOUCH_NOCREATE ${WORK}/src/step.cpp)
build_and_check("a macro that cuts the batch in two" 2 20)
file(COPY ${ROOT}/tests/cmake/incremental/step.cpp DESTINATION ${WORK}/src)
file(TOUCH_NOCREATE ${WORK}/src/step.cpp)
build_and_check("the cut undone" 1 10)
# Every grouping's list is a dependency of the build system, so a grouping
# that is due runs before any target builds: it must not bring along what
# the grouped program waits for.
file(REMOVE ${WORK}/build/batches_helper)
file(TOUCH_NOCREATE ${WORK}/src/step.cpp)
run(${CMAKE_COMMAND} --build ${WORK}/build --target batches_alone)
if(EXISTS ${WORK}/build/batches_helper)
  message(FATAL_ERROR "a target that waits for nothing built the program the grouped one waits for")
endif()
