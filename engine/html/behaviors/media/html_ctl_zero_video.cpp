/*
 * Takes frames a host pushes through a C function table, converts them into the current bitmap,
 * and lets the element's animation tick repaint when that bitmap has changed. A table entry casts
 * the record back to the object and calls its method; begin_stream makes the bitmap and converters
 * that later pushes need, and end_stream drops them. Playback calls travel the other way, through
 * the function table of the source passed to begin_stream. The frame lock is recursive, so a host
 * may push from inside a tick event. Near the end are the routines that offer the destination to a
 * host.
 */
#include "engine/html/behaviors/media/html_ctl_zero_video.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ext_blob.h"
#include "engine/tool/tl_om.h"

namespace dravin {

namespace {
// An unchecked cast: the record must really be one of these destinations. cv_rendering_site, which
// may get either face, compares isa before it casts.
fragmented_video_destination* dest(vom_asset_t* a) { return fragmented_video_destination::from_asset(a); }
}  // namespace

// Entries are matched to the C record by position, so their order must follow its declaration.
// Each one tests the record for null first and answers 0, null or false.
const dv_video_destination_class_t fragmented_video_destination::destination_class = {
    {
        [](vom_asset_t* a) -> int32_t { return a ? dest(a)->destination_add_ref() : 0; },
        [](vom_asset_t* a) -> int32_t { return a ? dest(a)->destination_release() : 0; },
        [](vom_asset_t* a, const char* name, void** out) -> bool {
          return a && dest(a)->destination_get_interface(name, out);
        },
        [](vom_asset_t* a) -> const vom_passport_t* { return a ? dest(a)->destination_get_passport() : nullptr; },
    },
    [](vom_asset_t* a) -> bool { return a && dest(a)->is_attached(); },
    [](vom_asset_t* a, int w, int h, int code, vom_asset_t* source) -> bool {
      return a && dest(a)->begin_stream(w, h, code, source);
    },
    [](vom_asset_t* a) -> bool { return a && dest(a)->end_stream(); },
    [](vom_asset_t* a, const uint8_t* data, uint32_t size) -> bool { return a && dest(a)->push_frame(data, size); },
    [](vom_asset_t* a, const uint8_t* data, uint32_t size, uint32_t stride) -> bool {
      return a && dest(a)->push_frame_rows(data, size, stride);
    },
    [](vom_asset_t* a, const uint8_t* data, uint32_t size, uint32_t stride, dv_video_release_func release,
       void* user) -> bool {
      // The method's own give-back never runs for a null record, so the entry has to call the
      // release function itself.
      if (!a) {
        // Memory offered to nothing goes back at once.
        if (release) release(data, user);
        return false;
      }
      return dest(a)->push_frame_memory(data, size, stride, release, user);
    },
    [](vom_asset_t* a, const uint8_t* data, uint32_t size, int x, int y, int w, int h) -> bool {
      return a && dest(a)->push_frame_region(data, size, x, y, w, h);
    },
};

// The address stored here also serves as an identity: cv_rendering_site compares isa with it to
// tell this face from the behavior's.
fragmented_video_destination::fragmented_video_destination() { isa = &destination_class.asset; }

}  // namespace dravin

