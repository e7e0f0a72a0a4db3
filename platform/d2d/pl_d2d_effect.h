// The built-in effects of the Direct2D area, computed on the CPU: Gaussian
// blur, colour matrix, hue rotation, saturation, shadow, 2D affine
// transform and composite (platform/d2d/pl_d2d.h gives the area's
// conventions).
//
// Contract between the pieces of the area:
// - A device context's CreateEffect answers through create_effect.
// - An effect's output (GetOutput) is an ID2D1Image that computes when it is
//   drawn: render_image gives any image's pixels (a bitmap's own, a command
//   list replayed, an effect output computed by render_effect_output from
//   its inputs, each read through render_image).
// - Colour matrices work on unpremultiplied colour (the output is
//   premultiplied again). Intermediate pixels are 8-bit, so results are
//   always clamped to 0..1 (CLAMP_OUTPUT is kept and changes nothing).
// - Properties are set as raw bytes of their size (4 for a float or an
//   enumeration, 8 for a 2-vector, 16 for a colour vector, 24 for a 3x2
//   matrix, 80 for a 5x4 matrix); a wrong index or size answers
//   E_INVALIDARG and leaves the value unchanged.
// - An effect with an input not set draws nothing.
//
// Costs: the blur is separable (two passes over the pixels); an output is
// computed every time it is drawn.
#pragma once

#include <cstdint>

#include "platform/d2d/pl_d2d.h"

typedef struct _cairo_surface cairo_surface_t;

enum D2D1_PROPERTY_TYPE : int32_t {
  D2D1_PROPERTY_TYPE_UNKNOWN = 0,
  D2D1_PROPERTY_TYPE_STRING = 1,
  D2D1_PROPERTY_TYPE_BOOL = 2,
  D2D1_PROPERTY_TYPE_UINT32 = 3,
  D2D1_PROPERTY_TYPE_INT32 = 4,
  D2D1_PROPERTY_TYPE_FLOAT = 5,
  D2D1_PROPERTY_TYPE_VECTOR2 = 6,
  D2D1_PROPERTY_TYPE_VECTOR3 = 7,
  D2D1_PROPERTY_TYPE_VECTOR4 = 8,
  D2D1_PROPERTY_TYPE_BLOB = 9,
  D2D1_PROPERTY_TYPE_IUNKNOWN = 10,
  D2D1_PROPERTY_TYPE_ENUM = 11,
  D2D1_PROPERTY_TYPE_ARRAY = 12,
  D2D1_PROPERTY_TYPE_CLSID = 13,
  D2D1_PROPERTY_TYPE_MATRIX_3X2 = 14,
  D2D1_PROPERTY_TYPE_MATRIX_4X3 = 15,
  D2D1_PROPERTY_TYPE_MATRIX_4X4 = 16,
  D2D1_PROPERTY_TYPE_MATRIX_5X4 = 17,
  D2D1_PROPERTY_TYPE_COLOR_CONTEXT = 18,
};

struct D2D1_VECTOR_2F {
  FLOAT x, y;
};
struct D2D1_VECTOR_4F {
  FLOAT x, y, z, w;
};
// Multiplies the row vector (R, G, B, A, 1): row 5 is the offset.
struct D2D1_MATRIX_5X4_F {
  FLOAT _11, _12, _13, _14;
  FLOAT _21, _22, _23, _24;
  FLOAT _31, _32, _33, _34;
  FLOAT _41, _42, _43, _44;
  FLOAT _51, _52, _53, _54;
};

// The effects' class ids (this layer's own values).
inline constexpr GUID CLSID_D2D1GaussianBlur = {
    0xb31856b2, 0x4bd7, 0x40d8, {0x8a, 0x89, 0x59, 0x85, 0x3e, 0xd2, 0xa3, 0xa3}};
inline constexpr GUID CLSID_D2D1ColorMatrix = {
    0xb9afde5e, 0xd8a1, 0x468a, {0xbb, 0x67, 0x7b, 0x83, 0x0e, 0x1d, 0x7a, 0x94}};
inline constexpr GUID CLSID_D2D1HueRotation = {
    0x82b925ee, 0x6c89, 0x48d2, {0x9a, 0x6e, 0x75, 0x8c, 0xf8, 0x7c, 0x24, 0x63}};
inline constexpr GUID CLSID_D2D1Saturation = {
    0x88f63857, 0x08a9, 0x4b81, {0x9a, 0x0b, 0x23, 0xc2, 0x46, 0xc6, 0xfb, 0x71}};
inline constexpr GUID CLSID_D2D1Shadow = {0x5f983578, 0x3289, 0x4d20, {0x82, 0xff, 0x61, 0x3f, 0xa1, 0xbc, 0x49, 0x2b}};
inline constexpr GUID CLSID_D2D12DAffineTransform = {
    0xc3b52abc, 0x6f7b, 0x4e52, {0x8f, 0xd6, 0x8b, 0x9e, 0xaf, 0x79, 0x7a, 0x06}};
inline constexpr GUID CLSID_D2D1Composite = {
    0x12f53f86, 0xedd0, 0x4361, {0xa2, 0x86, 0xde, 0x1a, 0x66, 0x3a, 0x6c, 0x95}};

