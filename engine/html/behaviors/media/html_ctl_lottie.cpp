/*
 * Plays Lottie animations as an element behavior: attach reads the options and loads the "src"
 * document, on_loaded checks and parses it, and the view's animation calls (start, step, stop)
 * then drive the frames. Playback runs one frame ahead: render_frame shows the bitmap finished
 * last and hands the next one to a worker thread. That worker holds raw pointers to the animation
 * and to the pixels of next_image, so wait_for_render must come before either is replaced, shown
 * or dropped. goto_frame is the synchronous way in, used for seeking and for the first picture.
 */
#include "engine/html/behaviors/media/html_ctl_lottie.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <system_error>

#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/behaviors/media/html_lottie_bounds.h"
#include "engine/html/behaviors/media/html_lottie_images.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

class lottie_ctl_factory : public ctl_factory {
 public:
  lottie_ctl_factory() : ctl_factory("lottie") {}
  ctl* create(element*) override { return new lottie_ctl; }
};

// A boolean attribute: present means true, unless its text says "false".
void read_boolean_attribute(element* e, const char* name, bool& out) {
  const tool::ustring* text = e->attributes.value_of(symbol_v(gool::symbol_of(tool::string(name)).id()));
  // An absent attribute leaves the caller's value as it was, so the member's default stands.
  if (!text) return;
  out = !(tool::to_utf8(*text) == tool::string("false"));
}

// Converting a double outside the range of int is undefined in C++, so the ends are clamped first
// and NaN, the one value unequal to itself, becomes 0.
int saturated_int(double d) {
  if (!(d == d)) return 0;
  return d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int(d);
}

}  // namespace

tool::handle<ctl_factory> the_lottie_factory;

void init_lottie_behavior() {
  the_lottie_factory = new lottie_ctl_factory;
  ctl_factory::add(the_lottie_factory);
}

// Drops the fraction: 1000 / 30 fps = 33.33 gives 33. An infinite value, as from a frame rate of
// 0, ends at UINT32_MAX.
uint32_t lottie_saturated_ms(double ms) {
  if (!(ms > 0.0)) return 0;  // zero, negative and NaN
  return ms >= 4294967295.0 ? UINT32_MAX : uint32_t(ms);
}

// Milliseconds until the next step, never under 16: an interval of 40 at speed 0.5 gives 80, at
// speed 4 it gives 10 and so 16. Zero and negative speeds count as 0.001, which keeps the division
// finite and the delay positive.
uint32_t lottie_step_delay(uint32_t frame_interval, float speed) {
  const float divisor = speed > 0.001f ? speed : 0.001f;  // NaN fails the test too
  const uint32_t d = lottie_saturated_ms(double(float(frame_interval) / divisor));
  return std::max<uint32_t>(16u, d);
}

lottie_ctl::lottie_ctl() : ctl(ALL_GROUPS) {}

lottie_ctl::~lottie_ctl() {
  // The worker may still write into next_image.
  wait_for_render();
}

tool::string lottie_ctl::get_behavior_name() const { return factory_name(the_lottie_factory, "lottie"); }

// get() leaves the future invalid, so a second call returns at once and callers may wait without
// knowing whether a render is pending.
void lottie_ctl::wait_for_render() {
  if (pending_render.valid()) pending_render.get();
}

void lottie_ctl::post_event(uint32_t code, uint8_t reason) {
  if (!view_ || !element_) return;
  event_behavior evt(element_, element_, code, reason);
  if (code == EVENT_ANIMATION) evt.data = tool::value(tool::ustring(u"lottieAnimation"));
  view_->post_event(evt, true);
}

bool lottie_ctl::attach(view& v, element* e) {
  view_ = &v;
  element_ = e;
  // The options are read before load_url, because the load may be delivered before that call
  // returns and on_loaded already acts on autoplay.
  read_boolean_attribute(e, "autoplay", autoplay);
  read_boolean_attribute(e, "loop", loop);
  e->get_attr_float(tool::make_slice("speed"), speed);
  const tool::ustring* src = e->attributes.value_of(symbol_v(gool::symbol_of(tool::string("src")).id()));
  if (src) {
    document* d = e->get_document();
    const tool::string base = d ? d->get_url().src : tool::string();
    load_url(resolve_url(tool::to_utf8(*src).chars(), base.chars()));
  }
  return true;
}

// The order matters: the worker is done first, the animation is stopped while view_ and element_
// are still set, and only then are they cleared. A request that completes later finds no element_
// and on_loaded drops it.
void lottie_ctl::detach(view& v, element* e) {
  wait_for_render();
  if (view_ && element_) view_->stop_animation(element_, this);
  playing = false;
  view_ = nullptr;
  element_ = nullptr;
}