namespace html::behavior {

namespace {

using lock_guard = std::lock_guard<std::recursive_mutex>;

// Both limits are inclusive: 16384 passes, 0 and 16385 do not. The largest frame has 16384 * 16384
// = 268435456 pixels, which still fits an int; push_frame_region relies on that when it narrows
// its pixel count.
bool fits_frame(int w, int h) { return w > 0 && h > 0 && w <= VIDEO_MAX_FRAME_SIDE && h <= VIDEO_MAX_FRAME_SIDE; }

}  // namespace

zero_video_ctl::~zero_video_ctl() { set_source(nullptr); }

bool zero_video_ctl::destination_get_interface(const char* name, void** out) {
  if (!name || (std::strcmp(name, DV_VIDEO_DESTINATION_INTERFACE) != 0 &&
                std::strcmp(name, DV_FRAGMENTED_VIDEO_DESTINATION_INTERFACE) != 0))
    return false;
  // A null `out` only asks whether the interface is known. When the pointer is handed out it
  // carries a reference, which the caller must release.
  if (out) {
    add_ref();
    *out = destination();
  }
  return true;
}

bool zero_video_ctl::is_attached() { return attached && view_ && element_; }

// Reads the source's class record as a feed table, so a source given to begin_stream must be a
// video feed. Callers also test the single entry they need, since a feed may leave entries null.
const dv_video_feed_class_t* zero_video_ctl::feed() const {
  return source ? reinterpret_cast<const dv_video_feed_class_t*>(source->isa) : nullptr;
}

// The new source is retained before the old one is released, so setting the same source again
// cannot drop its last reference in between. The member already holds the new value when the
// release runs.
void zero_video_ctl::set_source(vom_asset_t* s) {
  if (s) dravin::om::add_ref(s);
  vom_asset_t* old = source;
  source = s;
  if (old) dravin::om::release(old);
}

// Replaces the frame, converters and source in one go under the lock, so no push meets a new
// bitmap with an old converter. The result tells whether frames can be taken; on false the source
// is still held and the stream still counts as started, while pushes are refused for want of a
// frame or converter.
bool zero_video_ctl::begin_stream(int width, int height, int c, vom_asset_t* src) {
  lock_guard hold(frame_lock);
  const gool::geom::size_t<int> size(width, height);
  tool::handle<gool::bitmap> f;
  if (fits_frame(width, height)) {
    f = new gool::bitmap(size, c == int(gool::color_space::rgb32), true);
    // A bitmap that got no pixels is treated like a refused size.
    if (!f->has_pixels()) f = nullptr;
  }
  swap_frame(f);
  code = gool::color_space(c);
  converter = fits_frame(width, height) ? gool::create_color_space_converter(code, size) : nullptr;
  row_converter =
      fits_frame(width, height) ? gool::create_color_space_converter(code, gool::geom::size_t<int>(width, 1)) : nullptr;
  set_source(src);
  // Regions of the previous stream say nothing about the new frame; until a region is pushed, step
  // does not compute a partial area.
  frame_rect = gool::geom::rect_t<int>();
  update_rect = gool::geom::rect_t<int>();
  update_rect_set = false;
  on_started();
  if (attached && view_ && element_) {
    event_behavior evt(element_, element_, EVENT_STATE_CHANGE, 0);
    view_->post_event(evt, true);
  }
  return f && converter;
}

// May be called repeatedly: a second call finds nothing left to drop, posts no second stop, and
// still returns true. The inner block gives up this method's hold on the lock before the stop is
// announced.
bool zero_video_ctl::end_stream() {
  {
    lock_guard hold(frame_lock);
    swap_frame(nullptr);
    converter = nullptr;
    row_converter = nullptr;
    set_source(nullptr);
  }
  notify_stream_stopped(1);
  return true;
}

void zero_video_ctl::notify_stream_stopped(uint8_t reason) {
  // The exchange clears the flag and reads its old value in one step, so of several threads ending
  // the stream just one announces it.
  if (streaming.exchange(0) == 1) notify_stopped(reason);
}

void zero_video_ctl::on_started() {
  int expected = 0;
  // Succeeds only on the change from 0 to 1; a begin_stream during a running stream therefore
  // announces no second start.
  if (streaming.compare_exchange_strong(expected, 1)) notify_started(0);
}

// Without a coordinator nothing is posted, and the frame is found by step through its changed
// generation.
void zero_video_ctl::frame_taken() {
  if (!attached || !view_) return;
  const tool::handle<element> c(coordinator);
  if (!c) return;
  event_behavior evt(c, c, EVENT_VIDEO_FRAME_READY, 0);
  view_->post_event(evt, false);
}

bool zero_video_ctl::push_frame(const uint8_t* data, uint32_t size) {
  if (!is_attached() || !data) return false;
  lock_guard hold(frame_lock);
  const tool::handle<gool::bitmap> f = current_frame();
  if (!f || !converter) return false;
  // A short frame would be read past its end.
  if (uint64_t(size) < gool::color_space_frame_bytes(code, f->dimension())) return false;
  // An empty slice means the bitmap gives no memory to write to, and the push is refused.
  const tool::writable_slice<uint8_t> px = f->writable_pixels();
  if (!px.length || !converter->convert(tool::slice<uint8_t>(data, size), px.start)) return false;
  frame_taken();
  return true;
}

// Rows are converted one at a time because `stride` may include padding. With 100 pixels of 4
// bytes, a stride of 512 and 3 rows, the last row starts at 1024 and, if the format asks no more
// than 400 bytes a row, ends at 1424: data without the final padding is still complete.
bool zero_video_ctl::convert_rows(gool::bitmap* f, const uint8_t* data, uint32_t size, uint32_t stride) {
  const gool::geom::size_t<int> d = f->dimension();
  const uint64_t row_bytes = uint64_t(converter->pixel_group_bytes()) * uint64_t(d.x);
  if (!row_bytes || row_bytes > stride || !row_converter) return false;
  // What one row of the format needs (odd widths of paired formats round up).
  const uint64_t needed = std::max(row_bytes, gool::color_space_frame_bytes(code, gool::geom::size_t<int>(d.x, 1)));
  for (int y = 0; y < d.y; ++y) {
    const uint64_t at = uint64_t(y) * stride;
    if (at + needed > size) break;  // the rows the data does not hold keep their pixels
    tool::writable_slice<gool::argb> row = f->row_for_write(y);
    if (!row.length) return false;
    row_converter->convert(tool::slice<uint8_t>(data + at, uint32_t(needed)), reinterpret_cast<uint8_t*>(row.start));
  }
  return true;
}

bool zero_video_ctl::push_frame_rows(const uint8_t* data, uint32_t size, uint32_t stride) {
  if (!is_attached() || !data) return false;
  lock_guard hold(frame_lock);
  const tool::handle<gool::bitmap> f = current_frame();
  if (!f || !converter) return false;
  if (!convert_rows(f, data, size, stride)) return false;
  frame_taken();
  return true;
}

bool zero_video_ctl::push_frame_memory(const uint8_t* data, uint32_t size, uint32_t stride,
                                       dv_video_release_func release, void* user) {
  // Whatever happens, memory not adopted is given back before returning.
  tool::handle<tool::ext_blob> blob = new tool::ext_blob(data, size, release, user);
  if (!is_attached() || !data) return false;
  lock_guard hold(frame_lock);
  const tool::handle<gool::bitmap> f = current_frame();
  if (!f || !converter) return false;
  if (converter->is_rgb32()) {
    f->adopt_pixels(blob.ptr());  // refused sizes leave the frame as it was
  } else
    convert_rows(f, data, size, stride);  // not reported, as the interface says
  // Drops this method's hold before the frame is reported. Adopted memory now lives as long as the
  // bitmap keeps it; converted memory is no longer needed here.
  blob = nullptr;
  frame_taken();
  return true;
}

// Takes tightly packed pixels, with no stride, and treats the region as one long row: 10 by 4
// pixels are converted as 40 by 1, then drawn as a rectangle.
bool zero_video_ctl::push_frame_region(const uint8_t* data, uint32_t size, int x, int y, int width, int height) {
  if (!is_attached() || !data) return false;
  lock_guard hold(frame_lock);
  const tool::handle<gool::bitmap> f = current_frame();
  if (!f || !converter) return false;
  const gool::geom::size_t<int> d = f->dimension();
  // Regions lie inside the frame; the planar formats have no run of pixels.
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || int64_t(x) + width > d.x || int64_t(y) + height > d.y)
    return false;
  const uint64_t count = uint64_t(width) * uint64_t(height);
  const int group = converter->pixel_group_bytes();
  if (!group) return false;
  const uint64_t needed =
      std::max(count * uint64_t(group), gool::color_space_frame_bytes(code, gool::geom::size_t<int>(int(count), 1)));
  if (needed > size) return false;
  std::vector<gool::argb> buffer(count);
  if (converter->is_rgb32()) {
    std::memcpy(static_cast<void*>(buffer.data()), data, size_t(count) * 4);
    // The copied pixels carry straight alpha, while the bitmap is drawn with premultiplied ones.
    for (gool::argb& p : buffer) p = p.premultiplied();
  } else {
    // row_converter is built for the frame's width and cannot serve here, as the run is `count`
    // pixels long.
    tool::handle<gool::color_space_converter> run =
        gool::create_color_space_converter(code, gool::geom::size_t<int>(int(count), 1));
    if (!run || !run->convert(tool::slice<uint8_t>(data, uint32_t(needed)), reinterpret_cast<uint8_t*>(buffer.data())))
      return false;
  }
  const gool::geom::rect_t<int> area(gool::geom::point_t<int>(x, y), gool::geom::size_t<int>(width, height));
  f->draw_pixels(buffer.data(), area);
  // The area only grows during a stream, so two small regions in opposite corners give a repaint
  // of nearly the whole frame.
  update_rect = update_rect_set ? (update_rect | area) : area;
  update_rect_set = true;
  frame_taken();
  return true;
}

