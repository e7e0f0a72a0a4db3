#include "engine/html/behaviors/editors/html_spell_suggestions.h"

#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

const tool::slice<char> misspell_mark = tool::make_slice("misspell");

symbol_v attribute_name(const char* name) { return symbol_v(gool::symbol_of(tool::make_slice(name)).val()); }

// The caret in a table cell of the editor, or table cells selected.
bool selection_in_table(view& v, richtext_ctl& rt) {
  if (rt.update_kind(&v) == SELECTION_CELLS) return true;
  const bookmark c = rt.caret();
  if (!c.valid()) return false;
  element* root = rt.root();
  for (element* e = c.node->is_element() ? static_cast<element*>(c.node.ptr()) : c.node->parent_element();
       e && e != root; e = e->parent_element())
    if (e->tag.val() == int(tag::T_TD) || e->tag.val() == int(tag::T_TH)) return true;
  return false;
}

}  // namespace

bool misspelled_run_at(const bookmark& at, bookmark& start, bookmark& end, tool::ustring& word) {
  if (!at.valid() || !at.node->is_text()) return false;
  html::text* t = static_cast<html::text*>(at.node.ptr());
  const int n = t->length();
  int i = at.linear_pos();
  if (!(i < n && t->char_has_mark(i, misspell_mark))) --i;
  if (i < 0 || i >= n || !t->char_has_mark(i, misspell_mark)) return false;
  int first = i, last = i;
  while (first > 0 && t->char_has_mark(first - 1, misspell_mark)) --first;
  while (last + 1 < n && t->char_has_mark(last + 1, misspell_mark)) ++last;
  start = bookmark(t, first, false);
  end = bookmark(t, last, true);
  word = tool::ustring(tool::slice<char16_t>(t->chars.head() + first, uint32_t(last - first + 1)));
  return true;
}

bool prepare_context_menu(view& v, richtext_ctl& rt, event_behavior& evt) {
  element* menu = evt.get_source();
  element* e = rt.element_.ptr();
  if (!menu || !e) return false;
  // Without a place the menu opens at the caret's bottom-right corner.
  gool::geom::rect_t<int> box;
  if (evt.data.get_item(tool::value(tool::ustring(u"x"))).is_undefined() && rt.get_caret_box(v, rt.caret(), box)) {
    const gool::geom::point_t<int> at = e->view_position(&v);
    evt.data.set_item(tool::value(tool::ustring(u"x")), tool::value(box.p2.x + at.x));
    evt.data.set_item(tool::value(tool::ustring(u"y")), tool::value(box.p2.y + at.y));
  }
  if (rt.spell_checker) {
    bookmark first, last;
    tool::ustring word;
    if (misspelled_run_at(rt.caret(), first, last, word)) {
      rt.select(&v, last, first);
      const tool::array<tool::ustring> options = rt.spell_checker->suggest(word);
      if (options.size()) {
        set_attribute(&v, menu, attribute_name("has-misspells"), tool::ustring());
        element* box_el = find_first(&v, menu, tool::make_slice(u".suggestions"), false, false);
        if (box_el) {
          box_el->remove_children(&v);
        } else {
          tool::handle<element> made = new element(tag_id(tag::T_DIV));
          made->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(u"suggestions"));
          menu->insert_child(0, made, &v);
          box_el = made;
        }
        for (int i = options.size() - 1; i >= 0; --i) {
          tool::handle<element> item = new element(tag_id(tag::T_LI));
          item->append_child(new html::text(options[i].chars()), nullptr);
          item->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(u"replacement"));
          box_el->insert_child(0, item, &v);
        }
      }
    }
  } else {
    remove_attribute(&v, menu, attribute_name("has-misspells"));
  }
  if (element* ops = find_first(&v, menu, tool::make_slice(u"li.table-operations"), false, false)) {
    if (rt.is_editable(e) && selection_in_table(v, rt))
      ops->clear_state(&v, ui_state(STATE_DISABLED));
    else
      ops->set_state(&v, ui_state(STATE_DISABLED));
  }
  return false;
}

bool apply_suggestion(view& v, richtext_ctl& rt, element* clicked) {
  element* e = rt.element_.ptr();
  if (!clicked || !e || clicked->attributes.get(symbol_v(ATTR_CLASS)) != tool::make_slice(u"replacement")) return false;
  // The word is replaced by the item's text, not by what the clipboard
  // holds: a caret in an editable editor is all it needs.
  if (!rt.caret().valid() || !rt.is_editable(e)) return false;
  const tool::ustring text = clicked->get_text();
  rt.insert_text_at_caret(v, text.chars(), bookmark());
  rt.schedule_spell_check(v);
  v.set_focus_element(e, 0, false);
  return true;
}

}  // namespace html::behavior
