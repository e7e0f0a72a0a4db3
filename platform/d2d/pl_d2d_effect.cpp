// The built-in effects: their properties, inputs and output image, and the
// computation of an output from its inputs' pixels (the pixel work is
// platform/d2d/pl_d2d_effect_kernels.h).
//
// An effect's output image is part of the effect: it counts with the
// effect's own count, so an output held elsewhere keeps its effect (and
// through it the inputs) alive without a cycle. Effects wired into a loop
// render nothing rather than recurse for ever.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d2d/pl_d2d_effect.h"
#include "platform/d2d/pl_d2d_effect_kernels.h"
#include "platform/d2d/pl_d2d_ref_count.h"

namespace platform::d2d {

// Takes the surface over and leaves the source without one, so exactly one of the two objects
// destroys it.
image_pixels::image_pixels(image_pixels&& o) noexcept : surface(o.surface), x(o.x), y(o.y) { o.surface = nullptr; }

image_pixels& image_pixels::operator=(image_pixels&& o) noexcept {
  // Without this test a move onto itself would destroy the surface in reset() and then lose it.
  if (this != &o) {
    reset();
    surface = o.surface;
    x = o.x;
    y = o.y;
    o.surface = nullptr;
  }
  return *this;
}

image_pixels::~image_pixels() { reset(); }

// Clearing the pointer makes a second reset, or the destructor after one, do nothing. The
// rendering functions call this first, so a failed call leaves no earlier picture in the result.
void image_pixels::reset() {
  if (surface) cairo_surface_destroy(surface);
  surface = nullptr;
  x = y = 0;
}

namespace {

// Larger outputs are refused, as render_image refuses larger images.
constexpr int max_side = 16384;

// Each switch on this enum has to learn a new kind: properties_of, set_defaults, acceptable and
// compute. create_effect needs its class id as well, and the effect constructor its number of
// inputs.
enum class kind : uint8_t { BLUR, COLOR_MATRIX, HUE_ROTATION, SATURATION, SHADOW, AFFINE, COMPOSITE };

struct property {
  D2D1_PROPERTY_TYPE type;
  uint32_t size;
};

std::vector<property> properties_of(kind k) {
  switch (k) {
    case kind::BLUR: return {{D2D1_PROPERTY_TYPE_FLOAT, 4}, {D2D1_PROPERTY_TYPE_ENUM, 4}, {D2D1_PROPERTY_TYPE_ENUM, 4}};
    case kind::COLOR_MATRIX:
      return {{D2D1_PROPERTY_TYPE_MATRIX_5X4, 80}, {D2D1_PROPERTY_TYPE_ENUM, 4}, {D2D1_PROPERTY_TYPE_BOOL, 4}};
    case kind::HUE_ROTATION: return {{D2D1_PROPERTY_TYPE_FLOAT, 4}};
    case kind::SATURATION: return {{D2D1_PROPERTY_TYPE_FLOAT, 4}};
    case kind::SHADOW:
      return {{D2D1_PROPERTY_TYPE_FLOAT, 4}, {D2D1_PROPERTY_TYPE_VECTOR4, 16}, {D2D1_PROPERTY_TYPE_ENUM, 4}};
    case kind::AFFINE:
      return {{D2D1_PROPERTY_TYPE_ENUM, 4},
              {D2D1_PROPERTY_TYPE_ENUM, 4},
              {D2D1_PROPERTY_TYPE_MATRIX_3X2, 24},
              {D2D1_PROPERTY_TYPE_FLOAT, 4}};
    case kind::COMPOSITE: return {{D2D1_PROPERTY_TYPE_ENUM, 4}};
  }
  return {};
}

// The stored size follows the type of the argument, so that type matters: 3.0f stores 4 bytes,
// while 3.0 would store 8 and no longer match the property's declared size.
template <class T> void put(std::vector<uint8_t>& v, const T& value) {
  v.resize(sizeof(T));
  std::memcpy(v.data(), &value, sizeof(T));
}

// Declared ahead because the two classes need each other: the effect contains its output, and the
// output points back. The output's methods that use the effect are defined after both.
class effect;

// The output image: a face of its effect.
class effect_output final : public ID2D1Image {
 public:
  explicit effect_output(effect* e) : _effect(e) {}
  HRESULT QueryInterface(REFIID riid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  void GetFactory(ID2D1Factory** factory) override;
  effect* owner() const { return _effect; }

 private:
  // Never dangles, since the output is a member of the effect it points to.
  effect* _effect;
};

class effect final : public ref_counted<ID2D1Effect> {
 public:
  // Passing this to the output is fine before the effect is complete, because the output only
  // stores the pointer. The values must have their slots before set_defaults writes into them. A
  // composite starts with two empty inputs, the other kinds with one. A null factory is allowed.
  effect(kind k, ID2D1Factory* factory) : _kind(k), _factory(factory), _output(this), _types(properties_of(k)) {
    if (_factory) _factory->AddRef();
    _values.resize(_types.size());
    set_defaults();
    _inputs.assign(k == kind::COMPOSITE ? 2 : 1, nullptr);
  }
  ~effect() override {
    for (ID2D1Image* i : _inputs)
      if (i) i->Release();
    if (_factory) _factory->Release();
  }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The output image is not answered here; it is an object of its own that only GetOutput hands
    // out.
    if (!(riid == IUnknown::iid || riid == ID2D1Properties::iid || riid == ID2D1Effect::iid)) return E_NOINTERFACE;
    *out = static_cast<ID2D1Effect*>(this);
    AddRef();
    return S_OK;
  }

