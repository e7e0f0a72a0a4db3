/* A host application's side of the video destination, in plain C: it
 * reaches the destination only through the asset's C table, and offers a
 * media source of its own. */
#ifndef DRAVIN_TEST_VIDEO_HOST_H
#define DRAVIN_TEST_VIDEO_HOST_H

#include "sdk/include/dravin_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the release function saw. */
typedef struct host_release_log {
  int calls;
  const uint8_t* last_data;
  void* last_user;
} host_release_log;

/* The host's media source: counts its references and the calls made. */
typedef struct host_feed {
  vom_asset_t asset;
  int refs;
  int plays, stops, unloads;
  bool ended;
  bool answers; /* false: every getter reports failure */
  double position, duration, volume, balance;
} host_feed;

void host_feed_init(host_feed* f);

bool host_has_interface(vom_asset_t* d, const char* name);
/* asset_get_interface with an out pointer: the asset stored, or null. */
vom_asset_t* host_take_interface(vom_asset_t* d, const char* name);
int32_t host_release(vom_asset_t* d);
bool host_is_attached(vom_asset_t* d);
bool host_begin(vom_asset_t* d, int w, int h, int code, host_feed* source);
bool host_end(vom_asset_t* d);
bool host_push(vom_asset_t* d, const uint8_t* data, uint32_t size);
bool host_push_rows(vom_asset_t* d, const uint8_t* data, uint32_t size, uint32_t stride);
/* Hands over memory with the log as the user pointer. */
bool host_push_memory(vom_asset_t* d, const uint8_t* data, uint32_t size, uint32_t stride, host_release_log* log);
bool host_push_region(vom_asset_t* d, const uint8_t* data, uint32_t size, int x, int y, int w, int h);
/* The destination's passport (null for the plain destination). */
const vom_passport_t* host_passport(vom_asset_t* d);

#ifdef __cplusplus
}
#endif

#endif
