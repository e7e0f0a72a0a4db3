# The shared test data (test suites, fixtures, benchmark programs): the
# cache's DRAVIN_SHARED_DIR (-D at the first configure), else the
# environment's at configure time, else the folder "shared" beside the
# checkout. The cache's is kept across the automatic configures a build
# starts, which see the environment of whoever builds.
if(NOT "$CACHE{DRAVIN_SHARED_DIR}" STREQUAL "")
  set(DRAVIN_SHARED_DIR "$CACHE{DRAVIN_SHARED_DIR}")
elseif(DEFINED ENV{DRAVIN_SHARED_DIR} AND NOT "$ENV{DRAVIN_SHARED_DIR}" STREQUAL "")
  set(DRAVIN_SHARED_DIR "$ENV{DRAVIN_SHARED_DIR}")
else()
  get_filename_component(DRAVIN_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" ABSOLUTE)
endif()
