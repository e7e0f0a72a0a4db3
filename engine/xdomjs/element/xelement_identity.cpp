// Element members that tell what an element is and read and change its
// attributes, states, size and value, and hand out its companions.
#include <cctype>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode_budget.h"
#include "engine/xdomjs/element/xattributeslist.h"
#include "engine/xdomjs/element/xclasslist.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/element/xstyle.h"

namespace dvjs {

namespace {

// Names are read in place from the script's string: no copy is kept.
html::symbol_v attribute_symbol(const script_text& name) { return html::symbol_v(gool::symbol_of(name.chars()).id()); }

// The one path for the class, id, name and lang setters, so that each of them goes through the
// budget. The context's view is handed on as it is, and it may be null.
void set_named_attr(xcontext& c, html::element* e, html::symbol_v name, const tool::ustring& v) {
  set_attr_within_budget(c, e, name, v, c.get_view());
}

// Shared by the disabled, readonly and checked setters. It changes the element's state bit through
// the view and writes no attribute itself.
void set_state_bit(xcontext& c, html::element* e, html::ui_state bit, bool on) {
  if (on)
    e->set_state(c.get_view(), bit);
  else
    e->clear_state(c.get_view(), bit);
}

// A size of the element's first behavior, else its laid-out size in
// device-independent pixels.
float element_size(xcontext& c, html::element* e, bool width) {
  // A behavior's own size wins over layout and is returned as the behavior gave it, with no
  // resolution conversion. Only the head of the behavior chain is asked, and only when there is a
  // view; if it declines, the laid-out size is used.
  html::view* v = c.get_view();
  float kept = 0;
  if (v && e->behaviors &&
      (width ? e->behaviors->get_width_attr(*v, e, kept) : e->behaviors->get_height_attr(*v, e, kept)))
    return kept;
  // Reads the layout data as it stands; an element that has none yet reports 0 for both sizes.
  const gool::geom::size_t<int> dim = e->ldata ? e->ldata->dim : gool::geom::size_t<int>(0, 0);
  gool::geom::size_t<int> ppi = v ? v->get_ppi() : gool::geom::size_t<int>(96, 96);
  // Keeps the division below away from zero. One bad axis resets both to 96, which makes a device
  // pixel equal to a DIP. With a valid 144 ppi, a width of 150 pixels gives 150 * 96 / 144 = 100.
  if (ppi.x <= 0 || ppi.y <= 0) ppi = gool::geom::size_t<int>(96, 96);
  return width ? float(dim.x) * 96.f / float(ppi.x) : float(dim.y) * 96.f / float(ppi.y);
}

// Only the first behavior can take a size. Without a behavior or a view the call does nothing: no
// style or attribute is written in its place.
void set_element_size(xcontext& c, html::element* e, const tool::value& v, bool width) {
  html::view* view = c.get_view();
  if (!e->behaviors || !view) return;
  const float size = float(v.get_double(0.0));
  if (width)
    e->behaviors->set_width_attr(*view, e, size);
  else
    e->behaviors->set_height_attr(*view, e, size);
}

}  // namespace

tool::string element_string_tag(xcontext&, element_ref self) { return self->to_string(); }

tool::ustring element_get_class_name(xcontext&, element_ref self) { return self->attributes.get(html::ATTR_CLASS); }
void element_set_class_name(xcontext& c, element_ref self, tool::ustring v) {
  set_named_attr(c, self, html::ATTR_CLASS, v);
}
tool::ustring element_get_id(xcontext&, element_ref self) { return self->attributes.get(html::ATTR_ID); }
void element_set_id(xcontext& c, element_ref self, tool::ustring v) { set_named_attr(c, self, html::ATTR_ID, v); }
tool::ustring element_get_name(xcontext&, element_ref self) { return self->attributes.get(html::ATTR_NAME); }
void element_set_name(xcontext& c, element_ref self, tool::ustring v) { set_named_attr(c, self, html::ATTR_NAME, v); }

tool::string element_tag(xcontext&, element_ref self) { return html::tag::symbol_name(self->tag); }

// Upper-cases ASCII letters only, by range and not by locale, so "my-tag2" becomes "MY-TAG2" and
// other bytes pass through untouched.
tool::string element_tag_name(xcontext&, element_ref self) {
  tool::string s = html::tag::symbol_name(self->tag);
  tool::string r;
  for (char ch : s.chars()) r += char(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  return r;
}

// Gives the primary language only: copying stops at the first '-' and ASCII letters are lowered,
// so "EN-us" yields "en". The setter below stores its text whole, so what is read can be shorter
// than what was written.
tool::string element_lang(xcontext&, element_ref self) {
  const tool::string lang(self->get_lang());
  tool::string r;
  for (char ch : lang.chars()) {
    if (ch == '-') break;
    r += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  }
  return r;
}

void element_set_lang(xcontext& c, element_ref self, tool::ustring v) { set_named_attr(c, self, html::ATTR_LANG, v); }

// Sources are tried in a fixed order: the behaviors along their chain, then the element itself,
// then the attribute or text. The first one that returns true ends the search, so a behavior
// earlier in the chain hides the later ones.
tool::value element_get_value(xcontext& c, element_ref self) {
  html::element* e = self;
  if (html::view* v = c.get_view()) {
    e->ensure_style_for(v, nullptr);
    for (html::ctl* b = e->behaviors.ptr(); b; b = b->next.ptr()) {
      tool::value out;
      if (b->get_value(*v, e, out)) return out;
    }
    tool::value own;
    if (e->get_value(v, own, false)) return own;
  }
  // Reached without a view, or when nothing above answered. An input then shows its "value"
  // attribute, any other element its text.
  if (e->tag.val() == html::tag::T_INPUT) return tool::value(e->attributes.get(html::ATTR_VALUE));
  return tool::value(e->get_text());
}

// Offers the value in the same order as the getter: behaviors, the element itself, then the
// attribute or text. Behaviors and the element receive the original value with its type; only the
// fallbacks use the text form.
void element_set_value(xcontext& c, element_ref self, tool::value val) {
  html::element* e = self;
  html::view* v = c.get_view();
  // Undefined and null both count as empty text. A number 42 becomes "42", which makes units 2.
  const bool empty = val.is_undefined() || val.is_null();
  const tool::ustring text = empty ? tool::ustring() : val.is_string() ? val.get_string() : val.to_string();
  // The value lands in the tree as a control's text, an input's or
  // option's "value" or the element's text: each asks the budget for what
  // it adds first (an empty text only takes away), and what the element
  // then holds is charged.
  const size_t units = size_t(text.length());
  auto require_text_room = [&] {
    if (units) require_room(c, html::text_footprint(nullptr, units));
  };
  if (v) {
    e->ensure_style_for(v, nullptr);
    // One check ahead of the loop covers whichever behavior accepts the value, since by the time
    // set_value returns true the text is already in place.
    if (e->behaviors) require_text_room();
    for (html::ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
      if (b->set_value(*v, e, val)) {
        // The whole subtree is charged, not just this node, because the behavior may have put the
        // text into children.
        charge_subtree(c, e);
        return;
      }
    if (e->tag.val() == html::tag::T_INPUT || e->tag.val() == html::tag::T_OPTION)
      require_attr_room(c, e, html::ATTR_VALUE, units);
    // Text content is replaced below, where the script objects of the
    // children it removes are let go of.
    if (e->set_value(v, val, true)) {
      charge_node(c, e);
      return;
    }
  }
  // This fallback covers inputs only. An option that did not take the value above gets it as text
  // content.
  if (e->tag.val() == html::tag::T_INPUT) {
    set_attr_within_budget(c, e, html::ATTR_VALUE, text, v);
    return;
  }
  require_text_room();
  // The children must be noted before set_text, which removes them; afterwards they could no
  // longer be reached from the element.
  taken_out out(c);
  out.note_children(e);
  e->set_text(text.chars(), v);
  charge_subtree(c, e);
}

JSValue element_style(xcontext& c, element_ref self) { return style_object_of(c, self); }

// An element outside any document has no state object and gives null.
JSValue element_state(xcontext& c, element_ref self) {
  if (!self->get_document()) return JS_NULL;
  return companion_object(c, class_ids::element_state, self);
}

// The existence test keeps a missing attribute (null) apart from one that is present with an empty
// value.
JSValue element_get_attribute(xcontext& c, element_ref self, const script_text& name) {
  const html::symbol_v sym = attribute_symbol(name);
  if (!self->attributes.exists(sym)) return JS_NULL;
  return c.to_js(self->attributes.get(sym));
}

// Names come in the order the attribute bag holds them, each turned back from its symbol to text.
tool::array<tool::string> element_get_attribute_names(xcontext&, element_ref self) {
  tool::array<tool::string> names;
  for (const html::attribute_bag::item& it : self->attributes.items)
    names.push(gool::symbol_name(gool::symbol(it.name._v)));
  return names;
}

// Returns false and leaves the account alone when there was no such attribute. An element without
// an account has nothing to recharge.
bool element_remove_attribute(xcontext& c, element_ref self, const script_text& name) {
  const bool removed = html::remove_attr(self, attribute_symbol(name), c.get_view());
  // what the value took leaves the account it was charged to
  if (removed && self->account) html::recharge(self->account, self);
  return removed;
}

// Layout is brought up to date before the attribute changes; the result is that of the budgeted
// setter.
bool element_set_attribute(xcontext& c, element_ref self, const script_text& name, tool::ustring value) {
  self->ensure_layout(c.get_view());
  return set_attr_within_budget(c, self, attribute_symbol(name), value, c.get_view());
}

JSValue element_class_list(xcontext& c, element_ref self) { return class_list_object(c, self); }

bool element_has_attributes(xcontext&, element_ref self) { return self->attributes.size() > 0; }
bool element_has_attribute(xcontext&, element_ref self, const script_text& name) {
  return self->attributes.exists(attribute_symbol(name));
}

JSValue element_attributes(xcontext& c, element_ref self) { return attribute_list_object(c, self); }

// Reads the state bit, not an attribute of that name.
bool element_get_disabled(xcontext&, element_ref self) { return (self->get_state() & html::STATE_DISABLED) != 0; }
void element_set_disabled(xcontext& c, element_ref self, bool v) { set_state_bit(c, self, html::STATE_DISABLED, v); }
bool element_get_readonly(xcontext&, element_ref self) { return (self->get_state() & html::STATE_READ_ONLY) != 0; }
void element_set_readonly(xcontext& c, element_ref self, bool v) { set_state_bit(c, self, html::STATE_READ_ONLY, v); }
bool element_get_checked(xcontext&, element_ref self) { return self->has_state(html::STATE_CHECKED); }
void element_set_checked(xcontext& c, element_ref self, bool v) { set_state_bit(c, self, html::STATE_CHECKED, v); }

float element_get_width(xcontext& c, element_ref self) { return element_size(c, self, true); }
void element_set_width(xcontext& c, element_ref self, tool::value v) { set_element_size(c, self, v, true); }
float element_get_height(xcontext& c, element_ref self) { return element_size(c, self, false); }
void element_set_height(xcontext& c, element_ref self, tool::value v) { set_element_size(c, self, v, false); }

// An empty value and one starting with '#' are returned as written, so "#logo" stays "#logo".
// Anything else is resolved against the document's URL, or returned unresolved when there is no
// document. The length test must stay first, as it guards the read of the first character.
tool::string element_get_src(xcontext&, element_ref self) {
  const tool::string src(self->attributes.get(html::ATTR_SRC));
  if (!src.length() || src.chars()[0] == '#') return src;
  html::document* d = self->get_document();
  if (!d) return src;
  return html::resolve_url(src.chars(), d->get_url().src.chars());
}

// Room is asked for while the old value is still in place, ahead of the removal.
void element_set_src(xcontext& c, element_ref self, tool::string v) {
  const tool::ustring value = tool::utf8_to_ustring(v.chars());
  require_attr_room(c, self, html::ATTR_SRC, size_t(value.length()));
  self->ensure_layout(c.get_view());
  // the old value goes first, so the same URL again still loads again
  self->attributes.remove(html::ATTR_SRC);
  html::set_attr(self, html::ATTR_SRC, value, c.get_view());
  // The attribute was set directly and not through set_attr_within_budget, so the charge has to be
  // made here.
  charge_node(c, self);
}

// Returns the point unchanged and uses neither the context nor the element.
point_f element_test_method(xcontext&, html::element*, point_f p) { return p; }

}  // namespace dvjs