// --- the media operations -------------------------------------------------------------------------

void zero_video_ctl::unload() {
  if (const dv_video_feed_class_t* f = feed(); f && f->unload) f->unload(source);
}

bool zero_video_ctl::is_ended() {
  bool ended = false;
  // `ended` keeps false when there is no source or no such entry, so such a video never ends by
  // itself.
  if (const dv_video_feed_class_t* f = feed(); f && f->is_ended) f->is_ended(source, &ended);
  return ended;
}

namespace {
// A missing getter and one that reports failure both read as 0, so callers cannot tell them from a
// true zero.
template <class Get> double feed_number(vom_asset_t* source, Get get) {
  double v = 0;
  if (source && get && get(source, &v)) return v;
  return 0;
}
}  // namespace

double zero_video_ctl::get_duration() { return feed() ? feed_number(source, feed()->get_duration) : 0; }
double zero_video_ctl::get_position() { return feed() ? feed_number(source, feed()->get_position) : 0; }
double zero_video_ctl::get_volume() { return feed() ? feed_number(source, feed()->get_volume) : 0; }
double zero_video_ctl::get_balance() { return feed() ? feed_number(source, feed()->get_balance) : 0; }

gool::geom::size_t<int> zero_video_ctl::get_frame_size() {
  const tool::handle<gool::bitmap> f = current_frame();
  return f ? f->dimension() : gool::geom::size_t<int>();
}

