// The value types of the Direct2D area: points, sizes, rectangles, colours,
// the 3x2 matrix, pixel formats, the property records of targets, bitmaps,
// brushes, strokes and layers, and the named constants and failure codes
// the area's interfaces take and answer (platform/d2d/pl_d2d.h).
//
// Conventions of the area:
// - Coordinates are floats in device-independent units (1/96 inch); pixel
//   sizes are unsigned 32-bit integers.
// - Colours are straight (not premultiplied) floats in 0..1; pixels in
//   memory are B8G8R8A8 premultiplied, which is cairo's ARGB32 on this
//   little-endian platform: no byte is ever swapped.
// - A 3x2 matrix maps the row vector (x, y, 1): x' = x*_11 + y*_21 + _31,
//   y' = x*_12 + y*_22 + _32; A * B applies A first.
// - Interface ids are this layer's own: nothing outside the process asks
//   for them.
#pragma once

#include <cstdint>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"
#include "platform/com/pl_com.h"
#include "platform/d3d12/pl_d3d12.h"
#include "platform/window/pl_window.h"

typedef float FLOAT;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef uint64_t D2D1_TAG;

// The names the matrix helpers' records have in the base declarations
// (platform/base/pl_declared.h).
typedef D2D_POINT_2F D2D1_POINT_2F;
struct D2D1_POINT_2U {
  UINT32 x;
  UINT32 y;
};
struct D2D1_SIZE_F {
  FLOAT width;
  FLOAT height;
};
struct D2D1_SIZE_U {
  UINT32 width;
  UINT32 height;
};
struct D2D1_RECT_F {
  FLOAT left;
  FLOAT top;
  FLOAT right;
  FLOAT bottom;
};
struct D2D1_RECT_U {
  UINT32 left;
  UINT32 top;
  UINT32 right;
  UINT32 bottom;
};
struct D2D1_COLOR_F {
  FLOAT r;
  FLOAT g;
  FLOAT b;
  FLOAT a;
};
typedef D2D_MATRIX_3X2_F D2D1_MATRIX_3X2_F;
struct D2D1_ELLIPSE {
  D2D1_POINT_2F point;
  FLOAT radiusX;
  FLOAT radiusY;
};
struct D2D1_ROUNDED_RECT {
  D2D1_RECT_F rect;
  FLOAT radiusX;
  FLOAT radiusY;
};

// --- pixel formats -------------------------------------------------------------------------------------
// The formats are the DXGI words (platform/d3d12/pl_d3d12.h): only
// B8G8R8A8_UNORM is drawn on; UNKNOWN stands for "the surface's own" or "the
// target's" where a property record allows it.
enum D2D1_ALPHA_MODE : int32_t {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3,
};
struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
};

// --- factory ---------------------------------------------------------------------------------------------
enum D2D1_FACTORY_TYPE : int32_t { D2D1_FACTORY_TYPE_SINGLE_THREADED = 0, D2D1_FACTORY_TYPE_MULTI_THREADED = 1 };

