# Makes the static library libdravin.a when the SDK is installed
# (sdk/CMakeLists.txt sets the variables and includes this file):
#   DRAVIN_ARCHIVE       the archive to write
#   DRAVIN_LINK_INPUTS   a file of the relocatable link's inputs, one a line:
#                        the main table's archive whole, then the engine's
#                        other archives as one group
#   DRAVIN_ENTRY_POINTS  the symbols that stay global
#   DRAVIN_LINKER, DRAVIN_OBJCOPY, DRAVIN_AR, DRAVIN_RANLIB  the tools
#
# The archive holds one object: the engine linked as the shared library is
# (ld -r), with every symbol it defines made local but the entry points.
# A program that links it meets only those names, so its own functions and
# data never collide with the engine's (a JS_NewContext or tool:: function
# of its own links, and each side calls its own). The link places the
# members of section groups as plain sections (--force-group-allocation):
# a group left in the object would still be merged by name with a group of
# the program's, and the engine's local references would then reach the
# program's copy. What is left global besides the entry points are the
# undefined references to the system libraries.

set(parts "${DRAVIN_ARCHIVE}.parts")
set(object "${parts}/dravin.o")
file(MAKE_DIRECTORY "${parts}")
file(REMOVE "${DRAVIN_ARCHIVE}")
file(STRINGS "${DRAVIN_LINK_INPUTS}" inputs)

function(dravin_static_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE "${parts}")
    file(REMOVE "${DRAVIN_ARCHIVE}")
    message(FATAL_ERROR "making ${DRAVIN_ARCHIVE}: ${what} failed (${rc}):\n${out}")
  endif()
endfunction()

message(STATUS "Linking: ${DRAVIN_ARCHIVE}")
dravin_static_step("the relocatable link" "${DRAVIN_LINKER}" -r --force-group-allocation -o "${object}" ${inputs})
set(keep)
foreach(name IN LISTS DRAVIN_ENTRY_POINTS)
  list(APPEND keep "--keep-global-symbol=${name}")
endforeach()
dravin_static_step("making the engine's symbols local" "${DRAVIN_OBJCOPY}" ${keep} "${object}")
dravin_static_step("the archive" "${DRAVIN_AR}" qc "${DRAVIN_ARCHIVE}" "${object}")
dravin_static_step("the archive's index" "${DRAVIN_RANLIB}" "${DRAVIN_ARCHIVE}")
file(REMOVE_RECURSE "${parts}")
