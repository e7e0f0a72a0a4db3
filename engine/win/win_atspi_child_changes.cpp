#include "engine/win/win_atspi_child_changes.h"

#include "engine/tool/tl_hash.h"

namespace mswin::atspi {

namespace {

// The live children of a list (a gone one is no member).
tool::hash_table<const void*, bool> members_of(const tool::array<const void*>& list, int64_t& probes) {
  tool::hash_table<const void*, bool> out(uint32_t(tool::max(16, list.size())));
  for (const void* c : list) {
    ++probes;
    if (c) out[c] = true;
  }
  return out;
}

}  // namespace

child_changes diff_children(const tool::array<const void*>& was, const tool::array<const void*>& now) {
  child_changes out;
  // The common case, the same children in the same order: one pass.
  if (was.size() == now.size()) {
    bool same = true;
    for (int i = 0; i < was.size() && same; ++i) {
      ++out.probes;
      same = was[i] && was[i] == now[i];
    }
    if (same) return out;
  }
  tool::hash_table<const void*, bool> in_now = members_of(now, out.probes);
  tool::hash_table<const void*, bool> in_was = members_of(was, out.probes);
  bool found = false;
  for (int i = was.size(); i-- > 0;) {
    ++out.probes;
    if (!was[i] || !in_now.find(was[i], found)) out.removed.push(i);
  }
  for (int i = 0; i < now.size(); ++i) {
    ++out.probes;
    if (!now[i] || !in_was.find(now[i], found)) out.added.push(i);
  }
  return out;
}

}  // namespace mswin::atspi
