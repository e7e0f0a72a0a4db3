// The element entries that find elements by selector, parse markup into
// or around an element and edit the element tree: create, clone, insert,
// detach and delete.
//
// Selector texts are matched as the engine's selector contexts read them:
// each leading "<" moves the search one level up, the walk starting at the
// element's parent (grandparent, ...) and never yielding its root. A text
// that does not compile matches nothing.
//
// An element a host creates or clones comes with one use of its handle, the
// caller's: api_unuse_element lets it go, so an element nobody inserted
// dies with its last release.
#include <cstring>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/base/html_host_call.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_context.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"

namespace dravin::api {

namespace {

// A narrow (UTF-8) text as UTF-16; null gives the empty text.
tool::ustring wide_of(const char* s) {
  return s ? tool::utf8_to_ustring(tool::slice<char>(s, uint32_t(strlen(s)))) : tool::ustring();
}

// The search root of a selector text: one parent up per leading "<" (the
// topmost element when the chain ends first).
html::element* search_root(html::element* e, tool::slice<char16_t> text) {
  for (uint32_t i = 0; i < text.length && text[i] == u'<'; ++i) {
    html::element* p = e->parent_element();
    if (!p) break;
    e = p;
  }
  return e;
}

// The caller's use of a new element's handle.
int32_t hand_new_element(html::node* n, DV_HELEMENT* out) {
  const DV_HELEMENT h = handle_of(n);
  if (!h || !sh::use(h)) return DV_FAILED;
  *out = h;
  return DV_OK;
}

}  // namespace

int32_t api_select_elements_w(DV_HELEMENT h, const dv_wchar* selector, dv_element_callback cb, void* param) {
  if (!cb) return DV_BAD_PARAMETER;
  const tool::ustring text(wide_slice(selector));
  return run_element_work(h, DV_OK, [text, cb, param](html::view* v, html::element* e) {
    html::selector_context ctx(e, text.chars(), false, false);
    if (ctx.is_empty()) return int32_t(DV_OK);
    // The matches are found first and held: the enumerator may change the
    // tree (delete what it is handed, or its parent). One that has left the
    // search root by its turn is not handed out.
    const tool::handle<html::element> root(search_root(e, text.chars()));
    tool::array<tool::handle<html::element>> matches;
    {
      html::each_matching_element walk(v, root, &ctx, false);
      html::element* found = nullptr;
      while (walk(found)) matches.push(found);
    }
    for (const tool::handle<html::element>& m : matches) {
      if (!m->is_descendant_of(root, false)) continue;
      // An enumerator that throws stops the walk (html::host_call).
      if (html::host_call<int32_t>("a host's element enumerator", 1, [&] { return cb(handle_of(m), param); })) break;
    }
    return int32_t(DV_OK);
  });
}

int32_t api_select_elements(DV_HELEMENT e, const char* selector, dv_element_callback cb, void* param) {
  const tool::ustring text = wide_of(selector);
  return api_select_elements_w(e, text.c_str(), cb, param);
}

int32_t api_select_parent_w(DV_HELEMENT h, const dv_wchar* selector, uint32_t depth, DV_HELEMENT* out) {
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!selector || !out) return DV_BAD_PARAMETER;
  if (!f.v) return DV_NO_VIEW;
  const tool::ustring text(wide_slice(selector));
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, text, depth, out]() {
    *out = 0;
    html::document* d = e->get_document();
    if (!d) return int32_t(DV_OK);
    // Outside text: compiled here, so a bad one is a line on the debug
    // output and never a check of the engine's own.
    const tool::handle<html::style_bag> bag = new html::style_bag();
    const html::selector_list list(text.chars(), bag);
    if (list.is_empty()) {
      tool::debug_printf("wrong selector:%S\n", text.c_str());
      return int32_t(DV_OK);
    }
    *out = handle_of(html::find_closest(v, d, e, list, int(depth)));
    return int32_t(DV_OK);
  });
}

