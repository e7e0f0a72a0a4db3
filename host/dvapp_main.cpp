// dvapp's entry point: the abort-signal handler, SIGPIPE ignored and the
// close signals (SIGTERM, SIGINT) turned into a close of every window, then
// the start-up with the archive attached to this executable (copied once,
// kept for the whole run) and the built-in about archive.
#include <malloc.h>
#include <uv.h>

#include <vector>

#include "host/dvapp_packed_exe.h"
#include "host/dvapp_signal.h"
#include "host/dvapp_startup.h"

extern "C" {
extern const unsigned char dvapp_about_archive[];
extern const unsigned int dvapp_about_archive_size;
}

#if defined(__SANITIZE_ADDRESS__)
// The font configuration library's own blocks from parsing its
// configuration are not the program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
  // libuv keeps the process title only for a program that handed it its
  // arguments first ("@process" reads it)
  argv = uv_setup_args(argc, argv);
  // Blocks of a megabyte and more come from their own mappings, always:
  // the C heap otherwise raises that bound after the first such block is
  // freed, and then serves the growing bodies of a page's many loads from
  // its arenas, where each growth copies and what a failed load freed
  // stays resident, so that a page held almost twice its budget.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  dravin::install_abort_signal_handler();
  dravin::ignore_broken_pipes();
  dravin::install_close_signals();
  // The engine reads the attached archive in place for as long as it is
  // open, which is until the process ends.
  static std::vector<uint8_t> attached;
  bool damaged = false;
  {
    const dravin::packed_exe self;
    attached.assign(self.archive.start, self.archive.start + self.archive.length);
    damaged = self.damaged;
  }
  const dravin::byte_view attached_view{attached.data(), uint32_t(attached.size())};
  const dravin::byte_view about{dvapp_about_archive, dvapp_about_archive_size};
  return dravin::run_dvapp(argc, argv, attached_view, about, damaged);
}
