/*
 * Opens and closes list items and details blocks with no fields of its own: the element state
 * flags are the only record, read back by selector or flag test on each activation. For the lists,
 * mouse and key handlers settle on an item and pass it to the virtual activate_item, so the two
 * list kinds share their input code and differ in that one step. A details element goes from a
 * summary's click event, or from its attribute, straight to its flags. Activation and toggling
 * post an event after changing the flags; attaching and attribute changes post none.
 */
#include "engine/html/behaviors/lists/html_ctl_lists.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// Filled by init_list_behaviors; the get_behavior_name methods pass their slot to factory_name
// along with the literal name.
tool::handle<ctl_factory> the_expandable_factory;
tool::handle<ctl_factory> the_collapsible_factory;
tool::handle<ctl_factory> the_details_factory;

// Sets each bit on its own: setting several at once does nothing when one
// of them is there already.
void set_both(view& v, element* e, ui_state a, ui_state b) {
  e->set_state(&v, a);
  e->set_state(&v, b);
}

void post(view& v, element* e, uint32_t code) { v.post_event(event_behavior(e, e, code, 0), true); }

// Compares whole words, so "captions" does not match "caption". In "big caption" the second word
// spans 4 to 11, end excluded.
bool has_class_word(const element* e, tool::slice<char16_t> word) {
  const tool::ustring cls = e->attributes.get(symbol_v(ATTR_CLASS));
  const tool::slice<char16_t> all = cls.chars();
  uint32_t i = 0;
  while (i < all.length) {
    while (i < all.length && (all[i] == u' ' || all[i] == u'\t' || all[i] == u'\n' || all[i] == u'\r')) ++i;
    const uint32_t start = i;
    while (i < all.length && !(all[i] == u' ' || all[i] == u'\t' || all[i] == u'\n' || all[i] == u'\r')) ++i;
    // With trailing blanks the last round finds no word and start equals i; the test keeps that
    // empty range out of the comparison.
    if (i > start && all(int(start), int(i)) == word) return true;
  }
  return false;
}

// The tag decides first, then the role, with the style asked only when the attribute gives no
// text; the class word is the last resort.
bool is_caption(element* e) {
  if (e->tag.val() == tag::T_CAPTION) return true;
  tool::ustring role = e->attributes.get(symbol_v(ATTR_ROLE));
  if (!role.length()) e->get_attr_or_style(tool::make_slice("role"), role);
  return role == u"caption" || has_class_word(e, tool::make_slice(u"caption"));
}

element* child_with(view& v, element* list, const char16_t* selector) {
  return find_first(&v, list, tool::make_slice(selector), false, false);
}

}  // namespace

// --- the lists --------------------------------------------------------------------------------------

tool::string expandable_ctl::get_behavior_name() const {
  return factory_name(the_expandable_factory, "expandable-list");
}
tool::string collapsible_ctl::get_behavior_name() const {
  return factory_name(the_collapsible_factory, "collapsible-list");
}

// Writes the flags directly and restyles each child, posting no event. If the second and third of
// three children carry "default", only the second starts expanded.
bool expandable_ctl::attach(view& v, element* e) {
  bool found_default = false;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    const bool open =
        !found_default && c->attributes.exists(symbol_v(gool::symbol_of(tool::make_slice("default")).val()));
    if (open) found_default = true;
    c->state.remove(open ? STATE_COLLAPSED : STATE_EXPANDED);
    c->state.add(open ? STATE_EXPANDED : STATE_COLLAPSED);
    c->restyle(&v);
  }
  return true;
}

element* expandable_ctl::find_item(element* list, element* target) {
  for (element* t = target; t && t != list; t = t->parent_element()) {
    element* parent = t->parent_element();
    if (!parent) return t;
    // The grandparent test ties the caption to this list: a caption deeper down, such as one in a
    // list nested in an item's body, is passed over and the walk goes on upwards.
    if (is_caption(t) && parent->parent_element() == list) return parent;
  }
  return nullptr;
}

// The old item's collapse is posted before the new item's expand. A null item closes the open one
// and expands nothing.
void expandable_ctl::activate_item(view& v, element* list, element* item) {
  const tool::handle<element> current(child_with(v, list, u":root>:current"));
  const tool::handle<element> expanded(child_with(v, list, u":root>:expanded"));
  if (current && current != item) current->clear_state(&v, STATE_CURRENT);
  if (expanded) {
    // The open item stays open, and no event is posted for it.
    if (expanded == item) return;
    expanded->clear_state(&v, ui_state(STATE_EXPANDED) | ui_state(STATE_CURRENT));
    post(v, expanded, EVENT_COLLAPSE);
  }
  if (!item) return;
  set_both(v, item, STATE_EXPANDED, STATE_CURRENT);
  post(v, item, EVENT_EXPAND);
}

