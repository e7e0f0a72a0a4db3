/*
 * Drives a video destination through its C function table and supplies a media source whose calls
 * end up in plain counters and fields. The host_ wrappers look up the table from the asset on each
 * call and pass their arguments on, so a test sees the destination's own answers. In the other
 * direction the destination calls the feed_ functions, which cast the asset back to the host_feed
 * around it. host_feed_init has to run before a feed is handed to host_begin, since it installs
 * that table.
 */
#include "tests/html/behaviors/video_host.h"

#include <stddef.h>

/* The cast holds only for an asset whose isa points to a destination table; a feed passed here
   would be read through the wrong layout. */
static const dv_video_destination_class_t* table(vom_asset_t* d) { return (const dv_video_destination_class_t*)d->isa; }

/* Only the pointers are kept: the frame bytes are neither read nor freed here. The log has to
   outlive the frame, as it is written when the release comes. */
static void on_release(const uint8_t* data, void* user) {
  host_release_log* log = (host_release_log*)user;
  log->calls++;
  log->last_data = data;
  log->last_user = user;
}

/* --- the media source ------------------------------------------------------------------- */
static host_feed* feed_of(vom_asset_t* a) { return (host_feed*)a; }
static int32_t feed_add_ref(vom_asset_t* a) { return ++feed_of(a)->refs; }
/* Reaching zero frees nothing, because the feed's storage belongs to whoever declared it. The
   count can therefore still be read after the last release. */
static int32_t feed_release(vom_asset_t* a) { return --feed_of(a)->refs; }
static bool feed_interface(vom_asset_t* a, const char* name, void** out) { return false; }
static const vom_passport_t* feed_passport(vom_asset_t* a) { return NULL; }
static bool feed_play(vom_asset_t* a) {
  feed_of(a)->plays++;
  return true;
}
static void feed_stop(vom_asset_t* a) { feed_of(a)->stops++; }
static void feed_unload(vom_asset_t* a) { feed_of(a)->unloads++; }
static bool feed_is_ended(vom_asset_t* a, bool* out) {
  *out = feed_of(a)->ended;
  return true;
}
/* With answers off, the output stays untouched and the call fails. Position, duration, volume and
   balance pass through here; the setters and feed_is_ended succeed whatever the flag says. */
static bool get(vom_asset_t* a, double* out, double v) {
  if (!feed_of(a)->answers) return false;
  *out = v;
  return true;
}
static bool feed_get_position(vom_asset_t* a, double* s) { return get(a, s, feed_of(a)->position); }
static bool feed_set_position(vom_asset_t* a, double s) {
  feed_of(a)->position = s;
  return true;
}
static bool feed_get_duration(vom_asset_t* a, double* s) { return get(a, s, feed_of(a)->duration); }
static bool feed_get_volume(vom_asset_t* a, double* v) { return get(a, v, feed_of(a)->volume); }
static bool feed_set_volume(vom_asset_t* a, double v) {
  feed_of(a)->volume = v;
  return true;
}
static bool feed_get_balance(vom_asset_t* a, double* b) { return get(a, b, feed_of(a)->balance); }
static bool feed_set_balance(vom_asset_t* a, double b) {
  feed_of(a)->balance = b;
  return true;
}

/* Entries are matched by position, so they must follow the member order of the class. Swapping two
   getters of the same signature would still compile and report the wrong field. */
static const dv_video_feed_class_t feed_class = {
    {feed_add_ref, feed_release, feed_interface, feed_passport},
    feed_play,
    feed_stop,
    feed_unload,
    feed_is_ended,
    feed_get_position,
    feed_set_position,
    feed_get_duration,
    feed_get_volume,
    feed_set_volume,
    feed_get_balance,
    feed_set_balance,
};

void host_feed_init(host_feed* f) {
  f->asset.isa = &feed_class.asset;
  /* The host holds this first reference: an add_ref gives 2, and the matching release brings it
     back to 1. */
  f->refs = 1;
  f->plays = f->stops = f->unloads = 0;
  f->ended = false;
  f->answers = true;
  f->position = f->duration = f->volume = f->balance = 0;
}

/* --- the destination, through its table ---------------------------------------------------- */
bool host_has_interface(vom_asset_t* d, const char* name) { return table(d)->asset.asset_get_interface(d, name, NULL); }
vom_asset_t* host_take_interface(vom_asset_t* d, const char* name) {
  /* Starting from null gives a defined result even if the call succeeds without storing an asset. */
  void* out = NULL;
  if (!table(d)->asset.asset_get_interface(d, name, &out)) return NULL;
  return (vom_asset_t*)out;
}
int32_t host_release(vom_asset_t* d) { return table(d)->asset.asset_release(d); }
bool host_is_attached(vom_asset_t* d) { return table(d)->is_attached(d); }
bool host_begin(vom_asset_t* d, int w, int h, int code, host_feed* source) {
  /* A missing source reaches the destination as a null asset, so a stream can be begun without a
     feed. */
  return table(d)->begin_stream(d, w, h, code, source ? &source->asset : NULL);
}
bool host_end(vom_asset_t* d) { return table(d)->end_stream(d); }
bool host_push(vom_asset_t* d, const uint8_t* data, uint32_t size) { return table(d)->push_frame(d, data, size); }
bool host_push_rows(vom_asset_t* d, const uint8_t* data, uint32_t size, uint32_t stride) {
  return table(d)->push_frame_rows(d, data, size, stride);
}
bool host_push_memory(vom_asset_t* d, const uint8_t* data, uint32_t size, uint32_t stride, host_release_log* log) {
  /* The log travels as the user pointer and comes back to on_release, which is how a test ties a
     release to its push. */
  return table(d)->push_frame_memory(d, data, size, stride, on_release, log);
}
bool host_push_region(vom_asset_t* d, const uint8_t* data, uint32_t size, int x, int y, int w, int h) {
  return table(d)->push_frame_region(d, data, size, x, y, w, h);
}
const vom_passport_t* host_passport(vom_asset_t* d) { return table(d)->asset.asset_get_passport(d); }
