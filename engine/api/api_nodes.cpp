// The node entries: holding node handles, walking children, siblings and
// parents, reading and replacing the text of texts and comments, making
// free texts and comments, inserting and removing nodes, and the window
// notification a host posts to its own callback.
//
// Checks: handle 0 or a missing out pointer is a bad parameter; a handle
// that names no node (stale, of another kind) is a bad handle; a question
// that does not apply to the node's kind (no such neighbour, not an
// element, not a text) answers DV_NOT_HANDLED.
//
// The walking, reading and creating entries run on the caller's thread (a
// host calls them on the window's thread); the editing ones carry their
// work to the thread of the view that shows the node, or run at once when
// none does.
//
// A node a host creates comes with one use of its handle, the caller's:
// api_node_release (or api_unuse_element for an element) lets it go, so a
// node nobody inserted dies with its last release.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view_callback.h"

namespace dravin::api {

namespace {

// The parent whose child list holds the node; null for a node taken out
// (which keeps only a link to its former document).
html::element* placed_parent(const html::node* n) { return n->is_connected() ? n->parent_element() : nullptr; }

// Writes the neighbour's handle; -1 when there is none.
int32_t hand_neighbour(html::node* found, DV_HNODE* out) {
  if (!found) return DV_NOT_HANDLED;
  *out = handle_of(found);
  return DV_OK;
}

// Runs node work on the given view's thread, or at once without a view.
// The entry's holds on its nodes are taken over and given up on that
// thread (the work may have removed the nodes: their end belongs there).
int32_t run_node_work(html::view* v, tool::handle<html::node>& a, tool::handle<html::node>& b,
                      std::function<int32_t(html::view*)> work) {
  if (!v) return work(nullptr);
  const tool::handle<html::view> held(v);
  const int32_t code = run_on_view<int32_t>(
      v, DV_OK, [held, fn = std::move(work)]() { return fn(held); }, DV_FAILED);
  release_on_view(v, a);
  release_on_view(v, b);
  return code;
}

// A new detached text or comment node with the caller's use of its handle.
template <class N> int32_t create_node(const dv_wchar* chars, uint32_t length, DV_HNODE* out) {
  if (!chars || !length || !out) return DV_BAD_PARAMETER;
  if (engine_shut()) return DV_FAILED;
  const tool::handle<html::node> n(new N(tool::slice<char16_t>(chars, length)));
  const DV_HNODE h = handle_of(n);
  if (!h || !sh::use(h)) return DV_FAILED;
  *out = h;
  return DV_OK;
}

}  // namespace

int32_t api_node_add_ref(DV_HNODE h) {
  if (!node_of(h)) return DV_BAD_HANDLE;
  sh::use(h);
  return DV_OK;
}

int32_t api_node_release(DV_HNODE h) {
  // The last use may end the node: on its view's thread.
  return read_node(h, &h, [h](html::node*) {
    // A release without a matching use changes nothing.
    if (sh::use_count(h) > 0) sh::unuse(h);
    return int32_t(DV_OK);
  });
}

int32_t api_node_cast_from_element(DV_HELEMENT e, DV_HNODE* out) {
  if (!e || !out) return DV_BAD_PARAMETER;
  *out = element_of(e) ? e : 0;
  return DV_OK;
}

int32_t api_node_cast_to_element(DV_HNODE h, DV_HELEMENT* out) {
  return read_node(h, out, [h, out](html::node* n) {
    if (!n->is_element()) return int32_t(DV_NOT_HANDLED);
    *out = h;
    return int32_t(DV_OK);
  });
}

namespace {

// The neighbour a step of the tree reaches; -1 when there is none.
int32_t step_to(DV_HNODE h, DV_HNODE* out, html::node* (html::node::*step)() const) {
  return read_node(h, out, [out, step](html::node* n) { return hand_neighbour((n->*step)(), out); });
}

}  // namespace

int32_t api_node_first_child(DV_HNODE h, DV_HNODE* out) { return step_to(h, out, &html::node::first_child); }
int32_t api_node_last_child(DV_HNODE h, DV_HNODE* out) { return step_to(h, out, &html::node::last_child); }
int32_t api_node_next_sibling(DV_HNODE h, DV_HNODE* out) { return step_to(h, out, &html::node::next_sibling); }
int32_t api_node_prev_sibling(DV_HNODE h, DV_HNODE* out) { return step_to(h, out, &html::node::prev_sibling); }

int32_t api_node_parent(DV_HNODE h, DV_HELEMENT* out) {
  return read_node(h, out, [out](html::node* n) { return hand_neighbour(placed_parent(n), out); });
}

int32_t api_node_nth_child(DV_HNODE h, uint32_t index, DV_HNODE* out) {
  return read_node(h, out, [index, out](html::node* n) {
    if (!n->is_element()) return int32_t(DV_NOT_HANDLED);
    html::element* e = static_cast<html::element*>(n);
    if (index >= uint32_t(e->children.size())) return int32_t(DV_BAD_PARAMETER);
    *out = handle_of(e->children[int(index)]);
    return int32_t(DV_OK);
  });
}

int32_t api_node_children_count(DV_HNODE h, uint32_t* count) {
  return read_node(h, count, [count](html::node* n) {
    *count = n->is_element() ? uint32_t(static_cast<html::element*>(n)->children.size()) : 0;
    return int32_t(DV_OK);
  });
}

int32_t api_node_type(DV_HNODE h, uint32_t* type) {
  return read_node(h, type, [type](html::node* n) {
    // A comment is a text too: the kinds are asked in this order.
    if (n->is_element())
      *type = DV_NODE_ELEMENT;
    else if (n->is_comment())
      *type = DV_NODE_COMMENT;
    else if (n->is_text())
      *type = DV_NODE_TEXT;
    else
      return int32_t(DV_NOT_HANDLED);
    return int32_t(DV_OK);
  });
}

int32_t api_node_get_text(DV_HNODE h, dv_wchar_receiver rcv, void* param) {
  return read_node(h, reinterpret_cast<const void*>(rcv), [rcv, param](html::node* n) {
    if (!n->is_comment() && !n->is_text()) return int32_t(DV_NOT_HANDLED);
    const tool::ustring text = n->get_text();
    rcv(reinterpret_cast<const dv_wchar*>(text.c_str()), uint32_t(text.length()), param);
    return int32_t(DV_OK);
  });
}

int32_t api_node_set_text(DV_HNODE h, const dv_wchar* chars, uint32_t length) {
  if (!h) return DV_BAD_PARAMETER;
  tool::handle<html::node> n(node_of(h)), none;
  if (!n) return DV_BAD_HANDLE;
  // The characters are copied before the work travels.
  const tool::ustring copy = chars ? tool::ustring(tool::slice<char16_t>(chars, length)) : tool::ustring();
  return run_node_work(n->get_view(), n, none, [n, copy](html::view* v) {
    if (!n->is_comment() && !n->is_text()) return int32_t(DV_NOT_HANDLED);
    static_cast<html::text*>(n.ptr())->set_text(copy.chars(), v);
    if (v)
      if (html::element* p = placed_parent(n)) v->add_to_update(p, html::UPDATE_RELAYOUT);
    return int32_t(DV_OK);
  });
}

int32_t api_node_insert(DV_HNODE target, uint32_t where, DV_HNODE h) {
  if (!target || !h) return DV_BAD_PARAMETER;
  tool::handle<html::node> t(node_of(target));
  tool::handle<html::node> n(node_of(h));
  if (!t || !n) return DV_BAD_HANDLE;
  // A node taken out keeps a link to its document but has no place.
  if (n->is_connected()) return DV_BAD_HANDLE;
  const bool beside = where == DV_NODE_BEFORE || where == DV_NODE_AFTER;
  html::element* host = beside ? placed_parent(t) : (t->is_element() ? static_cast<html::element*>(t.ptr()) : nullptr);
  return run_node_work(host ? host->get_view() : nullptr, t, n, [t, n, where](html::view* v) {
    switch (where) {
      case DV_NODE_BEFORE:
      case DV_NODE_AFTER: {
        html::element* p = placed_parent(t);
        if (!p) return int32_t(DV_NO_VIEW);
        p->insert_child(t->index() + (where == DV_NODE_AFTER ? 1 : 0), n, v);
        return int32_t(DV_OK);
      }
      case DV_NODE_APPEND:
      case DV_NODE_PREPEND: {
        if (!t->is_element()) return int32_t(DV_BAD_PARAMETER);
        html::element* e = static_cast<html::element*>(t.ptr());
        if (where == DV_NODE_APPEND)
          e->append_child(n, v);
        else
          e->insert_child(0, n, v);
        return int32_t(DV_OK);
      }
      default: return int32_t(DV_OK);
    }
  });
}

int32_t api_node_remove(DV_HNODE h, int32_t finalize) {
  if (!h) return DV_BAD_PARAMETER;
  tool::handle<html::node> n(node_of(h)), none;
  if (!n) return DV_BAD_HANDLE;
  const bool final_removal = finalize != 0;
  return run_node_work(n->get_view(), n, none, [n, final_removal](html::view* v) {
    n->detach(final_removal, v);
    return int32_t(DV_OK);
  });
}

int32_t api_create_text_node(const dv_wchar* chars, uint32_t length, DV_HNODE* out) {
  return create_node<html::text>(chars, length, out);
}

int32_t api_create_comment_node(const dv_wchar* chars, uint32_t length, DV_HNODE* out) {
  return create_node<html::comment>(chars, length, out);
}

int32_t api_post_host_notification(DV_HWINDOW w, uintptr_t first, uintptr_t second, uintptr_t) {
  const tool::handle<html::view> v = view_of_window(w);
  if (!v || !v->get_callback()) return DV_OK;
  v->post_function([v, first, second]() {
    if (html::view_callback* cb = v->get_callback()) cb->on_posted_notification(first, second);
  });
  return DV_OK;
}

}  // namespace dravin::api