// Only announces the change; nothing is reloaded or read again here.
void lottie_ctl::on_attribute_change(view& v, element* e, gool::symbol name) {
  post_event(EVENT_CONTENT_MODIFICATION, 0);
}

// The animation's size counts as pixels at 96 per inch: 200 wide on a 144 ppi view gives 300.
// Before a successful load there is no size and the answer is false.
bool lottie_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  if (natural_size.x <= 0) return false;
  out = saturated_int(double(natural_size.x) * v.get_ppi().x / 96.0);
  return true;
}

bool lottie_ctl::get_intrinsic_height(view& v, element* e, int& out) {
  if (natural_size.y <= 0) return false;
  // The horizontal resolution for both sides, as the width.
  out = saturated_int(double(natural_size.y) * v.get_ppi().x / 96.0);
  return true;
}

bool lottie_ctl::load_url(const tool::string& new_url) {
  // The URL already set is not requested again.
  if (new_url == url) return false;
  url = new_url;
  if (!url.length()) {
    frame_image = nullptr;
    if (view_ && element_) view_->stop_animation(element_, this);
    return true;
  }
  if (!view_ || !element_) return false;
  tool::handle<request> rq = new request(url, REQUEST_DATA);
  rq->doc = element_->get_document();
  // The callback's handle keeps this object alive until the request is done with, even if the
  // element lets go of it meanwhile.
  const tool::handle<lottie_ctl> self(this);
  view_->add_request_callback(rq, [self](request* done) {
    self->on_loaded(done);
    return true;
  });
  if (view_->request_data(rq)) view_->deliver(rq);
  return true;
}

void lottie_ctl::on_loaded(request* rq) {
  if (!element_ || !rq) return;
  // Success is a status the loader marked as one (2xx, a file or an
  // archive entry read).
  if (uint32_t(rq->status) - 200u >= 100u || !rq->data.size()) return;
  std::string json(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.size()));
  // Done before the key, the measure and the parse, so that all three see the same text.
  json = lottie_embed_images(json);
  // The library's cache answers a key with what it parsed first: keyed by
  // the URL alone, a document changed at its URL would never show again.
  const std::string path(rq->url.c_str());
  const std::string key =
      path + "#" + std::to_string(std::hash<std::string>()(json)) + ":" + std::to_string(json.size());
  const lottie_library* lib = lottie_lib();
  if (!lib) return;
  // What the library could not hold is refused before it sees it.
  if (!lottie_fits(lottie_measure_of(json))) return;
  // Held in a local until the checks below pass: a document that fails them leaves the animation
  // now playing untouched.
  lottie_animation_ptr next(lib->lottie_animation_from_data(json.c_str(), key.c_str(), path.c_str()));
  if (!next) return;
  size_t w = 0, h = 0;
  lib->lottie_animation_get_size(next.get(), &w, &h);
  const size_t total = lib->lottie_animation_get_totalframe(next.get());
  // No frames or no size: nothing to show, so nothing is replaced.
  if (!total || !w || !h) return;

  // Playback stops and the worker finishes before animation_ is assigned, since the assignment
  // frees the old animation the worker may be rendering from.
  stop_playback();
  wait_for_render();
  natural_size = gool::geom::size_t<int>(int(std::min<size_t>(w, INT32_MAX)), int(std::min<size_t>(h, INT32_MAX)));
  animation_ = std::move(next);
  frames = uint32_t(std::min<size_t>(total, UINT32_MAX));
  frame = 0;
  frame_interval = lottie_saturated_ms(1000.0 / lib->lottie_animation_get_framerate(animation_.get()));
  duration = lottie_saturated_ms(lib->lottie_animation_get_duration(animation_.get()) * 1000.0);
  update_surface_size();
  next_image = nullptr;
  frame_image = nullptr;
  start_frame = 0;
  // end_frame is inclusive. The check for no frames above keeps this from wrapping below 0.
  end_frame = frames - 1;
  apply_params();
  if (autoplay) {
    goto_frame(forward ? start_frame : end_frame);
    start_playback();
  } else
    goto_frame(0);
}

