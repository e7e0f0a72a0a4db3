#include "tests/html/behaviors/editing_fixture.h"

#include "engine/html/behaviors/editing/html_delete_chars.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_typed_text.h"

namespace dravin_test {

using namespace html;
using namespace html::behavior;

namespace {

// The texts under the root in document order.
void collect_texts(node* n, std::vector<html::text*>& out) {
  if (n->is_text()) {
    out.push_back(static_cast<html::text*>(n));
    return;
  }
  if (!n->is_element()) return;
  for (const tool::handle<node>& c : static_cast<element*>(n)->children) collect_texts(c, out);
}

}  // namespace

bool walk_ctx::is_caret_position(view* v, const bookmark& bm) {
  if (!bm.valid()) return false;
  if (bm.node->is_text()) {
    const int i = bm.linear_pos();
    return i >= 0 && i <= static_cast<html::text*>(bm.node.ptr())->length();
  }
  return node_caret_position(v, bm);
}

bool walk_ctx::move_caret(view* v, bookmark& bm, int kind) {
  if (!bm.valid() || !root_el) return false;
  std::vector<html::text*> texts;
  collect_texts(root_el, texts);
  const bool forward = kind != CARET_PREV_CHAR && kind != CARET_PREV_STOP;
  if (bm.node->is_text()) {
    html::text* t = static_cast<html::text*>(bm.node.ptr());
    const int i = bm.linear_pos();
    if (forward && i < t->length()) {
      bm = bookmark(t, i, true);
      return true;
    }
    if (!forward && i > 0) {
      bm = i - 1 > 0 ? bookmark(t, i - 2, true) : bookmark(t, 0, false);
      return true;
    }
    for (size_t k = 0; k < texts.size(); ++k)
      if (texts[k] == t) {
        if (forward && k + 1 < texts.size()) {
          bm = bookmark(texts[k + 1], 0, false);
          return true;
        }
        if (!forward && k > 0) {
          bm = ops::end_of(texts[k - 1]);
          return true;
        }
      }
    return false;
  }
  // From an element position: the nearest text edge on that side stands
  // where the position does; the move is one step on from there.
  for (size_t k = 0; k < texts.size(); ++k) {
    html::text* t = forward ? texts[k] : texts[texts.size() - 1 - k];
    bookmark at = forward ? bookmark(t, 0, false) : bookmark(t, t->length(), false);
    if (forward ? bm < at : at < bm) {
      if (!move_caret(v, at, kind)) return false;
      bm = at;
      return true;
    }
  }
  return false;
}

void editing_fixture::load(const std::string& markup) {
  if (doc) doc->set_view(nullptr);
  doc = parse("<html><body>" + markup + "</body></html>");
  doc->set_view(v);
  element* r = el("r");
  if (!r) r = doc->find_descendant_by_tag(tag::T_BODY, false, false);
  ctx.root_el = r;
  stack.set_owner(r);
  stack.undo_actions.clear();
  stack.undo_top = 0;
  stack.saved_serial = 0;
  v->posted.clear();
}

std::vector<std::pair<int, int>> editing_fixture::take_events() {
  std::vector<std::pair<int, int>> out;
  for (const tool::handle<event>& e : v->posted) out.push_back({int(e->cmd()), e->get_reason()._v});
  v->posted.clear();
  return out;
}

bool editing_fixture::type(const char16_t* chars) {
  return insert_text_action(v, stack, pending, tool::make_slice(chars));
}

bool editing_fixture::erase(bool forward) { return delete_char(v, stack, ctx.caret(), forward).valid(); }

}  // namespace dravin_test
