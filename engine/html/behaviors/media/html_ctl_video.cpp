/*
 * Carries what the video behaviors share: it ties a video to its element, loads what "src" names,
 * guards the frame that painting reads, and opens playback to script. Script comes in by two
 * routes, the named calls of call_method and the passport table at the end, and both finish in the
 * virtual playback operations of the back end. Events leave through post, which depends on the
 * attached flag, so attach sets that flag before it loads and detach clears it before it unloads.
 * Once a coordinator has answered a starting video, the frame timer calls do nothing.
 */
#include "engine/html/behaviors/media/html_ctl_video.h"

#include "engine/html/behaviors/media/html_ctl_ds_video.h"
#include "engine/html/behaviors/media/html_ctl_zero_video.h"

#include <cstring>
#include <stdexcept>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

class video_coordinator_ctl_factory : public ctl_factory {
 public:
  video_coordinator_ctl_factory() : ctl_factory("video-coordinator") {}
  ctl* create(element*) override { return new video_coordinator_ctl; }
};

// The host-fed video when the host takes the element, else the played one.
class video_ctl_factory : public ctl_factory {
 public:
  video_ctl_factory() : ctl_factory("video") {}
  ctl* create(element* e) override {
    if (ctl* hosted = try_host_video(e)) return hosted;
    return new ds_video_ctl;
  }
};

class custom_video_ctl_factory : public ctl_factory {
 public:
  custom_video_ctl_factory() : ctl_factory("custom-video") {}
  // There is no fallback as for "video": whatever create_custom_video returns is the answer.
  ctl* create(element* e) override { return create_custom_video(e); }
};

}  // namespace

tool::handle<ctl_factory> the_video_factory;
tool::handle<ctl_factory> the_custom_video_factory;

// Meant to run once: a second call would build new factories, replace the handles and add them
// again. The coordinator's handle is defined in the coordinator's own source, where
// get_behavior_name reads it.
void init_video_behaviors() {
  the_video_factory = new video_ctl_factory;
  ctl_factory::add(the_video_factory);
  the_custom_video_factory = new custom_video_ctl_factory;
  ctl_factory::add(the_custom_video_factory);
  the_video_coordinator_factory = new video_coordinator_ctl_factory;
  ctl_factory::add(the_video_coordinator_factory);
}

// The flag is tested beside the pointers because during detach the pointers are still set while
// unload runs; a stop notice raised there is dropped by the flag alone.
void video_ctl::post(uint32_t code, uint8_t reason) {
  if (!attached || !view_ || !element_) return;
  event_behavior evt(element_, element_, code, reason);
  view_->post_event(evt, false);
}

// The three fields are set before load_source because a back end may report readiness or a start
// from within load or play, and post would drop those events. The result is true even when the
// source fails to load, so the behavior stays attached and can take another source later.
bool video_ctl::attach(view& v, element* e) {
  view_ = &v;
  element_ = e;
  attached = true;
  // Behavior events, and the bit the base reserves beside them.
  subscriptions = EVENT_GROUP_BEHAVIOR | 0x80;
  load_source(e);
  return true;
}

// The old media is stopped and unloaded before the attribute is read, so a bad, empty or removed
// "src" never leaves the previous video playing. Only the presence of "autoplay" counts, not its
// text: autoplay="false" starts the video too. A failed load skips play.
void video_ctl::load_source(element* e) {
  if (is_loaded()) {
    stop();
    unload();
  }
  const tool::ustring* text = e->attributes.value_of(symbol_v(ATTR_SRC));
  // Null means the attribute is absent, zero length that it is empty; both also clear the
  // remembered src.
  if (!text || !text->length()) {
    src = tool::url();
    return;
  }
  document* d = e->get_document();
  const tool::string base = d ? d->get_url().src : tool::string();
  src.parse(resolve_url(tool::to_utf8(*text).chars(), base.chars()).chars());
  // A video waits for its play unless the markup asks it to start.
  if (load(src) && e->attributes.value_of(symbol_v(gool::symbol_of(tool::string("autoplay")).id()))) play();
}

// Attribute changes on another element, or while detached, do not reload. The base class is told
// of every change, "src" included.
void video_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  if (name == gool::symbol(ATTR_SRC) && attached && e == element_) load_source(e);
  ctl::on_attribute_change(v, e, name);
}

