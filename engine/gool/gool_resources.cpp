#include "engine/gool/gool_resources.h"

#include "engine/tool/tl_util.h"
#include "engine/tool/tl_vok.h"

// Made by the build from engine/builtin (tools/vokpack).
extern "C" const unsigned char dravin_builtin_archive[];
extern "C" const unsigned int dravin_builtin_archive_size;

namespace gool {

namespace {

// The archive is opened once; items are decompressed on first request into
// its cache, so every look-up holds the lock.
tool::mutex& archive_lock() {
  static tool::mutex m;
  return m;
}

tool::vok& archive() {
  static tool::vok v(tool::slice<uint8_t>(dravin_builtin_archive, dravin_builtin_archive_size));
  return v;
}

}  // namespace

tool::slice<uint8_t> builtin_resource(const char16_t* name) {
  if (!name) return tool::slice<uint8_t>();
  tool::mutex_guard g(&archive_lock());
  return archive().get(name);
}

}  // namespace gool