  UINT32 GetPropertyCount() override { return UINT32(_types.size()); }
  HRESULT SetValue(UINT32 index, D2D1_PROPERTY_TYPE type, const BYTE* data, UINT32 size) override {
    // The size has to match exactly, so the fixed-size reads in acceptable and value() never run
    // past the stored bytes.
    if (index >= _types.size() || !data || size != _types[index].size) return E_INVALIDARG;
    // A caller that passes UNKNOWN skips only the check of the type; size and value are still
    // checked.
    if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != _types[index].type) return E_INVALIDARG;
    // The new value is checked as a copy, so a refused one leaves the old value in place.
    std::vector<uint8_t> v(data, data + size);
    if (!acceptable(index, v)) return E_INVALIDARG;
    _values[index] = std::move(v);
    return S_OK;
  }
  HRESULT GetValue(UINT32 index, D2D1_PROPERTY_TYPE type, BYTE* data, UINT32 size) override {
    if (index >= _types.size() || !data || size != _types[index].size) return E_INVALIDARG;
    if (type != D2D1_PROPERTY_TYPE_UNKNOWN && type != _types[index].type) return E_INVALIDARG;
    std::memcpy(data, _values[index].data(), size);
    return S_OK;
  }
  UINT32 GetValueSize(UINT32 index) override { return index < _types.size() ? _types[index].size : 0; }

  // The new input gains its reference before the old one loses its own. If both are the same
  // image, the other order could destroy it in between. An index out of range is ignored, as there
  // is no result to report it with. The unnamed flag has no use here, because each render computes
  // afresh.
  void SetInput(UINT32 index, ID2D1Image* input, BOOL) override {
    if (index >= _inputs.size()) return;
    if (input) input->AddRef();
    if (_inputs[index]) _inputs[index]->Release();
    _inputs[index] = input;
  }
  HRESULT SetInputCount(UINT32 count) override {
    // Kinds with a fixed number of inputs accept only the count they already have, which is one.
    if (_kind != kind::COMPOSITE) return count == _inputs.size() ? S_OK : E_INVALIDARG;
    // A composite of no inputs would draw nothing at all; counts past a
    // few hundred are no stack of images anyone composes.
    if (count < 1 || count > 256) return E_INVALIDARG;
    // The vector holds plain pointers, so the inputs cut off have to be released before resize
    // drops them. Going from 4 to 2 releases inputs 2 and 3; when the count grows the loop does
    // not run and the new places are null.
    for (size_t i = count; i < _inputs.size(); ++i)
      if (_inputs[i]) _inputs[i]->Release();
    _inputs.resize(count, nullptr);
    return S_OK;
  }
  // An unset input and an index out of range both give null.
  void GetInput(UINT32 index, ID2D1Image** input) override {
    if (!input) return;
    *input = index < _inputs.size() ? _inputs[index] : nullptr;
    if (*input) (*input)->AddRef();
  }
  UINT32 GetInputCount() override { return UINT32(_inputs.size()); }
  void GetOutput(ID2D1Image** output) override {
    if (!output) return;
    *output = &_output;
    // Counts the reference on the effect. The caller's Release on the output comes back to the
    // same count.
    AddRef();
  }

