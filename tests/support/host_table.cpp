/*
 * Stands in for the engine behind the host's SDK layer and keeps a log that tests read back. The
 * replaced slots share one static state object and answer from their arguments, from what the test
 * set or, for loads, from what exists. The first host_table() call binds the table; clear() later
 * empties the log and the settings but leaves the binding. The last two functions build an archive
 * in memory and replay the end of a window.
 */
#include "tests/support/host_table.h"

#include <sys/stat.h>

#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "sdk/include/dravin_x_api.h"
#include "sdk/include/dravin_x_host_callback.h"

namespace dravin_test {

namespace {

std::string utf8_of(const dv_wchar* s) {
  if (!s) return std::string();
  const tool::string u = tool::to_utf8(tool::ustring(s));
  return std::string(u.c_str());
}

host_table_state& state() {
  static host_table_state s;
  return s;
}

// Stepped before use, so the first window is 0x1010 and the next 0x1020. clear() leaves it alone,
// so handles do not repeat between cases.
uintptr_t next_window = 0x1000;

DV_HWINDOW fake_create(uint32_t flags, const dv_rect* frame, dv_window_delegate, void*, DV_HWINDOW) {
  // A refused creation leaves no entry in the log and uses up no handle.
  if (state().create_fails) return nullptr;
  host_call c{"create", "", flags, frame ? 1u : 0u, reinterpret_cast<DV_HWINDOW>(next_window += 0x10)};
  state().calls.push_back(c);
  return c.window;
}

// A load succeeds when what it names exists: an archive item, or a file.
int32_t fake_load(DV_HWINDOW w, const dv_wchar* url) {
  const std::string u = utf8_of(url);
  state().calls.push_back(host_call{"load", u, 0, 0, w});
  if (!w) return 0;
  // The prefix is 11 ASCII characters, so the same offset holds in the wide string, and the
  // archive gets the rest as the item's name.
  if (u.rfind("this://app/", 0) == 0) return dravin::app_archive::instance().get(url + 11).length ? 1 : 0;
  if (u.rfind("file://", 0) == 0) {
    struct stat st {};
    const tool::string path = tool::to_utf8(tool::url::file_url_to_path(tool::make_slice(u.c_str())));
    return ::stat(path.c_str(), &st) == 0 ? 1 : 0;
  }
  return 0;
}

int32_t fake_exec(uint32_t command, uintptr_t a, uintptr_t b) {
  // The first argument is read as a string for this command alone; with other commands it may be
  // no pointer at all.
  const std::string text = command == DV_APP_RUN_SCRIPT ? utf8_of(reinterpret_cast<const dv_wchar*>(a)) : "";
  state().calls.push_back(host_call{"exec", text, command, b, nullptr});
  return command == DV_APP_RUN_SCRIPT ? state().exec_answer : 0;
}

void fake_callback(DV_HWINDOW w, dv_host_callback, void* param) {
  state().calls.push_back(host_call{"callback", "", reinterpret_cast<uintptr_t>(param), 0, w});
}

int32_t fake_attach(DV_HWINDOW w, dv_element_proc, void* tag, uint32_t mask) {
  state().calls.push_back(host_call{"attach", "", reinterpret_cast<uintptr_t>(tag), mask, w});
  return w ? DV_OK : DV_BAD_WINDOW;
}

int32_t fake_command(DV_HWINDOW w, uint32_t command, uintptr_t a, uintptr_t) {
  state().calls.push_back(host_call{"command", "", command, a, w});
  return w ? 1 : -2;
}

int32_t fake_data_ready(DV_HWINDOW w, const dv_wchar*, const uint8_t* data, uint32_t count) {
  // Goes to its own list, not to calls. The explicit count keeps zero bytes in the data.
  state().data_ready.push_back(std::string(reinterpret_cast<const char*>(data), count));
  return w ? 1 : 0;
}

dv_api_table make_table() {
  // A copy, so the engine's own table stays as it was and slots not set below still reach the
  // engine.
  dv_api_table t = *api_get_table();
  t.api_create_window = &fake_create;
  t.api_load_file = &fake_load;
  t.api_app_exec = &fake_exec;
  t.api_set_callback = &fake_callback;
  t.api_window_attach_event_handler = &fake_attach;
  t.api_window_command = &fake_command;
  t.api_data_ready_current = &fake_data_ready;
  return t;
}

}  // namespace

std::vector<std::string> host_table_state::texts(const std::string& what) const {
  std::vector<std::string> out;
  for (const host_call& c : calls)
    if (c.what == what) out.push_back(c.text);
  return out;
}

void host_table_state::clear() {
  calls.clear();
  data_ready.clear();
  exec_answer = 0;
  create_fails = false;
}

host_table_state& host_table() {
  // Both statics are set once, in this order: the table must exist before its address is bound,
  // and static storage keeps that address good until the program ends.
  static const dv_api_table table = make_table();
  static const bool bound = (dravin::bind_api(&table), true);
  (void)bound;
  return state();
}

}  // namespace dravin_test

#include "engine/tool/tl_vok.h"
#include "sdk/include/dravin_x_window.h"

namespace dravin_test {

std::vector<uint8_t> pack_archive(const std::vector<std::pair<std::string, std::string>>& items) {
  std::vector<uint8_t> out;
  size_t next = 0;
  tool::vok v{tool::slice<uint8_t>()};
  v.pack_items(
      [&](tool::ustring& name, tool::array<uint8_t>& bytes) {
        // Each call hands over one item; false tells the packer there are no more, which an empty
        // list does at once.
        if (next >= items.size()) return false;
        const auto& item = items[next++];
        name = tool::utf8_to_ustring(tool::make_slice(item.first.c_str()));
        bytes.push(reinterpret_cast<const uint8_t*>(item.second.data()), uint32_t(item.second.size()));
        return true;
      },
      [&](tool::slice<uint8_t> piece) {
        out.insert(out.end(), piece.start, piece.start + piece.length);
        return piece.length;
      });
  return out;
}

void end_host_window(dravin::window* w, bool detach_first) {
  // The tags the window gave the engine: itself as the callback's
  // parameter, its handler part as the event procedure's tag.
  void* callback_param = w;
  // Cast to the base before the pointer becomes void*, since the base part may lie at another
  // address than the window itself.
  void* handler_tag = static_cast<dravin::event_handler_raw*>(w);
  // The handle is read before either callback runs; the calls below use only these locals, not w.
  dv_notification end{DV_ENGINE_DESTROYED, w->native_handle()};
  uint32_t detach = 0;
  if (detach_first) {
    dravin::event_handler_raw::event_procedure(handler_tag, 0, DV_HANDLE_INITIALIZATION, &detach);
    dravin::window::host_notification_callback(&end, callback_param);
  } else {
    dravin::window::host_notification_callback(&end, callback_param);
    dravin::event_handler_raw::event_procedure(handler_tag, 0, DV_HANDLE_INITIALIZATION, &detach);
  }
}

}  // namespace dravin_test
