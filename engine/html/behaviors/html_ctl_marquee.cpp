#include "engine/html/behaviors/html_ctl_marquee.h"

#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> the_sticky_scroll_factory;
tool::handle<ctl_factory> the_marquee_factory;

// The plays a marquee with an "infinite" count runs before it ends.
constexpr int default_play_limit = 100;

// Makes no behavior: the name acts as one nobody registered.
class sticky_scroll_factory : public ctl_factory {
 public:
  sticky_scroll_factory() : ctl_factory("sticky-scroll") {}
  ctl* create(element*) override { return nullptr; }
};

tool::ustring setting(element* e, const char* name) {
  tool::ustring out;
  if (!e->get_attr_or_style(tool::make_slice(name), out)) out = tool::ustring();
  return out;
}

}  // namespace

bool marquee_advance(int& p, int extent, int window, bool& forward, int style, int& plays, tool::int_v limit) {
  const int before = p;
  if (forward) {
    ++p;
    const int end = style == MARQUEE_SCROLL ? extent : extent - window;
    if (p > end) {
      ++plays;
      if (style == MARQUEE_ALTERNATE)
        forward = false;
      else
        p = -window;
    }
  } else {
    --p;
    const int end = style == MARQUEE_SCROLL ? -window : 0;
    if (p < end) {
      ++plays;
      if (style == MARQUEE_ALTERNATE)
        forward = true;
      else
        p = extent;
    }
  }
  if (limit.is_defined() && plays >= limit.val()) {
    p = before;
    return false;
  }
  return true;
}

int marquee_zone(int pos, int size) {
  // An element with no size along the axis has no zones to steer by.
  if (size <= 0) return 4;
  return int((int64_t(pos) * 8) / size);
}

uint32_t marquee_delay(int speed) {
  switch (speed) {
    case 1: return 48;
    case 2: return 32;
    case 3: return 16;
    default: return 0;
  }
}

tool::string marquee_ctl::get_behavior_name() const { return factory_name(the_marquee_factory, "marquee"); }

void marquee_ctl::read_settings(view& v, element* e) {
  e->ensure_layout(&v);
  const tool::ustring orientation = setting(e, "marquee");
  if (orientation == u"horizontal") {
    horizontal = true;
  } else if (orientation == u"vertical") {
    horizontal = false;
  } else {
    const style* s = e->used_style(&v);
    const int oy = s && s->overflow_y.is_defined() ? s->overflow_y.val() : 0;
    horizontal = e->is_horizontal_flow() || oy == 0 || oy == -1;
  }
  forward = setting(e, "marquee-direction") != u"reverse";
  style_prop_map* own = e->own_runtime_style();
  if (document* d = e->get_document())
    parse_property_text(d, own, horizontal ? "overflow-x" : "overflow-y", tool::make_slice(u"hidden-scroll"));
  e->reset_style();
  speed = 2;
  const tool::ustring sp = setting(e, "marquee-speed");
  if (sp == u"slow")
    speed = 1;
  else if (sp == u"normal")
    speed = 2;
  else if (sp == u"fast")
    speed = 3;
  const tool::ustring count = setting(e, "marquee-play-count");
  if (!count.length() || count == u"infinite") {
    play_count = tool::int_v();
  } else {
    int n = 0;
    if (!e->get_attr_or_style(tool::make_slice("marquee-play-count"), n)) n = 0;
    play_count = n;
  }
  const tool::ustring st = setting(e, "marquee-style");
  if (st == u"scroll")
    run_style = int(MARQUEE_SCROLL);
  else if (st == u"slide")
    run_style = int(MARQUEE_SLIDE);
  else if (st == u"alternate")
    run_style = int(MARQUEE_ALTERNATE);
}

bool marquee_ctl::attach(view& v, element* e) {
  element_ = e;
  ctl::attach(v, e);
  read_settings(v, e);
  return true;
}

void marquee_ctl::detach(view& v, element* e) {
  e->set_scroll_pos(&v, gool::geom::point_t<int>(0, 0), false, false);
  if (is_running(e)) v.stop_animation(e, this);
  element_ = nullptr;
  ctl::detach(v, e);
}

bool marquee_ctl::is_running(element* e) const {
  for (animation* a = e ? e->animations() : nullptr; a; a = a->next.ptr())
    if (a == static_cast<const animation*>(this)) return true;
  return false;
}

bool marquee_ctl::draw_content(view* v, element* e, gool::graphics*, gool::geom::point_t<int>) {
  if (!v || !element_ || is_running(element_) || (play_count.is_defined() && play_count.val() == 0)) return false;
  const tool::handle<marquee_ctl> self(this);
  const tool::weak_handle<view> wv(v);
  v->post_functor([self, wv]() {
    view* pv = wv.ptr();
    if (!pv || !self->element_ || self->is_running(self->element_)) return;
    pv->on_element_animation(self->element_, self.ptr());
  });
  return false;
}

uint32_t marquee_ctl::start(view* v, element* e, const style*, const style*) {
  if (v) e->invalidate_measure(v);
  return 16;
}

uint32_t marquee_ctl::step(view* v, element* e, uint64_t) {
  e->ensure_layout(v);
  gool::geom::point_t<int> pos = e->scroll_pos();
  if (hover_speed.is_defined() && hover_speed.val() == 0) return 48;
  bool dir = hover_forward.is_defined() ? hover_forward.val() != 0 : forward;
  const gool::geom::rect_t<int> content = e->content_extent(v);
  const gool::geom::size_t<int> box = e->dim();
  const int extent = horizontal ? content.width() : content.height();
  const int window = horizontal ? box.x : box.y;
  int& p = horizontal ? pos.x : pos.y;
  // The limit holds only while the pointer does not steer.
  const tool::int_v limit = hover_forward.is_defined()
                                ? tool::int_v()
                                : tool::int_v(play_count.is_defined() ? play_count.val() : default_play_limit);
  const bool go_on =
      marquee_advance(p, extent, window, dir, run_style.is_defined() ? run_style.val() : 0, plays, limit);
  if (hover_forward.is_defined())
    hover_forward = dir ? 1 : 0;
  else
    forward = dir;
  if (!go_on) {
    v->stop_animation(e, this);
    return 0;
  }
  e->set_scroll_pos(v, pos, true, false);
  v->refresh_area(e, gool::geom::rect_t<int>());
  return marquee_delay(hover_speed.is_defined() ? hover_speed.val() : speed);
}

bool marquee_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (evt.code_word == MOUSE_MOVE) {
    e->ensure_layout(&v);
    const gool::geom::size_t<int> box = e->dim();
    const int zone = marquee_zone(horizontal ? evt.pos.x : evt.pos.y, horizontal ? box.x : box.y);
    static const struct {
      int speed;
      int forward;
    } zones[8] = {{3, 0}, {2, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 1}};
    if (zone < 0 || zone > 7) {
      hover_speed = 0;
      hover_forward = 1;
    } else {
      hover_speed = zones[zone].speed;
      hover_forward = zones[zone].forward;
    }
  } else if (evt.code_word == MOUSE_LEAVE || evt.code_word == (HANDLED | MOUSE_LEAVE)) {
    hover_speed = tool::int_v();
    hover_forward = tool::t_value<int, 0, -1, -2>();
  }
  return false;
}

void init_marquee_behaviors() {
  the_sticky_scroll_factory = new sticky_scroll_factory;
  ctl_factory::add(the_sticky_scroll_factory);
  the_marquee_factory = new list_factory<marquee_ctl>("marquee");
  ctl_factory::add(the_marquee_factory);
}

}  // namespace html::behavior
