// The values a computed style record holds beside plain scalars: the flow
// value, easing records, transitions, animated effects, transform lists,
// filter lists and the list of CSS-declared handlers (gradients have a
// header of their own, html_gradient.h).
//
// These are what the style record needs of them: their data, their
// copying, their comparison and their hash. Reading them from style values,
// interpolating and drawing them is the work of the property values, the
// animators and the painting code, which extend the classes here in place.
// A class whose comparison is identity (transform steps) hashes by identity
// too; a class that compares by content hashes by content, so equal records
// always hash alike.
#pragma once

#include <cstdint>

#include "engine/gool/gool_affine.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_filter.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

class view;
class document;
class element;
class element_context;

// The hash of an object compared by identity.
inline uint32_t identity_hash(const void* p) { return tool::key_traits<uint64_t>::hash(uint64_t(uintptr_t(p))); }

// --- flow -------------------------------------------------------------------------------
// The "flow" value: a flow code (or the inherit marker) and, for a grid
// template or a "row", "columns" or "grid" call, its parameters.
struct flow_v {
  tool::handle<tool::function_value> params;
  tool::int_v code;

  bool operator==(const flow_v& o) const;
  uint32_t hash() const;

  // Reading (html_flow_values.cpp); a refused value leaves the flow as it
  // was.
  // The code alone: the inherit marker, a "flow" keyword (any case) or an
  // enumerated value of the "flow" table, or an integer as it stands.
  bool parse_keyword(const tool::value& v);
  // One value: "row(...)" and "grid(...)" (code 5) and "columns(...)" (13)
  // keep the call as the parameters; an array is read as a list; anything
  // else as a keyword.
  bool parse(const tool::value& v);
  // A whole declaration: one item as parse; several make a grid template
  // (code 5, a "grid" call whose parameters are the rows: each quoted row
  // split at spaces into integers and names, any other item an empty row).
  bool parse_list(tool::slice<tool::value> items);
};

// --- easing -----------------------------------------------------------------------------
namespace ease {
// The inner control points of a cubic Bezier from (0, 0) to (1, 1); all
// zero unless the record is a cubic-bezier easing.
struct ease_params {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A curve: (parameters, t elapsed, b start, k change, d duration) to the
// eased value. The engine calls every curve with b = 0, k = 1 and d = 1,
// so t is the progress and the answer the eased progress.
using function = float (*)(const ease_params& p, float t, float b, float k, float d);

// The easing record copied into transition and animation records: a curve
// (null: the record names no easing), a flag that plays it backwards
// (k - f(d - t, 0, k, d) + b) and the curve's parameters. Plain value,
// owning nothing; the curves and the reader are html_easing.h's.
struct ease_function {
  function fn = nullptr;
  uint8_t reversed = 0;
  ease_params parameters;

  ease_function() = default;
  // The function and the flag, the parameters zero.
  ease_function(function f, bool rev) : fn(f), reversed(rev ? 1 : 0) {}
  bool is_null() const { return fn == nullptr; }
  // The curve of the name "inherit" (recognised by its function).
  bool is_inherit() const;
  // A copy, except that a null or "inherit" record gives "ease"
  // (quad-in-out), not reversed.
  static ease_function or_default(const ease_function& r);
  // Same curve and flag, and the parameters equal as floats (a NaN
  // parameter never compares equal).
  bool operator==(const ease_function& o) const;
  uint32_t hash() const;
};
}  // namespace ease

// --- transitions ------------------------------------------------------------------------
// One property's transition.
struct transition_item {
  int32_t property = 0;
  ease::ease_function timing;
  uint32_t duration = 0;  // milliseconds
  uint32_t delay = 0;     // milliseconds
  ease::ease_function out_timing;
  int32_t out_duration = -1;
  int32_t out_delay = -1;

  bool operator==(const transition_item& o) const;
  uint32_t hash() const;
};

// The transitions of a style: one item per property id, and the four
// longhand declarations as written.
class transition_def : public tool::resource {
 public:
  transition_def() = default;
  ~transition_def() override = default;

  // The one shared empty definition that "transition: none" installs.
  static transition_def* none_instance();

  tool::dictionary<uint32_t, transition_item> items;
  tool::value delay;
  tool::value duration;
  tool::value property;
  tool::value timing_function;
};

// A named effect played on a change of the element (from the pool of
// equal effects of the property values).
class animated_effect : public tool::resource, public transition_item {
 public:
  animated_effect() = default;
  // The item's timing, no effect yet.
  explicit animated_effect(const transition_item& t) : transition_item(t) {}
  animated_effect(const animated_effect&) = default;

  // 0 none; the codes of effect_code_from_name (html_transitions.h).
  int32_t effect = 0;
  bool operator==(const animated_effect& o) const { return effect == o.effect && transition_item::operator==(o); }
  uint32_t hash() const { return tool::hash_combine(uint32_t(effect), transition_item::hash()); }
};

// --- transforms -------------------------------------------------------------------------
// One step of a "transform" list. The step kinds (rotation, translation,
// scaling ...) derive from it.
class transform_t : public tool::resource {
 public:
  // Steps of the same kind with the same values; the base compares by
  // identity (and so hashes by it).
  virtual bool equal(const transform_t& other) const { return this == &other; }
  virtual uint32_t hash() const { return identity_hash(this); }
  // An independent copy of the step.
  virtual tool::handle<transform_t> clone() const = 0;
  // The matrix combined with this step, lengths evaluated for the element
  // in the context's view; a step kind without a geometric effect leaves
  // it as it is.
  virtual gool::affine_mtx apply(element* e, element_context* ctx, const gool::affine_mtx& m) const { return m; }
  // The step kind: 0 translation, 1 rotation, 2 scaling, 3 skew, 4 matrix;
  // -1 for a step of no kind of its own.
  virtual int kind() const { return -1; }
  // The step as the CSS function text the style parser reads back
  // (html_transform_steps.h gives each kind's form); empty for no kind.
  virtual tool::ustring& to_string(tool::ustring& out) const {
    out = tool::ustring();
    return out;
  }
  // A new step of the same kind that changes nothing (no turn, scale 1,
  // no skew, a move by 0 pixels, the identity matrix); null for no kind.
  virtual tool::handle<transform_t> neutral() const { return nullptr; }
  // Sets this fresh step between `from` and `to` (both of this kind) at
  // progress t: angles and factors linearly, a move in the element's
  // pixels; a rotation keeps its own origin and a matrix its values. A
  // step another list shares is never changed.
  virtual void interpolate(element* e, element_context* ctx, const transform_t& from, const transform_t& to, double t) {
  }
  // The step as a function value named after its CSS function; undefined
  // for no kind.
  virtual tool::value& to_value(tool::value& out) const {
    out.clear();
    return out;
  }
};

class transforms : public tool::resource {
 public:
  transforms() = default;
  ~transforms() override = default;