  void get_factory(ID2D1Factory** out) {
    *out = _factory;
    if (_factory) _factory->AddRef();
  }
  bool render(image_pixels& out);

 private:
  // Copies the bytes out because the vector holds no real T to point at. T must have the size the
  // property was stored with.
  template <class T> T value(int index) const {
    T v;
    std::memcpy(&v, _values[size_t(index)].data(), sizeof(T));
    return v;
  }
  void set_defaults();
  bool acceptable(UINT32 index, const std::vector<uint8_t>& v) const;
  bool compute(std::vector<pixel_image>& in, pixel_image& out) const;

  kind _kind;
  // Counted by hand in the constructor and destructor; null when the effect was made without a
  // context.
  ID2D1Factory* _factory;
  effect_output _output;
  std::vector<property> _types;
  // Runs parallel to _types: entry i holds exactly _types[i].size bytes.
  std::vector<std::vector<uint8_t>> _values;
  std::vector<ID2D1Image*> _inputs;
  // Set while the inputs are being rendered, so that a loop of effects is noticed when it comes
  // back here.
  bool _rendering = false;
};

HRESULT effect_output::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!(riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Image::iid)) return E_NOINTERFACE;
  *out = static_cast<ID2D1Image*>(this);
  // Goes through to the effect's count, although the pointer handed out is the output's own.
  AddRef();
  return S_OK;
}
ULONG effect_output::AddRef() { return _effect->AddRef(); }
ULONG effect_output::Release() { return _effect->Release(); }
void effect_output::GetFactory(ID2D1Factory** factory) {
  if (factory) _effect->get_factory(factory);
}

