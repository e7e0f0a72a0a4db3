/* Video fed by the host: the video destination an element offers and the
 * media source a host hands it.
 *
 * A host that wants to show frames of its own in a video element receives
 * the element's destination: with the behavior "video" through the bind
 * request (behavior event 212, sent twice: the second time its reason field
 * carries the destination; a handler that keeps it adds a reference and
 * answers handled), with "custom-video" also through the rebind request
 * (event 213) or the script property "renderingSite".
 *
 * The destination is an object-model asset (dravin_om.h) whose `isa`
 * points to a dv_video_destination_class_t: the four asset operations
 * first, then the destination's own. It answers asset_get_interface for
 * DV_VIDEO_DESTINATION_INTERFACE and DV_FRAGMENTED_VIDEO_DESTINATION_INTERFACE
 * (the second also offers push_frame_region).
 *
 * A stream runs from begin_stream to end_stream with one frame size and
 * pixel format (the colour-space codes below). Pushes may come from any
 * thread; each answers false, and changes nothing, while the element is in
 * no view, before a stream began, and for data shorter than it needs: a
 * whole frame of the format (push_frame), a row of the format for every row
 * that is converted (push_frame_rows, push_frame_memory), width x height
 * pixels of the format inside the frame (push_frame_region).
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_VIDEO_H
#define DRAVIN_VIDEO_H

#include <stdbool.h>
#include <stdint.h>

#include "dravin_om.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DV_VIDEO_DESTINATION_INTERFACE "org.dravin.video.destination"
#define DV_FRAGMENTED_VIDEO_DESTINATION_INTERFACE "org.dravin.video.fragmented-destination"

/* Pixel formats of a stream. */
enum dv_color_space {
  DV_COLOR_SPACE_NONE = 0,
  DV_COLOR_SPACE_YV12 = 1,
  DV_COLOR_SPACE_IYUV = 2, /* also called I420 */
  DV_COLOR_SPACE_NV12 = 3,
  DV_COLOR_SPACE_YUY2 = 4,
  DV_COLOR_SPACE_RGB24 = 5,
  DV_COLOR_SPACE_RGB555 = 6,
  DV_COLOR_SPACE_RGB565 = 7,
  DV_COLOR_SPACE_RGB32 = 8, /* the engine's own: blue, green, red, alpha in memory */
  DV_COLOR_SPACE_BGR32 = 9
};

/* Called once when the engine lets go of memory it adopted. */
typedef void (*dv_video_release_func)(const uint8_t* data, void* user);

typedef struct dv_video_destination_class_t {
  vom_asset_class_t asset;
  /* Whether the destination's element is in a view. */
  bool (*is_attached)(vom_asset_t* self);
  /* A new frame of width x height pixels in the format; `source` (or null)
   * answers the element's media operations. True when the frame and its
   * conversion could be made. */
  bool (*begin_stream)(vom_asset_t* self, int width, int height, int color_space, vom_asset_t* source);
  /* Drops the frame and the source; true. */
  bool (*end_stream)(vom_asset_t* self);
  /* One whole frame, rows tightly packed. */
  bool (*push_frame)(vom_asset_t* self, const uint8_t* data, uint32_t size);
  /* A frame of a packed format whose rows lie `stride` bytes apart; rows
   * the data does not hold keep their pixels. */
  bool (*push_frame_rows)(vom_asset_t* self, const uint8_t* data, uint32_t size, uint32_t stride);
  /* As push_frame_rows; in the engine's own format (DV_COLOR_SPACE_RGB32)
   * memory of exactly 4 x width x height bytes is adopted without a copy:
   * it must stay valid and unchanged until `release` is called (when a
   * later frame replaces it or the stream ends). Other memory offered in
   * that format is released before the call returns. True once a stream
   * began. */
  bool (*push_frame_memory)(vom_asset_t* self, const uint8_t* data, uint32_t size, uint32_t stride,
                            dv_video_release_func release, void* user);
  /* Part of a frame: width x height pixels placed at (x, y), inside the
   * frame. Fragmented destinations only. */
  bool (*push_frame_region)(vom_asset_t* self, const uint8_t* data, uint32_t size, int x, int y, int width, int height);
} dv_video_destination_class_t;

/* The host's media source, given to begin_stream: its `isa` points to a
 * dv_video_feed_class_t. The engine calls it on the element's thread for
 * the element's media operations; an answer of false leaves the value the
 * engine reports at 0. */
typedef struct dv_video_feed_class_t {
  vom_asset_class_t asset;
  bool (*play)(vom_asset_t* self);
  void (*stop)(vom_asset_t* self);
  void (*unload)(vom_asset_t* self);
  bool (*is_ended)(vom_asset_t* self, bool* out);
  bool (*get_position)(vom_asset_t* self, double* seconds);
  bool (*set_position)(vom_asset_t* self, double seconds);
  bool (*get_duration)(vom_asset_t* self, double* seconds);
  bool (*get_volume)(vom_asset_t* self, double* volume);
  bool (*set_volume)(vom_asset_t* self, double volume);
  bool (*get_balance)(vom_asset_t* self, double* balance);
  bool (*set_balance)(vom_asset_t* self, double balance);
} dv_video_feed_class_t;

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_VIDEO_H */
