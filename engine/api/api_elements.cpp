// The element entries that hold, find and walk elements and read and write
// their content and attributes.
//
// Checks run in a fixed order: where the entry says so a missing out
// pointer or receiver is reported before the handle. Every entry runs its
// work on the view's thread through the calling frame; the reading entries
// (read_element) run at once on that thread, or for an element in no view.
//
// Attribute names that come from a host are looked up without being added
// to the process-wide name table: an unknown name names no attribute, and
// a host cannot grow the table by asking.
#include <cstring>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_highlight.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/markup/html_markup_scanner.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/resources/html_url.h"
#include "engine/tool/tl_ustring.h"

namespace dravin::api {

namespace {

// The attribute symbol of a host's name: found, never added.
gool::symbol known_symbol(const char* name) { return gool::find_symbol(name); }

}  // namespace

int32_t api_use_element(DV_HELEMENT h) {
  if (!element_of(h)) return DV_BAD_HANDLE;
  sh::use(h);
  return DV_OK;
}

int32_t api_unuse_element(DV_HELEMENT h) {
  // The last use may end the element: on its view's thread.
  return read_element(h, [h](html::element*) {
    // A release without a matching use changes nothing.
    if (sh::use_count(h) > 0) sh::unuse(h);
    return int32_t(DV_OK);
  });
}

int32_t api_get_root_element(DV_HWINDOW w, DV_HELEMENT* out) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v) return DV_BAD_WINDOW;
  if (!out) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [out](html::view* vw) {
    *out = handle_of(vw->doc());
    return int32_t(DV_OK);
  });
}

int32_t api_get_focus_element(DV_HWINDOW w, DV_HELEMENT* out) {
  if (!view_of_window(w)) return DV_BAD_WINDOW;
  if (!out) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [out](html::view* vw) {
    *out = handle_of(vw->get_focus_element());
    return int32_t(DV_OK);
  });
}

int32_t api_find_element(DV_HWINDOW w, int32_t x, int32_t y, DV_HELEMENT* out) {
  if (!view_of_window(w)) return DV_BAD_WINDOW;
  if (!out) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [out, x, y](html::view* vw) {
    *out = handle_of(vw->find_element_at(html::pointi(x, y), true));
    return int32_t(DV_OK);
  });
}

int32_t api_get_child_count(DV_HELEMENT h, uint32_t* count) {
  if (!count) return DV_BAD_PARAMETER;
  return read_element(h, [count](html::element* e) {
    *count = uint32_t(e->element_count());
    return int32_t(DV_OK);
  });
}

int32_t api_get_nth_child(DV_HELEMENT h, uint32_t n, DV_HELEMENT* out) {
  if (!out) return DV_BAD_PARAMETER;
  return read_element(h, [n, out](html::element* e) {
    if (n >= uint32_t(e->element_count())) return int32_t(DV_BAD_PARAMETER);
    *out = handle_of(e->child_element(int(n)));
    return int32_t(DV_OK);
  });
}