void effect::set_defaults() {
  switch (_kind) {
    case kind::BLUR:
      put(_values[0], 3.0f);
      put(_values[1], int32_t(0));
      put(_values[2], int32_t(D2D1_BORDER_MODE_SOFT));
      break;
    case kind::COLOR_MATRIX:
      // Five rows of four: the first four carry each channel over unchanged, and the last adds
      // nothing.
      put(_values[0], D2D1_MATRIX_5X4_F{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
      put(_values[1], int32_t(D2D1_COLORMATRIX_ALPHA_MODE_PREMULTIPLIED));
      put(_values[2], BOOL(FALSE));
      break;
    case kind::HUE_ROTATION: put(_values[0], 0.0f); break;
    // Not neutral, unlike the identity matrix and the zero angle: a new saturation effect changes
    // its input until told otherwise.
    case kind::SATURATION: put(_values[0], 0.5f); break;
    case kind::SHADOW:
      put(_values[0], 3.0f);
      put(_values[1], D2D1_VECTOR_4F{0, 0, 0, 1});
      put(_values[2], int32_t(0));
      break;
    case kind::AFFINE:
      put(_values[0], int32_t(D2D1_INTERPOLATION_MODE_LINEAR));
      put(_values[1], int32_t(D2D1_BORDER_MODE_SOFT));
      put(_values[2], D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0});
      put(_values[3], 1.0f);
      break;
    case kind::COMPOSITE: put(_values[0], int32_t(D2D1_COMPOSITE_MODE_SOURCE_OVER)); break;
  }
}

// Values the computation could not follow are refused: border and alpha
// modes out of their range, negative or non-finite deviations, and every
// composite mode but source-over (the only one computed here).
bool effect::acceptable(UINT32 index, const std::vector<uint8_t>& v) const {
  // Reads four bytes without a check of its own, relying on SetValue to have compared the size
  // first.
  auto as_int = [&] {
    int32_t i;
    std::memcpy(&i, v.data(), 4);
    return i;
  };
  auto as_float = [&] {
    float f;
    std::memcpy(&f, v.data(), 4);
    return f;
  };
  switch (_kind) {
    case kind::BLUR:
      // A NaN fails the comparison with zero, and infinity fails isfinite.
      if (index == D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION) return as_float() >= 0 && std::isfinite(as_float());
      if (index == D2D1_GAUSSIANBLUR_PROP_BORDER_MODE) return as_int() == 0 || as_int() == 1;
      return true;
    case kind::COLOR_MATRIX:
      // Accepts the premultiplied (1) and straight (2) modes; the unknown mode 0 is refused.
      if (index == D2D1_COLORMATRIX_PROP_ALPHA_MODE) return as_int() == 1 || as_int() == 2;
      return true;
    case kind::SHADOW:
      if (index == D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION) return as_float() >= 0 && std::isfinite(as_float());
      return true;
    case kind::AFFINE:
      if (index == D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE) return as_int() >= 0 && as_int() <= 5;
      if (index == D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE) return as_int() == 0 || as_int() == 1;
      return true;
    // Needs no test of the index, since a composite has a single property.
    case kind::COMPOSITE: return as_int() == D2D1_COMPOSITE_MODE_SOURCE_OVER;
    default: return true;
  }
}

bool to_pixels(const image_pixels& in, pixel_image& out) {
  cairo_surface_t* s = in.surface;
  // The copy below takes four bytes for each pixel, so surfaces of another type or format are
  // turned away.
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
    return false;
  // Cairo may still hold drawing back, and flushing brings it into the memory read below.
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (w > max_side || h > max_side) return false;
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  out = pixel_image(in.x, in.y, w, h);
  // Rows are copied one by one because the surface's rows are stride bytes apart, while those in
  // px follow each other without a gap. The offset into px counts pixels, the one into data counts
  // bytes.
  for (int row = 0; row < h; ++row)
    std::memcpy(out.px.data() + size_t(row) * size_t(w), data + size_t(row) * size_t(stride), size_t(w) * 4);
  return true;
}

bool from_pixels(const pixel_image& in, image_pixels& out) {
  out.reset();
  if (in.width > max_side || in.height > max_side) return false;
  // An empty picture is valid and becomes a surface with no pixels; the clamp keeps negative sizes
  // away from cairo.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(in.width, 0), std::max(in.height, 0));
  // Cairo reports failure by returning a surface in an error state, not null, and that surface has
  // to be destroyed too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int row = 0; row < in.height; ++row)
    std::memcpy(data + size_t(row) * size_t(stride), in.px.data() + size_t(row) * size_t(in.width),
                size_t(in.width) * 4);
  // Tells cairo that its memory was written directly, so that it does not go on using anything it
  // cached.
  cairo_surface_mark_dirty(s);
  // The caller's object takes ownership only now that nothing can fail any more.
  out.surface = s;
  out.x = in.x;
  out.y = in.y;
  return true;
}

// The cubic and anisotropic modes have no case of their own and fall to GOOD.
cairo_filter_t filter_of(int32_t mode) {
  switch (mode) {
    case D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR: return CAIRO_FILTER_NEAREST;
    case D2D1_INTERPOLATION_MODE_LINEAR:
    case D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR: return CAIRO_FILTER_BILINEAR;
    case D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
  }
}

// The image mapped by the matrix. A move by whole pixels only moves the
// origin; anything else is resampled into the mapped bounds, whose edges
// fade (soft) or stop sharp at the mapped outline (hard).
bool transformed(const pixel_image& in, const D2D1_MATRIX_3X2_F& m, int32_t interpolation, int32_t border,
                 pixel_image& out) {
  const bool plain = m._11 == 1 && m._12 == 0 && m._21 == 0 && m._22 == 1;
  // An image at x = 5 moved by 10 is simply placed at 15 with its pixels untouched, while a move
  // by 10.5 goes on to resampling. The limit of 1e8 keeps the conversions to int in range and also
  // turns infinities away.
  if (plain && std::nearbyint(m._31) == m._31 && std::nearbyint(m._32) == m._32 && std::fabs(m._31) < 1e8 &&
      std::fabs(m._32) < 1e8) {
    out = in;
    out.x += int(m._31);
    out.y += int(m._32);
    return true;
  }
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m._11, m._12, m._21, m._22, m._31, m._32);
  // Inverted on a copy, as cairo changes the matrix in place and cm is still needed. Only the
  // status counts here.
  cairo_matrix_t inverse = cm;
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
    // A matrix that flattens the image leaves nothing to see, which is an empty result and not a
    // failure.
    out = pixel_image(in.x, in.y, 0, 0);
    return true;
  }
  // All four corners are mapped, because under a rotation or skew any of them may become the
  // outermost.
  double xs[4] = {double(in.x), double(in.x + in.width), double(in.x), double(in.x + in.width)};
  double ys[4] = {double(in.y), double(in.y), double(in.y + in.height), double(in.y + in.height)};
  for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&cm, &xs[i], &ys[i]);
  // A soft edge fades past the outline and needs a pixel of room on each side. An image from 0 to
  // 10 scaled by 1.5 ends at 15: the soft result covers -1 to 16, 17 pixels, and the hard one 0 to
  // 15.
  const double pad = border == D2D1_BORDER_MODE_SOFT ? 1 : 0;
  const double x0 = std::floor(*std::min_element(xs, xs + 4) - pad),
               x1 = std::ceil(*std::max_element(xs, xs + 4) + pad);
  const double y0 = std::floor(*std::min_element(ys, ys + 4) - pad),
               y1 = std::ceil(*std::max_element(ys, ys + 4) + pad);
  // Written as negated comparisons so that a NaN is refused too. This has to come before the
  // conversions to int below.
  if (!(x1 - x0 <= max_side) || !(y1 - y0 <= max_side) || std::fabs(x0) > 1e8 || std::fabs(y0) > 1e8) return false;
  image_pixels src;
  if (!from_pixels(in, src)) return false;
  out = pixel_image(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
  // Cairo draws straight into out's own pixels, so px must not be resized while this surface
  // exists.
  cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.px.data()),
                                                             CAIRO_FORMAT_ARGB32, out.width, out.height, out.width * 4);
  cairo_t* cr = cairo_create(dst);
  // Cairo applies the later call to a point first, so a point is mapped by the matrix and then
  // moved to the result's corner. With a scale of 2 and x0 = 10, source x 6 goes to 12 and then to
  // 2. In the other order it would land at (6 - 10) * 2 = -8.
  cairo_translate(cr, -x0, -y0);
  cairo_transform(cr, &cm);
  cairo_set_source_surface(cr, src.surface, in.x, in.y);
  // Filter and extend belong to the source pattern, so they have to be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr), filter_of(interpolation));
  // NONE mixes the edge pixels with transparency, which gives the fade. PAD repeats them, so a
  // hard edge keeps its full strength.
  cairo_pattern_set_extend(cairo_get_source(cr),
                           border == D2D1_BORDER_MODE_SOFT ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
  if (border == D2D1_BORDER_MODE_SOFT) {
    cairo_paint(cr);
  } else {
    // Without this the outline itself would be smoothed and the edge would not stop sharp.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, in.x, in.y, in.width, in.height);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  return true;
}

// Whether the image grown by a soft blur's reach on every side stays within
// the largest output (checked before the grown copy is made).
bool fits_grown(const pixel_image& in, float sigma) {
  // The sigma is capped before the conversion, so a huge one cannot overflow the int. A sigma of 3
  // reaches 9 pixels, which adds 18 to each dimension, so the widest input allowed is 16384 - 18 =
  // 16366.
  const int reach = sigma > 0 ? int(std::ceil(3 * double(std::min(sigma, max_blur_sigma)))) : 0;
  return in.width + 2 * reach <= max_side && in.height + 2 * reach <= max_side;
}

// Expects every entry of the input list to be filled, which render sees to. The list may be used
// up: several kinds move the first picture out of it to change it in place.
bool effect::compute(std::vector<pixel_image>& in, pixel_image& out) const {
  switch (_kind) {
    case kind::BLUR: {
      const blur_border b = value<int32_t>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE) == D2D1_BORDER_MODE_HARD
                                ? blur_border::HARD
                                : blur_border::SOFT;
      const float sigma = value<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION);
      // Only the soft border is checked for growth here; the hard one has no fade outside the
      // image to make room for.
      if (b == blur_border::SOFT && !fits_grown(in[0], sigma)) return false;
      out = gaussian_blur(in[0], sigma, b);
      return true;
    }
    case kind::COLOR_MATRIX: {
      matrix_5x4 m;
      std::memcpy(m.data(), _values[D2D1_COLORMATRIX_PROP_COLOR_MATRIX].data(), 80);
      out = std::move(in[0]);
      apply_color_matrix(out, m,
                         value<int32_t>(D2D1_COLORMATRIX_PROP_ALPHA_MODE) == D2D1_COLORMATRIX_ALPHA_MODE_STRAIGHT
                             ? matrix_alpha::STRAIGHT
                             : matrix_alpha::PREMULTIPLIED);
      return true;
    }
    case kind::HUE_ROTATION:
      out = std::move(in[0]);
      apply_color_matrix(out, hue_rotation_5x4(value<float>(D2D1_HUEROTATION_PROP_ANGLE)), matrix_alpha::PREMULTIPLIED);
      return true;
    case kind::SATURATION:
      out = std::move(in[0]);
      apply_color_matrix(out, saturation_5x4(value<float>(D2D1_SATURATION_PROP_SATURATION)),
                         matrix_alpha::PREMULTIPLIED);
      return true;
    case kind::SHADOW: {
      const D2D1_VECTOR_4F c = value<D2D1_VECTOR_4F>(D2D1_SHADOW_PROP_COLOR);
      const float sigma = value<float>(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION);
      // A shadow is checked without asking for a border mode, because it has no such property.
      if (!fits_grown(in[0], sigma)) return false;
      out = shadow_of(in[0], sigma, {c.x, c.y, c.z, c.w});
      return true;
    }
    case kind::AFFINE:
      return transformed(in[0], value<D2D1_MATRIX_3X2_F>(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX),
                         value<int32_t>(D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE),
                         value<int32_t>(D2D1_2DAFFINETRANSFORM_PROP_BORDER_MODE), out);
    case kind::COMPOSITE:
      // Each input over the ones before it.
      out = std::move(in[0]);
      // Input 0 lies at the bottom and the last input on top.
      for (size_t i = 1; i < in.size(); ++i) out = composite_over(out, in[i]);
      return true;
  }
  return false;
}