// --- render targets --------------------------------------------------------------------------------------
enum D2D1_RENDER_TARGET_TYPE : int32_t {
  D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
  D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
  D2D1_RENDER_TARGET_TYPE_HARDWARE = 2,
};
enum D2D1_RENDER_TARGET_USAGE : int32_t {
  D2D1_RENDER_TARGET_USAGE_NONE = 0,
  D2D1_RENDER_TARGET_USAGE_FORCE_BITMAP_REMOTING = 1,
  D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2,
};
enum D2D1_FEATURE_LEVEL : int32_t {
  D2D1_FEATURE_LEVEL_DEFAULT = 0,
  D2D1_FEATURE_LEVEL_9 = 0x9100,
  D2D1_FEATURE_LEVEL_10 = 0xa000,
};
enum D2D1_PRESENT_OPTIONS : int32_t {
  D2D1_PRESENT_OPTIONS_NONE = 0,
  D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS = 1,
  D2D1_PRESENT_OPTIONS_IMMEDIATELY = 2,
};
enum D2D1_WINDOW_STATE : int32_t { D2D1_WINDOW_STATE_NONE = 0, D2D1_WINDOW_STATE_OCCLUDED = 1 };
enum D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS : int32_t {
  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE = 0,
  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE = 1,
};
enum D2D1_DC_INITIALIZE_MODE : int32_t { D2D1_DC_INITIALIZE_MODE_COPY = 0, D2D1_DC_INITIALIZE_MODE_CLEAR = 1 };
// DPI 0 x 0 in a property record means the desktop's (96 here).
struct D2D1_RENDER_TARGET_PROPERTIES {
  D2D1_RENDER_TARGET_TYPE type;
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
  D2D1_RENDER_TARGET_USAGE usage;
  D2D1_FEATURE_LEVEL minLevel;
};
struct D2D1_HWND_RENDER_TARGET_PROPERTIES {
  HWND hwnd;
  D2D1_SIZE_U pixelSize;
  D2D1_PRESENT_OPTIONS presentOptions;
};

// --- drawing state ---------------------------------------------------------------------------------------
enum D2D1_ANTIALIAS_MODE : int32_t { D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0, D2D1_ANTIALIAS_MODE_ALIASED = 1 };
enum D2D1_TEXT_ANTIALIAS_MODE : int32_t {
  D2D1_TEXT_ANTIALIAS_MODE_DEFAULT = 0,
  D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE = 1,
  D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE = 2,
  D2D1_TEXT_ANTIALIAS_MODE_ALIASED = 3,
};
enum D2D1_PRIMITIVE_BLEND : int32_t {
  D2D1_PRIMITIVE_BLEND_SOURCE_OVER = 0,
  D2D1_PRIMITIVE_BLEND_COPY = 1,
  D2D1_PRIMITIVE_BLEND_MIN = 2,
  D2D1_PRIMITIVE_BLEND_ADD = 3,
  D2D1_PRIMITIVE_BLEND_MAX = 4,
};
enum D2D1_UNIT_MODE : int32_t { D2D1_UNIT_MODE_DIPS = 0, D2D1_UNIT_MODE_PIXELS = 1 };
struct D2D1_DRAWING_STATE_DESCRIPTION {
  D2D1_ANTIALIAS_MODE antialiasMode;
  D2D1_TEXT_ANTIALIAS_MODE textAntialiasMode;
  D2D1_TAG tag1;
  D2D1_TAG tag2;
  D2D1_MATRIX_3X2_F transform;
};

