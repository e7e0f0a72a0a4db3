// The host's side of a window's notifications (dravin_callbacks.h) and the
// application archive the host serves "this://app/" URLs from.
//
// host<T>: the notification part of a host window class T. Installed with
// install_callback, the engine's records reach dispatch_notification,
// which picks one of six virtual operations by the code; the default data
// request serves "res:" URLs from the program's resource table and
// "this://app/" URLs from app_archive, and leaves every other URL to the
// engine (answer 0) or drops a request it cannot serve (answer 1).
//
// app_archive: the one process-wide holder of the application archive's
// engine handle (null until opened).
//
// module_resources(): the program's own resource table. A program that has
// one defines it; the declaration is weak, so a program without one links
// all the same and program_resources() answers the empty table for it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dravin_x_api.h"
#include "dravin_x_text.h"

namespace dravin {

// The standard HTML resource type.
constexpr const char16_t* RT_HTML_TYPE = u"#23";

struct module_resource {
  const char16_t* name;
  const char16_t* type;
  const uint8_t* data;
  uint32_t length;
};
struct module_resource_table {
  const module_resource* items = nullptr;
  uint32_t count = 0;
};
const module_resource_table& module_resources() __attribute__((weak));

// The program's table, or the empty one when it defines none.
inline const module_resource_table& program_resources() {
  static const module_resource_table none;
  return &module_resources ? module_resources() : none;
}

namespace detail {

inline bool same_units(const char16_t* a, uint32_t n, const char16_t* b) {
  for (uint32_t i = 0; i < n; ++i)
    if (!b[i] || a[i] != b[i]) return false;
  return b[n] == 0;
}

inline bool same_units_nocase(const char16_t* a, uint32_t n, const char16_t* b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (uint32_t i = 0; i < n; ++i)
    if (!b[i] || lower(a[i]) != lower(b[i])) return false;
  return b[n] == 0;
}

}  // namespace detail

// The resource a "res:" name stands for: "res:" (once) and then "//" are
// dropped; the last '.' splits name and type, an extension "htm" or
// "html" (any case) or none giving the HTML type. The whole name is used,
// however long, so its extension always decides the type.
inline bool find_module_resource(const module_resource_table& table, const char16_t* name, const uint8_t** data,
                                 uint32_t* length) {
  if (!name || !*name) return false;
  text t = text_of(name);
  if (wildcard_test(t, u"res:*")) t = text{t.start + 4, t.length - 4};
  if (t.length >= 2 && t.start[0] == u'/' && t.start[1] == u'/') t = text{t.start + 2, t.length - 2};
  if (!t.length) return false;
  uint32_t dot = t.length;
  for (uint32_t i = t.length; i-- > 0;)
    if (t.start[i] == u'.') {
      dot = i;
      break;
    }
  const char16_t* ext = dot < t.length ? t.start + dot + 1 : nullptr;
  const uint32_t ext_len = ext ? t.length - dot - 1 : 0;
  const bool html =
      !ext || detail::same_units_nocase(ext, ext_len, u"htm") || detail::same_units_nocase(ext, ext_len, u"html");
  for (uint32_t i = 0; i < table.count; ++i) {
    const module_resource& r = table.items[i];
    if (!detail::same_units(t.start, dot, r.name)) continue;
    const bool type_ok =
        html ? detail::same_units(RT_HTML_TYPE, 3, r.type) : detail::same_units_nocase(ext, ext_len, r.type);
    if (!type_ok || !r.length) continue;
    *data = r.data;
    *length = r.length;
    return true;
  }
  return false;
}

class app_archive {
 public:
  static app_archive& instance() {
    static app_archive the;
    return the;
  }
  // Closes the held archive, then holds the engine's archive over the bytes
  // (which must stay valid and unchanged while it is held); true when the
  // bytes were an archive.
  bool open(const uint8_t* bytes, uint32_t length) {
    close();
    handle = api()->api_create_archive(bytes, length);
    return handle != nullptr;
  }
  bool open(byte_view v) { return open(v.start, v.length); }
  void close() {
    if (handle) api()->api_archive_close(handle);
    handle = nullptr;
  }
  // The item's bytes; start null for a missing item or no archive, start
  // not null and length 0 for an item packed empty. A leading "//" of the
  // path is dropped.
  byte_view get(const char16_t* path) {
    byte_view out;
    if (wildcard_test(text_of(path), u"//*")) path += 2;
    api()->api_archive_get(handle, path, &out.start, &out.length);
    return out;
  }
  void* handle = nullptr;
};

// The item path of what follows "this://app/", with the dot segments
// removed as the URL standard removes them from a URL's path: "." goes,
// ".." takes the segment before it away and stays at the root, so
// "../up.htm" and "a/./../up.htm" both name "up.htm". A leading "//" stays
// for app_archive::get to drop.
inline std::u16string archive_item_path(const char16_t* rest) {
  std::u16string lead;
  if (rest[0] == u'/' && rest[1] == u'/') {
    lead = u"//";
    rest += 2;
  }
  std::vector<std::u16string> kept;
  const char16_t* p = rest;
  for (;;) {
    const char16_t* e = p;
    while (*e && *e != u'/') ++e;
    const std::u16string segment(p, size_t(e - p));
    const bool last = !*e;
    if (segment == u"..") {
      if (!kept.empty()) kept.pop_back();
      if (last) kept.emplace_back();
    } else if (segment == u".") {
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    p = e + 1;
  }
  std::u16string out = lead;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += u'/';
    out += kept[i];
  }
  return out;
}

// The archive's bytes for a "this://app/" URL; false (outputs untouched)
// for any other URL or a missing item. An item packed empty answers true
// with a data pointer that is not null and length 0.
inline bool archive_url_lookup(const char16_t* url, const uint8_t** data, uint32_t* length) {
  if (!wildcard_test(text_of(url), u"this://app/*")) return false;
  const std::u16string path = archive_item_path(url + 11);
  const byte_view v = app_archive::instance().get(path.c_str());
  if (!v.start) return false;
  *data = v.start;
  *length = v.length;
  return true;
}

// The resolver handed to the engine with a start script.
inline void archive_url_resolver(const dv_wchar* url, const uint8_t** data, uint32_t* length) {
  archive_url_lookup(url, data, length);
}

template <class T> class host {
 public:
  virtual ~host() = default;

  virtual uint32_t serve_load_request(dv_load_data* r) {
    const text url = text_of(r->url);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (wildcard_test(url, u"res:*")) {
      if (!load_resource_bytes(r->url + 4, &data, &length)) return DV_LOAD_DISCARD;
      request_data_ready(r->window, r->url, data, length);
      return DV_LOAD_DEFAULT;
    }
    if (wildcard_test(url, u"this://app/*")) {
      if (!archive_url_lookup(r->url, &data, &length)) return DV_LOAD_DISCARD;
      request_data_ready(r->window, r->url, data, length);
      return DV_LOAD_DEFAULT;
    }
    return DV_LOAD_DEFAULT;
  }
  virtual uint32_t note_data_loaded(dv_data_loaded*) { return 0; }
  virtual uint32_t supply_behavior(dv_attach_behavior*) { return 0; }
  virtual uint32_t note_engine_destroyed() { return 0; }
  virtual uint32_t note_posted(dv_posted_notification*) { return 0; }
  // The engine's drawing device failed for good. No window is shown for
  // it: the line goes to the standard error stream.
  virtual uint32_t report_graphics_failure() {
    std::fputs("Critical Error: graphics critical error\n", stderr);
    return 0;
  }

  bool load_resource_bytes(const char16_t* name, const uint8_t** data, uint32_t* length) {
    return find_module_resource(program_resources(), name, data, length);
  }

  uint32_t dispatch_notification(void* record) {
    switch (static_cast<dv_notification*>(record)->code) {
      case DV_LOAD_DATA: return serve_load_request(static_cast<dv_load_data*>(record));
      case DV_DATA_LOADED: note_data_loaded(static_cast<dv_data_loaded*>(record)); return 0;
      case DV_ATTACH_BEHAVIOR: supply_behavior(static_cast<dv_attach_behavior*>(record)); return 0;
      case DV_ENGINE_DESTROYED: note_engine_destroyed(); return 0;
      case DV_POSTED_NOTIFICATION: note_posted(static_cast<dv_posted_notification*>(record)); return 0;
      case DV_GRAPHICS_CRITICAL_FAILURE: report_graphics_failure(); return 0;
      default: return 0;
    }
  }

  static uint32_t host_notification_callback(void* record, void* param) {
    if (!param || !record) return 0;
    return static_cast<T*>(param)->dispatch_notification(record);
  }

  // Installs the callback for the window T names.
  void install_callback() { set_callback(self()->native_handle(), &host_notification_callback, self()); }

  // The root element of the window's document: 0 without one, or when the
  // entry failed (its code in *code when asked for).
  DV_HELEMENT root_element(int32_t* code = nullptr) {
    DV_HELEMENT out = 0;
    const int32_t r = get_root_element(self()->native_handle(), &out);
    if (code) *code = r;
    return r == DV_OK ? out : 0;
  }

 private:
  T* self() { return static_cast<T*>(this); }
};

}  // namespace dravin