int32_t api_get_parent_element(DV_HELEMENT h, DV_HELEMENT* out) {
  if (!out) return DV_BAD_PARAMETER;
  return read_element(h, [out](html::element* e) {
    *out = handle_of(e->parent_element());
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_html(DV_HELEMENT h, int32_t outer, dv_byte_receiver rcv, void* param) {
  if (!rcv) return DV_BAD_PARAMETER;
  return read_element(h, [outer, rcv, param](html::element* e) {
    html::ostream_8 os;
    if (outer)
      e->emit(os, nullptr);
    else
      e->emit_content(os, nullptr);
    hand_out<unsigned char>(rcv, param, tool::slice<unsigned char>(os.bytes));
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_text(DV_HELEMENT h, dv_wchar_receiver rcv, void* param) {
  if (!rcv) return DV_BAD_PARAMETER;
  return read_element(h, [rcv, param](html::element* e) {
    const tool::ustring text = e->get_text();
    hand_out<char16_t>(rcv, param, text.chars());
    return int32_t(DV_OK);
  });
}

int32_t api_set_element_text(DV_HELEMENT h, const dv_wchar* text, uint32_t length) {
  // The text is copied before the work travels: exactly `length` units.
  tool::ustring copy = text ? tool::ustring(tool::slice<char16_t>(text, length)) : tool::ustring();
  const bool clear = !text;
  return run_element_work(h, DV_OK, [copy, clear](html::view* v, html::element* e) {
    e->remove_children(v);
    if (!clear) e->append_child(new html::text(copy.chars()), v);
    return int32_t(DV_OK);
  });
}

int32_t api_get_attribute_count(DV_HELEMENT h, uint32_t* count) {
  if (!count) return DV_BAD_PARAMETER;
  return read_element(h, [count](html::element* e) {
    *count = uint32_t(e->attributes.size());
    return int32_t(DV_OK);
  });
}

int32_t api_get_nth_attribute_name(DV_HELEMENT h, uint32_t n, dv_char_receiver rcv, void* param) {
  if (!rcv) return DV_BAD_PARAMETER;
  return read_element(h, [n, rcv, param](html::element* e) {
    if (n >= uint32_t(e->attributes.size())) return int32_t(DV_BAD_PARAMETER);
    const tool::string name = gool::symbol_name(gool::symbol(e->attributes.items[int(n)].name.val()));
    hand_out<char>(rcv, param, name.chars());
    return int32_t(DV_OK);
  });
}

int32_t api_get_nth_attribute_value(DV_HELEMENT h, uint32_t n, dv_wchar_receiver rcv, void* param) {
  if (!rcv) return DV_BAD_PARAMETER;
  return read_element(h, [n, rcv, param](html::element* e) {
    if (n >= uint32_t(e->attributes.size())) return int32_t(DV_BAD_PARAMETER);
    const tool::ustring value = e->attributes.items[int(n)].value;
    hand_out<char16_t>(rcv, param, value.chars());
    return int32_t(DV_OK);
  });
}

int32_t api_get_attribute_by_name(DV_HELEMENT h, const char* name, dv_wchar_receiver rcv, void* param) {
  if (!name || !rcv) return DV_BAD_PARAMETER;
  return read_element(h, [rcv, param, name](html::element* e) {
    const gool::symbol s = known_symbol(name);
    if (!s.is_defined() || !e->attributes.exists(html::symbol_v(s.id()))) return int32_t(DV_NOT_HANDLED);
    const tool::ustring value = e->attributes.get(html::symbol_v(s.id()));
    hand_out<char16_t>(rcv, param, value.chars());
    return int32_t(DV_OK);
  });
}

int32_t api_set_attribute_by_name(DV_HELEMENT h, const char* name, const dv_wchar* value) {
  // A name the markup reader would never produce could turn into other
  // markup when the element is written out.
  if (!name || (value && !html::is_markup_attribute_name(tool::slice<char>(name, uint32_t(strlen(name))))))
    return DV_BAD_PARAMETER;
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  // Setting makes the name known; removing an unknown name changes nothing.
  const gool::symbol s = value ? gool::symbol_of(name) : known_symbol(name);
  if (!s.is_defined()) return DV_OK;
  const html::symbol_v sym(s.id());
  const bool remove = !value;
  tool::ustring text = value ? tool::ustring(wide_slice(value)) : tool::ustring();
  auto work = [sym, remove, text](html::view* v, html::element* e) {
    if (remove)
      html::remove_attribute(v, e, sym);
    else
      html::set_attribute(v, e, sym, text);
    return int32_t(DV_OK);
  };
  if (!f.v) return work(nullptr, f.e);
  return run_on_view<int32_t>(
      f.v, DV_OK, [work, v = f.v, e = f.e]() { return work(v, e); }, DV_FAILED);
}

int32_t api_clear_attributes(DV_HELEMENT h) {
  return read_element(h, [](html::element* e) {
    e->attributes.clear();
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_index(DV_HELEMENT h, uint32_t* index) {
  if (!index) return DV_BAD_PARAMETER;
  return read_element(h, [index](html::element* e) {
    *index = uint32_t(e->parent_element() ? e->element_index() : 0);
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_type(DV_HELEMENT h, const char** tag) {
  if (!tag) return DV_BAD_PARAMETER;
  return read_element(h, [tag](html::element* e) {
    // The tag table keeps the name's block for the life of the process.
    *tag = html::tag::symbol_name(e->tag).c_str();
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_type_cb(DV_HELEMENT h, dv_char_receiver rcv, void* param) {
  if (!rcv) return DV_BAD_PARAMETER;
  return read_element(h, [rcv, param](html::element* e) {
    const tool::string name = html::tag::symbol_name(e->tag);
    hand_out<char>(rcv, param, name.chars());
    return int32_t(DV_OK);
  });
}

int32_t api_combine_url(DV_HELEMENT h, dv_wchar* buffer, uint32_t capacity) {
  if (!buffer || !capacity) return DV_BAD_PARAMETER;
  return read_element(h, [buffer, capacity](html::element* e) {
    html::document* d = e->get_document();
    if (!d) return int32_t(DV_NO_VIEW);
    // the buffer is read within its capacity: a full one without a
    // terminator is a URL of `capacity` units
    const tool::string relative = tool::to_utf8(tool::slice<char16_t>(buffer, wide_length(buffer, capacity)));
    const tool::string base = d->get_url().src;
    const tool::ustring combined = tool::utf8_to_ustring(html::combine_url(base.chars(), relative.chars()).chars());
    const uint32_t n = uint32_t(combined.length()) < capacity - 1 ? uint32_t(combined.length()) : capacity - 1;
    if (n) std::memcpy(buffer, combined.c_str(), n * sizeof(dv_wchar));
    buffer[n] = 0;
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_uid(DV_HELEMENT h, uint32_t* uid) {
  if (!uid) return DV_BAD_PARAMETER;
  return read_element(h, [uid](html::element* e) {
    *uid = uint32_t(e->uid);
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_by_uid(DV_HWINDOW w, uint32_t uid, DV_HELEMENT* out) {
  if (!out) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [uid, out](html::view* v) {
    html::document* d = v->doc();
    html::node* n = d ? d->find_by_uid(int32_t(uid)) : nullptr;
    if (!n || !n->is_element()) return int32_t(DV_FAILED);
    *out = handle_of(n);
    return int32_t(DV_OK);
  });
}

int32_t api_get_view_element(DV_HWINDOW w, DV_HELEMENT* out) {
  if (!view_of_window(w)) return DV_BAD_WINDOW;
  if (!out) return DV_BAD_PARAMETER;
  return run_window_work(w, DV_OK, [out](html::view* v) {
    *out = handle_of(highlighted_element(v));
    return int32_t(DV_OK);
  });
}

int32_t api_set_view_element(DV_HWINDOW w, DV_HELEMENT h) {
  return run_window_work(w, DV_OK, [h](html::view* v) {
    set_highlighted_element(v, element_of(h));
    return int32_t(DV_OK);
  });
}

}  // namespace dravin::api