// --- bitmaps ---------------------------------------------------------------------------------------------
enum D2D1_BITMAP_INTERPOLATION_MODE : int32_t {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1,
};
enum D2D1_INTERPOLATION_MODE : int32_t {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5,
};
enum D2D1_BITMAP_OPTIONS : int32_t {
  D2D1_BITMAP_OPTIONS_NONE = 0,
  D2D1_BITMAP_OPTIONS_TARGET = 1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 2,
  D2D1_BITMAP_OPTIONS_CPU_READ = 4,
  D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE = 8,
};
enum D2D1_MAP_OPTIONS : int32_t {
  D2D1_MAP_OPTIONS_NONE = 0,
  D2D1_MAP_OPTIONS_READ = 1,
  D2D1_MAP_OPTIONS_WRITE = 2,
  D2D1_MAP_OPTIONS_DISCARD = 4,
};
enum D2D1_COMPOSITE_MODE : int32_t {
  D2D1_COMPOSITE_MODE_SOURCE_OVER = 0,
  D2D1_COMPOSITE_MODE_DESTINATION_OVER = 1,
  D2D1_COMPOSITE_MODE_SOURCE_IN = 2,
  D2D1_COMPOSITE_MODE_DESTINATION_IN = 3,
  D2D1_COMPOSITE_MODE_SOURCE_OUT = 4,
  D2D1_COMPOSITE_MODE_DESTINATION_OUT = 5,
  D2D1_COMPOSITE_MODE_SOURCE_ATOP = 6,
  D2D1_COMPOSITE_MODE_DESTINATION_ATOP = 7,
  D2D1_COMPOSITE_MODE_XOR = 8,
  D2D1_COMPOSITE_MODE_PLUS = 9,
  D2D1_COMPOSITE_MODE_SOURCE_COPY = 10,
  D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY = 11,
  D2D1_COMPOSITE_MODE_MASK_INVERT = 12,
};
enum D2D1_OPACITY_MASK_CONTENT : int32_t {
  D2D1_OPACITY_MASK_CONTENT_GRAPHICS = 0,
  D2D1_OPACITY_MASK_CONTENT_TEXT_NATURAL = 1,
  D2D1_OPACITY_MASK_CONTENT_TEXT_GDI_COMPATIBLE = 2,
};
struct ID2D1ColorContext;
struct D2D1_BITMAP_PROPERTIES {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
};
struct D2D1_BITMAP_PROPERTIES1 {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
  D2D1_BITMAP_OPTIONS bitmapOptions;
  ID2D1ColorContext* colorContext;  // not served: must be null
};
struct D2D1_MAPPED_RECT {
  UINT32 pitch;
  BYTE* bits;
};

// --- brushes ---------------------------------------------------------------------------------------------
enum D2D1_EXTEND_MODE : int32_t { D2D1_EXTEND_MODE_CLAMP = 0, D2D1_EXTEND_MODE_WRAP = 1, D2D1_EXTEND_MODE_MIRROR = 2 };
enum D2D1_GAMMA : int32_t { D2D1_GAMMA_2_2 = 0, D2D1_GAMMA_1_0 = 1 };
struct D2D1_GRADIENT_STOP {
  FLOAT position;
  D2D1_COLOR_F color;
};
struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity;
  D2D1_MATRIX_3X2_F transform;
};
struct D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F startPoint;
  D2D1_POINT_2F endPoint;
};
struct D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F center;
  D2D1_POINT_2F gradientOriginOffset;
  FLOAT radiusX;
  FLOAT radiusY;
};
struct D2D1_BITMAP_BRUSH_PROPERTIES {
  D2D1_EXTEND_MODE extendModeX;
  D2D1_EXTEND_MODE extendModeY;
  D2D1_BITMAP_INTERPOLATION_MODE interpolationMode;
};
struct D2D1_BITMAP_BRUSH_PROPERTIES1 {
  D2D1_EXTEND_MODE extendModeX;
  D2D1_EXTEND_MODE extendModeY;
  D2D1_INTERPOLATION_MODE interpolationMode;
};
struct D2D1_IMAGE_BRUSH_PROPERTIES {
  D2D1_RECT_F sourceRectangle;
  D2D1_EXTEND_MODE extendModeX;
  D2D1_EXTEND_MODE extendModeY;
  D2D1_INTERPOLATION_MODE interpolationMode;
};

