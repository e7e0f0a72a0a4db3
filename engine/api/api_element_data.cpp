// The element entries that start loads for an element, read and set its
// scroll state, measure it, test its visibility and enabled state, reorder
// its children with a host comparator and exchange two elements.
//
// Loads are html::request objects handed to the view's data request; the
// element and the initiator are held weakly, so an element deleted before
// its data arrives leaves the request without one.
#include <utility>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/base/html_host_call.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_ustring.h"

namespace dravin::api {

namespace {

using rect = gool::geom::rect_t<int>;

// The frame of the entries whose pointer checks come after the handle and
// before the view.
int32_t checked_frame(DV_HELEMENT h, bool arguments_ok, element_frame& f) {
  f = frame_of(h, false);
  if (f.code != DV_OK) return f.code;
  if (!arguments_ok) return DV_BAD_PARAMETER;
  return f.v ? DV_OK : DV_NO_VIEW;
}

tool::handle<html::request> new_request(const tool::ustring& url, uint32_t data_type, html::element* e) {
  tool::handle<html::request> rq(new html::request(tool::to_utf8(url.chars()), int(data_type)));
  rq->dst = e;
  return rq;
}

// The host comparator's order: a before b when it answers below 0.
struct host_order {
  dv_element_comparator cmp;
  void* param;
  // A comparator that throws orders nothing (html::host_call).
  bool before(html::element* a, html::element* b) const {
    return html::host_call<int32_t>("a host's element comparator", 0,
                                    [&] { return cmp(handle_of(a), handle_of(b), param); }) < 0;
  }
};

// Sorts [lo, hi) in place: insertion below 10 elements, otherwise a
// quicksort around the median of three that continues with the smaller part
// and keeps the larger one on a stack of its own, so the depth stays
// logarithmic. Not stable.
void sort_slice(tool::array<html::element*>& a, int lo, int hi, const host_order& order) {
  struct span {
    int lo, hi;
  };
  tool::array<span> pending;
  for (;;) {
    while (hi - lo >= 10) {
      std::swap(a[lo], a[lo + (hi - lo) / 2]);
      if (order.before(a[hi - 1], a[lo + 1])) std::swap(a[lo + 1], a[hi - 1]);
      if (order.before(a[lo], a[lo + 1])) std::swap(a[lo], a[lo + 1]);
      if (order.before(a[hi - 1], a[lo])) std::swap(a[hi - 1], a[lo]);
      // a[lo + 1] <= a[lo] <= a[hi - 1]: a[lo] is the pivot.
      int i = lo + 1, j = hi - 1;
      for (;;) {
        // The bounds hold against a comparator that answers inconsistently.
        do ++i;
        while (i < hi - 1 && order.before(a[i], a[lo]));
        do --j;
        while (j > lo + 1 && order.before(a[lo], a[j]));
        if (i > j) break;
        std::swap(a[i], a[j]);
      }
      std::swap(a[lo], a[j]);
      // [lo, j) and [j + 1, hi): the larger waits.
      if (j - lo > hi - j - 1) {
        pending.push(span{lo, j});
        lo = j + 1;
      } else {
        pending.push(span{j + 1, hi});
        hi = j;
      }
    }
    for (int i = lo + 1; i < hi; ++i)
      for (int k = i; k > lo && order.before(a[k], a[k - 1]); --k) std::swap(a[k], a[k - 1]);
    if (!pending.size()) return;
    const span next = pending.pop();
    lo = next.lo;
    hi = next.hi;
  }
}

}  // namespace

int32_t api_request_element_data(DV_HELEMENT h, const dv_wchar* url, uint32_t data_type, DV_HELEMENT initiator) {
  element_frame f;
  if (const int32_t code = checked_frame(h, url != nullptr, f)) return code;
  const tool::ustring u(wide_slice(url));
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, u, data_type, initiator]() {
    const tool::handle<html::request> rq = new_request(u, data_type, e);
    rq->source_element = element_of(initiator);
    v->request_data(rq);
    return int32_t(DV_OK);
  });
}

int32_t api_http_request(DV_HELEMENT h, const dv_wchar* url, uint32_t data_type, uint32_t method,
                         const dv_http_param* params, uint32_t count) {
  element_frame f;
  if (const int32_t code = checked_frame(h, url != nullptr, f)) return code;
  const tool::ustring u(wide_slice(url));
  // The host's array need only live for the call: copied here.
  tool::array<tool::pair<tool::ustring, tool::ustring>> pairs;
  if (params)
    for (uint32_t i = 0; i < count; ++i)
      pairs.push(tool::pair<tool::ustring, tool::ustring>(tool::ustring(wide_slice(params[i].name)),
                                                          tool::ustring(wide_slice(params[i].value))));
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, u, data_type, method, pairs]() {
    if (method > DV_HTTP_POST_CHECKED) return int32_t(DV_BAD_PARAMETER);
    const tool::handle<html::request> rq = new_request(u, data_type, e);
    const bool post = method == DV_HTTP_POST || method == DV_HTTP_POST_CHECKED;
    rq->method = tool::string(post ? "POST" : "GET");
    rq->params = pairs;
    const bool accepted = v->request_data(rq);
    const bool checked = method == DV_HTTP_GET_CHECKED || method == DV_HTTP_POST_CHECKED;
    return int32_t(checked && !accepted ? DV_FAILED : DV_OK);
  });
}

