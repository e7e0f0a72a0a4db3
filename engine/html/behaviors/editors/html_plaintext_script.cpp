// The plain-text editor's script interface: the class "plaintext" (methods,
// properties, lines by number) and the named calls elements forward.
#include <climits>
#include <mutex>

#include "engine/html/behaviors/editors/html_ctl_plaintext.h"
#include "engine/html/behaviors/editors/html_script_transaction.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard_selection.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

// Used by selection_end_of for its [line, position] answer.
tool::value pair_value(int a, int b) {
  tool::value items[2] = {tool::value(a), tool::value(b)};
  return tool::value::make_array(tool::slice<tool::value>(items, 2));
}

}  // namespace

// --- the members -------------------------------------------------------------------------------------

view* plaintext_ctl::current_view() const { return element_ ? element_->get_view() : nullptr; }

// Counts child elements only, so a bare text node among the children is not a line. A control
// without an element has 0 lines.
int plaintext_ctl::line_count() const { return element_ ? element_->element_count() : 0; }

// Takes any number: a negative one, or one at or past line_count(), gives null. Script line
// numbers can therefore be passed in unchecked, and pp_item_next relies on that null to end its
// walk.
element* plaintext_ctl::line_at(int n) const {
  return element_ && n >= 0 && n < line_count() ? element_->child_element(n) : nullptr;
}

// A line is a T_TEXT element whose first child is a text node; null stands for anything else, a
// null line included. The loops that gather content skip such children without adding a line break
// for them.
html::text* plaintext_ctl::text_of_line(element* line) {
  if (!line || line->tag.val() != int(tag::T_TEXT) || !line->children.size()) return nullptr;
  node* first = line->children[0];
  return first->is_text() ? static_cast<html::text*>(first) : nullptr;
}

// The first position is found from an empty bookmark and the last one starts from it. The caret
// goes to the end and the anchor to the start, as after a forward selection. False only when the
// control is in no view.
bool plaintext_ctl::select_all_lines() {
  view* v = current_view();
  if (!v) return false;
  bookmark first, last;
  move_caret_in(v, element_, first, STEP_FIRST, gool::geom::point_t<int>());
  last = first;
  move_caret_in(v, element_, last, STEP_LAST, gool::geom::point_t<int>());
  select(v, last, first);
  return true;
}

// Both ends are worked out before select is called, so a line number that names no usable line
// returns false and leaves the current selection as it was. Positions, unlike line numbers, are
// clamped to the line.
bool plaintext_ctl::select_range(int start_line, int start_pos, int end_line, int end_pos) {
  view* v = current_view();
  if (!v) return false;
  auto place = [&](int line, int pos, bookmark& out) {
    element* ln = line_at(line);
    if (!ln || ln->tag.val() != int(tag::T_TEXT) || !ln->children.size()) return false;
    node* t = ln->children[0];
    const int len = t->is_text() ? static_cast<html::text*>(t)->length() : 0;
    // For a line "abc" (length 3), position -4 becomes the place before "a", position 1 the place
    // before "b", and position 3 or 9 the place after "c", written as character 2 with the after
    // flag set. An empty line must take the first branch, since the second would name character
    // -1.
    if (pos < 0 || !len)
      out = bookmark(t, 0, false);
    else if (pos >= len)
      out = bookmark(t, len - 1, true);
    else
      out = bookmark(t, pos, false);
    return true;
  };
  bookmark a, c;
  // The start becomes the anchor and the end the caret. They are not put in order, so a start
  // below the end makes a backward selection.
  if (!place(start_line, start_pos, a) || !place(end_line, end_pos, c)) return false;
  select(v, c, a);
  return true;
}

// A string makes one line and an array one line per item, each item turned to text. A value of
// another kind returns false before the lines or the history are touched.
bool plaintext_ctl::insert_lines(int index, const tool::value& val) {
  view* v = current_view();
  if (!v) return false;
  if (val.is_string()) {
    tool::handle<element> ln = plaintext_ctl::make_line(val.get_string().chars());
    element_->insert_child(index, ln, v);
  } else if (val.is_array()) {
    tool::array_value* items = val.get_array();
    for (int i = 0; items && i < items->elements.size(); ++i) {
      tool::handle<element> ln = plaintext_ctl::make_line(items->elements[i].to_string().chars());
      element_->insert_child(index < 0 ? i : index + i, ln, nullptr);
    }
    // The items went in with a null view, so the relayout is asked for here, once for the whole
    // array instead of once per line.
    v->add_to_update(element_, UPDATE_RELAYOUT);
  } else {
    return false;
  }
  // No undo record is made here for the new lines, so the history is dropped rather than kept
  // beside content it does not describe.
  forget_history(v);
  return true;
}