// With no source there is nothing to start and the call succeeds; a source lacking a play entry
// makes it fail.
bool zero_video_ctl::play() {
  const dv_video_feed_class_t* f = feed();
  if (!f) return true;
  return f->play ? f->play(source) : false;
}

void zero_video_ctl::stop() {
  if (const dv_video_feed_class_t* f = feed(); f && f->stop) f->stop(source);
}

// True means that a source exists, not that it moved: a feed without this entry, or one that
// fails, gives true as well. Volume and balance follow the same rule.
bool zero_video_ctl::set_position(double seconds) {
  const dv_video_feed_class_t* f = feed();
  if (!f) return false;
  if (f->set_position) f->set_position(source, seconds);
  return true;
}

bool zero_video_ctl::set_volume(double v) {
  const dv_video_feed_class_t* f = feed();
  if (!f) return false;
  if (f->set_volume) f->set_volume(source, v);
  return true;
}

bool zero_video_ctl::set_balance(double b) {
  const dv_video_feed_class_t* f = feed();
  if (!f) return false;
  if (f->set_balance) f->set_balance(source, b);
  return true;
}

// --- the element side ----------------------------------------------------------------------------

void zero_video_ctl::detach(view& v, element* e) {
  // Pushes on other threads read the view and the element under the lock.
  lock_guard hold(frame_lock);
  video_ctl::detach(v, e);
}

bool zero_video_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  const bool answer = video_ctl::on_behavior_event(v, e, evt);
  // The base has already seen the event and may have marked it handled, so that bit is masked out
  // before comparing. SINKING stays in, which limits the match to the sinking phase.
  const uint32_t word = evt.code_word & ~uint32_t(HANDLED);
  if (word == (EVENT_VIDEO_START | SINKING)) {
    lock_guard hold(frame_lock);
    start_frame_animation(&v, e);
  } else if (word == (EVENT_VIDEO_STOP | SINKING)) {
    lock_guard hold(frame_lock);
    stop_frame_animation(&v, e);
  }
  return answer;
}

uint32_t zero_video_ctl::step(view* v, element* e, uint64_t) {
  lock_guard hold(frame_lock);
  if (e) {
    event_behavior tick(e, e, EVENT_VIDEO_REPAINT_TICK, 0);
    // Sent before the frame is examined, so a frame the host pushes from its handler is repainted
    // in this same tick.
    e->on_behavior_event(v, tick);
  }
  const tool::handle<gool::bitmap> f = current_frame();
  // Both are compared, because a new stream's bitmap could show the same generation as the old
  // one. Nothing is repainted when neither differs.
  if (f && v && e && (f.ptr() != seen_frame || f->generation() != seen_generation)) {
    seen_frame = f.ptr();
    seen_generation = f->generation();
    const gool::geom::rect_t<int> box = e->has_layout() ? e->box_pos_in(v, SPACE_OWN) : gool::geom::rect_t<int>();
    const int fw = f->dimension().x;
    if (!update_rect_set || box.empty() || fw <= 0) {
      v->refresh_area(e, gool::geom::rect_t<int>());
    } else
      v->refresh_area(e, video_update_area(update_rect, box, fw));
  }
  // Asks for the next tick in 16 until the source reports its end, then returns 0.
  return is_ended() ? 0 : 16;
}

