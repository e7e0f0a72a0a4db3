/* A shared object that is no behavior library: it lacks the init export. */
#define EXPORT __attribute__((visibility("default")))

EXPORT int testlib_noinit_marker(void) { return 1; }