// The order matters: unloading and stopping the timer need the view and element, so these are
// cleared last, and a second detach finds them null and skips both steps.
void video_ctl::detach(view& v, element* e) {
  attached = false;
  if (view_ && element_) {
    unload();
    stop_frame_animation(view_, element_);
  }
  view_ = nullptr;
  element_ = nullptr;
}

tool::handle<gool::bitmap> video_ctl::current_frame() {
  std::lock_guard<std::mutex> hold(frame_swap);
  return frame;
}

void video_ctl::swap_frame(tool::handle<gool::bitmap> next) {
  tool::handle<gool::bitmap> old;
  {
    std::lock_guard<std::mutex> hold(frame_swap);
    old = frame;
    frame = next;
  }
  // The old frame is released here, outside the lock.
}

gool::image* video_ctl::get_content_image(view&, element*) { return current_frame().ptr(); }

// Holding frame_lock through the whole draw keeps a back end that writes under it from changing
// pixels halfway. Since the lock is recursive, drawing that comes back into this behavior on the
// same thread does not deadlock.
bool video_ctl::draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  std::lock_guard<std::recursive_mutex> hold(frame_lock);
  e->draw_content(v, gx, at, DRAW_APART);
  return true;
}

bool video_ctl::draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  std::lock_guard<std::recursive_mutex> hold(frame_lock);
  // The painted frame stays alive while it is drawn, whatever a back end
  // publishes meanwhile.
  const tool::handle<gool::bitmap> shown = current_frame();
  e->draw_foreground(v, gx, at);
  return true;
}

bool video_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  // The handled bit is masked out so that a start event somebody has already handled still
  // triggers the search. The sinking bit is kept in the comparison, so the bubbling pass of the
  // same event does not search a second time.
  const uint32_t word = evt.code_word & ~uint32_t(HANDLED);
  if (word == (EVENT_VIDEO_START | SINKING)) {
    // The search travels up from the video; a coordinator answers by
    // putting its own element in the event.
    event_behavior search(e, e, EVENT_VIDEO_COORDINATE, 0);
    // The search starts with this element as its target, so a target that is still e means that
    // whoever handled the event was no coordinator. An unanswered search leaves the coordinator
    // found earlier in place.
    if (v.send_event(search) && search.target && search.target.ptr() != e) coordinator = search.target.ptr();
  }
  return ctl::on_behavior_event(v, e, evt);
}

// Answers true even when no timer was registered, so the result does not tell whether one runs.
// With a coordinator the timer is left out, since the coordinator already repaints at its own
// pace.
bool video_ctl::start_frame_animation(view* v, element* e) {
  if (has_coordinator() || !v || !e) return true;
  v->on_element_animation(e, this);
  return true;
}

bool video_ctl::stop_frame_animation(view* v, element* e) {
  if (has_coordinator() || !v || !e) return true;
  v->stop_animation(e, this);
  return true;
}

// Always gives four numbers, for example [10, 20, 640, 360] for a 640 by 360 box at 10, 20.
// Without an element or layout the width and height are set to 0 explicitly instead of being taken
// from the unset rectangle.
tool::array<int> video_ctl::get_rendering_box() {
  tool::array<int> box;
  gool::geom::rect_t<int> r;
  if (element_ && element_->has_layout()) r = element_->box_pos_in(view_, 0);
  box.push(r.p1.x);
  box.push(r.p1.y);
  box.push(element_ && element_->has_layout() ? r.width() : 0);
  box.push(element_ && element_->has_layout() ? r.height() : 0);
  return box;
}

// Differs from load_source: it neither stops nor unloads first, leaves src as it was and ignores
// "autoplay", so the back end's load meets whatever is loaded at that moment. Without an element
// there is nothing to resolve against, and it throws.
bool video_ctl::load_url(tool::slice<char16_t> text) {
  if (!element_) throw std::runtime_error("video is not attached");
  document* d = element_->get_document();
  const tool::string base = d ? d->get_url().src : tool::string();
  tool::url u;
  u.parse(html::combine_url(base.chars(), text).chars());
  return load(u);
}

