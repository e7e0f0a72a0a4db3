#include "engine/api/api_highlight.h"

#include "engine/html/behaviors/html_behavior.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_util.h"

namespace dravin::api {

namespace {

class highlighter : public html::ctl {
 public:
  tool::string get_behavior_name() const override { return tool::string("highlighter"); }
  bool is_persistent() const override { return true; }
};

struct mark {
  tool::weak_handle<html::view> v;
  tool::weak_handle<html::element> e;
};

// Marks by view; entries of views that are gone are dropped as met.
tool::array<mark>& marks() {
  static tool::array<mark>* m = new tool::array<mark>();
  return *m;
}
tool::mutex& marks_lock() {
  static tool::mutex* m = new tool::mutex();
  return *m;
}

int find_mark(html::view* v) {
  tool::array<mark>& m = marks();
  for (int i = m.size() - 1; i >= 0; --i) {
    tool::handle<html::view> held(m[i].v);
    if (!held) m.remove(i);
  }
  for (int i = 0; i < m.size(); ++i)
    if (tool::handle<html::view>(m[i].v).ptr() == v) return i;
  return -1;
}

void unmark(html::view* v, html::element* e) {
  for (html::ctl* b = e->behaviors; b; b = b->next) {
    if (!dynamic_cast<highlighter*>(b)) continue;
    e->detach_behavior(v, b);
    return;
  }
}

} // namespace

html::element* highlighted_element(html::view* v) {
  tool::mutex_guard guard(&marks_lock());
  const int i = find_mark(v);
  return i < 0 ? nullptr : tool::handle<html::element>(marks()[i].e).ptr();
}

void set_highlighted_element(html::view* v, html::element* e) {
  tool::handle<html::element> previous;
  {
    tool::mutex_guard guard(&marks_lock());
    const int i = find_mark(v);
    if (i >= 0) {
      previous = marks()[i].e;
      marks().remove(i);
    }
  }
  if (previous) unmark(v, previous);
  if (!e || e->get_view() != v) return;
  const tool::handle<html::ctl> b(new highlighter());
  e->append_behavior(v, b);
  tool::mutex_guard guard(&marks_lock());
  marks().push(mark{v, e});
}

} // namespace dravin::api
