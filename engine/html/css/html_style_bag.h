// html::style_bag: the rules and definitions of a set of style sheets;
// html::doc_style_bag is the one a document owns.
//
// A bag keeps
//   - its rules: the rightmost html::style_def of every selector of every
//     rule set, in the order they were added, numbered by the bag's rule
//     counter (the first rule of a bag is 1);
//   - the attribute symbols any selector of its rules tests, so that a
//     change of another attribute needs no restyle, and the symbols that
//     it or any of its named sets (at any depth) tests, rebuilt on demand
//     after any bag changed: most attribute changes are answered by that
//     one table instead of a walk through every set;
//   - what a change of each class word, id and attribute its selectors
//     test reaches (html_change_reach.h), rebuilt on demand likewise;
//   - an index of its rules by the tag, id or class they require
//     (html_rule_index.h), rebuilt on demand after the rules changed, so
//     that matching an element tries only the rules that can apply;
//   - three tables of named definitions: constants (@const; the first
//     definition of a name stays), mixins (@mixin; likewise) and keyframe
//     sets (@keyframes; a later one replaces an earlier one);
//   - its named style sets (@set), each a bag whose parent is this one;
//   - the sheets parsed into it, each with the object it caches for
//     painting.
// Constants and mixins are looked up in the bag, then up its parents.
//
// Threads: a bag belongs to the thread of the documents it styles (each
// thread has its own master bag); nothing here is locked.
#pragma once

#include "engine/html/base/html_asset.h"

#include <cstdint>

#include "engine/html/css/html_change_reach.h"
#include "engine/html/css/html_css_definitions.h"
#include "engine/html/css/html_rule_index.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/style/html_matched_style_cache.h"
#include "engine/html/style/html_shared_declarations.h"
#include "engine/html/style/html_style_pool.h"
#include "engine/tool/eval/tl_eval_names.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class applied_style_list;
class document;
class element;
class view;