// A row matches on the name and the exact argument count, so one name can serve as getter and
// setter: "audioVolume" with no argument reads, with one it sets and then reads back. A known name
// with another count, such as "videoStop" with one argument, goes to the base class like an
// unknown name.
bool video_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                            tool::value& result) {
  std::lock_guard<std::recursive_mutex> hold(frame_lock);
  const tool::slice<char> n = tool::make_slice(name);
  // Read once for all setters; argv is not touched when argc is 0.
  const double arg = argc > 0 ? argv[0].get_double(0.0) : 0.0;
  auto is = [&](const char* row, int count) { return argc == count && n == tool::make_slice(row); };
  if (is("videoIsPlaying", 0))
    result = tool::value(is_playing());
  else if (is("videoIsEnded", 0))
    result = tool::value(is_ended());
  else if (is("videoDuration", 0))
    result = tool::value(get_duration());
  else if (is("videoPosition", 0))
    result = tool::value(get_position());
  else if (is("videoWidth", 0))
    result = tool::value(get_frame_size().x);
  else if (is("videoHeight", 0))
    result = tool::value(get_frame_size().y);
  else if (is("videoBox", 0))
    result = int_array_value(get_rendering_box());
  else if (is("audioVolume", 0))
    result = tool::value(get_volume());
  else if (is("audioBalance", 0))
    result = tool::value(get_balance());
  else if (is("videoLoad", 1)) {
    // Refuses a non-string with false and leaves result untouched; the base class is not asked.
    if (!argv[0].is_string()) return false;
    result = tool::value(load_url(argv[0].to_string().chars()));
  } else if (is("videoUnload", 0)) {
    unload();
    result = tool::value(true);
  } else if (is("videoPlay", 0))
    result = tool::value(play());
  else if (is("videoPlay", 1)) {
    // The position is set first so that playback begins there. Its success is not reported: the
    // result is that of play alone.
    set_position(arg);
    result = tool::value(play());
  } else if (is("videoStop", 0)) {
    // Sampled before stopping, so the result says whether there was a video to stop, whatever stop
    // does to the loaded state.
    const bool loaded = is_loaded();
    if (loaded) stop();
    result = tool::value(loaded);
  } else if (is("videoPosition", 1)) {
    // Reads the position back, so script sees what the back end took, which may differ from the
    // number it passed.
    set_position(arg);
    result = tool::value(get_position());
  } else if (is("videoRewind", 0)) {
    rewind();
    result = tool::value(get_position());
  } else if (is("audioVolume", 1)) {
    set_volume(arg);
    result = tool::value(get_volume());
  } else if (is("audioBalance", 1)) {
    set_balance(arg);
    result = tool::value(get_balance());
  } else
    return ctl::call_method(v, e, name, argv, argc, result);
  return true;
}

tool::value int_array_value(const tool::array<int>& items) {
  tool::array<tool::value> values;
  for (int i = 0; i < items.size(); ++i) values.push(tool::value(items[i]));
  return tool::value::make_array(tool::slice<tool::value>(values.head(), uint32_t(values.size())));
}

