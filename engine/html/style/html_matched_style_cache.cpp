#include "engine/html/style/html_matched_style_cache.h"

#include <cstring>

#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_basic.h"

namespace html {

namespace {

class key_writer {
 public:
  explicit key_writer(matched_style_cache::key& k) : k_(k) { k_.count = 0; }
  bool put(uintptr_t w) {
    if (k_.count >= matched_style_cache::max_words) return false;
    k_.words[k_.count++] = w;
    return true;
  }
  // A declaration list by identity with its sizes: lists only grow, so a
  // list that took a declaration since has another key.
  bool put_list(const style_prop_list* l) {
    if (!l) return put(0);
    return put(uintptr_t(l)) && put(uintptr_t(l->normal.size())) && put(uintptr_t(l->important.size())) &&
           put(uintptr_t(l->attributes.size())) && put(uintptr_t(l->variables.size()));
  }

 private:
  matched_style_cache::key& k_;
};

uint32_t hash_words(const uintptr_t* w, int n) {
  uint32_t h = uint32_t(n) + 0x51u;
  for (int i = 0; i < n; ++i)
    h = tool::hash_combine(tool::hash_combine(h, uint32_t(w[i])), uint32_t(uint64_t(w[i]) >> 32));
  return h;
}

}  // namespace

bool matched_style_cache::make_key(const applied_style_list& list, const element* e, view* v, const style* doc_style,
                                   key& out) {
  if (list.has_unshared || list.state_entries.size()) return false;
  key_writer w(out);
  if (!w.put(uintptr_t(e->tag._v)) || !w.put(uintptr_t(e->layout_type())) || !w.put(uintptr_t(v)) ||
      !w.put(uintptr_t(doc_style)) || !w.put(uintptr_t(list.flags)) || !w.put(uintptr_t(list.pseudo_elements)) ||
      !w.put(uintptr_t(list.entries.size())))
    return false;
  for (const applied_style_list::entry& en : list.entries) {
    style_prop_bag* b = en.bag.ptr();
    // The bag kinds that never change under a key: shared computed
    // records, rules (by their declaration list) and plain declaration
    // lists. A run-time style map changes in place.
    bool ok = w.put(uintptr_t(b)) && w.put(uintptr_t(en.parts) | (uintptr_t(en.outer) << 32)) && w.put(en.word);
    if (!ok) return false;
    if (b->is_style()) {
      if (static_cast<const style*>(b)->unshared) return false;
    } else if (b->is_rule()) {
      ok = w.put_list(static_cast<const style_def*>(b)->properties.ptr());
    } else if (b->is_prop_list() && !b->is_prop_map()) {
      ok = w.put_list(static_cast<const style_prop_list*>(b));
    } else {
      return false;
    }
    if (!ok) return false;
  }
  out.hash = hash_words(out.words, out.count);
  return true;
}

void matched_style_cache::drop_if_stale() {
  const uint32_t now = style_bag_generation();
  if (now == generation_) return;
  generation_ = now;
  clear();
}

style* matched_style_cache::find(const key& k, bool* takes_parent_values) {
  drop_if_stale();
  if (!slots_.size()) return nullptr;
  const slot& s = slots_[int(k.hash % uint32_t(slot_count))];
  if (!s.result || s.hash != k.hash || s.words.size() != k.count) return nullptr;
  if (std::memcmp(s.words.head(), k.words, sizeof(uintptr_t) * size_t(k.count)) != 0) return nullptr;
  *takes_parent_values = s.takes_parent_values;
  return s.result.ptr();
}

void matched_style_cache::keep(const key& k, const applied_style_list& list, style* doc_style, style* result,
                               bool takes_parent_values) {
  drop_if_stale();
  if (!slots_.size()) slots_.size(slot_count);
  slot& s = slots_[int(k.hash % uint32_t(slot_count))];
  s.words.size(k.count);
  std::memcpy(s.words.head(), k.words, sizeof(uintptr_t) * size_t(k.count));
  s.hash = k.hash;
  s.held.clear();
  for (const applied_style_list::entry& en : list.entries) {
    s.held.push(en.bag);
    if (en.bag->is_rule())
      s.held.push(tool::handle<style_prop_bag>(static_cast<style_def*>(en.bag.ptr())->properties.ptr()));
  }
  s.doc_style = doc_style;
  s.result = result;
  s.takes_parent_values = takes_parent_values;
}

void matched_style_cache::clear() { slots_.clear(); }

}  // namespace html