// --- strokes ---------------------------------------------------------------------------------------------
enum D2D1_CAP_STYLE : int32_t {
  D2D1_CAP_STYLE_FLAT = 0,
  D2D1_CAP_STYLE_SQUARE = 1,
  D2D1_CAP_STYLE_ROUND = 2,
  D2D1_CAP_STYLE_TRIANGLE = 3,
};
enum D2D1_LINE_JOIN : int32_t {
  D2D1_LINE_JOIN_MITER = 0,
  D2D1_LINE_JOIN_BEVEL = 1,
  D2D1_LINE_JOIN_ROUND = 2,
  D2D1_LINE_JOIN_MITER_OR_BEVEL = 3,
};
enum D2D1_DASH_STYLE : int32_t {
  D2D1_DASH_STYLE_SOLID = 0,
  D2D1_DASH_STYLE_DASH = 1,
  D2D1_DASH_STYLE_DOT = 2,
  D2D1_DASH_STYLE_DASH_DOT = 3,
  D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
  D2D1_DASH_STYLE_CUSTOM = 5,
};
// NORMAL: the pen is in user space (scaled with the transform); FIXED: the
// width is in device units whatever the transform; HAIRLINE: one device
// pixel wide.
enum D2D1_STROKE_TRANSFORM_TYPE : int32_t {
  D2D1_STROKE_TRANSFORM_TYPE_NORMAL = 0,
  D2D1_STROKE_TRANSFORM_TYPE_FIXED = 1,
  D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE = 2,
};
// Dash lengths and the dash offset are in units of the stroke width.
struct D2D1_STROKE_STYLE_PROPERTIES {
  D2D1_CAP_STYLE startCap;
  D2D1_CAP_STYLE endCap;
  D2D1_CAP_STYLE dashCap;
  D2D1_LINE_JOIN lineJoin;
  FLOAT miterLimit;
  D2D1_DASH_STYLE dashStyle;
  FLOAT dashOffset;
};
struct D2D1_STROKE_STYLE_PROPERTIES1 {
  D2D1_CAP_STYLE startCap;
  D2D1_CAP_STYLE endCap;
  D2D1_CAP_STYLE dashCap;
  D2D1_LINE_JOIN lineJoin;
  FLOAT miterLimit;
  D2D1_DASH_STYLE dashStyle;
  FLOAT dashOffset;
  D2D1_STROKE_TRANSFORM_TYPE transformType;
};

// --- layers ----------------------------------------------------------------------------------------------
enum D2D1_LAYER_OPTIONS : int32_t { D2D1_LAYER_OPTIONS_NONE = 0, D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE = 1 };
enum D2D1_LAYER_OPTIONS1 : int32_t {
  D2D1_LAYER_OPTIONS1_NONE = 0,
  D2D1_LAYER_OPTIONS1_INITIALIZE_FROM_BACKGROUND = 1,
  D2D1_LAYER_OPTIONS1_IGNORE_ALPHA = 2,
};
struct ID2D1Geometry;
struct ID2D1Brush;
// The content is clipped to contentBounds and to the geometric mask (under
// maskTransform), multiplied by opacity and by the opacity brush's alpha.
struct D2D1_LAYER_PARAMETERS {
  D2D1_RECT_F contentBounds;
  ID2D1Geometry* geometricMask;
  D2D1_ANTIALIAS_MODE maskAntialiasMode;
  D2D1_MATRIX_3X2_F maskTransform;
  FLOAT opacity;
  ID2D1Brush* opacityBrush;
  D2D1_LAYER_OPTIONS layerOptions;
};
struct D2D1_LAYER_PARAMETERS1 {
  D2D1_RECT_F contentBounds;
  ID2D1Geometry* geometricMask;
  D2D1_ANTIALIAS_MODE maskAntialiasMode;
  D2D1_MATRIX_3X2_F maskTransform;
  FLOAT opacity;
  ID2D1Brush* opacityBrush;
  D2D1_LAYER_OPTIONS1 layerOptions;
};

