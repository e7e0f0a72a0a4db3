#include "engine/html/behaviors/html_ctl_scrollbar.h"

#include <stdexcept>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

class scrollbar_ctl_factory : public ctl_factory {
 public:
  scrollbar_ctl_factory() : ctl_factory("scroll-bar") {}
  ctl* create(element*) override { return new scrollbar_ctl; }
};

tool::handle<ctl_factory> the_scrollbar_factory;

bool scrolls(int overflow) {
  const auto o = kw::overflow(overflow);
  return o == kw::overflow::scroll || o == kw::overflow::auto_ || o == kw::overflow::hidden_scroll ||
         o == kw::overflow::scroll_indicator;
}

gool::geom::rect_t<int> own_box(element* e) {
  const gool::geom::size_t<int> s = e->dim();
  return gool::geom::rect_t<int>(0, 0, s.x, s.y);
}

// The observed element's slot of the bar's axis.
void install(element* observed, scrollbar* bar, bool vertical) {
  scroll_ctx& sc = observed->ldata->kept_sb();
  if (vertical)
    sc.set_v_bar(bar);
  else
    sc.set_h_bar(bar);
}

}  // namespace

scrollbar_ctl::scrollbar_ctl() : ctl(ALL_GROUPS) {}

tool::string scrollbar_ctl::get_behavior_name() const {
  return the_scrollbar_factory ? the_scrollbar_factory->name() : tool::string("scroll-bar");
}

bool scrollbar_ctl::attach(view& v, element* e) {
  if (self) return true;
  self = e;
  bar = new standalone_bar(e->attributes.get(symbol_v(ATTR_TYPE)) == u"vscrollbar");
  const tool::ustring selector = e->attributes.get(symbol_v(ATTR_FOR));
  element* observed = nullptr;
  if (selector.length())
    if (document* d = e->get_document()) observed = find_first(&v, d, selector.chars(), false, false);
  if (observed && observed != e) {
    observable = observed;
    observed->ensure_layout(&v);
    if (observed->ldata) install(observed, bar, bar->vertical);
    return true;
  }
  bar->set_range(&v, e, 0, 100, 25, 10);
  bar->set_position(&v, 0, false);
  bar->set_box(own_box(e));
  bar->layout(&v, e);
  return true;
}

void scrollbar_ctl::detach(view& v, element* e) {
  element* observed = observable;
  if (observed && observed->ldata && bar) {
    const scroll_ctx& sc = observed->ldata->sb();
    scrollbar* held = bar->vertical ? sc.evsb() : sc.ehsb();
    if (TOOL_ASSERT(held == bar.ptr())) install(observed, nullptr, bar->vertical);
  }
  observable = nullptr;
}

void scrollbar_ctl::on_style_reset(element* e) {
  if (bar) bar->release_parts();
}

void scrollbar_ctl::synchronise(view& v, element* e) {
  if (!bar) return;
  if (element* observed = observable) {
    const style& s = used_style_of(&v, observed);
    const int overflow = bar->vertical ? s.overflow_y._v : s.overflow_x._v;
    if (scrolls(overflow)) {
      scroll_geometry g;
      observed->get_scroll_geometry(&v, g);
      const int lo = bar->vertical ? g.extent.p1.y : g.extent.p1.x;
      const int hi = bar->vertical ? g.extent.p2.y : g.extent.p2.x;
      const int page = bar->vertical ? g.client.y : g.client.x;
      bar->set_range(&v, e, lo, hi, page, page / 10);
      bar->set_position(&v, bar->vertical ? g.pos.y : g.pos.x, false);
    }
  }
  bar->set_box(own_box(e));
  bar->layout(&v, e);
}

void scrollbar_ctl::on_size(view& v, element* e) {
  synchronise(v, e);
  if (element* observed = observable) v.refresh_area(observed, gool::geom::rect_t<int>());
}

bool scrollbar_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  if (!bar || !bar->vertical) return false;
  out = v.scrollbar_thickness(true);
  return true;
}

bool scrollbar_ctl::get_intrinsic_height(view& v, element* e, int& out) {
  if (!bar || bar->vertical) return false;
  out = v.scrollbar_thickness(false);
  return true;
}

bool scrollbar_ctl::draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!bar) return false;
  const gool::geom::rect_t<int> box = own_box(e);
  bar->set_box(box);
  bar->layout(v, e);
  bar->draw(v, gx, e, gool::geom::rect_t<int>(at.x, at.y, at.x + box.width(), at.y + box.height()),
            gool::geom::rect_t<int>());
  return true;
}

bool scrollbar_ctl::get_value(view& v, element* e, tool::value& out) {
  out = tool::value(bar ? bar->get_position() : 0);
  return true;
}

bool scrollbar_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (!bar) return false;
  bar->set_position(&v, val.is_number() ? tool::truncate_to_int32(setting_number(val)) : 0, false);
  bar->layout(&v, e);
  bar->refresh(&v, e);
  return true;
}

bool scrollbar_ctl::on_mouse(view& v, element* e, event_mouse& evt) { return bar && bar->on_mouse(&v, e, evt); }