// Property indices and their values.
enum D2D1_GAUSSIANBLUR_PROP : int32_t {
  D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION = 0,  // float, default 3
  D2D1_GAUSSIANBLUR_PROP_OPTIMIZATION = 1,        // enum, accepted, unread
  D2D1_GAUSSIANBLUR_PROP_BORDER_MODE = 2,         // D2D1_BORDER_MODE, default SOFT
};
enum D2D1_BORDER_MODE : int32_t {
  // SOFT: the output grows by the blur's reach; HARD: it keeps the input's
  // bounds, the edges blurred against themselves.
  D2D1_BORDER_MODE_SOFT = 0,
  D2D1_BORDER_MODE_HARD = 1,
};
enum D2D1_COLORMATRIX_PROP : int32_t {
  D2D1_COLORMATRIX_PROP_COLOR_MATRIX = 0,  // D2D1_MATRIX_5X4_F, default identity
  D2D1_COLORMATRIX_PROP_ALPHA_MODE = 1,    // D2D1_COLORMATRIX_ALPHA_MODE, default PREMULTIPLIED
  D2D1_COLORMATRIX_PROP_CLAMP_OUTPUT = 2,  // BOOL, default FALSE
};
enum D2D1_COLORMATRIX_ALPHA_MODE : int32_t {
  D2D1_COLORMATRIX_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_COLORMATRIX_ALPHA_MODE_STRAIGHT = 2,
};
enum D2D1_HUEROTATION_PROP : int32_t {
  D2D1_HUEROTATION_PROP_ANGLE = 0,  // float, degrees, default 0
};
enum D2D1_SATURATION_PROP : int32_t {
  D2D1_SATURATION_PROP_SATURATION = 0,  // float, default 0.5
};
enum D2D1_SHADOW_PROP : int32_t {
  D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION = 0,  // float, default 3
  D2D1_SHADOW_PROP_COLOR = 1,                    // D2D1_VECTOR_4F, straight, default opaque black
  D2D1_SHADOW_PROP_OPTIMIZATION = 2,             // enum, accepted, unread
};
enum D2D1_2DAFFINETRANSFORM_PROP : int32_t {
  D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE = 0,  // enum, default LINEAR
  D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE = 1,         // D2D1_BORDER_MODE, default SOFT
  D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX = 2,    // D2D1_MATRIX_3X2_F, default identity
  D2D1_2DAFFINETRANSFORM_PROP_SHARPNESS = 3,           // float, accepted, unread
};
enum D2D1_COMPOSITE_PROP : int32_t {
  D2D1_COMPOSITE_PROP_MODE = 0,  // D2D1_COMPOSITE_MODE, default SOURCE_OVER (input 1 over input 0)
};

struct ID2D1Properties : IUnknown {
  static constexpr GUID iid = {0xe90d7c63, 0x0de1, 0x4ffd, {0x95, 0xea, 0x25, 0xf5, 0x1f, 0x46, 0x13, 0x1e}};
  virtual UINT32 GetPropertyCount() = 0;
  // The type may be UNKNOWN (then only the size is checked).
  virtual HRESULT SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 size) = 0;
  virtual HRESULT GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 size) = 0;
  virtual UINT32 GetValueSize(UINT32 index) = 0;

  template <class T> HRESULT SetValue(UINT32 index, const T& value) {
    return SetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const BYTE*>(&value), sizeof(T));
  }
  template <class T> T GetValue(UINT32 index) {
    T value{};
    GetValue(index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<BYTE*>(&value), sizeof(T));
    return value;
  }
};

struct ID2D1Effect : ID2D1Properties {
  static constexpr GUID iid = {0xfad1903c, 0x8e20, 0x4668, {0x98, 0x88, 0x03, 0xc2, 0xe7, 0xfc, 0x91, 0x0b}};
  // Index past the input count: ignored.
  virtual void SetInput(UINT32 index, ID2D1Image* input, BOOL invalidate) = 0;
  // The composite takes any count of inputs; the others answer E_INVALIDARG
  // for a count other than theirs.
  virtual HRESULT SetInputCount(UINT32 count) = 0;
  virtual void GetInput(UINT32 index, ID2D1Image** input) = 0;
  virtual UINT32 GetInputCount() = 0;
  // The output image (the same object on every call; a new reference).
  virtual void GetOutput(ID2D1Image** output) = 0;

  void SetInputEffect(UINT32 index, ID2D1Effect* effect, BOOL invalidate = TRUE);
};

namespace platform::d2d {

// An image's pixels: a cairo image surface of ARGB32 (premultiplied
// B8G8R8A8) whose pixel (0, 0) lies at (x, y) of the image's space. Owns its
// surface.
struct image_pixels {
  cairo_surface_t* surface = nullptr;
  int x = 0;
  int y = 0;
  image_pixels() = default;
  image_pixels(const image_pixels&) = delete;
  image_pixels& operator=(const image_pixels&) = delete;
  image_pixels(image_pixels&& o) noexcept;
  image_pixels& operator=(image_pixels&& o) noexcept;
  ~image_pixels();
  void reset();
};

// A new built-in effect of the class for the context (E_INVALIDARG for
// another class id; the context stays unused but for its factory).
HRESULT create_effect(ID2D1DeviceContext* context, REFCLSID effect, ID2D1Effect** out);
// The image's pixels: a bitmap's (at 0, 0), a closed command list replayed
// over what it drew, an effect output computed. False (out empty) for an
// image of another layer, a command list still recording, an effect with an
// input missing, an image too large (more than 16384 pixels a side).
bool render_image(ID2D1Image* image, image_pixels& out);
// The effect-output part of render_image: false for an image that is not an
// effect output.
bool render_effect_output(ID2D1Image* output, image_pixels& out);

}  // namespace platform::d2d