// A count of zero or less removes one line. An index outside the children changes nothing and
// still returns true; false means only that there is no view.
bool plaintext_ctl::remove_lines(int index, int count) {
  view* v = current_view();
  if (!v) return false;
  if (count <= 0) count = 1;
  if (index < 0 || index >= element_->children.size()) return true;
  // The end is one past the last line to go: index 5 with count 3 gives 8. The comparison is made
  // by subtraction because index + count could overflow; index 5 with count INT_MAX gives INT_MAX.
  const int end = count > INT_MAX - index ? INT_MAX : index + count;
  // The selection must not name a line that goes.
  select(v, bookmark(), bookmark());
  element_->remove_children(index, end, v);
  forget_history(v);
  // The selection was emptied above, so a new caret is looked up from an empty bookmark among the
  // lines that remain, and set with no anchor.
  bookmark p;
  move_caret_in(v, element_, p, STEP_FIRST, gool::geom::point_t<int>());
  select(v, p, bookmark());
  return true;
}

tool::ustring plaintext_ctl::content() const {
  tool::array<char16_t> buf;
  // A flag is needed because the buffer's size cannot tell whether a line has gone before: the
  // lines "" and "a" must give "\r\na", yet the buffer is still empty when the second line is
  // reached. No break follows the last line.
  bool first = true;
  for (element* c = element_ ? element_->first_element_child() : nullptr; c; c = c->next_element_sibling()) {
    html::text* t = text_of_line(c);
    if (!t) continue;
    if (!first) buf.push(tool::make_slice(u"\r\n"));
    first = false;
    buf.push(tool::slice<char16_t>(t->chars.head(), t->chars.size()));
  }
  return tool::ustring(buf.head(), buf.size());
}

// The selection is cleared first so that its bookmarks do not name nodes that are going. The
// children are removed with a null view, which leaves it to the caller to refill the element and
// have it laid out.
void plaintext_ctl::remove_lines_silently() {
  if (!element_) return;
  view* v = current_view();
  if (v) select(v, bookmark(), bookmark());
  element_->remove_children(nullptr);
}

void plaintext_ctl::set_content(const tool::value& val) {
  view* v = current_view();
  remove_lines_silently();
  if (val.is_array()) {
    tool::array_value* items = val.get_array();
    for (int i = 0; items && i < items->elements.size(); ++i) {
      tool::handle<element> ln = plaintext_ctl::make_line(items->elements[i].to_string().chars());
      // Appended with a null view; the single relayout after the loop covers all the lines.
      element_->append_child(ln, nullptr);
    }
    if (v) {
      v->add_to_update(element_, UPDATE_RELAYOUT);
      bookmark p;
      // An empty array leaves no child to put a caret in, so p stays empty and the select below
      // clears the selection.
      if (element_->children.size()) ensure_content(*v, p);
      select(v, p, bookmark());
    }
    forget_history(v);
  } else if (val.is_string() && v) {
    load_text(*v, element_, val.get_string().chars());
  } else if (v) {
    // Any other value, undefined for example, just empties the control: the old lines are already
    // gone, and only the layout and the history are left to settle.
    v->add_to_update(element_, UPDATE_RELAYOUT);
    forget_history(v);
  }
}

// Answers [line, position], or an empty array for a bookmark that names no place. With the caret
// after the "c" of "abc" in the third line, the answer is [2, 3].
tool::value plaintext_ctl::selection_end_of(const bookmark& b) const {
  if (!b.valid()) return tool::value::make_array(0);
  // A bookmark usually names the text node, whose parent is the line; one that names an element is
  // taken as the line itself.
  element* line = b.node->is_element() ? static_cast<element*>(b.node.ptr()) : b.node->parent_element();
  if (!line) return tool::value::make_array(0);
  int index = 0;
  // The line's number is the count of elements before it, the same numbering line_at uses. The
  // cost grows with the line number.
  for (element* s = line->prev_element_sibling(); s; s = s->prev_element_sibling()) ++index;
  return pair_value(index, b.linear_pos());
}

