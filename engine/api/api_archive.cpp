// Archives held in memory for a host (api_create_archive, api_archive_get,
// api_archive_close): a tool::vok over the caller's bytes, which the caller
// keeps alive and unchanged until the archive is closed. Items stay valid
// while it is open.
//
// The handle the host gets is an entry of the engine's handle table (kind
// KIND_ARCHIVE), as elements and nodes are, never the holder's address: a
// handle that was closed, that names another kind or that was never made
// resolves to nothing, so a late get or a second close answers 0 instead
// of reaching freed memory. The creator's use of the entry keeps the
// holder alive; every entry pins it for its own work, so a close on one
// thread lets go of it only after a get on another has finished.
#include <atomic>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_vok.h"

namespace dravin::api {
class api_archive;
}

template <> struct sh::kind_for<dravin::api::api_archive> { static constexpr uint32_t value = sh::KIND_ARCHIVE; };

namespace dravin::api {

class api_archive : public tool::resource, public sh::shandle<api_archive> {
 public:
  explicit api_archive(tool::slice<uint8_t> bytes) : archive(bytes) {}
  tool::vok archive;
  // Set by the first close: later ones find nothing to let go of.
  std::atomic<bool> closed{false};
};

namespace {

// The handle a host holds, as the table's 32-bit value; 0 for a pointer
// no handle of this kind can be.
uint32_t handle_of(void* archive) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(archive);
  if (v > UINT32_MAX || sh::kind_of(uint32_t(v)) != sh::KIND_ARCHIVE) return 0;
  return uint32_t(v);
}

// Pins the open archive a handle names for the caller's work; null (and
// nothing pinned) for a stale, foreign or closed one.
class pinned_archive {
 public:
  explicit pinned_archive(void* archive) : _h(handle_of(archive)) {
    if (!_h || !sh::use(_h)) {
      _h = 0;
      return;
    }
    _a = sh::shandle<api_archive>::resolve(_h);
    if (!_a || _a->closed.load()) {
      release();
      _a = nullptr;
    }
  }
  ~pinned_archive() { release(); }
  pinned_archive(const pinned_archive&) = delete;
  pinned_archive& operator=(const pinned_archive&) = delete;
  api_archive* get() const { return _a; }
  uint32_t handle() const { return _h; }

 private:
  void release() {
    if (_h) sh::unuse(_h);
    _h = 0;
  }
  uint32_t _h = 0;
  api_archive* _a = nullptr;
};

}  // namespace

void* api_create_archive(const uint8_t* bytes, uint32_t count) {
  if (!bytes || !count) return nullptr;
  // the handle table lives with the engine's application
  engine_app();
  tool::handle<api_archive> holder = new api_archive(tool::slice<uint8_t>(bytes, count));
  if (!holder->archive.is_valid()) return nullptr;
  const uint32_t h = holder->handle();
  // the creator's use holds the archive until its close
  if (!h || !sh::use(h)) return nullptr;
  return reinterpret_cast<void*>(uintptr_t(h));
}

int32_t api_archive_get(void* archive, const dv_wchar* path, const uint8_t** data, uint32_t* count) {
  if (!archive || !data || !count) return 0;
  *data = nullptr;
  *count = 0;
  pinned_archive a(archive);
  if (!a.get()) return 0;
  const tool::slice<uint8_t> item = a.get()->archive.get(path);
  if (!item.length) {
    // An item packed empty is there all the same: a pointer that is not
    // null and no bytes.
    static const uint8_t no_bytes[1] = {0};
    if (!path || path[0] == u'#' || !a.get()->archive.index.find(path)) return 0;
    *data = no_bytes;
    return 1;
  }
  *data = item.start;
  *count = uint32_t(item.length);
  return 1;
}

int32_t api_archive_close(void* archive) {
  pinned_archive a(archive);
  if (!a.get() || a.get()->closed.exchange(true)) return 0;
  // the creator's use: the archive goes once the last pin lets go
  sh::unuse(a.handle());
  return 1;
}

}  // namespace dravin::api
