/* The engine's graphics table: images, drawing on the graphics the engine
 * hands out (drawing events of native handlers, painters of
 * api_gfx_image_paint), vector paths, styled text, and these objects in and
 * out of value records.
 *
 * A program obtains the table with the main table's api_get_graphics_api()
 * (dravin_api.h) and casts it to const dv_graphics_api*; the address never
 * changes. The 71 entries are in a fixed order.
 *
 * Handles: graphics, images, paths and texts are 32-bit numbers of the
 * engine's handle table (as elements are), each of its own kind; a handle of
 * another kind, or of an object that is gone, is unknown (DV_GFX_BAD_PARAMETER).
 * Entries that make an object hand it out with one use for the caller:
 * release it with the kind's release entry. Handles given to a painter or
 * read out of a value carry no use.
 *
 * Numbers: coordinates, sizes, radii, angles (radians), widths and
 * opacities (0 to 1) are floats; colours are 0xAABBGGRR (api_gfx_rgba), the
 * alpha straight. Value records keep colours otherwise (dravin_api.h).
 *
 * Threads: the entries run on the caller's thread; one object must not be
 * used by two threads at once.
 *
 * Plain C: this header is compiled by C and C++ programs alike. */
#ifndef DRAVIN_GRAPHICS_API_H
#define DRAVIN_GRAPHICS_API_H

#include <stdint.h>

#include "dravin_api.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DV_GRAPHICS_API_SLOTS 71

typedef uint32_t DV_HGFX;  /* a graphics */
typedef uint32_t DV_HIMG;  /* an image */
typedef uint32_t DV_HPATH; /* a vector path */
typedef uint32_t DV_HTEXT; /* a styled text laid out in a box */

enum dv_gfx_result {
  DV_GFX_OK = 0,
  DV_GFX_BAD_PARAMETER = 1, /* a null output or array, a zero size, an unknown handle */
  DV_GFX_FAILED = 2,        /* the work fails for this object (an empty element, no graphics for an image) */
  DV_GFX_NOT_SUPPORTED = 3,
  DV_GFX_NOT_MADE = -1 /* making or decoding the object failed */
};

/* Formats of api_gfx_image_save. */
enum dv_image_format {
  DV_IMAGE_RAW = 0, /* width x height pixels of 4 bytes: b, g, r, a (premultiplied) */
  DV_IMAGE_PNG = 1,
  DV_IMAGE_JPEG = 2,
  DV_IMAGE_WEBP = 3 /* quality 0: lossless */
};

/* Alpha codes of api_gfx_image_create_from_pixmap. */
enum dv_pixmap_alpha {
  DV_PIXMAP_OPAQUE = 0,        /* no alpha channel */
  DV_PIXMAP_PREMULTIPLIED = 1, /* alpha, the pixels taken as they are */
  DV_PIXMAP_STRAIGHT = 2       /* alpha, each pixel premultiplied by its alpha after the copy */
};

/* Modes of api_gfx_draw_path: bit 0 fills, bit 1 strokes. */
enum dv_path_draw { DV_PATH_FILL = 1, DV_PATH_STROKE = 2, DV_PATH_FILL_STROKE = 3 };

/* Line joins and caps. */
enum dv_line_join { DV_JOIN_MITER = 0, DV_JOIN_BEVEL = 1, DV_JOIN_ROUND = 2, DV_JOIN_MITER_OR_BEVEL = 3 };
enum dv_line_cap { DV_CAP_BUTT = 0, DV_CAP_SQUARE = 1, DV_CAP_ROUND = 2 };

/* Alignments of api_gfx_draw_text: where the point is on the text's box, as
   on a numeric keypad; 0 as 7. */
