#include "engine/html/behaviors/editing/html_paste_html.h"

#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_paste_inert.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_typed_text.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html {
namespace behavior {

namespace {

using nodes_t = std::vector<tool::handle<node>>;

bool is_inline_node(const node* n) {
  if (n->is_text() || n->is_comment()) return true;
  if (!n->is_element()) return false;
  const int model = tag::type_of(static_cast<const element*>(n)->tag);
  return model == TAG_MODEL_INLINE_BLOCK || model == TAG_MODEL_INLINE;
}

// The nodes of a subtree in document order.
void walk(node* root, std::vector<node*>& out) {
  std::vector<node*> pending{root};
  while (!pending.empty()) {
    node* n = pending.back();
    pending.pop_back();
    out.push_back(n);
    if (!n->is_element()) continue;
    const element* e = static_cast<element*>(n);
    for (int i = e->children.size() - 1; i >= 0; --i) pending.push_back(e->children[i]);
  }
}

// The run of inline nodes, then of blocks (blank texts among them), from
// `next` on; `next` moves past it. A cursor, not erasing from the front:
// a paste of many thousands of nodes stays linear.
nodes_t leading_inline_run(const nodes_t& nodes, size_t& next) {
  nodes_t run;
  for (; next < nodes.size() && is_inline_node(nodes[next]); ++next) run.push_back(nodes[next]);
  return run;
}

nodes_t leading_block_run(const nodes_t& nodes, size_t& next) {
  nodes_t run;
  for (; next < nodes.size(); ++next) {
    node* n = nodes[next];
    const bool blank_text = n->is_text() && n->is_insignificant();
    const bool block = n->is_element() && !is_inline_node(n);
    if (!blank_text && !block) break;
    run.push_back(n);
  }
  return run;
}

element* nearest_flow_container(element* e, element* until) {
  for (; e; e = e->parent_element()) {
    if (e == until) return e;
    if (tag::content_model_of(e->tag) != TAG_CONTENT_FLOW) continue;
    const int t = e->tag.val();
    if (t == tag::T_DD || t == tag::T_DT || t == tag::T_LI) {
      element* p = e->parent_element();
      EDIT_CHECK(p && p != until);
      return p;
    }
    return e;
  }
  return nullptr;
}

tool::array<tool::handle<node>> as_array(const nodes_t& nodes) {
  tool::array<tool::handle<node>> out;
  for (const tool::handle<node>& n : nodes) out.push(n);
  return out;
}

// Splits at the position up to `c` and inserts the nodes there; the
// position ends after the last one.
void insert_split(view* v, editing_ctx& ctx, action& act, bookmark& pos, element* c, const nodes_t& nodes) {
  bookmark tracked = pos;
  ops::split_up_to(v, ctx, act, pos, c, false, nullptr, &tracked, false);
  EDIT_CHECK(pos.valid() && pos.node->is_element());
  element* at = static_cast<element*>(pos.node.ptr());
  ops::insert_nodes_at(v, ctx, act, at, pos.linear_pos(), as_array(nodes));
  pos = nodes.back()->this_position(true);
}

// The caret behind what came in: the position itself when the caret may
// stand there, else the end of the last text that came in, else the side
// of the last element that came in that the caret steps over as a whole.
// Behind a pasted paragraph, form or picture at the top of the editor there
// is no caret place of its own, and a caret left there was lost, so that
// typing and the next paste did nothing. What came in is not laid out yet:
// the end of a text takes the caret whatever its layout.
void to_caret_position(view* v, editing_ctx& ctx, bookmark& position, node* last) {
  if (!position.valid() || ctx.is_caret_position(v, position) || !last) return;
  std::vector<node*> all;
  walk(last, all);
  for (auto n = all.rbegin(); n != all.rend(); ++n) {
    const bookmark end = ops::end_of(*n);
    if ((*n)->is_text() || ((*n)->is_element() && ctx.is_caret_position(v, end))) {
      position = end;
      return;
    }
  }
}

}  // namespace

bool find_fragment_range(view* v, document* d, bookmark& start, bookmark& end) {
  std::vector<node*> all;
  walk(d, all);
  element* body = nullptr;
  node* open = nullptr;
  node* close = nullptr;
  for (node* n : all) {
    if (n->is_element() && static_cast<element*>(n)->tag.val() == tag::T_BODY) body = static_cast<element*>(n);
    if (!n->is_comment()) continue;
    const tool::ustring text = static_cast<comment*>(n)->get_text();
    const tool::slice<char16_t> s = text.chars();
    if (s.match(u"*StartFragment*")) {
      if (close) {
        open = close;
        close = n;
        break;
      }
      open = n;
    } else if (s.match(u"*EndFragment*")) {
      close = n;
      if (open) break;
    }
  }
  if (!open || !close) {
    element* scope = body && body->children.size() ? body : (d->children.size() ? d : nullptr);
    if (!scope) return false;
    start = ops::start_of(scope->first_child());
    end = ops::end_of(scope->last_child());
    return true;
  }
  if (open->next_sibling() == close) return false;
  node* first = open->next_sibling();
  node* last = close->prev_sibling();
  start = first ? ops::start_of(first) : ops::start_of(open);
  end = last ? ops::end_of(last) : ops::end_of(close);
  open->detach(true, nullptr);
  if (close != open) close->detach(true, nullptr);
  return true;
}

int caret_step_distance(view* v, editing_ctx& ctx, bookmark a, bookmark b) {
  int sign = 1;
  if (b < a) {
    swap(a, b);
    sign = -1;
  }
  int n = 0;
  while (a != b && a < b) {
    if (!ctx.move_caret(v, a, CARET_NEXT_CHAR)) break;
    ++n;
  }
  return sign * n;
}

bool move_caret_steps(view* v, editing_ctx& ctx, bookmark& position, int n) {
  for (int i = 0; i < (n >= 1 ? n : -n); ++i)
    if (!ctx.move_caret(v, position, n >= 1 ? CARET_NEXT_CHAR : CARET_PREV_CHAR)) return false;
  return position.valid();
}

bool insert_html(view* v, undo_stack& history, action& act, tool::slice<unsigned char> markup, bookmark& position,
                 const clipboard::html_item* item, bookmark* caret_out) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  if (!v) return false;
  const bookmark anchor = ctx.anchor(), caret = ctx.caret();
  const tool::string url = item ? item->url : tool::string();
  tool::handle<document> fragment = new document(url, tag_id(tag::T_HTML));
  fragment->run_scripts = false;
  fragment->bind_script_classes = false;
  fragment->trust_level = trust::untrusted;
  fragment->reads_includes = false;
  v->set_element_html(fragment, tool::from_utf8(markup).chars(), replace_content, url);
  // References resolve against the document the markup goes into.
  const element* into = ctx.root() ? ctx.root() : history.owner();
  const document* into_doc = into ? into->get_document() : nullptr;
  make_paste_inert(fragment, into_doc ? into_doc->get_base_url().src : tool::string());
  element* target = position.valid() ? position.node->nearest_element() : history.owner();
  if (item && target) {
    event_behavior evt(target, target, EVENT_PASTE_HTML, 0);
    evt.data = tool::value::make_map();
    if (item->url.length())
      evt.data.set_item(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(item->url)));
    if (v->send_event(evt)) {
      if (caret_out) *caret_out = position;
      return true;
    }
  }
  bookmark fs, fe;
  if (!find_fragment_range(v, fragment, fs, fe)) return false;
  // The insertion point.
  if (anchor.valid() && caret.valid() && anchor != caret) {
    bookmark s = anchor, e = caret;
    if (e < s) swap(s, e);
    if (!position.valid()) {
      position = remove_range(v, ctx, act, s, e, false);
    } else if (const int n = caret_step_distance(v, ctx, e, position); n >= 1) {
      // A drop behind the selection (a drag inside the editor): once the
      // selection is gone the fragment lands as many caret steps on from
      // where it was.
      position = remove_range(v, ctx, act, s, e, false);
      if (!move_caret_steps(v, ctx, position, n)) return false;
    }
  } else if (!position.valid()) {
    position = anchor.valid() ? anchor : caret;
  }
  if (!position.valid()) return false;
  element* container = ctx.boundary_at(v, position);
  if (position.at_row_start() || position.at_row_end()) {
    // At a row's edge only rows are taken, placed beside it.
    element* row = static_cast<element*>(position.node.ptr());
    const bool after = position.at_row_end();
    std::vector<node*> all;
    walk(fragment, all);
    nodes_t rows;
    for (node* n : all)
      if (n->is_element() && static_cast<element*>(n)->tag.val() == tag::T_TR) rows.push_back(n);
    for (const tool::handle<node>& r : rows) r->detach(true, nullptr);
    if (!rows.empty() && row->parent_element()) {
      ops::insert_nodes_at(v, ctx, act, row->parent_element(), row->index() + (after ? 1 : 0), as_array(rows));
      position = after ? ops::end_of(rows.back()) : ops::start_of(rows.front());
    }
    v->update(false);
    ctx.set_selection(v, position, bookmark());
    if (caret_out) *caret_out = position;
    return true;
  }
  // What to insert.
  nodes_t nodes;
  element* fs_el = fs.node->nearest_element();
  element* fe_el = fe.node->nearest_element();
  element* ic = inline_container(fs_el, nullptr);
  if (fs.node->is_element() && fe.node->is_element() && fs.node->is_start_position(fs) &&
      fe.node->is_end_position(fe) && fs.node->parent_element() == fe.node->parent_element()) {
    for (node* n = fs.node; n; n = n->next_sibling()) {
      nodes.push_back(n);
      if (n == fe.node.ptr()) break;
    }
  } else if (ic && ic == inline_container(fe_el, nullptr) && ic != fragment.ptr()) {
    for (const tool::handle<node>& c : ic->children) nodes.push_back(c);
  } else {
    element* body = fragment->find_descendant_by_tag(tag::T_BODY, true, false);
    element* scope = body ? body : fragment.ptr();
    for (const tool::handle<node>& c : scope->children) nodes.push_back(c);
  }
  for (const tool::handle<node>& n : nodes) n->detach(true, nullptr);
  if (nodes.empty()) return false;
  // An empty text stands in for the block it waits in.
  tool::handle<node> placeholder;
  if (position.node->is_text() && static_cast<html::text*>(position.node.ptr())->length() == 0) {
    element* b = nearest_block(position.node->parent_element(), container);
    placeholder = b == container ? position.node.ptr() : static_cast<node*>(b);
  }
  for (size_t next = 0; next < nodes.size();) {
    nodes_t head = leading_inline_run(nodes, next);
    if (!head.empty()) {
      element* c = inline_container(position.node->nearest_element(), container);
      EDIT_CHECK(c);
      if (placeholder && placeholder.ptr() == position.node.ptr()) {
        ops::insert_nodes_at(v, ctx, act, position.node->parent_element(), position.node->index(), as_array(head));
        position = head.back()->this_position(true);
      } else {
        insert_split(v, ctx, act, position, c, head);
      }
      placeholder = nullptr;
    }
    nodes_t blocks = leading_block_run(nodes, next);
    while (!blocks.empty()) {
      if (placeholder) {
        element* p = placeholder->parent_element();
        const int at = placeholder->index();
        element* first = blocks.front()->is_element() ? static_cast<element*>(blocks.front().ptr()) : nullptr;
        if (is_list_tag(p->tag.val()) && first && is_list_tag(first->tag.val())) {
          const nodes_t items(first->children.begin(), first->children.end());
          for (const tool::handle<node>& i : items) i->detach(true, nullptr);
          if (!items.empty()) {
            ops::insert_nodes_at(v, ctx, act, p, at, as_array(items));
            position = items.back()->this_position(true);
          }
          blocks.erase(blocks.begin());
        } else {
          ops::insert_nodes_at(v, ctx, act, p, at, as_array(blocks));
          position = blocks.back()->this_position(true);
          blocks.clear();
        }
        ops::delete_node(v, ctx, act, placeholder);
        placeholder = nullptr;
      } else {
        element* c = nearest_flow_container(position.node->nearest_element(), container);
        EDIT_CHECK(c);
        insert_split(v, ctx, act, position, c, blocks);
        blocks.clear();
      }
    }
  }
  v->update(false);
  bookmark caret_at = position;
  to_caret_position(v, ctx, caret_at, nodes.back());
  ctx.set_selection(v, caret_at, bookmark());
  if (caret_out) *caret_out = caret_at;
  return true;
}

}  // namespace behavior
}  // namespace html
