// Style bags: rules, definitions, named sets and the pool of computed
// records.
#include "engine/html/css/html_style_bag.h"

#include <atomic>

#include "engine/html/style/html_style_record.h"

namespace html {

// --- rules ---------------------------------------------------------------------------------------

namespace {

// Counts the changes of the thread's bags' rules and sets (a bag and the
// bags it consults, the thread's master bag among them, are one thread's);
// a combined table built at another count is rebuilt before it answers.
// Starts at 1, so that a bag's table (built at 0) is stale until first
// built.
thread_local uint32_t bag_generation = 1;

void note_bag_changed() { ++bag_generation; }

}  // namespace

uint32_t style_bag_generation() { return bag_generation; }

void style_bag::add_rule(const tool::string& order_key, style_def* rule, style_prop_list* props) {
  if (!rule) return;
  note_bag_changed();
  rule->order = next_rule_number();
  rule->order_key = order_key;
  rule->properties = props;
  rule->level = level;
  rules.push(rule);
  // Every compound of the chain, the negations included: a change of any
  // attribute they test may change the match.
  tool::array<style_def*> pending;
  pending.push(rule);
  while (pending.size()) {
    style_def* d = pending.last();
    pending.pop(1);
    for (const attribute_condition& c : d->conditions) {
      bool created = false;
      bool& used = selector_attributes.get_or_create(c.attribute, created);
      if (created) used = true;
      // A compound left of the rightmost one matches an ancestor or an
      // earlier sibling: a change there reaches further elements.
      if (d != rule) descendant_attributes[c.attribute] = true;
    }
    if (d->previous) pending.push(d->previous.ptr());
    if (d->negation) pending.push(d->negation.ptr());
  }
}

void style_bag::sort_rules() {
  note_bag_changed();
  html::sort_rules(rules);
}

const rule_index& style_bag::rules_index() const {
  const uint32_t now = bag_generation;
  if (indexed_generation != now || indexed_count != rules.size()) {
    indexed.build(rules);
    indexed_generation = now;
    indexed_count = rules.size();
  }
  return indexed;
}

const change_reach& style_bag::change_reaches() const {
  const uint32_t now = bag_generation;
  if (reach_generation != now || reach_count != rules.size()) {
    // The rules of this bag and of the sets within it, at any depth.
    reaches.clear();
    tool::array<const style_bag*> pending;
    pending.push(this);
    for (int guard = 0; pending.size() && guard < 100000; ++guard) {
      const style_bag* b = pending.pop();
      reaches.add(b->rules);
      for (const tool::handle<style_bag>& set : b->sets.values())
        if (set) pending.push(set.ptr());
    }
    reach_generation = now;
    reach_count = rules.size();
  }
  return reaches;
}

namespace {
bool starts_with(const tool::string& s, const tool::string& prefix) {
  if (s.length() < prefix.length()) return false;
  for (int i = 0; i < prefix.length(); ++i)
    if (s[i] != prefix[i]) return false;
  return true;
}
}  // namespace

int style_bag::remove_rules_from(const tool::string& url_prefix) {
  note_bag_changed();
  int removed = 0;
  for (int i = rules.size() - 1; i >= 0; --i)
    if (rules[i] && starts_with(rules[i]->sheet_url, url_prefix)) {
      rules.remove(i);
      ++removed;
    }
  for (int i = constants.size() - 1; i >= 0; --i) {
    const tool::handle<const_def> c = constants.values()[i];
    if (c && starts_with(c->url, url_prefix)) constants.remove(tool::ustring(c->name));
  }
  return removed;
}

void doc_style_bag::remove_owned(const tool::string& owner_key) {
  note_bag_changed();
  for (int i = rules.size() - 1; i >= 0; --i)
    if (rules[i] && starts_with(rules[i]->order_key, owner_key)) rules.remove(i);
  const tool::string suffix = tool::string(" ") + owner_key;
  for (int i = sheets.size() - 1; i >= 0; --i) {
    const tool::string& key = sheets[i].url;
    if (key.length() >= suffix.length() &&
        key.chars()(int(key.length() - suffix.length()), int(key.length())) == suffix.chars())
      sheets.remove(i);
  }
}

void style_bag::copy_from(const style_bag& base) {
  if (&base == this) return;
  note_bag_changed();
  rules = base.rules;
  // The attributes the copied rules test come with them.
  selector_attributes.clear();
  descendant_attributes.clear();
  for (int i = 0; i < base.selector_attributes.size(); ++i) {
    int symbol = 0;
    if (base.selector_attributes.key_at(i, symbol)) selector_attributes[symbol] = base.selector_attributes.values()[i];
  }
  for (int i = 0; i < base.descendant_attributes.size(); ++i) {
    int symbol = 0;
    if (base.descendant_attributes.key_at(i, symbol))
      descendant_attributes[symbol] = base.descendant_attributes.values()[i];
  }
  sets.clear();
  for (int i = 0; i < base.sets.size(); ++i) {
    tool::string name;
    if (base.sets.key_at(i, name)) sets[name] = base.sets.values()[i];
  }
  constants.clear();
  for (const tool::handle<const_def>& c : base.constants.values())
    if (c) constants[tool::ustring(c->name)] = c;
  flag = base.flag;
  level = base.level + 1;
}

bool style_bag::uses_attribute(int symbol) const {
  bool used = false;
  return selector_attributes.find(symbol, used) && used;
}

bool style_bag::attribute_dependency(int symbol, bool& reaches_descendants) const {
  const uint32_t now = bag_generation;
  if (tested_within_generation != now) {
    // Every attribute of this bag and of the sets within it, at any depth.
    tested_within.clear();
    tool::array<const style_bag*> pending;
    pending.push(this);
    for (int guard = 0; pending.size() && guard < 100000; ++guard) {
      const style_bag* b = pending.pop();
      for (int i = 0; i < b->selector_attributes.size(); ++i) {
        int key = 0;
        if (b->selector_attributes.key_at(i, key) && b->selector_attributes.values()[i]) tested_within[key] = true;
      }
      for (const tool::handle<style_bag>& set : b->sets.values())
        if (set) pending.push(set.ptr());
    }
    tested_within_generation = now;
  }
  bool tested = false;
  if (!tested_within.find(symbol, tested) || !tested) return false;
  return attribute_dependency_walk(symbol, reaches_descendants);
}

bool style_bag::attribute_dependency_walk(int symbol, bool& reaches_descendants) const {
  if (uses_attribute(symbol)) {
    bool reach = false;
    reaches_descendants = descendant_attributes.find(symbol, reach) && reach;
    return true;
  }
  const tool::array<tool::handle<style_bag>>& nested = sets.values();
  for (int i = nested.size() - 1; i >= 0; --i)
    if (nested[i] && nested[i]->attribute_dependency_walk(symbol, reaches_descendants)) return true;
  return false;
}

// --- definitions ---------------------------------------------------------------------------------

void style_bag::define_const(const tool::ustring& name, const tool::value& v, const tool::string& origin_key,
                             const tool::string& url) {
  bool created = false;
  tool::handle<const_def>& slot = constants.get_or_create(name, created);
  if (!created) return;  // the first definition stays
  tool::handle<const_def> c = new const_def;
  c->name = tool::string(name);
  c->value = v;
  c->origin_key = origin_key;
  c->url = url;
  slot = c;
}

void style_bag::define_const(const tool::ustring& name, tool::slice<tool::value> values, const tool::string& origin_key,
                             const tool::string& url) {
  if (values.length == 1)
    define_const(name, values[0], origin_key, url);
  else
    define_const(name, tool::value::make_array(values, 4), origin_key, url);
}

bool style_bag::get_const(tool::value& out, tool::slice<char16_t> name) const {
  const tool::ustring key(name);
  // The chain of parents is walked as a loop; a set cannot be its own
  // ancestor, but the walk is bounded all the same.
  int guard = 0;
  for (const style_bag* b = this; b && guard < 1000; ++guard) {
    tool::handle<const_def> c;
    if (b->constants.find(key, c) && c) {
      out = c->value;
      return true;
    }
    b = b->parent.ptr();
  }
  out.clear();
  return false;
}

void style_bag::add_keyframes(keyframes* k) {
  if (!k) return;
  keyframe_sets[k->name] = k;
}

tool::handle<keyframes> style_bag::find_keyframes(const tool::ustring& name) const {
  tool::handle<keyframes> k;
  keyframe_sets.find(name, k);
  return k;
}

void style_bag::add_mixin(mixin* m) {
  if (!m) return;
  bool created = false;
  tool::handle<mixin>& slot = mixins.get_or_create(m->name, created);
  if (created) slot = m;
}

tool::handle<mixin> style_bag::find_mixin(const tool::ustring& name) const {
  int guard = 0;
  for (const style_bag* b = this; b && guard < 1000; ++guard) {
    tool::handle<mixin> m;
    if (b->mixins.find(name, m) && m) return m;
    b = b->parent.ptr();
  }
  return tool::handle<mixin>();
}

// --- named sets ----------------------------------------------------------------------------------

void style_bag::add_set(const tool::string& name, style_bag* set) {
  if (!TOOL_ASSERT(name.length()) || !set) return;
  note_bag_changed();
  sets[name] = set;
  set->parent = this;
}

tool::handle<style_bag> style_bag::find_set(const tool::string& name) const {
  tool::handle<style_bag> b;
  sets.find(name, b);
  return b;
}

namespace {

// The thread's: each thread that styles documents has a master bag of its
// own (html_master_styles.h).
tool::handle<style_bag>& master_bag() {
  thread_local tool::handle<style_bag> bag;
  return bag;
}

}  // namespace

style_bag* master_style_bag() { return master_bag(); }

void set_master_style_bag(style_bag* bag) { master_bag() = bag; }

// --- the pool ------------------------------------------------------------------------------------

tool::handle<style> style_bag::shared_style(const style* tmpl, bool force) {
  if (!tmpl) return tool::handle<style>();
  if (force || (!tmpl->transitions && tmpl->named_values.is_empty())) {
    if (style* s = pool.lookup(*tmpl)) return s;
  }
  // Records with transitions or custom properties stay the element's own.
  style* own = new style;
  own->assign(*tmpl);
  return own;
}

void style_bag::dump_styles() const { dump_style_pool(pool); }

void style_bag::clear() {
  note_bag_changed();
  sheets.clear();
  rules.clear();
  sets.clear();
}

}  // namespace html
