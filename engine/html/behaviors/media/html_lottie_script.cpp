// The script interface "lottie" of the player: four methods ("load",
// "play", "stop", "update") and ten properties ("speed", "loop",
// "forward", "playing", "duration", "markers", "frame", "frames",
// "position", "limits": the bounds a document must keep, {depth,
// objects}), each a small wrapper over the player. A runtime error of a
// member becomes the message as the result (a failed set for setters).
#include "engine/html/behaviors/media/html_ctl_lottie.h"
#include "engine/html/behaviors/media/html_lottie_bounds.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

// Shared by the methods and getters: f receives the player behind the asset and returns the
// script's result. The callers' lambdas capture locals by reference, so f must not be kept beyond
// the call.
template <class F> int32_t lottie_value(vom_asset_t* a, dv_value* result, F&& f) {
  return run_passport_value<lottie_ctl>(a, result, std::forward<F>(f));
}
template <class F> int32_t lottie_set(vom_asset_t* a, dv_value* val, F&& f) {
  return run_passport_setter<lottie_ctl>(a, val, std::forward<F>(f));
}

// An argument that is not a string is passed on as an empty URL, so load_url decides the outcome
// in that case too.
int32_t lp_load(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value url = passport_argument(argc, argv, 0);
  return lottie_value(a, result, [&](lottie_ctl& b) {
    return tool::value(b.load_url(tool::to_utf8(url.is_string() ? url.get_string() : tool::ustring())));
  });
}
// Both arguments go on unconverted; their meaning, and that of an omitted one, is settled in play.
int32_t lp_play(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value from = passport_argument(argc, argv, 0), to = passport_argument(argc, argv, 1);
  return lottie_value(a, result, [&](lottie_ctl& b) { return tool::value(b.play(from, to)); });
}
int32_t lp_stop(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return lottie_value(a, result, [](lottie_ctl& b) { return tool::value(b.stop_playback()); });
}
// A refused override gives false and asks for no repaint. An accepted one gives true even when the
// player has no view or element, since the override is already held by the animation and only the
// refresh is skipped.
int32_t lp_update(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value path = passport_argument(argc, argv, 0), prop = passport_argument(argc, argv, 1);
  const tool::value val = passport_argument(argc, argv, 2);
  return lottie_value(a, result, [&](lottie_ctl& b) {
    if (!b.update_property(path.get_string(), prop.get_string(), val)) return tool::value(false);
    if (b.view_ && b.element_) b.view_->refresh_area(b.element_, gool::geom::rect_t<int>());
    return tool::value(true);
  });
}

