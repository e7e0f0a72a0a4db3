/*
 * Stores rarely needed per-element data as typed holders appended to the element's extras list,
 * and reads it back by holder class. Adding never replaces: readers stop at the first match, so a
 * second holder of a class stays hidden until the earlier one is dropped. The style set works
 * differently: it has one field, and each assignment puts a new holder there.
 */
#include "engine/html/dom/html_element_extras.h"

namespace html {

namespace {

// Appends a new holder of class H with its payload field set.
template <class H, class T> void add_holder(element* e, T H::*field, const T& payload) {
  tool::handle<H> h = new H;
  (*h).*field = payload;
  e->kept_extras().push(h.ptr());
}

// The payload of the first holder of class H, or `none`.
template <class H, class T> T first_payload(const element* e, T H::*field, T none) {
  // The parameter doubles as the result: it keeps the caller's fallback unless a holder overwrites
  // it, and returning true ends the walk at the first.
  each_holder<H>(e, [&](H* h) {
    none = (*h).*field;
    return true;
  });
  return none;
}

}  // namespace

void add_line_no(element* e, int32_t line) { add_holder(e, &line_no_holder::line, line); }

tool::int_v line_no_of(const element* e) {
  const bool any = each_holder<line_no_holder>(e, [](line_no_holder*) { return true; });
  return any ? tool::int_v(first_payload(e, &line_no_holder::line, 0)) : tool::int_v();
}

void add_sequential_id(element* e, const tool::string& id) { add_holder(e, &sequential_id_holder::id, id); }

tool::ustring sequential_id_of(const element* e) {
  return tool::ustring(first_payload(e, &sequential_id_holder::id, tool::string()));
}

void add_html_text(element* e, const tool::ustring& text) { add_holder(e, &html_holder::text, text); }

tool::ustring html_text_of(const element* e) { return first_payload(e, &html_holder::text, tool::ustring()); }

document_fragment* fragment_of(const element* e) {
  // The pointer is borrowed: the holder in the extras keeps the fragment alive, not the caller.
  return first_payload(e, &fragment_holder::fragment, tool::handle<document_fragment>());
}

void attach_value(element* e, const tool::value& v) { add_holder(e, &value_holder::value, v); }

namespace {

template <class H> void drop_holders(element* e) {
  // From the last entry down, so the indexes still to visit stay valid.
  tool::array<tool::handle<tool::resource>>& extras = e->kept_extras();
  for (int i = extras.size() - 1; i >= 0; --i)
    if (extras[i]->is_of_type(H::class_id())) extras.remove(i);
}

}  // namespace

void drop_value_holders(element* e) { drop_holders<value_holder>(e); }

int pending_style_update_of(const element* e) { return first_payload(e, &pending_style_update::kind, -1); }

void note_pending_style_update(element* e, int kind) {
  const bool found = each_holder<pending_style_update>(e, [&](pending_style_update* p) {
    // Merged in place so that one record remains: 2 held and 1 noted stays 2, while 3 noted makes
    // it 3.
    p->kind = tool::max(p->kind, kind);
    return true;
  });
  if (!found) add_holder(e, &pending_style_update::kind, kind);
}

void drop_pending_style_update(element* e) { drop_holders<pending_style_update>(e); }

bool take_value(element* e, tool::value& out) {
  return drop_values_if(e, [&out](value_holder* h) {
    // Copied before drop_values_if removes the holders; with no holder this never runs and the
    // caller's value is left as it was.
    out = h->value;
    return true;
  });
}

namespace {

style_set_holder* fresh_style_set(element* e) {
  tool::handle<style_set_holder> h = new style_set_holder;
  // The back link marks whose holder this is; replace_taken_style_set compares it to tell an own
  // holder from one taken over.
  h->element = e;
  e->style_set = h;
  return h.ptr();
}

}  // namespace

style_set_holder* assign_style_set(element* e, const tool::string& name, const tool::string& url, bool important) {
  style_set_holder* h = fresh_style_set(e);
  h->name = name;
  h->url = url;
  h->important = important ? 1 : 0;
  return h;
}

style_set_holder* assign_style_bag(element* e, style_bag* bag) {
  style_set_holder* h = fresh_style_set(e);
  h->set = bag;
  return h;
}

// The whole holder is replaced, so a name, URL or bag assigned earlier does not carry over.
void assign_keyframes(element* e, html::keyframes* k) { fresh_style_set(e)->keyframes = k; }

void replace_taken_style_set(element* e, style_set_holder* h) {
  if (e->style_set && e->style_set->element != e) e->style_set = h;
}

}  // namespace html
