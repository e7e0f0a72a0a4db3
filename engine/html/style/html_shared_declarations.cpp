/*
 * Lets equal declaration maps be held once, using a small table indexed by hash. share() turns
 * away maps that are not plain, compares the rest with the one map in their slot, and returns
 * either that map or the one given. The caller has to go on with the returned pointer.
 */
#include "engine/html/style/html_shared_declarations.h"

#include "engine/tool/tl_basic.h"

namespace html {

namespace {

bool plain_value(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_null:
    case tool::value::t_bool:
    case tool::value::t_int:
    case tool::value::t_float:
    case tool::value::t_string:
    case tool::value::t_date:
    case tool::value::t_int64:
    case tool::value::t_length:
    case tool::value::t_range:
    case tool::value::t_duration:
    case tool::value::t_angle:
    case tool::value::t_color:
    case tool::value::t_enum: return true;
    default: return false;
  }
}

bool plain_entries(const tool::array<prop_entry>& entries) {
  for (const prop_entry& e : entries)
    if (!plain_value(e.value)) return false;
  return true;
}

// Whatever same_entries does not compare must be absent here, or two maps differing only in that
// would be merged.
bool plain_map(const style_prop_map* m) {
  return !m->attributes.size() && !m->variables.size() && !m->set_name.length() && !m->set_base_name.length() &&
         !m->isolate.is_defined() && !m->appearance_code.is_defined() && plain_entries(m->normal) &&
         plain_entries(m->important);
}

uint32_t hash_entries(uint32_t h, const tool::array<prop_entry>& entries) {
  for (const prop_entry& e : entries) h = tool::hash_combine(tool::hash_combine(h, uint32_t(e.id)), e.value.hash());
  return h;
}

// Entries are compared by position, so equal declarations in another order count as different.
bool same_entries(const tool::array<prop_entry>& a, const tool::array<prop_entry>& b) {
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i)
    if (a[i].id != b[i].id || a[i].value != b[i].value) return false;
  return true;
}

}  // namespace

style_prop_map* shared_declarations::share(style_prop_map* map) {
  if (!map || !plain_map(map)) return map;
  const uint32_t h = hash_entries(hash_entries(0x5du, map->normal) * 31u + 7u, map->important);
  if (!slots_.size()) slots_.size(slot_count);
  tool::handle<style_prop_map>& slot = slots_[int(h % uint32_t(slot_count))];
  // Without this return the map would match itself below and be marked shared.
  if (slot.ptr() == map) return map;
  // The slot's map may have changed in place since it was kept, by the one
  // element that held it: it is compared whole, never trusted by its slot.
  if (slot && plain_map(slot) && same_entries(slot->normal, map->normal) &&
      same_entries(slot->important, map->important)) {
    slot->shared = true;
    // The level is only raised, never lowered, for the elements already holding the map.
    if (map->change_level > slot->change_level) slot->change_level = map->change_level;
    return slot;
  }
  // A different map with the same slot simply displaces the old one; the handle gives up only the
  // table's own hold on it.
  slot = map;
  return map;
}

}  // namespace html