int32_t lp_speed(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(double(b.speed)); });
}
// Anything but a number sets the speed to 0. The value is narrowed to float, so a script that sets
// 0.1 reads back about 0.1000000015.
int32_t lp_set_speed(vom_asset_t* a, dv_value* v) {
  return lottie_set(a, v, [](lottie_ctl& b, tool::value& given) {
    b.speed = given.is_number() ? float(setting_number(given)) : 0.0f;
    return true;
  });
}
int32_t lp_loop(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(b.loop); });
}
int32_t lp_set_loop(vom_asset_t* a, dv_value* v) {
  return lottie_set(a, v, [](lottie_ctl& b, tool::value& given) {
    b.loop = given.get_bool(false);
    return true;
  });
}
int32_t lp_forward(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(b.forward); });
}
int32_t lp_set_forward(vom_asset_t* a, dv_value* v) {
  return lottie_set(a, v, [](lottie_ctl& b, tool::value& given) {
    b.forward = given.get_bool(false);
    return true;
  });
}
int32_t lp_playing(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(b.playing); });
}
// The stored duration is divided by 1000 for make_duration: 2500 is handed over as 2.5.
int32_t lp_duration(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value::make_duration(b.duration / 1000.0); });
}
// Without an animation the result is a default value, not an array; with one that has no markers
// it is an empty array, so a script can tell the two apart. A marker "intro" over frames 0 to 30
// becomes ["intro", 0, 30].
int32_t lp_markers(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) {
    if (!b.animation_) return tool::value();
    tool::value list = tool::value::make_array(0);
    const LOTMarkerList* markers = lottie_lib()->lottie_animation_get_markerlist(b.animation_.get());
    // The null test sits in the loop condition, so a missing list simply gives no turns.
    for (size_t i = 0; markers && i < markers->size; ++i) {
      const LOTMarker& m = markers->ptr[i];
      tool::value item = tool::value::make_array(0);
      // A std::string must not be built from a null pointer, hence the empty text for an unnamed
      // marker.
      const std::string name(m.name ? m.name : "");
      item.push(tool::value(tool::from_utf8(
          tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(name.data()), uint32_t(name.size())))));
      item.push(tool::value(int(m.startframe)));
      item.push(tool::value(int(m.endframe)));
      list.push(item);
    }
    return list;
  });
}
int32_t lp_frame(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(int(b.frame)); });
}
// Fails when nothing is loaded, leaving playback alone. Otherwise playback is stopped before the
// jump, so that it does not carry the animation on from the chosen frame.
int32_t lp_set_frame(vom_asset_t* a, dv_value* v) {
  return lottie_set(a, v, [](lottie_ctl& b, tool::value& given) {
    if (!b.loaded()) return false;
    const int n = given.get_int(0);
    b.stop_playback();
    return b.goto_frame(uint32_t(n));
  });
}
int32_t lp_frames(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(int(b.frames)); });
}
// The casts make this a floating-point division: frame 30 with frames at 120 gives 0.25.
int32_t lp_position(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl& b) { return tool::value(double(b.frame) / double(b.frames)); });
}
// The library maps the position to a frame, not the inverse of the getter's division, so the
// position read back need not equal the one set. The loaded check comes first because the mapping
// needs a live animation, which also implies that lottie_lib() is not null.
int32_t lp_set_position(vom_asset_t* a, dv_value* v) {
  return lottie_set(a, v, [](lottie_ctl& b, tool::value& given) {
    if (!b.loaded()) return false;
    const double x = given.get_double(0.0);
    b.stop_playback();
    // NaN has no place in the animation: its start.
    return b.goto_frame(
        uint32_t(lottie_lib()->lottie_animation_get_frame_at_pos(b.animation_.get(), float(x == x ? x : 0.0))));
  });
}

// Built from constants on each read, so it answers before any document is loaded, and a script
// that alters the map changes no bound.
int32_t lp_limits(vom_asset_t* a, dv_value* r) {
  return lottie_value(a, r, [](lottie_ctl&) {
    tool::value out = tool::value::make_map();
    out.set_item(tool::value(tool::ustring(u"depth")), tool::value(int(lottie_max_depth)));
    out.set_item(tool::value(tool::ustring(u"objects")), tool::value(double(lottie_max_objects)));
    return out;
  });
}

}  // namespace

// One passport serves all players; the callbacks find their own player through the asset they are
// given. The tables are static because p keeps pointers to them after the return.
const dravin::om::passport* lottie_ctl::asset_get_passport() {
  static vom_method_def_t methods[4];
  static vom_property_def_t properties[10];
  static dravin::om::passport p{};
  // The initializer of a function-local static runs once, even with concurrent first calls, so the
  // tables are complete before p is returned.
  static const bool built = [] {
    using dravin::om::atom_of;
    // The number is the count of arguments the callback reads: one here, two for play, none for
    // stop, three for update.
    methods[0] = {nullptr, atom_of("load"), 1, &lp_load};
    methods[1] = {nullptr, atom_of("play"), 2, &lp_play};
    methods[2] = {nullptr, atom_of("stop"), 0, &lp_stop};
    methods[3] = {nullptr, atom_of("update"), 3, &lp_update};
    properties[0] = passport_accessor("speed", &lp_speed, &lp_set_speed);
    properties[1] = passport_accessor("loop", &lp_loop, &lp_set_loop);
    properties[2] = passport_accessor("forward", &lp_forward, &lp_set_forward);
    // A null setter marks a property that scripts can only read.
    properties[3] = passport_accessor("playing", &lp_playing, nullptr);
    properties[4] = passport_accessor("duration", &lp_duration, nullptr);
    properties[5] = passport_accessor("markers", &lp_markers, nullptr);
    properties[6] = passport_accessor("frame", &lp_frame, &lp_set_frame);
    properties[7] = passport_accessor("frames", &lp_frames, nullptr);
    properties[8] = passport_accessor("position", &lp_position, &lp_set_position);
    properties[9] = passport_accessor("limits", &lp_limits, nullptr);
    p.name = dravin::om::atom_of("lottie");
    p.methods = methods;
    // The counts repeat the array sizes by hand: a new member needs its array, its entry and its
    // count changed together.
    p.n_methods = 4;
    p.properties = properties;
    p.n_properties = 10;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