namespace {

// Fits a lambda on a typed video_ctl to the C signature of the passport; methods and getters share
// it. Unlike call_method, this wrapper does not take frame_lock itself.
template <class F> int32_t video_member(vom_asset_t* a, dv_value* result, F&& f) {
  return run_passport_member<video_ctl>(a, passport_value(result), [&](video_ctl& b, tool::value& out) { f(b, out); });
}

// Hands the value on as a double, with 0.0 as the fallback, and passes the back end's true or
// false to the setter runner.
template <class F> int32_t video_setter(vom_asset_t* a, dv_value* val, F&& f) {
  return run_passport_setter<video_ctl>(a, val, [&](video_ctl& b, tool::value& v) { return f(b, v.get_double(0.0)); });
}

// A non-string argument becomes an empty text and load_url still runs with it, whereas the named
// "videoLoad" refuses it.
int32_t pp_load(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value url = passport_argument(argc, argv, 0);
  return video_member(a, result, [&](video_ctl& b, tool::value& out) {
    const tool::ustring text = url.is_string() ? url.get_string() : tool::ustring();
    out = tool::value(b.load_url(text.chars()));
  });
}
int32_t pp_unload(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return video_member(a, result, [](video_ctl& b, tool::value& out) {
    b.unload();
    out = tool::value();
  });
}
int32_t pp_play(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return video_member(a, result, [](video_ctl& b, tool::value& out) { out = tool::value(b.play()); });
}
// Calls stop without asking is_loaded and returns a default value, so the back end's stop must
// cope with nothing loaded; "videoStop" makes that test itself.
int32_t pp_stop(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return video_member(a, result, [](video_ctl& b, tool::value& out) {
    b.stop();
    out = tool::value();
  });
}
int32_t pp_rewind(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return video_member(a, result, [](video_ctl& b, tool::value& out) {
    b.rewind();
    out = tool::value();
  });
}

int32_t pp_is_playing(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.is_playing()); });
}
int32_t pp_is_ended(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.is_ended()); });
}
int32_t pp_duration(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.get_duration()); });
}
int32_t pp_position(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.get_position()); });
}
int32_t pp_height(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.get_frame_height()); });
}
int32_t pp_width(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.get_frame_width()); });
}
// Gives a default value while the element has no view; the named "videoBox" returns four numbers
// even then.
int32_t pp_rendering_box(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) {
    out = b.element_ && b.element_->get_view() ? int_array_value(b.get_rendering_box()) : tool::value();
  });
}
int32_t pp_volume(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.get_volume()); });
}
int32_t pp_balance(vom_asset_t* a, dv_value* r) {
  return video_member(a, r, [](video_ctl& b, tool::value& out) { out = tool::value(b.get_balance()); });
}
int32_t pp_set_position(vom_asset_t* a, dv_value* v) {
  return video_setter(a, v, [](video_ctl& b, double d) { return b.set_position(d); });
}
int32_t pp_set_volume(vom_asset_t* a, dv_value* v) {
  return video_setter(a, v, [](video_ctl& b, double d) { return b.set_volume(d); });
}
int32_t pp_set_balance(vom_asset_t* a, dv_value* v) {
  return video_setter(a, v, [](video_ctl& b, double d) { return b.set_balance(d); });
}

}  // namespace

// The tables are static and shared by all video behaviors, so the returned pointer stays valid for
// the life of the process. They are filled in the initializer of a static, which C++ runs once
// even when several threads arrive together. A new member needs a larger array, its own row and a
// raised count.
const dravin::om::passport* video_ctl::asset_get_passport() {
  static vom_method_def_t methods[5];
  static vom_property_def_t properties[9];
  static dravin::om::passport p{};
  static const bool built = [] {
    using dravin::om::atom_of;
    // The third field is the argument count: play takes none here, so starting at a position needs
    // the position property first, or "videoPlay" with one argument.
    methods[0] = {nullptr, atom_of("load"), 1, &pp_load};
    methods[1] = {nullptr, atom_of("unload"), 0, &pp_unload};
    methods[2] = {nullptr, atom_of("play"), 0, &pp_play};
    methods[3] = {nullptr, atom_of("stop"), 0, &pp_stop};
    methods[4] = {nullptr, atom_of("rewind"), 0, &pp_rewind};
    // Properties given a null setter have no way to be written; only position, audioVolume and
    // audioBalance pass one.
    properties[0] = passport_accessor("isPlaying", &pp_is_playing, nullptr);
    properties[1] = passport_accessor("isEnded", &pp_is_ended, nullptr);
    properties[2] = passport_accessor("duration", &pp_duration, nullptr);
    properties[3] = passport_accessor("position", &pp_position, &pp_set_position);
    properties[4] = passport_accessor("height", &pp_height, nullptr);
    properties[5] = passport_accessor("width", &pp_width, nullptr);
    properties[6] = passport_accessor("renderingBox", &pp_rendering_box, nullptr);
    properties[7] = passport_accessor("audioVolume", &pp_volume, &pp_set_volume);
    properties[8] = passport_accessor("audioBalance", &pp_balance, &pp_set_balance);
    p.name = dravin::om::atom_of("video");
    p.methods = methods;
    p.n_methods = 5;
    p.properties = properties;
    p.n_properties = 9;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