tool::ustring plaintext_ctl::selection_text() {
  view* v = current_view();
  // A valid bookmark may still name a node that has left its view, so the caret's node is asked
  // for its view too; without one the answer is empty text.
  if (!v || !selection_ctx::caret.valid() || !selection_ctx::caret.node->get_view()) return tool::ustring();
  tool::array<char16_t> text;
  clipboard::text_of_selection(v, this, text);
  return tool::ustring(text.head(), text.size());
}

// Answers [text, anchor offset, caret offset], the offsets counted in UTF-16 units of the joined
// text. An offset stays undefined when its bookmark is not in the text node of a line.
tool::value plaintext_ctl::content_with_selection() const {
  tool::array<char16_t> buf;
  tool::int_v anchor_offset, caret_offset;
  for (element* c = element_ ? element_->first_element_child() : nullptr; c; c = c->next_element_sibling()) {
    html::text* t = text_of_line(c);
    if (!t) continue;
    // Where this line starts in the joined text. For lines "ab" and "cd" the second starts at 4
    // (two characters and the break), so a caret after "c" has offset 4 + 1 = 5.
    const int at = buf.size();
    if (selection_ctx::anchor.valid() && selection_ctx::anchor.node.ptr() == t)
      anchor_offset = at + selection_ctx::anchor.linear_pos();
    if (selection_ctx::caret.valid() && selection_ctx::caret.node.ptr() == t)
      caret_offset = at + selection_ctx::caret.linear_pos();
    buf.push(tool::slice<char16_t>(t->chars.head(), t->chars.size()));
    buf.push(tool::make_slice(u"\r\n"));
  }
  // Each line taken added a break, so a size of 2 or more means there is a last break to drop.
  // With no lines the buffer is empty and stays so.
  if (buf.size() >= 2) buf.size(buf.size() - 2);
  tool::value items[3] = {tool::value(tool::ustring(buf.head(), buf.size())),
                          anchor_offset.is_defined() ? tool::value(anchor_offset.val()) : tool::value(),
                          caret_offset.is_defined() ? tool::value(caret_offset.val()) : tool::value()};
  return tool::value::make_array(tool::slice<tool::value>(items, 3));
}

// --- named calls -------------------------------------------------------------------------------------

bool plaintext_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                                tool::value& result) {
  const tool::slice<char> n = tool::make_slice(name);
  // Both the name and the exact argument count must match; a known name with another count goes on
  // to richtext_ctl at the end.
  auto is = [&](const char* s, int count) { return n == tool::make_slice(s) && argc == count; };
  if (is("loadDocument", 1)) {
    if (argv[0].is_undefined()) return true;
    // True tells that the load was started, not that it succeeded. If it could not start, the call
    // still counts as handled and the result is left as it came.
    if (start_load(&v, argv[0].to_string(), true)) result = tool::value(true);
    return true;
  }
  if (is("setContent", 1) || is("setContent", 3)) {
    remove_lines_silently();
    // With one argument both offsets stay undefined; with three, an argument that gives no integer
    // counts as 0.
    const tool::int_v a = argc == 3 ? tool::int_v(passport_integer(argv[1]).val(0)) : tool::int_v();
    const tool::int_v c = argc == 3 ? tool::int_v(passport_integer(argv[2]).val(0)) : tool::int_v();
    load_text(v, e, argv[0].to_string().chars(), a, c);
    return true;
  }
  if (is("getContent", 0)) {
    result = content_with_selection();
    return true;
  }
  if (is("emptyDocument", 0)) {
    remove_lines_silently();
    // The document is left with one empty line, not with none, so line_count() is 1 afterwards.
    tool::handle<element> ln = plaintext_ctl::make_line(tool::slice<char16_t>());
    e->append_child(ln, nullptr);
    v.add_to_update(e, UPDATE_RELAYOUT);
    forget_history(&v);
    return true;
  }
  if (is("saveDocument", 1)) {
    if (argv[0].is_undefined()) return false;
    const save_outcome r = save_to(argv[0].to_string(), true);
    // Three answers: true when saved, false when file access is not allowed, and a message string
    // when the file could not be opened or written. A caller that tests only for truth would take
    // the message for success.
    result = r == save_outcome::SAVED         ? tool::value(true)
             : r == save_outcome::NOT_ALLOWED ? tool::value(false)
                                              : tool::value::make_string("failed to save document");
    return true;
  }
  return richtext_ctl::call_method(v, e, name, argv, argc, result);
}

// --- the passport ------------------------------------------------------------------------------------