// Chooses the pixel size frames are rendered at. The box is the laid out content box, else the
// declared width and height, else the animation's own size; one side missing discards both. The
// box counts only for cover and contain; otherwise the natural size is scaled by the view's
// resolution.
void lottie_ctl::update_surface_size() {
  if (!animation_ || !element_) return;
  size_t nw = 0, nh = 0;
  lottie_lib()->lottie_animation_get_size(animation_.get(), &nw, &nh);
  const float w0 = float(nw), h0 = float(nh);
  const float aspect = h0 != 0.0f ? w0 / h0 : 1.0f;
  view* v = view_;
  float bw = 0, bh = 0;
  if (element_->has_layout()) {
    const gool::geom::rect_t<int> box = element_->content_pos_in(v, 0);
    bw = float(box.width());
    bh = float(box.height());
  }
  style* s = v ? element_->used_style(v) : nullptr;
  if (!(bw > 0 && bh > 0) && s) {
    // The declared size, when both sides are lengths of their own.
    const auto declared = [&](const length_v& l, bool horizontal) -> float {
      // Such a length yields 0, which sends the box on to the animation's own size below.
      if (!l.is_defined() || l.unit == unit_type::keyword || l.unit == unit_type::pr || l.unit == unit_type::sp)
        return 0.0f;
      pixels px(v, element_, l);
      return horizontal ? px.eval_x() : px.eval_y();
    };
    bw = declared(s->width, true);
    bh = declared(s->height, false);
  }
  if (!(bw > 0 && bh > 0)) {
    bw = w0;
    bh = h0;
  }
  gool::geom::size_t<int> out;
  const bool cover = s && s->foreground.width.is_keyword(LK_COVER);
  const bool contain = s && s->foreground.width.is_keyword(LK_CONTAIN);
  // For a 200 x 100 animation in a 100 x 100 box, the aspects are 2 and 1: cover keeps the height
  // and gives 200 x 100, contain keeps the width and gives 100 x 50.
  if (cover || contain) {
    const float box_aspect = bh != 0.0f ? bw / bh : 1.0f;
    if (cover) {
      if (aspect > box_aspect)
        out = gool::geom::size_t<int>(saturated_int(bh * aspect + 0.5f), saturated_int(bh));
      else
        out = gool::geom::size_t<int>(saturated_int(bw), saturated_int(bw / aspect + 0.5f));
    } else if (aspect > box_aspect)
      out = gool::geom::size_t<int>(saturated_int(bw), saturated_int(bw / aspect));
    else
      out = gool::geom::size_t<int>(saturated_int(bh * aspect), saturated_int(bh));
  } else {
    const gool::geom::size_t<int> ppi = v ? v->get_ppi() : gool::geom::size_t<int>(96, 96);
    out = gool::geom::size_t<int>(saturated_int(double(w0) * ppi.x / 96.0), saturated_int(double(h0) * ppi.y / 96.0));
  }
  if (out != surface_size) surface_size = out;
}

// Null when the surface is empty, too large or without the full pixel memory; callers then have no
// picture but go on. The length test matters because the library writes height rows of width * 4
// bytes through a bare pointer.
tool::handle<gool::bitmap> lottie_ctl::new_frame_bitmap() const {
  const int w = surface_size.x, h = surface_size.y;
  if (w <= 0 || h <= 0 || w > LOTTIE_MAX_SURFACE_SIDE || h > LOTTIE_MAX_SURFACE_SIDE) return nullptr;
  tool::handle<gool::bitmap> b = new gool::bitmap(surface_size, true, true);
  if (!b->has_pixels() || uint64_t(b->get_blob_or_create().length) != uint64_t(w) * uint64_t(h) * 4u) return nullptr;
  return b;
}

namespace {
// A bitmap's pixels as the library's render target, rows tightly packed;
// taken on the UI thread, rendered into on any.
struct render_target {
  uint32_t* pixels;
  size_t width, height;
};
render_target target_of(gool::bitmap* b) {
  const tool::writable_slice<uint8_t> px = b->writable_pixels();
  const gool::geom::size_t<int> d = b->dimension();
  return {reinterpret_cast<uint32_t*>(px.start), size_t(d.x), size_t(d.y)};
}
// Nothing here owns the animation or the pixels: the caller keeps both alive until the render has
// ended.
void render_into(Lottie_Animation* a, uint32_t n, const render_target& t) {
  lottie_lib()->lottie_animation_render(a, n, t.pixels, t.width, t.height, t.width * 4u);
}
}  // namespace

// Renders on the calling thread and wraps the number: 65 of 60 frames is frame 5. The frame
// prepared ahead is dropped, or the next step would show a picture from before the seek. frame is
// not advanced, so playback goes on from this same frame.
bool lottie_ctl::goto_frame(uint32_t n) {
  if (!animation_ || !frames) return false;
  frame = n % frames;
  wait_for_render();
  next_image = nullptr;
  frame_image = nullptr;
  frame_image = new_frame_bitmap();
  if (frame_image) render_into(animation_.get(), frame, target_of(frame_image));
  if (view_ && element_) view_->refresh_area(element_, gool::geom::rect_t<int>());
  return true;
}

// With no frame prepared, the one on show stays.
void lottie_ctl::show_last_render() {
  wait_for_render();
  if (next_image) frame_image = next_image;
  next_image = nullptr;
}

