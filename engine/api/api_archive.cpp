// Archives held in memory for a host (api_create_archive, api_archive_get,
// api_archive_close): a tool::vok over the caller's bytes, which the caller
// keeps alive and unchanged until the archive is closed. The handle is the
// holder's address; items stay valid while it is open.
#include "engine/api/api_entries.h"
#include "engine/tool/tl_vok.h"

namespace dravin::api {

void* api_create_archive(const uint8_t* bytes, uint32_t count) {
  if (!bytes || !count) return nullptr;
  tool::vok* holder = new tool::vok(tool::slice<uint8_t>(bytes, count));
  if (!holder->is_valid()) {
    delete holder;
    return nullptr;
  }
  return holder;
}

int32_t api_archive_get(void* archive, const dv_wchar* path, const uint8_t** data, uint32_t* count) {
  if (!archive || !data || !count) return 0;
  const tool::slice<uint8_t> item = static_cast<tool::vok*>(archive)->get(path);
  *data = item.length ? item.start : nullptr;
  *count = uint32_t(item.length);
  return item.length ? 1 : 0;
}

int32_t api_archive_close(void* archive) {
  if (!archive) return 0;
  delete static_cast<tool::vok*>(archive);
  return 1;
}

}  // namespace dravin::api