bool scrollbar_ctl::on_scroll(view& v, element* e, event_scroll& evt) {
  if (element* observed = observable) {
    const tool::handle<element> hold(observed);
    if (observed->on_scroll(&v, evt)) {
      on_size(v, e);
      return true;
    }
  }
  if (in_scroll || !bar || !self) return false;
  tool::auto_state<bool> guard(in_scroll, true);
  // Script and behavior handlers of the bar element first (the bar itself
  // is among them and declines while the guard is up).
  if (v.element_on_scroll(e, evt)) return true;
  int pos = bar->get_position();
  switch (evt.cmd()) {
    case SCROLL_CODE_HOME: pos = bar->min; break;
    case SCROLL_CODE_END: pos = bar->max; break;
    case SCROLL_CODE_STEP_PLUS: pos += bar->step; break;
    case SCROLL_CODE_STEP_MINUS: pos -= bar->step; break;
    case SCROLL_CODE_PAGE_PLUS: pos += bar->page; break;
    case SCROLL_CODE_PAGE_MINUS: pos -= bar->page; break;
    case SCROLL_CODE_POS: pos = evt.pos; break;
    default: return false;
  }
  bar->set_position(&v, pos, false);
  bar->layout(&v, e);
  bar->refresh(&v, e);
  // The position the bar holds now, not the one asked for: a step past an
  // end changes nothing and reports nothing.
  const int now = bar->get_position();
  if (now != last_reported_position) {
    last_reported_position = now;
    v.post_event(event_behavior(e, e, EVENT_CHANGE, int(evt.cmd())), true);
  }
  return true;
}

bool scrollbar_ctl::set_values(int position, bool with_range, int min, int max, int page, int step) {
  element* e = self;
  view* v = e ? e->get_view() : nullptr;
  if (!v || !bar) return false;
  if (with_range) bar->set_range(v, e, min, max, page, step);
  bar->set_position(v, position, overscroll);
  bar->layout(v, e);
  v->refresh_area(e, gool::geom::rect_t<int>());
  return true;
}

// --- the script passport ----------------------------------------------------------------------

namespace {

const tool::value* values_of(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }

int int_of(const tool::value& v) { return v.is_number() ? tool::truncate_to_int32(setting_number(v)) : 0; }

template <int scrollbar::*Field> int32_t pp_range_field(vom_asset_t* a, dv_value* out) {
  scrollbar_ctl* s = behavior_of_asset<scrollbar_ctl>(a);
  if (!s || !s->bar) return 0;
  passport_value(out) = tool::value((*s->bar).*Field);
  return 1;
}

int32_t pp_get_position(vom_asset_t* a, dv_value* out) {
  scrollbar_ctl* s = behavior_of_asset<scrollbar_ctl>(a);
  if (!s || !s->bar) return 0;
  passport_value(out) = tool::value(s->bar->get_position());
  return 1;
}

int32_t pp_set_position(vom_asset_t* a, dv_value* val) {
  scrollbar_ctl* s = behavior_of_asset<scrollbar_ctl>(a);
  if (!s) return 0;
  const tool::handle<ctl> hold(s);
  return s->set_values(int_of(passport_value(val)), false, 0, 0, 0, 0) ? 1 : 0;
}

int32_t pp_get_overscroll(vom_asset_t* a, dv_value* out) {
  scrollbar_ctl* s = behavior_of_asset<scrollbar_ctl>(a);
  if (!s) return 0;
  passport_value(out) = tool::value(s->overscroll);
  return 1;
}

int32_t pp_set_overscroll(vom_asset_t* a, dv_value* val) {
  scrollbar_ctl* s = behavior_of_asset<scrollbar_ctl>(a);
  if (!s) return 0;
  s->overscroll = passport_value(val).get_bool(false);
  return 1;
}

int32_t pp_values(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  scrollbar_ctl* s = behavior_of_asset<scrollbar_ctl>(a);
  if (!s) return 0;
  const tool::handle<ctl> hold(s);
  int n[5] = {0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < argc && i < 5 && argv; ++i) n[i] = int_of(values_of(argv)[i]);
  passport_value(result) = tool::value(s->set_values(n[0], true, n[1], n[2], n[3], n[4]));
  return 1;
}

}  // namespace

const dravin::om::passport* scrollbar_ctl::asset_get_passport() {
  static vom_method_def_t methods[1];
  static vom_property_def_t properties[6];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    methods[0] = {nullptr, dravin::om::atom_of("values"), 5, &pp_values};
    properties[0] = passport_accessor("position", &pp_get_position, &pp_set_position);
    properties[1] = passport_accessor("overscroll", &pp_get_overscroll, &pp_set_overscroll);
    properties[2] = passport_accessor("min", &pp_range_field<&scrollbar::min>, nullptr);
    properties[3] = passport_accessor("max", &pp_range_field<&scrollbar::max>, nullptr);
    properties[4] = passport_accessor("page", &pp_range_field<&scrollbar::page>, nullptr);
    properties[5] = passport_accessor("step", &pp_range_field<&scrollbar::step>, nullptr);
    p.name = dravin::om::atom_of("scrollbar");
    p.methods = methods;
    p.n_methods = 1;
    p.properties = properties;
    p.n_properties = 6;
    return true;
  }();
  (void)built;
  return &p;
}

void init_scrollbar_behavior() {
  the_scrollbar_factory = new scrollbar_ctl_factory;
  ctl_factory::add(the_scrollbar_factory);
}

}  // namespace html::behavior