// Shows the frame prepared by the previous call and starts rendering the current one, so the
// picture trails the frame counter. False means that play is over.
bool lottie_ctl::render_frame(view* v, element* e) {
  if (!animation_ || !frames) return false;
  // At the end of the range the frame rendered last is shown before play
  // ends; otherwise the range's last frame would never appear.
  if (forward) {
    // With a range of 0 to 9, the call at frame 9 starts its render and leaves frame at 10. The
    // next call arrives here: without loop it shows 9 and ends, with loop it goes back to 0 and 9
    // is shown further down.
    if (frame >= end_frame + 1u) {
      if (!loop || !v || !e) {
        show_last_render();
        return false;
      }
      frame = start_frame;
      post_event(EVENT_ANIMATION, LOTTIE_LOOP_REASON);
    }
  } else if (frame <= start_frame) {
    // Below the range too: counting down would never meet its start.
    show_last_render();
    return false;
  }
  // next_image may be shown only once the worker has finished writing it.
  wait_for_render();
  if (surface_size.x <= 0 || surface_size.y <= 0) update_surface_size();
  if (next_image) frame_image = next_image;
  next_image = new_frame_bitmap();
  if (next_image) {
    // The library's synchronous render on a worker of ours: its own future
    // is made inside the library, whose types carry no run-time type
    // information for the checked build to verify.
    Lottie_Animation* a = animation_.get();
    // The pixel pointer and the frame number are copied for the worker, as frame changes below
    // while it runs.
    const render_target target = target_of(next_image);
    const uint32_t n = frame;
    try {
      // The future must be kept in a member: the destructor of one made by std::async blocks until
      // the task ends, which would make the render synchronous.
      pending_render = std::async(std::launch::async, [a, target, n] { render_into(a, n, target); });
    } catch (const std::system_error&) {
      // the system refused the worker's thread: this frame renders here
      render_into(a, n, target);
    }
  }
  if (forward) {
    ++frame;
  } else {
    // Cannot wrap: a frame at or below start_frame has already returned above.
    --frame;
    if (frame == start_frame && loop) {
      frame = end_frame;
      post_event(EVENT_ANIMATION, LOTTIE_LOOP_REASON);
    }
  }
  return true;
}

uint32_t lottie_ctl::start(view* v, element* e, const style*, const style*) {
  playing = true;
  if (!render_frame(v, e)) return 0;
  if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  return step_delay();
}

uint32_t lottie_ctl::step(view* v, element* e, uint64_t) {
  if (!render_frame(v, e)) return 0;
  if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  return step_delay();
}

// start and step return before their own refresh when render_frame ends play; this one covers the
// last frame it put up.
void lottie_ctl::stop(view* v, element* e) {
  if (v && e) v->refresh_area(e, gool::geom::rect_t<int>());
  wait_for_render();
  playing = false;
  animation::stop(v, e);
}

// Renders the current frame at once, so there is a picture before the first step. playing is not
// set here but in start. False means it was already playing.
bool lottie_ctl::start_playback() {
  if (!element_) return true;
  if (playing) return false;
  view* v = element_->get_view();
  stop_playback();
  goto_frame(frame);
  if (v) v->on_element_animation(element_, this);
  return true;
}

bool lottie_ctl::stop_playback() {
  if (!element_) return true;
  if (!playing) return false;
  view* v = element_->get_view();
  // Without a view there is no animation to stop through it, so the flag is cleared here;
  // otherwise that is left to stop.
  if (!v) {
    playing = false;
    return true;
  }
  v->stop_animation(element_, this);
  return true;
}

// Integers are frame numbers, floats are positions that the library turns into frames, and other
// values select the full range. The new range holds even if play is already running, though the
// answer is then false.
bool lottie_ctl::play(const tool::value& from, const tool::value& to) {
  if (!animation_ || !frames) return false;
  const auto frame_of = [&](const tool::value& x) -> uint32_t {
    if (x.is_int() || x.type() == tool::value::t_int64) return uint32_t(x.get_int64()) % frames;  // as unsigned 32-bit
    return uint32_t(lottie_lib()->lottie_animation_get_frame_at_pos(animation_.get(), float(x.get_double())) % frames);
  };
  const auto is_position = [](const tool::value& x) {
    return x.is_int() || x.type() == tool::value::t_int64 || x.is_float();
  };
  start_frame = is_position(from) ? frame_of(from) : 0;
  // An exclusive end of a whole number of animations ends at the last frame.
  if (is_position(to)) {
    // Of 60 frames, an end of 20 plays up to 19; 60 wraps to 0 and so means the last frame, 59.
    const uint32_t f = frame_of(to);
    end_frame = f ? f - 1 : frames - 1;
  } else
    end_frame = frames - 1;
  // With from undefined there is no seek, and play goes on from the current frame.
  if (!from.is_undefined()) goto_frame(start_frame);
  return start_playback();
}

}  // namespace html::behavior
