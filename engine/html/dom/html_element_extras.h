// Per-element extra data: the few elements that need one more piece of
// information (a source line, a template's content, a value handed over for
// later pick-up, markup text, the sequence id of a style source) keep it in
// small typed holders in their `extras` list, found by class. The assigned
// style set has a field of its own (`style_set`).
//
// Each holder class is its own class family (tool::resource_x): a find for
// one class never sees a holder of another.
#pragma once

#include <cstdint>

#include "engine/html/css/html_css_definitions.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

// The source line of a SCRIPT, STYLE or stylesheet LINK element's start tag.
class line_no_holder : public tool::resource_x<line_no_holder> {
 public:
  int32_t line = 0;
};

// A template element's content.
class fragment_holder : public tool::resource_x<fragment_holder> {
 public:
  // The fragment's script objects go with the element's.
  void on_context_release(void* reason) override {
    if (fragment) fragment->on_context_release(reason);
  }
  tool::handle<document_fragment> fragment;
};

// The sequence id of a STYLE or stylesheet LINK element in its document.
class sequential_id_holder : public tool::resource_x<sequential_id_holder> {
 public:
  tool::string id;
};

// A value handed to the element for later pick-up.
class value_holder : public tool::resource_x<value_holder> {
 public:
  tool::value value;
};

// Markup text given to the element.
class html_holder : public tool::resource_x<html_holder> {
 public:
  tool::ustring text;
};

// A style change waiting for the element's view: the update kind it needs
// (element::flush_pending_style_update).
class pending_style_update : public tool::resource_x<pending_style_update> {
 public:
  int kind = 0;
};

// The style set assigned to an element (by its "styleset" attribute) and
// the keyframes that come with it.
class style_set_holder : public tool::resource {
 public:
  tool::string name;  // the part after "#"
  tool::string url;   // the style sheet that defines the set
  uint8_t important = 0;
  // The set once it has been found (html::resolve_style_set).
  tool::handle<style_bag> set;
  tool::handle<html::keyframes> keyframes;
  // The element the holder was made for.
  html::element* element = nullptr;
};

// Style variables set on the element itself (by scripts), found before
// those of its styles.
class style_vars_holder : public tool::resource_x<style_vars_holder> {
 public:
  named_value_map vars;
};

// Calls `visit` on each holder of class H in `extras()`, first to last, until
// one answers true; answers whether one did.
template <class H, class F> bool each_holder(const element* e, F&& visit) {
  for (const tool::handle<tool::resource>& x : e->extras())
    if (x->is_of_type(H::class_id()) && visit(static_cast<H*>(x.ptr()))) return true;
  return false;
}

// The first holder of class H in the kept extras; with `make`, a new one
// appended when there is none (else null then).
template <class H> H* holder_of(element* e, bool make) {
  H* found = nullptr;
  each_holder<H>(e, [&](H* h) {
    found = h;
    return true;
  });
  if (!found && make) {
    found = new H;
    e->kept_extras().push(found);
  }
  return found;
}

// --- writers and readers ----------------------------------------------------------------------
void add_line_no(element* e, int32_t line);
// The line of the first line-number holder; null without one.
tool::int_v line_no_of(const element* e);
void add_sequential_id(element* e, const tool::string& id);
// The first sequence id, or empty.
tool::ustring sequential_id_of(const element* e);
void add_html_text(element* e, const tool::ustring& text);
// The first markup text, or empty.
tool::ustring html_text_of(const element* e);
// The first template content fragment, or null.
document_fragment* fragment_of(const element* e);

// The kind of the pending style update, -1 without one; noting one keeps
// the larger of the kinds; dropping removes the record.
int pending_style_update_of(const element* e);
void note_pending_style_update(element* e, int kind);
void drop_pending_style_update(element* e);

// Appends a value holder with a copy of the value.
void attach_value(element* e, const tool::value& v);
// Removes every value holder of the element, from the last to the first.
void drop_value_holders(element* e);
// Asks `selects` (bool (value_holder*)) about each value holder, first to
// last; at the first it accepts, every value holder goes and the answer is
// true. When it accepts none (or there is none), false and nothing changes.
template <class F> bool drop_values_if(element* e, F&& selects) {
  if (!each_holder<value_holder>(e, selects)) return false;
  drop_value_holders(e);
  return true;
}
// Copies out the first held value and drops every value holder; false (and
// nothing dropped) when there is none.
bool take_value(element* e, tool::value& out);

// The element's own style variables; with `create`, a holder is added
// when it has none (else null then).
named_value_map* own_style_vars(element* e, bool create);

// Gives the element a fresh style-set holder with the name, URL and mark,
// made for the element; the holder it had goes. Answers the new holder.
style_set_holder* assign_style_set(element* e, const tool::string& name, const tool::string& url, bool important);
// The same with a style bag built elsewhere (the script reactor's) as the
// set, without a name or URL.
style_set_holder* assign_style_bag(element* e, style_bag* bag);
// Gives the element a fresh holder with the keyframes and no names.
void assign_keyframes(element* e, html::keyframes* k);
// Takes the holder instead of one the element took over from another
// element; the element's own holder, or none, stays.
void replace_taken_style_set(element* e, style_set_holder* h);

}  // namespace html