void collapsible_ctl::activate_item(view& v, element* list, element* item) {
  const tool::handle<element> expanded(child_with(v, list, u":root>:expanded"));
  const tool::handle<element> current(child_with(v, list, u":root>:current"));
  if (current && current != item) current->clear_state(&v, STATE_CURRENT);
  // Repeated activation alternates: the first expands the item, the second collapses it but leaves
  // it current, the third finds nothing expanded and opens it again. Without the null test, a null
  // item with nothing expanded would count as a match and be dereferenced.
  if (item && item == expanded) {
    set_both(v, item, STATE_COLLAPSED, STATE_CURRENT);
    post(v, item, EVENT_COLLAPSE);
    return;
  }
  if (current) current->clear_state(&v, ui_state(STATE_EXPANDED) | ui_state(STATE_CURRENT));
  if (!item) return;
  set_both(v, item, STATE_EXPANDED, STATE_CURRENT);
  post(v, item, EVENT_EXPAND);
}

// A press with the main button alone is reported handled wherever it lands in the list, even when
// no caption is hit and nothing changes.
bool expandable_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if ((evt.code_word != MOUSE_DOWN && evt.code_word != MOUSE_DOUBLE_CLICK) || !evt.is_first_button_only()) return false;
  if (element* item = find_item(e, evt.target.ptr())) {
    const tool::handle<element> hold(item);
    activate_item(v, e, item);
  }
  return true;
}

// Steps from the expanded item, not the current one, and does not wrap at either end. The arrows
// are used up even when there is nowhere to go.
bool expandable_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.code_word != KEY_DOWN) return false;
  if (evt.key_code != KEY_ARROW_DOWN && evt.key_code != KEY_ARROW_UP) return false;
  element* expanded = child_with(v, e, u":root>:expanded");
  // In a collapsible list whose open item was collapsed, the arrows therefore do nothing until a
  // press expands an item.
  if (!expanded) return true;
  const tool::handle<element> next(evt.key_code == KEY_ARROW_DOWN ? expanded->next_element_sibling()
                                                                  : expanded->prev_element_sibling());
  if (next) activate_item(v, e, next);
  return true;
}

// Reports both focus changes as handled and alters no state.
bool expandable_ctl::on_focus(view&, element*, event_focus& evt) {
  return evt.code_word == FOCUS_IN || evt.code_word == FOCUS_OUT;
}

// --- details ----------------------------------------------------------------------------------------

tool::string details_ctl::get_behavior_name() const { return factory_name(the_details_factory, "details"); }

namespace {

symbol_v open_attr() { return symbol_v(gool::symbol_of(tool::make_slice("open")).val()); }

// Absent: undefined; "false", "no" and "off": false; any other text true.
tool::value open_value(const element* e) {
  if (!e->attributes.exists(open_attr())) return tool::value();
  const tool::ustring v = e->attributes.get(open_attr());
  return tool::value(!(v == u"false" || v == u"no" || v == u"off"));
}

}  // namespace

bool details_ctl::attach(view& v, element* e) {
  const tool::value open = open_value(e);
  // Without the attribute the flags stay as they were, whereas its later removal collapses the
  // element.
  if (open.is_defined()) e->set_state(&v, open.get_bool() ? STATE_EXPANDED : STATE_COLLAPSED);
  return true;
}

// Follows the attribute one way only: toggle changes the flags without writing the attribute back,
// so the two can differ after a click.
void details_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  if (name.val() != open_attr().val()) return;
  const tool::value open = open_value(e);
  e->set_state(&v, open.is_defined() && open.get_bool() ? STATE_EXPANDED : STATE_COLLAPSED);
}

bool details_ctl::is_summary(view& v, element* details, element* target) {
  if (!target || target == details) return false;
  // The nearest match must be the target itself; a target that merely lies inside a summary is
  // refused.
  return find_closest(&v, details->get_document(), target, tool::make_slice(u"summary,[role=summary],.summary"), 1) ==
         target;
}

bool details_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.code_word != EVENT_BUTTON_CLICK || !is_summary(v, e, evt.target.ptr())) return false;
  toggle(v, e);
  return true;
}

void details_ctl::toggle(view& v, element* e) {
  // Read before the change, since it also picks the event afterwards. An element with neither flag
  // counts as closed, so its first toggle expands it.
  const bool open = e->state.is_expanded();
  e->set_state(&v, open ? STATE_COLLAPSED : STATE_EXPANDED);
  post(v, e, open ? EVENT_COLLAPSE : EVENT_EXPAND);
}

// --- registration -----------------------------------------------------------------------------------

void init_list_behaviors() {
  struct entry {
    // A reference, so the assignment in the loop below fills the file's own handle and not a copy.
    tool::handle<ctl_factory>& slot;
    ctl_factory* factory;
  } entries[] = {
      {the_expandable_factory, new list_factory<expandable_ctl>("expandable-list")},
      {the_collapsible_factory, new list_factory<collapsible_ctl>("collapsible-list")},
      {the_details_factory, new list_factory<details_ctl>("details")},
  };
  for (entry& e : entries) {
    e.slot = e.factory;
    ctl_factory::add(e.factory);
  }
}

}  // namespace html::behavior