// --- geometries (platform/d2d/pl_d2d_geometry.h) ---------------------------------------------------------
enum D2D1_FILL_MODE : int32_t { D2D1_FILL_MODE_ALTERNATE = 0, D2D1_FILL_MODE_WINDING = 1 };
enum D2D1_FIGURE_BEGIN : int32_t { D2D1_FIGURE_BEGIN_FILLED = 0, D2D1_FIGURE_BEGIN_HOLLOW = 1 };
enum D2D1_FIGURE_END : int32_t { D2D1_FIGURE_END_OPEN = 0, D2D1_FIGURE_END_CLOSED = 1 };
enum D2D1_PATH_SEGMENT : int32_t {
  D2D1_PATH_SEGMENT_NONE = 0,
  D2D1_PATH_SEGMENT_FORCE_UNSTROKED = 1,
  D2D1_PATH_SEGMENT_FORCE_ROUND_LINE_JOIN = 2,
};
enum D2D1_SWEEP_DIRECTION : int32_t { D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE = 0, D2D1_SWEEP_DIRECTION_CLOCKWISE = 1 };
enum D2D1_ARC_SIZE : int32_t { D2D1_ARC_SIZE_SMALL = 0, D2D1_ARC_SIZE_LARGE = 1 };
enum D2D1_COMBINE_MODE : int32_t {
  D2D1_COMBINE_MODE_UNION = 0,
  D2D1_COMBINE_MODE_INTERSECT = 1,
  D2D1_COMBINE_MODE_XOR = 2,
  D2D1_COMBINE_MODE_EXCLUDE = 3,
};
enum D2D1_GEOMETRY_RELATION : int32_t {
  D2D1_GEOMETRY_RELATION_UNKNOWN = 0,
  D2D1_GEOMETRY_RELATION_DISJOINT = 1,
  D2D1_GEOMETRY_RELATION_IS_CONTAINED = 2,
  D2D1_GEOMETRY_RELATION_CONTAINS = 3,
  D2D1_GEOMETRY_RELATION_OVERLAP = 4,
};
enum D2D1_GEOMETRY_SIMPLIFICATION_OPTION : int32_t {
  D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES = 0,
  D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES = 1,
};
struct D2D1_BEZIER_SEGMENT {
  D2D1_POINT_2F point1;
  D2D1_POINT_2F point2;
  D2D1_POINT_2F point3;
};
struct D2D1_QUADRATIC_BEZIER_SEGMENT {
  D2D1_POINT_2F point1;
  D2D1_POINT_2F point2;
};
// Angles in degrees.
struct D2D1_ARC_SEGMENT {
  D2D1_POINT_2F point;
  D2D1_SIZE_F size;
  FLOAT rotationAngle;
  D2D1_SWEEP_DIRECTION sweepDirection;
  D2D1_ARC_SIZE arcSize;
};

// --- device contexts -------------------------------------------------------------------------------------
enum D2D1_DEVICE_CONTEXT_OPTIONS : int32_t {
  D2D1_DEVICE_CONTEXT_OPTIONS_NONE = 0,
  D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS = 1,
};
enum D2D1_BUFFER_PRECISION : int32_t {
  D2D1_BUFFER_PRECISION_UNKNOWN = 0,
  D2D1_BUFFER_PRECISION_8BPC_UNORM = 1,
};

// --- text (the DirectWrite area, platform/d2d/pl_dwrite.h, defines these) ---
enum DWRITE_MEASURING_MODE : int32_t {
  DWRITE_MEASURING_MODE_NATURAL = 0,
  DWRITE_MEASURING_MODE_GDI_CLASSIC = 1,
  DWRITE_MEASURING_MODE_GDI_NATURAL = 2,
};
enum D2D1_DRAW_TEXT_OPTIONS : int32_t {
  D2D1_DRAW_TEXT_OPTIONS_NONE = 0,
  D2D1_DRAW_TEXT_OPTIONS_NO_SNAP = 1,
  D2D1_DRAW_TEXT_OPTIONS_CLIP = 2,
  D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT = 4,
};
struct DWRITE_GLYPH_RUN;
struct DWRITE_GLYPH_RUN_DESCRIPTION;
// Text rendering parameters travel with targets and state blocks unread:
// only their identity and count matter here.
struct IDWriteRenderingParams : IUnknown {
  static constexpr GUID iid = {0x39a47572, 0xf46d, 0x4f1a, {0x84, 0xd7, 0xf2, 0x50, 0x33, 0x2c, 0xd7, 0xf4}};
};
struct IDWriteTextFormat;
struct IDWriteTextLayout;