enum dv_text_alignment {
  DV_TEXT_TOP_LEFT = 7,
  DV_TEXT_TOP_CENTER = 8,
  DV_TEXT_TOP_RIGHT = 9,
  DV_TEXT_MIDDLE_LEFT = 4,
  DV_TEXT_CENTER = 5,
  DV_TEXT_MIDDLE_RIGHT = 6,
  DV_TEXT_BOTTOM_LEFT = 1,
  DV_TEXT_BOTTOM_CENTER = 2,
  DV_TEXT_BOTTOM_RIGHT = 3
};

/* A colour stop of the gradients (DV_SIZE_COLOR_STOP bytes, a size that never changes:
   dravin_api.h, "Records"). */
typedef struct dv_color_stop {
  uint32_t color; /* 0xAABBGGRR */
  float offset;   /* 0 to 1 */
} dv_color_stop;
enum dv_graphics_record_size { DV_SIZE_COLOR_STOP = 8 };

/* Receives encoded bytes, once, during api_gfx_image_save. */
typedef void (*dv_image_writer)(void* param, const uint8_t* bytes, uint32_t count);
/* Draws into an image during api_gfx_image_paint. */
typedef void (*dv_image_painter)(void* param, DV_HGFX g, uint32_t width, uint32_t height);

/* Answers are enum dv_gfx_result unless said otherwise. */
typedef struct dv_graphics_api {
  /* 0 - 9: images */
  int32_t (*api_gfx_image_create)(DV_HIMG* out, uint32_t width, uint32_t height, int32_t with_alpha);
  /* alpha: enum dv_pixmap_alpha; pixels: width x height of 4 bytes b, g, r, a */
  int32_t (*api_gfx_image_create_from_pixmap)(DV_HIMG* out, uint32_t width, uint32_t height, int32_t alpha,
                                              const uint8_t* pixels);
  int32_t (*api_gfx_image_add_ref)(DV_HIMG img);
  int32_t (*api_gfx_image_release)(DV_HIMG img);
  int32_t (*api_gfx_image_get_info)(DV_HIMG img, uint32_t* width, uint32_t* height, int32_t* uses_alpha);
  /* every pixel the colour */
  int32_t (*api_gfx_image_clear)(DV_HIMG img, uint32_t color);
  /* PNG, JPEG, WebP, GIF, BMP, SVG... bytes */
  int32_t (*api_gfx_image_load)(const uint8_t* bytes, uint32_t length, DV_HIMG* out);
  /* format: enum dv_image_format; quality for JPEG and WebP */
  int32_t (*api_gfx_image_save)(DV_HIMG img, dv_image_writer writer, void* param, uint32_t format, uint32_t quality);
  /* the colour 0xAABBGGRR of the four low bytes (not a result code) */
  uint32_t (*api_gfx_rgba)(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
  /* always DV_GFX_NOT_SUPPORTED */
  int32_t (*api_gfx_not_supported)(uintptr_t a, uintptr_t b);

  /* 10 - 19: graphics and shapes, filled and stroked with the current settings */
  int32_t (*api_gfx_add_ref)(DV_HGFX g);
  int32_t (*api_gfx_release)(DV_HGFX g);
  int32_t (*api_gfx_line)(DV_HGFX g, float x1, float y1, float x2, float y2);
  int32_t (*api_gfx_rectangle)(DV_HGFX g, float x1, float y1, float x2, float y2);
  /* radii: four (x, y) pairs, top-left first, clockwise */
  int32_t (*api_gfx_rounded_rectangle)(DV_HGFX g, float x1, float y1, float x2, float y2, const float* radii);
  int32_t (*api_gfx_ellipse)(DV_HGFX g, float x, float y, float rx, float ry);
  int32_t (*api_gfx_arc)(DV_HGFX g, float x, float y, float rx, float ry, float start, float sweep);
  int32_t (*api_gfx_star)(DV_HGFX g, float x, float y, float r1, float r2, float start, uint32_t rays);
  /* points: count (x, y) pairs; a null array or a count of 0 draws nothing (DV_GFX_BAD_PARAMETER) */
  int32_t (*api_gfx_polygon)(DV_HGFX g, const float* points, uint32_t count);
  int32_t (*api_gfx_polyline)(DV_HGFX g, const float* points, uint32_t count);

  /* 20 - 29: paths */
  int32_t (*api_gfx_path_create)(DV_HPATH* out);
  int32_t (*api_gfx_path_add_ref)(DV_HPATH p);
  int32_t (*api_gfx_path_release)(DV_HPATH p);
  int32_t (*api_gfx_path_move_to)(DV_HPATH p, float x, float y, int32_t relative);
  int32_t (*api_gfx_path_line_to)(DV_HPATH p, float x, float y, int32_t relative);
  int32_t (*api_gfx_path_arc_to)(DV_HPATH p, float x, float y, float angle, float rx, float ry, int32_t large_arc,
                                 int32_t clockwise, int32_t relative);
  int32_t (*api_gfx_path_quadratic_curve_to)(DV_HPATH p, float xc, float yc, float x, float y, int32_t relative);
  int32_t (*api_gfx_path_bezier_curve_to)(DV_HPATH p, float xc1, float yc1, float xc2, float yc2, float x, float y,
                                          int32_t relative);
  int32_t (*api_gfx_path_close)(DV_HPATH p);
  /* mode: enum dv_path_draw (0 draws nothing) */
  int32_t (*api_gfx_draw_path)(DV_HGFX g, DV_HPATH p, uint32_t mode);

  /* 30 - 36: coordinates and state */
  /* about (*cx, *cy) when both are given, else the origin */
  int32_t (*api_gfx_rotate)(DV_HGFX g, float angle, const float* cx, const float* cy);
  int32_t (*api_gfx_translate)(DV_HGFX g, float dx, float dy);
  int32_t (*api_gfx_scale)(DV_HGFX g, float sx, float sy);
  int32_t (*api_gfx_skew)(DV_HGFX g, float dx, float dy);
  int32_t (*api_gfx_transform)(DV_HGFX g, float m11, float m12, float m21, float m22, float dx, float dy);
  /* restore also pops the clips pushed since the save */
  int32_t (*api_gfx_state_save)(DV_HGFX g);
  int32_t (*api_gfx_state_restore)(DV_HGFX g);

  /* 37 - 46: strokes and fills */
  int32_t (*api_gfx_line_width)(DV_HGFX g, float width);
  int32_t (*api_gfx_line_join)(DV_HGFX g, uint32_t join); /* enum dv_line_join, miter limit 4 */
  int32_t (*api_gfx_line_cap)(DV_HGFX g, uint32_t cap);   /* enum dv_line_cap */
  int32_t (*api_gfx_line_color)(DV_HGFX g, uint32_t color);
  int32_t (*api_gfx_fill_color)(DV_HGFX g, uint32_t color);
  /* stops: count of them; a null array or a count of 0 sets nothing (DV_GFX_BAD_PARAMETER) */
  int32_t (*api_gfx_line_gradient_linear)(DV_HGFX g, float x1, float y1, float x2, float y2, const dv_color_stop* stops,
                                          uint32_t count);
  int32_t (*api_gfx_fill_gradient_linear)(DV_HGFX g, float x1, float y1, float x2, float y2, const dv_color_stop* stops,
                                          uint32_t count);
  int32_t (*api_gfx_line_gradient_radial)(DV_HGFX g, float x, float y, float rx, float ry, const dv_color_stop* stops,
                                          uint32_t count);
  int32_t (*api_gfx_fill_gradient_radial)(DV_HGFX g, float x, float y, float rx, float ry, const dv_color_stop* stops,
                                          uint32_t count);
  /* DV_GFX_NOT_SUPPORTED for a known graphics, else DV_GFX_BAD_PARAMETER */
  int32_t (*api_gfx_not_supported_checked)(DV_HGFX g, uintptr_t a);

  /* 47 - 53: texts, styled as a child of an element shown in a window */
  int32_t (*api_gfx_text_create_for_element)(DV_HTEXT* out, const dv_wchar* chars, uint32_t length, DV_HELEMENT e,
                                             const dv_wchar* class_name);
  int32_t (*api_gfx_text_create_with_style)(DV_HTEXT* out, const dv_wchar* chars, uint32_t length, DV_HELEMENT e,
                                            const dv_wchar* css, uint32_t css_length);
  int32_t (*api_gfx_text_add_ref)(DV_HTEXT t);
  int32_t (*api_gfx_text_release)(DV_HTEXT t);
  /* each non-null output */
  int32_t (*api_gfx_text_get_metrics)(DV_HTEXT t, float* min_width, float* max_width, float* height, float* ascent,
                                      float* descent, uint32_t* lines);
  int32_t (*api_gfx_text_set_box)(DV_HTEXT t, float width, float height);
  /* alignment: enum dv_text_alignment */
  int32_t (*api_gfx_draw_text)(DV_HGFX g, DV_HTEXT t, float x, float y, uint32_t alignment);

  /* 54 - 60: images on graphics, mapping, clips */
  /* destination (x, y) sized (*w, *h) when both are given, else the image's size; source (*ix, *iy, *iw, *ih)
     when all are given, else the whole image; *opacity when given */
  int32_t (*api_gfx_draw_image)(DV_HGFX g, DV_HIMG img, float x, float y, const float* w, const float* h,
                                const uint32_t* ix, const uint32_t* iy, const uint32_t* iw, const uint32_t* ih,
                                const float* opacity);
  /* a point (y given) or a length (y null) through the current transformation, or back */
  int32_t (*api_gfx_world_to_screen)(DV_HGFX g, float* x, float* y);
  int32_t (*api_gfx_screen_to_world)(DV_HGFX g, float* x, float* y);
  /* a layer clipped to the box or path, with the opacity; an opacity below one 255th pushes nothing */
  int32_t (*api_gfx_push_clip_box)(DV_HGFX g, float x1, float y1, float x2, float y2, float opacity);
  int32_t (*api_gfx_push_clip_path)(DV_HGFX g, DV_HPATH p, float opacity);
  int32_t (*api_gfx_pop_clip)(DV_HGFX g);
  /* the painter draws into the image (a bitmap, else DV_GFX_NOT_SUPPORTED); clips it leaves are popped */
  int32_t (*api_gfx_image_paint)(DV_HIMG img, dv_image_painter painter, void* param);

  /* 61 - 68: objects in value records (resources, DV_T_RESOURCE), and out of them (0 for none) */
  int32_t (*api_gfx_value_wrap_graphics)(DV_HGFX g, dv_value* v);
  int32_t (*api_gfx_value_wrap_image)(DV_HIMG img, dv_value* v);
  int32_t (*api_gfx_value_wrap_path)(DV_HPATH p, dv_value* v);
  int32_t (*api_gfx_value_wrap_text)(DV_HTEXT t, dv_value* v);
  int32_t (*api_gfx_value_unwrap_graphics)(const dv_value* v, DV_HGFX* out);
  int32_t (*api_gfx_value_unwrap_image)(const dv_value* v, DV_HIMG* out);
  int32_t (*api_gfx_value_unwrap_path)(const dv_value* v, DV_HPATH* out);
  int32_t (*api_gfx_value_unwrap_text)(const dv_value* v, DV_HTEXT* out);

  /* 69 - 70 */
  int32_t (*api_gfx_flush)(DV_HGFX g);
  /* a picture of the element as its window paints it, the size of its border box (DV_GFX_FAILED for an
     empty one) */
  int32_t (*api_gfx_image_create_from_element)(DV_HIMG* out, DV_HELEMENT e);
} dv_graphics_api;

#ifdef __cplusplus
}
#endif

#endif /* DRAVIN_GRAPHICS_API_H */
