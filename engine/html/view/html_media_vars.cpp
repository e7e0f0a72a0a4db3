// The process-wide media variables and their updates.
#include "engine/html/view/html_media_vars.h"

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_util.h"

namespace html {

bool uses_platform_themes = true;

// Index 4 answers 100; 5 and -1 answer 0, the same as the real zeros at 1 and 2.
uint32_t engine_version(int index) {
  static const uint32_t parts[5] = {1, 0, 0, 1, 100};
  return index >= 0 && index < 5 ? parts[index] : 0;
}

namespace {

// Code that already holds the lock must call table() directly, because get_media_vars would lock a
// second time.
class process_media_provider : public media_var_provider {
 public:
  media_var_table& get_media_vars() override {
    tool::mutex_guard guard(&tool::global_mutex());
    return table();
  }
  // The caller holds the process-wide lock (it is not recursive).
  media_var_table& table() {
    // Being empty is the only mark of an unbuilt table, so clear() is enough to have the next read
    // build it again.
    if (vars.size() == 0) build();
    return vars;
  }
  void clear() { vars.clear(); }

 private:
  void set(const char16_t* key, const tool::value& v) { vars[tool::ustring(key)] = v; }
  void engine_entries() {
    set(u"engine", tool::value(tool::ustring(u"dravin")));
    set(u"engine-version-minor", tool::value(int(engine_version(3))));
    set(u"engine-version-major", tool::value(int(engine_version(0))));
  }
  void build() {
    const int os = tool::get_os_version();
    engine_entries();
    // The first of the four version numbers the build carries.
    set(u"dravin", tool::value(1));
    set(u"os", tool::value(tool::ustring(tool::string(tool::get_os_name()))));
    engine_entries();
    set(u"os-vendor", tool::value(tool::ustring(tool::string(tool::get_os_name()))));
    set(u"Windows", tool::value(false));
    set(u"platform", tool::value(tool::ustring(tool::string(tool::get_platform_name()))));
    // Below this version the key is absent rather than set to another value.
    if (os >= tool::WIN_11) set(u"window-shape", tool::value(tool::ustring(u"round")));
    set(u"uses-platform-themes", tool::value(uses_platform_themes));
  }
  media_var_table vars;
};

process_media_provider& provider() {
  // Created on the first call, so it does not depend on the order in which static objects are
  // initialised.
  static process_media_provider p;
  return p;
}

}  // namespace

media_var_provider& process_media_vars() { return provider(); }

media_var_table process_media_vars_copy() {
  // The guard outlives the return expression, so the copy is finished before the lock is released.
  tool::mutex_guard guard(&tool::global_mutex());
  return provider().table();
}

namespace {

// The pairs of a media map: the map itself, or the map a proxy resolves to;
// null, reported, for anything else.
const tool::function_value* media_pairs(const tool::value& map, tool::value& holder) {
  if (!map.is_map() && !map.is_proxy_of_object()) {
    TOOL_REPORT("map.is_map() || map.is_proxy_of_object()");
    return nullptr;
  }
  // The holder belongs to the caller, so the map a proxy resolved to stays alive while the caller
  // walks the answered pairs.
  holder = map;
  if (holder.is_object_proxy()) holder.resolve_proxies();
  return holder.is_map() ? holder.get_map() : nullptr;
}

}  // namespace

bool write_media_map(media_var_table& vars, const tool::value& map) {
  tool::value holder;
  const tool::function_value* f = media_pairs(map, holder);
  if (!f) return false;
  // No lock is taken here: a caller passing a shared table must guard it. Keys are turned into
  // strings, and of two that come out equal the later one wins.
  for (int i = 0; i < f->params.size(); ++i) vars[f->params.key(i).to_string()] = f->params.value(i);
  return true;
}

// A refused map skips the loop, yet `reset` still empties the table, and the next read then builds
// the standard entries.
void set_global_media_vars(const tool::value& map, bool reset) {
  tool::value holder;
  const tool::function_value* f = media_pairs(map, holder);
  // Collected under the lock but used after the block, so that set_language runs with the
  // process-wide lock released.
  tool::ustring language, country;
  {
    tool::mutex_guard guard(&tool::global_mutex());
    if (reset) provider().clear();
    for (int i = 0; f && i < f->params.size(); ++i) {
      // Every write reads the table first: an emptied one is built again.
      const tool::ustring key = f->params.key(i).to_string();
      const tool::value& v = f->params.value(i);
      if (key == tool::ustring(u"lang"))
        language = v.to_string();
      else if (key == tool::ustring(u"country"))
        country = v.to_string();
      // "lang" and "country" are stored like other keys as well. A map with only "lang" set to
      // "de" changes the table but not the locale; adding "country" "AT" leads to
      // set_language("de", "AT").
      provider().table()[key] = v;
    }
  }
  if (!language.is_empty() && !country.is_empty()) tool::set_language(language, country);
}

}  // namespace html