// Pulls the picture through the chain: render_image on an input that is another effect's output
// leads to that effect's render. Nothing is kept between calls, so an image set as two inputs is
// rendered twice.
bool effect::render(image_pixels& out) {
  out.reset();
  if (_rendering) return false;
  _rendering = true;
  std::vector<pixel_image> in(_inputs.size());
  bool ok = true;
  // A missing input fails the whole effect. The loop ends through ok and not through a return, so
  // the flag below is cleared in either case; left set, it would make the effect refuse every
  // later render.
  for (size_t i = 0; ok && i < _inputs.size(); ++i) {
    image_pixels pix;
    ok = _inputs[i] && render_image(_inputs[i], pix) && to_pixels(pix, in[i]);
  }
  _rendering = false;
  pixel_image result;
  // from_pixels fills the result only when it succeeds, so out stays empty after a failure at any
  // step.
  return ok && compute(in, result) && from_pixels(result, out);
}

}  // namespace

HRESULT create_effect(ID2D1DeviceContext* context, REFCLSID id, ID2D1Effect** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  kind k;
  if (id == CLSID_D2D1GaussianBlur)
    k = kind::BLUR;
  else if (id == CLSID_D2D1ColorMatrix)
    k = kind::COLOR_MATRIX;
  else if (id == CLSID_D2D1HueRotation)
    k = kind::HUE_ROTATION;
  else if (id == CLSID_D2D1Saturation)
    k = kind::SATURATION;
  else if (id == CLSID_D2D1Shadow)
    k = kind::SHADOW;
  else if (id == CLSID_D2D12DAffineTransform)
    k = kind::AFFINE;
  else if (id == CLSID_D2D1Composite)
    k = kind::COMPOSITE;
  else
    return E_INVALIDARG;
  ID2D1Factory* factory = nullptr;
  if (context) context->GetFactory(&factory);
  effect* e = new (std::nothrow) effect(k, factory);
  // Gives back the reference from GetFactory; the effect took its own in the constructor. This
  // comes before the test for memory, so it happens on both paths.
  if (factory) factory->Release();
  if (!e) return E_OUTOFMEMORY;
  *out = e;
  return S_OK;
}

// The cast tells an effect's output from other images. False means either that the image is no
// such output or that rendering failed, and out is empty both ways.
bool render_effect_output(ID2D1Image* output, image_pixels& out) {
  out.reset();
  effect_output* o = output ? dynamic_cast<effect_output*>(output) : nullptr;
  return o && o->owner()->render(out);
}

}  // namespace platform::d2d

// GetOutput hands over a reference and SetInput takes one of its own, so the first is released at
// the end. A null effect clears the input.
void ID2D1Effect::SetInputEffect(UINT32 index, ID2D1Effect* effect, BOOL invalidate) {
  ID2D1Image* output = nullptr;
  if (effect) effect->GetOutput(&output);
  SetInput(index, output, invalidate);
  if (output) output->Release();
}
