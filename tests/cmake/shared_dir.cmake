# Configures a small project that includes cmake/DravinSharedDir.cmake and
# checks the folder of shared test data it settles on: the one given with -D
# first, kept over an environment that says otherwise at a later configure
# (as the automatic configure of a build sees it), else the environment's,
# else "shared" beside the source folder.
#   cmake -DROOT=<checkout> -DWORK=<folder> -DGENERATOR=<generator>
#         -DMAKE_PROGRAM=<tool> -P shared_dir.cmake
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/checkout/src/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(shared NONE)\n"
     "include(${ROOT}/cmake/DravinSharedDir.cmake)\nmessage(STATUS \"shared=\${DRAVIN_SHARED_DIR}=\")\n")

# Configures build folder <build> with the environment's value <env> ("" for
# none) and the further arguments; sets <out_var> to the folder chosen.
function(configure build env out_var)
  if(env STREQUAL "")
    set(launch ${CMAKE_COMMAND} -E env --unset=DRAVIN_SHARED_DIR)
  else()
    set(launch ${CMAKE_COMMAND} -E env DRAVIN_SHARED_DIR=${env})
  endif()
  execute_process(COMMAND ${launch} ${CMAKE_COMMAND} -S ${WORK}/checkout/src -B ${WORK}/${build} -G ${GENERATOR}
                          -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} ${ARGN}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed OR NOT out MATCHES "shared=([^=]*)=")
    message(FATAL_ERROR "the configure of ${build} failed: ${out}")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(expect build got want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${build}: the shared folder is ${got}, not ${want}")
  endif()
endfunction()

configure(given /from/env got -DDRAVIN_SHARED_DIR=/from/option)
expect("given beside an environment" "${got}" /from/option)
configure(given /elsewhere got)
expect("given, configured again in another environment" "${got}" /from/option)
configure(env_only /from/env got)
expect("from the environment" "${got}" /from/env)
configure(env_only /elsewhere got)
expect("from the environment, configured again" "${got}" /elsewhere)
configure(neither "" got)
expect("neither" "${got}" ${WORK}/checkout/shared)
