#include "engine/tool/eval/tl_eval_names.h"

#include "engine/tool/eval/tl_pool.h"

namespace tool::eval {

namespace {

const char16_t* const builtin_names[BUILTIN_ID_COUNT] = {
    u"unknown", u"length", u"toUpper", u"toLower", u"int",     u"float", u"min", u"max",   u"limit",
    u"substr",  u"rgb",    u"rgba",    u"pixels",  u"compare", u"toUrl", u"var", u"color",
};

// The table, filled with the built-in names when it is made, before any
// other thread can see it: two threads that meet an empty table cannot both
// fill it (which would shift every id). Never destroyed: exit-time code may
// still look names up.
pool<ustring>* make_table() {
  auto* table = new pool<ustring>(256);
  for (const char16_t* n : builtin_names) table->intern(ustring(n));
  return table;
}

pool<ustring>& names() {
  static pool<ustring>* const table = make_table();
  return *table;
}

}  // namespace

int name_id(slice<char16_t> text) { return names().intern(ustring(text)); }

ustring name_of(int id) {
  pool<ustring>& table = names();
  // Ids are never released, so one that was below the size stays valid.
  if (id < 0 || id >= table.size()) return ustring();
  return table.get(id);
}

}  // namespace tool::eval
