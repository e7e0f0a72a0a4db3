/*
 * Reads facts about the running process from the dynamic loader, the application object and
 * procfs; only the argument list is kept between calls, in a static array guarded by a static
 * mutex.
 */
#include "engine/gool/gool_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_util.h"

namespace gool {

HINSTANCE module_instance() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&module_instance), &info)) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

tool::type_id_t d2d_application_id() {
  // The address is the identity, so the stored value plays no part.
  static const char id = 0;
  return &id;
}

application* d2d_app() {
  application* a = app();
  application* pa = a && a->is_of_type(d2d_application_id()) ? a : nullptr;
  if (!TOOL_ASSERT(pa)) return nullptr;
  return pa;
}

const tool::array<tool::ustring>& process_argv() {
  static tool::array<tool::ustring> argv;
  static tool::mutex lock;
  tool::mutex_guard g(&lock);
  // Once filled, the array is not changed again, so callers may use the reference after the lock
  // is released.
  if (argv.size()) return argv;
  const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return argv;
  tool::array<char> bytes;
  char buf[4096];
  // One read may give only part of the list; bytes that came before an error are still split and
  // kept.
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.push(buf, uint32_t(n));
  }
  close(fd);
  // Arguments are zero-terminated, one after the other, UTF-8.
  tool::slice<char> rest = bytes;
  while (rest.length) argv.push(tool::utf8_to_ustring(rest.chop('\0')));
  return argv;
}

}  // namespace gool