int32_t api_get_scroll_info(DV_HELEMENT h, dv_point* pos, dv_rect* view, dv_size* content) {
  element_frame f;
  if (const int32_t code = checked_frame(h, pos && view && content, f)) return code;
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, pos, view, content]() {
    const gool::geom::point_t<int> at = e->scroll_pos();
    const gool::geom::size_t<int> size = e->content_box();
    const rect shown = e->client_rect(v);
    *pos = dv_point{at.x, at.y};
    *view = dv_rect{shown.p1.x, shown.p1.y, shown.p2.x, shown.p2.y};
    *content = dv_size{size.x, size.y};
    return int32_t(DV_OK);
  });
}

int32_t api_set_scroll_pos(DV_HELEMENT h, int32_t x, int32_t y, int32_t smooth) {
  return run_element_work(h, DV_OK, [x, y, smooth](html::view* v, html::element* e) {
    v->set_scroll_pos(gool::geom::point_t<int>(x, y), e, smooth ? 3 : 2, true, false);
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_intrinsic_widths(DV_HELEMENT h, int32_t* min_width, int32_t* max_width) {
  element_frame f = frame_of(h, true);
  if (f.code != DV_OK) return f.code;
  if (!min_width || !max_width) return DV_BAD_PARAMETER;
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, min_width, max_width]() {
    e->ensure_layout(v);
    *min_width = e->min_content_width(v);
    *max_width = e->max_content_width(v);
    return int32_t(DV_OK);
  });
}

int32_t api_get_element_intrinsic_height(DV_HELEMENT h, int32_t width, int32_t* height) {
  element_frame f = frame_of(h, true);
  if (f.code != DV_OK) return f.code;
  if (!height) return DV_BAD_PARAMETER;
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, width, height]() {
    e->ensure_layout(v);
    *height = e->set_width(v, width);
    return int32_t(DV_OK);
  });
}

int32_t api_is_element_visible(DV_HELEMENT h, int32_t* visible) {
  if (!visible) return DV_BAD_PARAMETER;
  return run_element_work(h, DV_OK, [visible](html::view* v, html::element* e) {
    // Shown: displayed and visible, the element and each ancestor.
    *visible = e->is_displayed_to(v, nullptr) && e->is_visible_to(v, nullptr) ? 1 : 0;
    return int32_t(DV_OK);
  });
}

int32_t api_is_element_enabled(DV_HELEMENT h, int32_t* enabled) {
  if (!enabled) return DV_BAD_PARAMETER;
  return run_element_work(h, DV_OK, [enabled](html::view*, html::element* e) {
    *enabled = e->get_state().is_disabled() ? 0 : 1;
    return int32_t(DV_OK);
  });
}

int32_t api_sort_elements(DV_HELEMENT h, uint32_t first, uint32_t end, dv_element_comparator cmp, void* param) {
  element_frame f;
  if (const int32_t code = checked_frame(h, cmp != nullptr, f)) return code;
  return run_on_view<int32_t>(f.v, DV_FAILED, [v = f.v, e = f.e, first, end, cmp, param]() {
    tool::array<tool::handle<html::node>> held(e->children);
    tool::array<html::element*> elements;
    for (const tool::handle<html::node>& n : held)
      if (n->is_element()) elements.push(static_cast<html::element*>(n.ptr()));
    const uint32_t count = uint32_t(elements.size());
    const uint32_t lo = first < count ? first : count, hi = end < count ? end : count;
    if (lo >= hi) return int32_t(DV_OK);
    sort_slice(elements, int(lo), int(hi), host_order{cmp, param});
    // The element children take their new order; texts and comments keep
    // their places between them.
    int next = 0;
    for (int i = 0; i < e->children.size(); ++i)
      if (e->children[i]->is_element()) e->children[i] = elements[next++];
    e->renumber_children();
    e->restyle(v);
    e->drop_layout(v);
    e->request_relayout(v);
    v->refresh_area(e, rect());
    return int32_t(DV_OK);
  });
}

int32_t api_swap_elements(DV_HELEMENT a, DV_HELEMENT b) {
  tool::handle<html::element> first(element_of(a));
  if (!first) return DV_BAD_HANDLE;
  tool::handle<html::element> second(element_of(b));
  if (!second) return DV_BAD_HANDLE;
  if (first == second) return DV_BAD_PARAMETER;
  const tool::handle<html::view> v(first->get_view());
  if (!v) return DV_NO_VIEW;
  return run_then_release(
      v,
      [v, first, second]() {
        // A refused pair (a table row or cell with something else) is no error.
        html::swap_with(first, second, v);
        return int32_t(DV_OK);
      },
      first, second);
}

}  // namespace dravin::api