namespace {

tool::value arg(uint32_t argc, const dv_value* argv, uint32_t i) { return passport_argument(argc, argv, i); }
// The method and property handlers go through here to reach the control; the item handlers below
// look it up themselves and test it for null.
template <class F> int32_t member(vom_asset_t* a, dv_value* result, F&& f) {
  return run_passport_value<plaintext_ctl>(a, result, f);
}

int32_t pp_select_all(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return member(a, result, [](plaintext_ctl& p) { return tool::value(p.select_all_lines()); });
}
int32_t pp_select_range(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  int n[4];
  // An argument that gives no integer counts as 0.
  for (uint32_t i = 0; i < 4; ++i) n[i] = passport_integer(arg(argc, argv, i)).val(0);
  return member(a, result, [&](plaintext_ctl& p) { return tool::value(p.select_range(n[0], n[1], n[2], n[3])); });
}
// Script arrays arrive as proxies of the script's objects: the lines are
// read from their plain values.
tool::value plain(tool::value v) {
  v.resolve_proxies();
  return v;
}

// A line number: a number, or the text of one (a script's property key).
tool::int_v line_number(const tool::value& k) {
  if (k.is_number()) return passport_integer(k);
  if (!k.is_string()) return tool::int_v();
  const tool::ustring s = k.get_string();
  // Nine digits reach at most 999999999, which fits an int; ten could overflow the sum below.
  if (!s.length() || s.length() > 9) return tool::int_v();
  int n = 0;
  for (char16_t c : s.chars()) {
    // Only plain digits are a line number, so keys such as "-1", "1.5" or a member's name give an
    // undefined result.
    if (c < u'0' || c > u'9') return tool::int_v();
    n = n * 10 + (c - u'0');
  }
  return tool::int_v(n);
}

int32_t pp_insert_line(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const int index = passport_integer(arg(argc, argv, 0)).val(0);
  const tool::value val = plain(arg(argc, argv, 1));
  return member(a, result, [&](plaintext_ctl& p) { return tool::value(p.insert_lines(index, val)); });
}
int32_t pp_append_line(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value val = plain(arg(argc, argv, 0));
  return member(a, result, [&](plaintext_ctl& p) { return tool::value(p.insert_lines(INT_MAX, val)); });
}
int32_t pp_remove_line(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  // Without a usable line number the index is -1, which remove_lines answers with true and no
  // change. Without a count it is 0, which removes the one line.
  const int index = passport_integer(arg(argc, argv, 0)).val(-1), count = passport_integer(arg(argc, argv, 1)).val(0);
  return member(a, result, [&](plaintext_ctl& p) { return tool::value(p.remove_lines(index, count)); });
}
int32_t pp_load(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value url = arg(argc, argv, 0);
  return member(a, result,
                [&](plaintext_ctl& p) { return tool::value(p.start_load(p.current_view(), url.to_string(), false)); });
}
int32_t pp_save(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value url = arg(argc, argv, 0);
  return member(a, result, [&](plaintext_ctl& p) {
    const save_outcome r = p.save_to(url.to_string(), false);
    // Here a refusal is thrown as an error and a failed write answers false, while the named call
    // "saveDocument" answers false for the refusal and a string for the failure.
    if (r == save_outcome::NOT_ALLOWED) throw std::runtime_error("file I/O is disabled");
    return tool::value(r == save_outcome::SAVED);
  });
}
int32_t pp_content(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](plaintext_ctl& p) { return tool::value(p.content()); });
}
int32_t pp_set_content(vom_asset_t* a, dv_value* value) {
  // The slot is both input and output: the new value is read from it before member stores the
  // answer there.
  const tool::value val = plain(passport_value(value));
  return member(a, value, [&](plaintext_ctl& p) {
    p.set_content(val);
    return val;
  });
}
int32_t pp_lines(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](plaintext_ctl& p) { return tool::value(p.line_count()); });
}
int32_t pp_selection_start(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](plaintext_ctl& p) { return p.selection_end_of(p.anchor()); });
}
int32_t pp_selection_end(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](plaintext_ctl& p) { return p.selection_end_of(p.caret()); });
}
int32_t pp_selection_text(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](plaintext_ctl& p) { return tool::value(p.selection_text()); });
}
int32_t pp_is_modified(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](plaintext_ctl& p) { return tool::value(p.is_modified()); });
}