// --- failure codes ---------------------------------------------------------------------------------------
inline constexpr HRESULT D2DERR_WRONG_STATE = HRESULT(0x88990001u);
inline constexpr HRESULT D2DERR_NOT_INITIALIZED = HRESULT(0x88990002u);
inline constexpr HRESULT D2DERR_UNSUPPORTED_OPERATION = HRESULT(0x88990003u);
inline constexpr HRESULT D2DERR_INVALID_CALL = HRESULT(0x8899000Au);
inline constexpr HRESULT D2DERR_NO_HARDWARE_DEVICE = HRESULT(0x8899000Bu);
inline constexpr HRESULT D2DERR_RECREATE_TARGET = HRESULT(0x8899000Cu);
inline constexpr HRESULT D2DERR_MAX_TEXTURE_SIZE_EXCEEDED = HRESULT(0x8899000Fu);
inline constexpr HRESULT D2DERR_BAD_NUMBER = HRESULT(0x88990011u);
inline constexpr HRESULT D2DERR_WRONG_FACTORY = HRESULT(0x88990012u);
inline constexpr HRESULT D2DERR_LAYER_ALREADY_IN_USE = HRESULT(0x88990013u);
inline constexpr HRESULT D2DERR_POP_CALL_DID_NOT_MATCH_PUSH = HRESULT(0x88990014u);
inline constexpr HRESULT D2DERR_WRONG_RESOURCE_DOMAIN = HRESULT(0x88990015u);
inline constexpr HRESULT D2DERR_PUSH_POP_UNBALANCED = HRESULT(0x88990016u);
inline constexpr HRESULT D2DERR_RENDER_TARGET_HAS_LAYER_OR_CLIPRECT = HRESULT(0x88990017u);
inline constexpr HRESULT D2DERR_INCOMPATIBLE_BRUSH_TYPES = HRESULT(0x88990018u);
inline constexpr HRESULT D2DERR_TARGET_NOT_GDI_COMPATIBLE = HRESULT(0x8899001Au);
inline constexpr HRESULT D2DERR_EXCEEDS_MAX_BITMAP_SIZE = HRESULT(0x8899001Du);
inline constexpr HRESULT D2DERR_INVALID_TARGET = HRESULT(0x88990029u);
inline constexpr HRESULT D2DERR_UNSUPPORTED_PIXEL_FORMAT = HRESULT(0x88982F80u);
// The device stopped answering: what a frame on the "hardware" device ends
// with when a test entry asks for it (pl_d2d_test.h).
inline constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = HRESULT(0x887A0005u);
inline constexpr HRESULT DXGI_ERROR_DEVICE_RESET = HRESULT(0x887A0007u);

inline constexpr FLOAT D2D1_DEFAULT_FLATTENING_TOLERANCE = 0.25f;

namespace platform::d2d {

inline constexpr D2D1_MATRIX_3X2_F identity_matrix() { return {1, 0, 0, 1, 0, 0}; }
inline constexpr D2D1_MATRIX_3X2_F translation_matrix(FLOAT x, FLOAT y) { return {1, 0, 0, 1, x, y}; }
// a then b (row vectors: p * a * b).
inline constexpr D2D1_MATRIX_3X2_F multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return {a._11 * b._11 + a._12 * b._21, a._11 * b._12 + a._12 * b._22,         a._21 * b._11 + a._22 * b._21,
          a._21 * b._12 + a._22 * b._22, a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
}
inline constexpr D2D1_POINT_2F transform_point(const D2D1_MATRIX_3X2_F& m, D2D1_POINT_2F p) {
  return {p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32};
}
// The rectangle that stands for "no bounds" (a layer's content bounds).
inline constexpr D2D1_RECT_F infinite_rect() {
  return {-3.402823466e+38f, -3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f};
}

}  // namespace platform::d2d