// The bag answers the "@name" constants of the expressions compiled in it
// (media conditions, calc()).
// Scripts and extensions hold style bags through their asset record, which
// counts in the bag's own reference count.
class style_bag : public tool::resource,
                  public tool::weakable,
                  public tool::eval::const_resolver,
                  public dravin::om::asset<style_bag> {
 public:
  int32_t asset_add_ref() override { return add_ref(); }
  int32_t asset_release() override { return release(); }
  // The class "StyleSet", without methods or properties.
  const dravin::om::passport* asset_get_passport() override {
    static dravin::om::passport pp{};
    pp.name = dravin::om::atom_of("StyleSet");
    return &pp;
  }

  // One named constant.
  class const_def : public tool::resource {
   public:
    tool::string name;
    // The single value, or an array (units 4) of several that is spread
    // into the value list wherever the constant is used.
    tool::value value;
    // The rule-order key where it was defined.
    tool::string origin_key;
    // The sheet it came from.
    tool::string url;
  };

  // A bag made by `creator` (the enclosing bag of a style set), or none.
  explicit style_bag(int flag = 0) : flag(flag) {}
  style_bag(style_bag* creator, int flag) : flag(flag), parent(creator) {}
  ~style_bag() override = default;

  // A parsed sheet: its URL and an object it caches for painting.
  struct sheet {
    tool::string url;
    tool::handle<tool::resource> cached;
  };

  // --- rules ---------------------------------------------------------------------------
  // Numbers the rule from the counter and gives it the order key, the
  // property list and the bag's level; appends it; records the attributes
  // its compounds test.
  void add_rule(const tool::string& order_key, style_def* rule, style_prop_list* props);
  // The rule counter after an increment.
  int next_rule_number() { return ++rule_counter; }
  // Puts the rules in cascade order (style_def::less).
  void sort_rules();
  // The index of the rules, rebuilt when any bag changed since.
  const rule_index& rules_index() const;
  // What a change of a class word, id or attribute reaches by the rules
  // of the bag and of its named sets (at any depth), rebuilt when any bag
  // changed since.
  const change_reach& change_reaches() const;
  // Drops the rules, then the constants, whose sheet URL starts with the
  // prefix (a style source about to be reloaded or dropped); answers how
  // many rules went.
  int remove_rules_from(const tool::string& url_prefix);
  // Becomes a copy of a base set: its rules (with the attributes they
  // test), named sets, constants and flag, one level above it. Keyframes
  // and mixins stay this bag's own.
  void copy_from(const style_bag& base);
  // Whether some selector of the bag tests the attribute.
  bool uses_attribute(int symbol) const;
  // Whether a selector of the bag or of its named sets (the last set
  // first) tests the attribute, and whether one tests it left of its
  // rightmost compound, so that a change reaches further elements.
  bool attribute_dependency(int symbol, bool& reaches_descendants) const;
  // The same answer found by walking the bag and its sets, without the
  // combined table.
  bool attribute_dependency_walk(int symbol, bool& reaches_descendants) const;

  // --- definitions ---------------------------------------------------------------------
  // A constant of one value, or of several (spread where used). Nothing
  // happens when the bag has a constant of the name.
  void define_const(const tool::ustring& name, const tool::value& v, const tool::string& origin_key,
                    const tool::string& url = tool::string());
  void define_const(const tool::ustring& name, tool::slice<tool::value> values, const tool::string& origin_key,
                    const tool::string& url = tool::string());
  // The constant's value from this bag or its parents; undefined when no
  // bag has it. Answers whether one was found.
  bool get_const(tool::value& out, tool::slice<char16_t> name) const;
  bool resolve(tool::slice<char16_t> name, tool::value& out) override { return get_const(out, name); }
  // Replaces a set of the same name.
  void add_keyframes(keyframes* k);
  // The set of that name in this bag, or null.
  tool::handle<keyframes> find_keyframes(const tool::ustring& name) const;
  // Ignored when the bag has a mixin of the name.
  void add_mixin(mixin* m);
  // The mixin from this bag or its parents, or null.
  tool::handle<mixin> find_mixin(const tool::ustring& name) const;

  // --- named sets ----------------------------------------------------------------------
  // Stores (replacing) a set under a non-empty name; this bag becomes its
  // parent.
  void add_set(const tool::string& name, style_bag* set);
  tool::handle<style_bag> find_set(const tool::string& name) const;

  // --- matching (html_style_sets.cpp) -----------------------------------------------------
  // Hands every rule of the bag that matches the element within the scope
  // to the list, in rule order (each counted in its hits): a rule for a
  // pseudo-element of an ordinary element only adds its kind to the list's
  // pseudo-element mask; a rule with span-class marks waits among the
  // marked entries; any other is added with all parts and the outer flag.
  // Answers the number of matching rules.
  int apply_rules(element* e, node* scope, applied_style_list& list, bool outer);
  // The sets that enclose the element, innermost first: the element's set
  // (named `set_name`) within its root - the topmost ancestor that names
  // the same set - then each enclosing ancestor's set within its own root;
  // from the first set whose root isolates its content (content-isolate 1)
  // on, the sets that follow are added as outer. True when one was found.
  bool apply_named_sets(element* e, view* v, applied_style_list& list, const tool::string& set_name);
  // The shared record of a scroll-bar part in a state: the rules whose
  // first attribute condition is the class `part` and whose required state
  // the given one holds, applied in order in the root element's context;
  // null when no rule names the part.
  tool::handle<style> part_style(ui_state state, const tool::string& part, element* root);

  // --- the pool of computed records -----------------------------------------------------------
  // The record an element should hold for a computed one: the pooled equal
  // record when `force` is set or the record has neither transitions nor
  // custom properties; otherwise a private copy that the pool never sees.
  tool::handle<style> shared_style(const style* tmpl, bool force);
  // "styles cached:%d allocated:%d" and the pool's statistics.
  void dump_styles() const;

  // Evaluates the media condition of every rule again for the document,
  // then those of the named sets; true as soon as one result changed.
  bool update_media(document* d);

  // Forgets the sheets, the rules and the named sets.
  virtual void clear();

  // --- fields --------------------------------------------------------------------------
  int flag;
  tool::array<sheet> sheets;
  tool::array<tool::handle<style_def>> rules;
  int rule_counter = 0;
  // The derivation level: a bag copied from another has its level plus one.
  uint32_t level = 0;
  tool::weak_handle<style_bag> parent;
  tool::hash_table<int, bool> selector_attributes{32};
  // The attributes tested left of a rightmost compound.
  tool::hash_table<int, bool> descendant_attributes{32};
  // Every attribute some selector of this bag or of a set within it tests,
  // as of the bag generation `tested_within_generation` (bags.cpp).
  mutable tool::hash_table<int, bool> tested_within{32};
  mutable uint32_t tested_within_generation = 0;
  // The rules by what they require, as of `indexed_generation` and
  // `indexed_count` rules.
  mutable rule_index indexed;
  mutable uint32_t indexed_generation = 0;
  mutable int indexed_count = -1;
  // The reaches of the rules, as of `reach_generation` and `reach_count`.
  mutable change_reach reaches;
  mutable uint32_t reach_generation = 0;
  mutable int reach_count = -1;
  tool::hash_table<tool::ustring, tool::handle<const_def>> constants{32};
  tool::hash_table<tool::ustring, tool::handle<mixin>> mixins{32};
  tool::hash_table<tool::ustring, tool::handle<keyframes>> keyframe_sets{32};
  tool::hash_table<tool::string, tool::handle<style_bag>> sets{32};
  style_pool pool{128};
  // The records of recent cascades by what they gathered.
  matched_style_cache matched;
  // The run-time declaration maps of the document's elements, equal ones
  // kept once.
  shared_declarations declarations;
};

// Counts the changes of the calling thread's bags' rules and sets.
uint32_t style_bag_generation();

// The calling thread's bag of the master style sheet, which the cascade
// and the documents fall back on (named sets, attribute dependencies);
// null until the thread's document that holds the master sheet registers
// it (html_master_styles.h).
style_bag* master_style_bag();
void set_master_style_bag(style_bag* bag);

// A document's bag also keeps what @import brought into the document: each
// imported sheet is read once, and every later import of it (from the same
// sheet, another sheet or another chain) parses the text read then; and the
// imports are counted, every import of a sheet once, up to max_imports.
class doc_style_bag : public style_bag {
 public:
  // The most imports one document takes. Real documents import a few
  // sheets; seven sheets of 247 bytes that import the next one ten times
  // each would make a million.
  static constexpr int max_imports = 256;

  explicit doc_style_bag(int flag) : style_bag(flag) {}
  // Every sheet, from the last to the first, drops what it caches.
  // Withdraws what was added on an element's behalf: the rules whose order
  // key starts with the element's sheet id (ids are of one width, the
  // parser adds its section letters behind them) and the sheet record
  // whose key ends with it.
  void remove_owned(const tool::string& owner_key);
  void drop_cached_renderings() {
    for (int i = sheets.size() - 1; i >= 0; --i) sheets[i].cached = nullptr;
  }
  // Forgets the imports too.
  void clear() override {
    style_bag::clear();
    imported.clear();
    imports = 0;
  }

  // The text each imported URL gave when it was read (empty when it could
  // not be read).
  tool::hash_table<tool::string, tool::ustring> imported{16};
  // The imports asked for, those past max_imports included.
  int imports = 0;
};

}  // namespace html