  // A new list holding a clone of every step, in order.
  tool::handle<transforms> clone() const;
  // A new list of the neutral step of every step, in order.
  tool::handle<transforms> neutral() const;
  // The same number of steps, of the same kind pair by pair: what an
  // animation between the two can interpolate step by step.
  bool compatible(const transforms& o) const;
  // The same number of steps, each equal to its counterpart.
  bool operator==(const transforms& o) const;
  uint32_t hash() const;
  // An array (units 0) of the steps' values in list order; an empty list
  // gives an empty array.
  tool::value& to_value(tool::value& out) const;

  tool::array<tool::handle<transform_t>> items;
};

// --- filters, gradients, handlers ---------------------------------------------------------
// A "filter" or "backdrop-filter" declaration: its function values as
// they were read.
// A null handle means the property is not set; an empty list is "none".
class filter_list : public tool::resource {
 public:
  bool operator==(const filter_list& o) const;
  uint32_t hash() const;
  // Lets go of what the handle held and gives it a new empty list.
  static void reset_list(tool::handle<filter_list>& h) { h = new filter_list; }
  tool::array<tool::value> items;
};

// A "filter" declaration: a none marker anywhere gives an empty list at
// once (the items before it are not kept). Otherwise every item must be a
// filter function with fitting arguments - blur(length);
// brightness/contrast/grayscale/opacity/saturate/sepia(number or
// percentage); hue-rotate(angle); invert(anything); drop-shadow(two to four
// lengths, the integer 0 counting as one, and at most one colour) - and
// the handle gets a new list of the items. False, the handle unchanged, at
// the first other item; an empty list of items changes nothing.
bool parse_filter_list(tool::handle<filter_list>& h, tool::slice<tool::value> items);
// A new list holding copies of the items in order; null for no items.
tool::handle<filter_list> filter_list_from_values(tool::slice<tool::value> items);

// The image transformation of an image layer: the first bitmap filter of
// the chain, and the flag the "~" marker of the declaration sets.
struct image_transformation {
  tool::handle<gool::image_filter> filter;
  int32_t word = 0;

  // The same filter, or equal filters (the filter's own comparison).
  bool operator==(const image_transformation& o) const;
  uint32_t hash() const { return tool::hash_combine(filter ? 1u : 0u, uint32_t(word)); }
};

// The handlers a style declares ("aspect"), in declaration order. Each
// handler is a name, the URL of the module that defines it (empty when none
// is given) and the parameters the declaration gives it (a map; undefined
// for none).
//
// These are data taken from style sheets, never code: whoever runs them
// (the window's script binding) resolves a name as a function of the
// document's scripts and calls it - never evaluating the name as script
// text - and loads a module only under the document's trust rules
// (html_trust.h), as it would load any script the document names.
class handler_list : public tool::resource {
 public:
  struct item {
    tool::string name;  // UTF-8, compared exactly
    tool::string url;
    tool::value params;
    bool operator==(const item& o) const { return name == o.name && url == o.url && params == o.params; }
  };
  handler_list() = default;
  handler_list(const handler_list&) = default;
  tool::array<item> items;
};

// A record's handler list: the items, shared with the record it was copied
// from until it changes (copy on write), and `owned`, set once this list
// holds items of its own. Copying shares the items and clears `owned` in
// the copy only; a change copies the items first whenever another list
// holds them too, the one copied from included.
//
// The names, module URLs and parameters come from style sheets and stay
// data here. Whoever binds them to script must resolve a name as a
// function (a global name or a dotted path), never evaluate it as script
// text, and load a module only as the document's trust allows
// (html_trust.h): an untrusted document's sheet names no native or
// file-system module.
struct handler_list_v {
  tool::handle<handler_list> items;
  uint32_t owned = 0;

  handler_list_v() = default;
  handler_list_v(const handler_list_v& o) : items(o.items), owned(0) {}
  handler_list_v& operator=(const handler_list_v& o) {
    items = o.items;
    owned = 0;
    return *this;
  }
  // The first item of the name (exact bytes) and its index; null (index
  // -1) when there is none or no items at all.
  const handler_list::item* find(const tool::string& name, int& index) const;
  // Adds a handler, or replaces the one of the same name whose parameters
  // differ, at its position; equal parameters change nothing (whatever the
  // URL). The first change of a list that does not own its items gives it
  // a copy of them, so a record it was copied from keeps its own list.
  void set(const handler_list::item& it);
  bool operator==(const handler_list_v& o) const { return items.ptr() == o.items.ptr(); }
  uint32_t hash() const { return identity_hash(items.ptr()); }
};

}  // namespace html