int32_t api_select_parent(DV_HELEMENT e, const char* selector, uint32_t depth, DV_HELEMENT* out) {
  const tool::ustring text = wide_of(selector);
  return api_select_parent_w(e, text.c_str(), depth, out);
}

int32_t api_set_element_html(DV_HELEMENT h, const uint8_t* html, uint32_t count, uint32_t where) {
  if (!html || !count) return DV_BAD_PARAMETER;
  element_frame f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!f.v) return DV_BAD_WINDOW;
  if (where > DV_HTML_AFTER) return DV_OK;
  const tool::array<unsigned char> bytes(tool::slice<unsigned char>(html, count));
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, bytes, where]() {
    // The places around the element need its parent.
    if (where >= DV_HTML_REPLACE_ELEMENT && !e->parent_element()) return int32_t(DV_OK);
    v->set_element_html(e, tool::slice<unsigned char>(bytes), int(where), tool::string());
    if (where == DV_HTML_REPLACE_ELEMENT) {
      // The parsed nodes took its place: it leaves for good.
      e->release_view_context(v);
      e->unlink();
    }
    return int32_t(DV_OK);
  });
}

int32_t api_create_element(const char* tag, const dv_wchar* text, DV_HELEMENT* out) {
  if (!tag || !out) return DV_BAD_PARAMETER;
  if (engine_shut()) return DV_FAILED;
  const html::tag_id t = html::tag::symbol_of(tool::slice<char>(tag, uint32_t(strlen(tag))), true);
  const tool::handle<html::element> e(new html::element(t));
  if (text && text[0]) e->append_child(new html::text(wide_slice(text)), nullptr);
  return hand_new_element(e, out);
}

int32_t api_clone_element(DV_HELEMENT h, DV_HELEMENT* out) {
  html::element* e = element_of(h);
  if (!e) return DV_BAD_HANDLE;
  if (!out) return DV_BAD_PARAMETER;
  const tool::handle<html::node> copy = e->clone();
  if (!copy) return DV_FAILED;
  copy->unlink();
  return hand_new_element(copy, out);
}

int32_t api_insert_element(DV_HELEMENT h, DV_HELEMENT parent, uint32_t index) {
  tool::handle<html::element> e(element_of(h));
  tool::handle<html::element> p(element_of(parent));
  if (!e || !p) return DV_BAD_HANDLE;
  const tool::handle<html::view> v(p->get_view());
  if (!v) return DV_BAD_HANDLE;
  return run_then_release(
      v,
      [v, e, p, index]() {
        // Before the element child of that index, so texts before it stay.
        if (index < uint32_t(p->element_count()))
          p->insert_child(p->child_element(int(index))->index(), e, v);
        else
          p->append_child(e, v);
        return int32_t(DV_OK);
      },
      e, p);
}

int32_t api_detach_element(DV_HELEMENT h) {
  tool::handle<html::element> e(element_of(h));
  if (!e) return DV_BAD_HANDLE;
  if (!e->is_connected()) return DV_OK;
  tool::handle<html::element> p(e->parent_element());
  const tool::handle<html::view> v(p->get_view());
  // Without a view it keeps a link to its former document.
  if (!v) {
    e->detach(false, nullptr);
    return DV_OK;
  }
  return run_then_release(
      v,
      [v, e, p]() {
        e->detach(true, v);
        v->add_to_update(p, html::UPDATE_RELAYOUT);
        return int32_t(DV_OK);
      },
      e, p);
}

int32_t api_delete_element(DV_HELEMENT h) {
  tool::handle<html::element> e(element_of(h));
  if (!e) return DV_BAD_HANDLE;
  const tool::handle<html::view> v(e->get_view());
  if (!v) {
    e->detach(true, nullptr);
    return DV_OK;
  }
  return run_then_release(
      v,
      [v, e]() {
        if (e->is_connected()) v->add_to_update(e->parent_element(), html::UPDATE_RELAYOUT);
        e->detach(true, v);
        return int32_t(DV_OK);
      },
      e);
}

}  // namespace dravin::api
