# Project-wide build settings and the helpers every folder uses.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(DRAVIN_CCACHE ccache)
if(DRAVIN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${DRAVIN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${DRAVIN_CCACHE})
endif()

# A compiler launcher may hand the compiler source paths relative to the build
# directory (ccache with a base directory does); map that form too.
file(RELATIVE_PATH DRAVIN_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/$" "" DRAVIN_SOURCE_FROM_BUILD "${DRAVIN_SOURCE_FROM_BUILD}")

# Elements change their layout class in place, so the compiler must not treat
# the storage of an object as dead before its constructor runs; float results
# must not depend on the optimiser.
add_compile_options(
  -Wall -Wextra -Wno-unused-parameter
  -ffp-contract=off
  $<$<COMPILE_LANGUAGE:CXX>:-fno-lifetime-dse>
  # __FILE__ is relative to the source root, so reports name files the same
  # way in every checkout ("engine/tool/tl_array.h").
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=
  -fmacro-prefix-map=${DRAVIN_SOURCE_FROM_BUILD}/=
)

# Debug builds keep line tables only (-g1): enough for the sanitizers' and a
# debugger's stack traces with files and lines, and it makes objects smaller
# and the build quicker; DRAVIN_DEBUG_INFO=full keeps variables and types too.
set(DRAVIN_DEBUG_INFO lines CACHE STRING "Debug information of Debug builds: lines or full")
set_property(CACHE DRAVIN_DEBUG_INFO PROPERTY STRINGS lines full)
if(DRAVIN_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:Debug>:-g1>)
elseif(NOT DRAVIN_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "DRAVIN_DEBUG_INFO is lines or full, not ${DRAVIN_DEBUG_INFO}")
endif()

# The sanitizers cover every target but those marked DRAVIN_UNSANITIZED:
# the optimised copies (see dravin_fast_copy) and the benchmarks that a test
# build only compiles (see dravin_benchmark).
if(DRAVIN_SANITIZE)
  set(dravin_sanitized "$<NOT:$<BOOL:$<TARGET_PROPERTY:DRAVIN_UNSANITIZED>>>")
  add_compile_options("$<${dravin_sanitized}:-fsanitize=address,undefined>"
                      "$<${dravin_sanitized}:-fno-sanitize-recover=all>"
                      "$<${dravin_sanitized}:-fno-omit-frame-pointer>")
  add_link_options("$<${dravin_sanitized}:-fsanitize=address,undefined>"
                   "$<${dravin_sanitized}:-fno-sanitize-recover=all>")
  # A test program's own sources (the test framework's macros and the
  # fixtures) keep the address checks and the arithmetic, shift, bounds and
  # value checks, but not the null, alignment and dynamic-type checks of every
  # member access: those are a quarter of the compile of a test source, and
  # the engine code a test drives is compiled with all of them in its own
  # libraries (an inline engine function a test source also instantiates may
  # run as the test's copy, without them). Applied by dravin_test and to the
  # precompiled headers the test programs load (whose options must match).
  set(DRAVIN_TEST_SOURCE_CHECKS -fno-sanitize=null,alignment,vptr)
else()
  set(DRAVIN_TEST_SOURCE_CHECKS)
endif()
# ThreadSanitizer checks what the engine's threads share (the library and
# the host that runs windows on several threads: docs/CONVENTIONS.md); it
# cannot run beside AddressSanitizer.
if(DRAVIN_SANITIZE_THREAD)
  if(DRAVIN_SANITIZE)
    message(FATAL_ERROR "DRAVIN_SANITIZE_THREAD and DRAVIN_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Warnings a test source's own idioms raise, with no fault behind them: the
# framework's expectations are if/else blocks made to sit safely under an
# unbraced if; a fixture lives in the file's anonymous namespace while the
# framework declares the test classes outside it; a table's rows leave out
# the trailing fields that keep their defaults.
set(DRAVIN_TEST_SOURCE_WARNINGS -Wno-dangling-else -Wno-missing-field-initializers
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)

# Every test links the whole engine, and a sanitized engine carries millions
# of checks' descriptors: as a position-independent executable each of them
# needs a load-time relocation, a third of the file. Executables of slow
# builds are linked at a fixed address and with compressed debug sections, so
# that a full test build fits a small disk.
if(DRAVIN_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(dravin_executable "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
  add_link_options("$<${dravin_executable}:-no-pie>"
                   "-Wl,--compress-debug-sections=zlib")
endif()
# Every test executable links the whole engine, and linking is a good part of
# a cold build: the LLVM linker links one in a third of the time the system's
# default linker takes, so it is used wherever the compiler can drive it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" DRAVIN_HAVE_LLD)
if(DRAVIN_HAVE_LLD)
  add_link_options("-fuse-ld=lld")
endif()
# Whether this build is slow to run (sanitized or unoptimised): then a test
# tool whose run would take most of the test time runs as an optimised copy.
if(DRAVIN_SANITIZE OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(DRAVIN_SLOW_BUILD ON)
else()
  set(DRAVIN_SLOW_BUILD OFF)
endif()

# A sanitized Debug build (CI's test build and the developers') compiles the
# engine's libraries at -O1: the tests spend most of their time in engine
# code, which then runs two to three times as fast under the sanitizers
# (the suite's CPU time 2,065 s to 1,391 s, its run on two cores 1,406 s to
# 1,057 s), for half as much again of the engine's compile (635 to 981 CPU
# seconds, 181 s more of a cold build on two cores). Test sources stay unoptimised (the test
# framework's code gains nothing from it), and so does a Debug build without
# the sanitizers, which is made to be stepped through;
# DRAVIN_SANITIZED_ENGINE_O1=OFF keeps a sanitized engine at -O0 too.
option(DRAVIN_SANITIZED_ENGINE_O1 "Compile the engine's libraries at -O1 in a sanitized Debug build" ON)
set(DRAVIN_ENGINE_DEBUG_OPTIONS)
if(DRAVIN_SANITIZE AND DRAVIN_SANITIZED_ENGINE_O1)
  set(DRAVIN_ENGINE_DEBUG_OPTIONS $<$<CONFIG:Debug>:-O1>)
endif()

# A position-independent program the size of dvapp holds some 100,000
# relative relocations: 2.4 MB that the loader reads, and that stay mapped,
# at every start. Optimised builds link the programs and the library that
# users run (dravin_packed_relocations) with them packed (DT_RELR), a few
# kilobytes, keeping the program position-independent. LLVM's linker of
# this platform cannot yet write them in the form the C library accepts,
# so such links take the system's linker where that one can.
set(DRAVIN_PACKED_RELOCATIONS)
if(NOT DRAVIN_SLOW_BUILD)
  if(DRAVIN_HAVE_LLD)
    check_linker_flag(CXX "-fuse-ld=lld;-Wl,-z,pack-relative-relocs;-Wl,--fatal-warnings" DRAVIN_LLD_PACKS_RELOCATIONS)
  endif()
  if(DRAVIN_LLD_PACKS_RELOCATIONS)
    set(DRAVIN_PACKED_RELOCATIONS -Wl,-z,pack-relative-relocs)
  else()
    check_linker_flag(CXX "-fuse-ld=bfd;-Wl,-z,pack-relative-relocs;-Wl,--fatal-warnings" DRAVIN_BFD_PACKS_RELOCATIONS)
    if(DRAVIN_BFD_PACKS_RELOCATIONS)
      set(DRAVIN_PACKED_RELOCATIONS -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
    endif()
  endif()
endif()

# dravin_packed_relocations(<target>)
#   Links the executable or shared library with its relative relocations
#   packed, in builds and on systems where that is done (see above).
function(dravin_packed_relocations target)
  if(DRAVIN_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE ${DRAVIN_PACKED_RELOCATIONS})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/DravinSharedDir.cmake)

# How many cores the tests may use at once; a test that runs its own workers
# (the conformance run) takes that many and runs alone.
cmake_host_system_information(RESULT DRAVIN_CORES QUERY NUMBER_OF_LOGICAL_CORES)
set(DRAVIN_TEST_JOBS ${DRAVIN_CORES} CACHE STRING "Cores the tests use at once")

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Three quarters of what an engine source reads are the C++ library's
# headers, the same in every source: with DRAVIN_STD_PCH the ones the engine
# uses most are parsed once per build into a precompiled header
# (dravin_std_headers) that every C++ source of an engine library loads
# first, a third of a source's compile. It holds standard headers only, so a
# header that misses a project include still fails where it is used first.
# It is on in every build, so that what CI builds is what every other build
# compiles: a header that leans on it for a standard include builds
# everywhere alike (DRAVIN_STD_PCH=OFF shows such a header).
option(DRAVIN_STD_PCH "Precompile the standard headers the engine's sources read" ON)
set(DRAVIN_STD_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <mutex> <new> <string> <thread> <unordered_map> <utility> <vector>)

# The compiler takes a precompiled header only when it was made with the
# options of the source that loads it; when it refuses one it says so
# (-Winvalid-pch) and reads the headers themselves, so a source compiles the
# same either way. ccache caches such compiles only when told that the
# header was made by the same build (the header's own time macros and
# definitions are not checked again): a compiler launcher that says so.
if(DRAVIN_CCACHE)
  set(DRAVIN_PCH_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${DRAVIN_CCACHE})
endif()

# dravin_headers_target(<name> <kind> <headers>...)
#   A target that only precompiles <headers> (paths from the source root or
#   <system> headers), for targets that load them (dravin_use_headers). It
#   compiles as the sources of <kind> (EXECUTABLE or STATIC_LIBRARY) do,
#   position-independent as they are, since the compiler refuses a header
#   made otherwise; link it to what gives the headers' include paths.
function(dravin_headers_target name kind)
  # the one source: a precompiled header needs a C++ source to be made for
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Only the precompiled headers of ${name}.\n")
  add_library(${name} OBJECT ${anchor})
  if(kind STREQUAL "EXECUTABLE")
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    if(CMAKE_POSITION_INDEPENDENT_CODE)
      target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
  endif()
  set(headers)
  foreach(h IN LISTS ARGN)
    if(h MATCHES "^<")
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    else()
      # named from the source root as sources name them, so that the
      # precompiled header reads the same in every checkout
      list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:\"${h}\">")
    endif()
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
  # The header itself is made without the compiler cache: it records the
  # absolute paths of the files it read, and one made in another checkout
  # under the cache's base folder (the same command there) names that
  # checkout's headers, which then load a second time beside it.
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "")
endfunction()

# dravin_use_headers(<target> <headers-target> <sources>...)
#   The C++ sources of <target> load the precompiled headers of
#   <headers-target>; its C sources (of <sources>) compile without them.
function(dravin_use_headers target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
  foreach(s IN LISTS ARGN)
    if(s MATCHES "\\.c$")
      set_source_files_properties(${s} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  if(DRAVIN_PCH_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${DRAVIN_PCH_LAUNCHER}")
  endif()
endfunction()

# dravin_hidden_symbols(<target>)
#   The target's functions and data are hidden: linked into libdravin.so
#   they are the library's own, never exported and never bound to a
#   program's symbol of the same name (the library exports its C entry
#   point alone, sdk/dravin.map.in), and the compiler may inline and call
#   them directly as a program's own. Programs that link the archives see
#   them as before. The static data of inline functions and templates is
#   weak, not of GCC's process-wide "unique" binding, which no tool can make
#   local: the static libdravin.a makes every engine symbol local
#   (sdk/dravin_static.cmake).
function(dravin_hidden_symbols target)
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-fno-gnu-unique>")
endfunction()

# dravin_library(<name> <sources>...)
#   One static library per engine folder; headers are included by their path
#   from the source root ("engine/tool/tl_array.h"). In slow builds its C++
#   sources compile in batches (DRAVIN_UNITY_ENGINE, below). Its symbols are
#   hidden (dravin_hidden_symbols).
function(dravin_library name)
  set(sources ${ARGN})
  if(DRAVIN_UNITY_ENGINE AND NOT name IN_LIST DRAVIN_UNBATCHED_LIBRARIES)
    dravin_batches(sources ${name} ${ARGN})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  dravin_hidden_symbols(${name})
  target_compile_options(${name} PRIVATE ${DRAVIN_ENGINE_DEBUG_OPTIONS})
  if(DRAVIN_STD_PCH)
    if(NOT TARGET dravin_std_headers)
      dravin_headers_target(dravin_std_headers STATIC_LIBRARY ${DRAVIN_STD_HEADERS})
      # made with the options of the sources that load it
      dravin_hidden_symbols(dravin_std_headers)
      target_compile_options(dravin_std_headers PRIVATE ${DRAVIN_ENGINE_DEBUG_OPTIONS})
    endif()
    dravin_use_headers(${name} dravin_std_headers ${sources})
  endif()
endfunction()

# Test programs compile their C++ sources in batches: most of a test file's
# compile time goes to code that every file emits again (the test framework's
# templates, the engine's inline functions), and a batch emits it once. The
# test support libraries compile one file at a time, so a header that misses
# an include still fails where it is used first (DRAVIN_UNITY_TESTS=OFF
# compiles test sources one at a time too).
option(DRAVIN_UNITY_TESTS "Compile the sources of each test program in batches" ON)
# Batches of up to 32 sources: where the grouping allows them (it cuts a
# batch wherever one source could change the meaning of a later one), the
# engine's document library compiles in 27 batches rather than 35, with 5%
# less CPU time, and its largest test program in 15 rather than 18, with 9%
# less; most other programs have fewer sources than a batch holds.
set(DRAVIN_UNITY_SIZE 32 CACHE STRING "Most sources in one batch of a test program or engine library")
# A slow build (sanitized or unoptimised: CI's and the developers' test
# builds) compiles the engine's libraries in batches too, by the same
# grouping: a batch of 16 engine sources compiles in half the time of its
# sources one at a time, and the engine's compile is over half of CI's build.
# Optimised builds compile one source at a time, as the programs users run
# are built, and there a header that misses a project include fails where it
# is used first (DRAVIN_UNITY_ENGINE=OFF shows it in a slow build). The
# script engine keeps one file at a time: its sources carry options of their
# own and its file-local functions are checked as such
# (-Wmissing-declarations).
option(DRAVIN_UNITY_ENGINE "Compile the engine's C++ sources in batches" ${DRAVIN_SLOW_BUILD})
set(DRAVIN_UNBATCHED_LIBRARIES jsengine)
if((DRAVIN_UNITY_TESTS AND DRAVIN_TESTS) OR DRAVIN_UNITY_ENGINE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/DravinBatches.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DravinTestWeights.cmake)

# Every test source reads the test framework and the engine's string headers
# before its own code, and a document test the document's headers too:
# parsing them is about a tenth of a batch's compile. With DRAVIN_TEST_PCH
# they are parsed once per build into a precompiled header (see
# dravin_test_headers) that each test source loads first.
option(DRAVIN_TEST_PCH "Precompile the headers every test source reads first" ON)

# dravin_test_headers(<name> LIBS <libs>... HEADERS <headers>...)
#   A target that only precompiles HEADERS with the include paths and
#   definitions of LIBS and the options of a test program, for
#   dravin_test(... HEADERS <name>).
function(dravin_test_headers name)
  cmake_parse_arguments(H "" "" "LIBS;HEADERS" ${ARGN})
  if(DRAVIN_TEST_PCH)
    dravin_headers_target(${name} EXECUTABLE ${H_HEADERS})
    target_link_libraries(${name} PRIVATE ${H_LIBS})
    target_compile_options(${name} PRIVATE ${DRAVIN_TEST_SOURCE_CHECKS})
  endif()
endfunction()

# dravin_test(<name> SOURCES <files>... LIBS <libs>... [HEADERS <target>] [ARGS <arguments>...])
#   One GoogleTest executable, registered with CTest under its own name (run
#   with the ARGS, e.g. a --gtest_filter that leaves some cases to another
#   test of the same executable). Its
#   C++ sources load the precompiled headers of <target> (dravin_test_headers;
#   by default dravin_test_html_headers when LIBS holds dravin_test_html,
#   else dravin_test_common_headers), when DRAVIN_TEST_PCH is on.
function(dravin_test name)
  cmake_parse_arguments(T "" "HEADERS" "SOURCES;LIBS;ARGS" ${ARGN})
  if(DRAVIN_UNITY_TESTS)
    dravin_batches(T_SOURCES ${name} ${T_SOURCES})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} dravin_test_support GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${DRAVIN_TEST_SOURCE_CHECKS} ${DRAVIN_TEST_SOURCE_WARNINGS})
  if(DRAVIN_TEST_PCH)
    if(NOT T_HEADERS)
      if(dravin_test_html IN_LIST T_LIBS)
        set(T_HEADERS dravin_test_html_headers)
      else()
        set(T_HEADERS dravin_test_common_headers)
      endif()
    endif()
    dravin_use_headers(${name} ${T_HEADERS} ${T_SOURCES})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 ${T_ARGS})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "DRAVIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};DRAVIN_SHARED_DIR=${DRAVIN_SHARED_DIR}")
  dravin_weigh_tests()
endfunction()

# dravin_benchmark(<name> SOURCES <files>... LIBS <libs>...)
#   A benchmark program. A slow test build (DRAVIN_TESTS and DRAVIN_BENCHMARKS
#   in a sanitized or unoptimised build, as CI builds) only checks that its
#   sources compile (an object library of that name whose compiles stop
#   before code generation, cmake/syntax_only.sh): a benchmark that no
#   longer compiles fails there, at a quarter of a compile's cost (linked,
#   each would be a sanitized executable of some 200 MB, and none is
#   measured there). The
#   benchmarks named in DRAVIN_LINKED_BENCHMARKS are linked there too (still
#   without debug information), so that one can run as a test. Optimised
#   builds link every benchmark (tools/bench.sh).
function(dravin_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  set(test_build OFF)
  if(DRAVIN_TESTS AND DRAVIN_SLOW_BUILD)
    set(test_build ON)
  endif()
  if(test_build AND NOT name IN_LIST DRAVIN_LINKED_BENCHMARKS)
    add_library(${name} OBJECT ${B_SOURCES})
    set_target_properties(${name} PROPERTIES DRAVIN_UNSANITIZED ON
      CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/syntax_only.sh
      C_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/syntax_only.sh)
    target_compile_options(${name} PRIVATE -g0)
  else()
    add_executable(${name} ${B_SOURCES})
    if(test_build)
      target_compile_options(${name} PRIVATE -g0)
      target_link_options(${name} PRIVATE -Wl,--strip-debug)
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# dravin_fast_copy(<name> <target> [LIBS <libs>...])
#   A copy of a library or executable of plain dependencies (no other engine
#   library) compiled optimised and without the sanitizers: the same sources,
#   include directories, definitions and options, linked with LIBS (the fast
#   copies of the original's own libraries) in place of the original's. The
#   conformance run uses such copies of the script engine and its runner,
#   since under the sanitizers it would take most of the CI time; the
#   sanitizer build's own targets keep running the unit suites and a sample.
#   Assertions stay on, so the copy behaves as the build it is a copy of.
function(dravin_fast_copy name of)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  get_target_property(type ${of} TYPE)
  get_target_property(dir ${of} SOURCE_DIR)
  get_target_property(sources ${of} SOURCES)
  set(absolute)
  foreach(s IN LISTS sources)
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE a)
    list(APPEND absolute ${a})
    # a source's own options, set where the original is defined, go with it
    get_source_file_property(opts ${a} TARGET_DIRECTORY ${of} COMPILE_OPTIONS)
    if(opts)
      set_source_files_properties(${a} PROPERTIES COMPILE_OPTIONS "${opts}")
    endif()
  endforeach()
  if(type STREQUAL "EXECUTABLE")
    add_executable(${name} ${absolute})
  else()
    add_library(${name} STATIC ${absolute})
  endif()
  foreach(p INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
            INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(v ${of} ${p})
    if(v)
      set_property(TARGET ${name} PROPERTY ${p} "${v}")
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES DRAVIN_UNSANITIZED ON)
  target_compile_options(${name} PRIVATE -O2 -g1)
  target_link_libraries(${name} PUBLIC ${F_LIBS})
endfunction()