// For a box at (10, 20), 320 wide, and a frame 640 wide, k is 0.5: an update from (3, 5) to (101,
// 51) becomes (11, 22) to (61, 46). The caller must exclude a frame width of 0.
gool::geom::rect_t<int> video_update_area(const gool::geom::rect_t<int>& update, const gool::geom::rect_t<int>& box,
                                          int frame_width) {
  const double k = double(box.width()) / double(frame_width);
  const auto low = [&](int a) { return int(a * k); };
  const auto high = [&](int a) { return int(a * k + 0.5); };
  return gool::geom::rect_t<int>(box.p1.x + low(update.p1.x), box.p1.y + low(update.p1.y), box.p1.x + high(update.p2.x),
                                 box.p1.y + high(update.p2.y));
}

// The first send carries no destination and only asks for interest; if it goes unhandled, the
// second is not made. The pointer in the second is lent without a reference, so a host that keeps
// it must add its own.
bool zero_video_ctl::offer_to_host(view& v, element* e) {
  event_behavior first(e, e, EVENT_VIDEO_BIND, 0);
  if (!e->on_behavior_event(&v, first)) return false;
  event_behavior second(e, e, EVENT_VIDEO_BIND, 0);
  second.reason = intptr_t(destination());
  return e->on_behavior_event(&v, second);
}

ctl* try_host_video(element* e) {
  view* v = e ? e->get_view() : nullptr;
  if (!v) return nullptr;
  tool::handle<zero_video_ctl> z = new zero_video_ctl;
  const bool handled = z->offer_to_host(*v, e);
  // Kept when someone besides this hold took a reference.
  const int32_t holders = z->add_ref() - 1;
  z->release();
  ctl* out = handled && holders > 1 ? static_cast<ctl*>(z.ptr()) : nullptr;
  // Ends the local hold. A returned pointer stays valid through the reference counted above; if
  // nobody else took one, the object is destroyed here.
  z = nullptr;
  return out;
}

// Creates the behavior whether or not a host wants it, unlike try_host_video; a rebind request can
// offer it later.
ctl* create_custom_video(element* e) {
  if (!e || !e->get_view()) return nullptr;
  return new custom_video_ctl;
}

// --- "custom-video" -------------------------------------------------------------------------------

namespace {
// Read through either face: the behavior's asset or the destination.
int32_t cv_rendering_site(vom_asset_t* a, dv_value* r) {
  // The two faces lie at different addresses within one object, so each needs its own way back.
  // The dynamic_cast also yields null for a host-fed video that is not a custom one, and the
  // property then fails with 0.
  custom_video_ctl* c = nullptr;
  if (a && a->isa == &dravin::fragmented_video_destination::destination_class.asset)
    c = dynamic_cast<custom_video_ctl*>(dravin::fragmented_video_destination::from_asset(a));
  else
    c = behavior_of_asset<custom_video_ctl>(a);
  if (!c) return 0;
  const tool::handle<ctl> hold(c);
  passport_value(r) = tool::value::make_asset(c->destination());
  return 1;
}
}  // namespace

const dravin::om::passport* custom_video_ctl::asset_get_passport() {
  // Static because callers receive the address. The initializer of `built` fills the table once,
  // on the first call, and C++ makes other threads wait for it.
  static vom_property_def_t properties[1];
  static dravin::om::passport p{};
  static const bool built = [] {
    properties[0] = passport_accessor("renderingSite", &cv_rendering_site, nullptr);
    p.name = dravin::om::atom_of("video");
    p.properties = properties;
    p.n_properties = 1;
    return true;
  }();
  (void)built;
  return &p;
}

bool custom_video_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  // With both bits masked, the request matches in either phase and even when already handled. It
  // returns true whatever the host answered, and the base does not see it.
  if ((evt.code_word & ~uint32_t(HANDLED | SINKING)) == EVENT_VIDEO_REBIND) {
    offer_to_host(v, e);
    return true;
  }
  return zero_video_ctl::on_behavior_event(v, e, evt);
}

}  // namespace html::behavior