int32_t pp_item_get(vom_asset_t* a, const dv_value* key, dv_value* out) {
  const tool::int_v n = line_number(*passport_values(key));
  if (!n.is_defined()) return 0;
  plaintext_ctl* p = behavior_of_asset<plaintext_ctl>(a);
  element* ln = p ? p->line_at(n.val()) : nullptr;
  // Returning 0 means there is no such item, and out is left untouched.
  if (!ln || ln->tag.val() != int(tag::T_TEXT) || !ln->children.size()) return 0;
  passport_value(out) = tool::value(ln->children[0]->get_text());
  return 1;
}

int32_t pp_item_set(vom_asset_t* a, const dv_value* key, const dv_value* value) {
  const tool::int_v n = line_number(*passport_values(key));
  plaintext_ctl* p = behavior_of_asset<plaintext_ctl>(a);
  if (!n.is_defined() || !p) return -1;
  element* ln = p->line_at(n.val());
  html::text* t = ln ? plaintext_ctl::text_of_line(ln) : nullptr;
  // Only a line that exists and has a text node can be assigned; writing past the last line adds
  // none and returns -1.
  if (!t) return -1;
  view* v = p->current_view();
  const tool::ustring s = passport_values(value)->to_string();
  // The characters are replaced inside the same text node, so the line element stays in place and
  // only that line needs a new layout.
  t->chars.clear();
  t->chars.push(s.chars());
  if (v) {
    v->add_to_update(ln, UPDATE_RELAYOUT);
    p->forget_history(v);
  }
  return 1;
}

// The walk over the lines: the behavior keeps its place, back at the
// first line once a walk ends.
int32_t pp_item_next(vom_asset_t* a, dv_value* index, dv_value* out) {
  plaintext_ctl* p = behavior_of_asset<plaintext_ctl>(a);
  if (!p) return 0;
  element* ln = p->line_at(p->line_walk);
  // line_at gives null past the last line, which ends the walk. With two lines, the calls return
  // the first, the second, then 0 with the place reset, so the next walk starts at the first
  // again.
  if (!ln || ln->tag.val() != int(tag::T_TEXT) || !ln->children.size()) {
    p->line_walk = 0;
    return 0;
  }
  passport_value(out) = tool::value(ln->children[0]->get_text());
  ++p->line_walk;
  return 1;
}

}  // namespace

// One table serves every plaintext control. It is filled at the first request, under call_once,
// and later requests get the same pointer; the arrays are static because the passport keeps
// pointers to them.
const dravin::om::passport* plaintext_ctl::asset_get_passport() {
  static dravin::om::passport p{};
  static vom_method_def_t methods[8];
  static vom_property_def_t properties[6];
  static std::once_flag built;
  std::call_once(built, [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("selectAll"), 0, &pp_select_all};
    methods[1] = {nullptr, atom_of("selectRange"), 4, &pp_select_range};
    methods[2] = {nullptr, atom_of("insertLine"), 2, &pp_insert_line};
    methods[3] = {nullptr, atom_of("removeLine"), 2, &pp_remove_line};
    methods[4] = {nullptr, atom_of("appendLine"), 1, &pp_append_line};
    methods[5] = {nullptr, atom_of("load"), 1, &pp_load};
    methods[6] = {nullptr, atom_of("save"), 1, &pp_save};
    methods[7] = {nullptr, atom_of("update"), 2, &passport_update};
    // Only "content" is given a setter; the other properties pass null in its place.
    properties[0] = passport_accessor("content", &pp_content, &pp_set_content);
    properties[1] = passport_accessor("lines", &pp_lines, nullptr);
    properties[2] = passport_accessor("selectionStart", &pp_selection_start, nullptr);
    properties[3] = passport_accessor("selectionEnd", &pp_selection_end, nullptr);
    properties[4] = passport_accessor("selectionText", &pp_selection_text, nullptr);
    properties[5] = passport_accessor("isModified", &pp_is_modified, nullptr);
    p.name = atom_of("plaintext");
    p.methods = methods;
    // The counts here and for the properties must match the entries filled in above; a new member
    // needs a larger array, its own entry and a new count.
    p.n_methods = 8;
    p.properties = properties;
    p.n_properties = 6;
    // These three let a script treat the control as a list of lines: read one by number, replace
    // one, or walk them all.
    p.item_getter = &pp_item_get;
    p.item_setter = &pp_item_set;
    p.item_next = &pp_item_next;
  });
  return &p;
}

}  // namespace html::behavior
