# dravin_batches(<out-var> <name> <sources>...)
#   The translation units of test program or engine library <name>: batch
#   files that hold its C++ sources in their listed order, cut wherever one
#   source could change the meaning of a later one (cmake/unity_batches.py,
#   run by the build whenever a source or a header it reads changes), then
#   the sources that are not batched (C files, files made in the build tree).
#
#   The program compiles exactly the batch files of the last grouping: their
#   number comes from the grouping's list (<name>.batches/batches.list),
#   which configuring makes when it has none for these sources. The list is
#   an output of the build's grouping and a dependency of the build system,
#   so a grouping into another number of batches re-runs CMake before
#   anything compiles, and the batch files of the earlier grouping go.
#   Needs Python3_EXECUTABLE and DRAVIN_UNITY_SIZE.
function(dravin_batches out name)
  set(batched)
  set(rest)
  foreach(s IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE a)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${a}" NORMALIZE in_tree)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${a}" NORMALIZE in_build)
    if(a MATCHES "\\.cpp$" AND in_tree AND NOT in_build AND EXISTS "${a}")
      list(APPEND batched ${a})
    else()
      list(APPEND rest ${s})
    endif()
  endforeach()
  set(slots)
  list(LENGTH batched n)
  if(n GREATER 0)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.batches)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/unity_batches.py)
    set(list_file ${dir}/batches.list)
    set(command ${Python3_EXECUTABLE} ${script} --root ${CMAKE_SOURCE_DIR} --out ${dir} --name ${name}
                --size ${DRAVIN_UNITY_SIZE} --list ${list_file} --depfile ${dir}/batches.d ${batched})
    # The last grouping, when it grouped these sources; else a grouping now.
    set(count -1)
    if(EXISTS ${list_file})
      file(STRINGS ${list_file} grouped)
      list(POP_FRONT grouped count)
      if(NOT grouped STREQUAL batched)
        set(count -1)
      endif()
    endif()
    if(count LESS 0)
      execute_process(COMMAND ${command} RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "Grouping the sources of ${name} into batches failed")
      endif()
      file(STRINGS ${list_file} grouped)
      list(POP_FRONT grouped count)
    endif()
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        list(APPEND slots ${dir}/batch_${i}.cpp)
      endforeach()
    endif()
    # The list first: the depfile names it.
    add_custom_command(OUTPUT ${list_file} ${slots}
      COMMAND ${command}
      DEPENDS ${batched} ${script}
      DEPFILE ${dir}/batches.d
      COMMENT "Grouping the sources of ${name} into batches"
      VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    # The build system depends on the list, so every grouping runs before
    # any target builds: the grouping reads sources and headers of the tree
    # alone, and must not wait for what the program waits for (its
    # libraries, the programs its tests start). A command that two targets
    # use is ordered after what both wait for, and this target waits for
    # nothing.
    add_custom_target(${name}_grouping DEPENDS ${list_file} ${slots})
  endif()
  set(${out} ${slots} ${rest} PARENT_SCOPE)
endfunction()
