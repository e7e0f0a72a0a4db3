// The drawing context every render target of the Direct2D layer is: its
// frame over the target image's cairo surface, its state, the stack of
// clips and layers, the failure a frame answers, GDI interop. The window,
// DC, DXGI-surface and bitmap targets are contexts with a face more
// (context_with) and their own target image and present step.
#pragma once

#include <vector>

#include "platform/d2d/pl_d2d_private.h"
#include "platform/gdi/pl_gdi.h"

namespace platform::d2d {

// Drawing calls return nothing, so a failure is kept through fail() in _error with the tags of
// that moment until Flush or EndDraw can answer it. A frame runs from BeginDraw to EndDraw and
// draws through the one cairo context in _cr. Clips and layers share the stack _pushes, so pops
// have to come in the reverse order of pushes. State setters mostly just store a field, and the
// drawing helpers in the private part turn the stored state into cairo calls. Derived targets take
// part through the virtual hooks, not by overriding the drawing calls.
class context : public counted, public ID2D1DeviceContext4, public ID2D1GdiInteropRenderTarget {
 public:
  context(factory_impl* f, device_impl* device, const D2D1_RENDER_TARGET_PROPERTIES& p);
  ~context() override;
  PL_D2D_UNKNOWN
  virtual void* find(REFIID riid);

  // Lends the pointer without a reference for the caller, unlike GetFactory, whose result the
  // caller has to release under COM rules.
  factory_impl* factory() const { return _factory.get(); }
  device_impl* device() const { return _device.get(); }
  // The current target's pixels (null without a target or for a command
  // list), for copies out of the target.
  cairo_surface_t* target_pixels() const;
  // The same structure answers GetPixelFormat, so the two cannot disagree.
  const D2D1_RENDER_TARGET_PROPERTIES& properties() const { return _props; }

  // ID2D1Resource
  void GetFactory(ID2D1Factory** factory) override;
  // ID2D1RenderTarget
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch, const D2D1_BITMAP_PROPERTIES* properties,
                       ID2D1Bitmap** bitmap) override;
  HRESULT CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                             ID2D1Bitmap** bitmap) override;
  // This and the later overload share a name. Even with null properties the last argument picks
  // the right one, because an ID2D1BitmapBrush1** does not convert to an ID2D1BitmapBrush**.
  HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bitmap_properties,
                            const D2D1_BRUSH_PROPERTIES* brush_properties, ID2D1BitmapBrush** brush) override;
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                ID2D1SolidColorBrush** brush) override;
  HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                                       D2D1_EXTEND_MODE extend, ID2D1GradientStopCollection** out) override;
  HRESULT CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradient,
                                    const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                                    ID2D1LinearGradientBrush** brush) override;
  HRESULT CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradient,
                                    const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                                    ID2D1RadialGradientBrush** brush) override;
  // The size in DIPs and the size in pixels are separate wishes, and Direct2D lets a caller leave
  // out either, so each pointer may be null.
  HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* desired_size, const D2D1_SIZE_U* desired_pixel_size,
                                       const D2D1_PIXEL_FORMAT* desired_format,
                                       D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                       ID2D1BitmapRenderTarget** target) override;
  HRESULT CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) override;
  void DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override;
  void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override;
  void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override;
  void DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush, FLOAT width,
                            ID2D1StrokeStyle* style) override;
  void FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) override;
  void DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override;
  void FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) override;
  void DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) override;
  void FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacity_brush) override;
  void FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, D2D1_OPACITY_MASK_CONTENT content, const D2D1_RECT_F* dest,
                       const D2D1_RECT_F* src) override;
  // Takes the older interpolation enum. The device context overload has its own enum and one
  // argument more, so a call is told apart by its argument count and the type of the mode.
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity, D2D1_BITMAP_INTERPOLATION_MODE mode,
                  const D2D1_RECT_F* src) override;
  void DrawText(const WCHAR* text, UINT32 length, IDWriteTextFormat* format, const D2D1_RECT_F* layout_rect,
                ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE mode) override;
  void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                      D2D1_DRAW_TEXT_OPTIONS options) override;
  void DrawGlyphRun(D2D1_POINT_2F baseline_origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                    DWRITE_MEASURING_MODE mode) override;
  // The matrix is kept as given and turned into cairo's form by use_transform when something is
  // drawn. A number that is not finite therefore shows up as a failure of the frame, not of this
  // call.
  void SetTransform(const D2D1_MATRIX_3X2_F* transform) override;
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override;
  // Affects later calls only. A pushed layer carries its own mask_aa, so a change between push and
  // pop leaves the edge of its mask as it was.
  void SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) override { _aa = mode; }
  D2D1_ANTIALIAS_MODE GetAntialiasMode() override { return _aa; }
  void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) override { _text_aa = mode; }
  D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() override { return _text_aa; }
  // The field holds a reference, so the parameters stay alive after the caller releases them. Null
  // returns it to the empty state it starts in.
  void SetTextRenderingParams(IDWriteRenderingParams* params) override {
    _text_params = ref<IDWriteRenderingParams>(params);
  }
  void GetTextRenderingParams(IDWriteRenderingParams** params) override;
  // fail() copies these into _error_tag1 and _error_tag2. Tags set after a failure therefore do
  // not alter what is reported for it.
  void SetTags(D2D1_TAG tag1, D2D1_TAG tag2) override {
    _tag1 = tag1;
    _tag2 = tag2;
  }
  void GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  void PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) override;
  // Has to meet a layer on top of _pushes. In Direct2D a PopLayer that meets a clip is an
  // unbalanced push and pop, which is_layer in the record makes detectable.
  void PopLayer() override;
  // Can answer the frame's failure before its end, with the tags that were current when the
  // failure happened.
  HRESULT Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  void SaveDrawingState(ID2D1DrawingStateBlock* block) override;
  void RestoreDrawingState(ID2D1DrawingStateBlock* block) override;
  void PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) override;
  void PopAxisAlignedClip() override;
  void Clear(const D2D1_COLOR_F* color) override;
  // The frame_starts() hook belongs before any drawing, since a target over foreign pixels first
  // has to copy them in.
  void BeginDraw() override;
  // Closes what BeginDraw opened and returns the remembered failure, if there is one. present()
  // belongs only to a frame that ended well, while frame_ends() pairs with frame_starts().
  HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  // Read from _props and not from the current target, so code that changes the format in use has
  // to keep _props in step.
  D2D1_PIXEL_FORMAT GetPixelFormat() override { return _props.pixelFormat; }
  void SetDpi(FLOAT dpi_x, FLOAT dpi_y) override;
  void GetDpi(FLOAT* dpi_x, FLOAT* dpi_y) override;
  // The size in DIPs, where GetPixelSize counts pixels. At 192 DPI a target 800 pixels wide is 800
  // * 96 / 192 = 400 DIPs wide.
  D2D1_SIZE_F GetSize() override;
  D2D1_SIZE_U GetPixelSize() override;
  UINT32 GetMaximumBitmapSize() override { return max_bitmap_side; }
  BOOL IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* properties) override;
  // ID2D1DeviceContext
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch, const D2D1_BITMAP_PROPERTIES1* properties,
                       ID2D1Bitmap1** bitmap) override;
  HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                      ID2D1Bitmap1** bitmap) override;
  // The kinds of effect that exist are those create_effect in pl_d2d_effect.cpp knows by their
  // class id; it refuses other ids with E_INVALIDARG.
  HRESULT CreateEffect(REFCLSID effect, ID2D1Effect** out) override;
  HRESULT CreateImageBrush(ID2D1Image* image, const D2D1_IMAGE_BRUSH_PROPERTIES* image_properties,
                           const D2D1_BRUSH_PROPERTIES* brush_properties, ID2D1ImageBrush** brush) override;
  HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* bitmap_properties,
                            const D2D1_BRUSH_PROPERTIES* brush_properties, ID2D1BitmapBrush1** brush) override;
  HRESULT CreateCommandList(ID2D1CommandList** list) override;
  // One format only, the one whose bytes match cairo's ARGB32 on a little-endian machine. R8G8B8A8
  // and the sRGB variant of this format both answer FALSE.
  BOOL IsDxgiFormatSupported(DXGI_FORMAT format) override { return format == DXGI_FORMAT_B8G8R8A8_UNORM; }
  // Agrees with the single format above, which has 8 bits in each channel; 16-bit and float
  // precisions answer FALSE.
  BOOL IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION precision) override {
    return precision == D2D1_BUFFER_PRECISION_8BPC_UNORM;
  }
  HRESULT GetImageLocalBounds(ID2D1Image* image, D2D1_RECT_F* bounds) override;
  // World bounds are the local bounds after the current transform, so this answer changes with
  // SetTransform while that of GetImageLocalBounds does not.
  HRESULT GetImageWorldBounds(ID2D1Image* image, D2D1_RECT_F* bounds) override;
  void GetDevice(ID2D1Device** device) override;
  // Null is a valid target and means none. Drawing then has no pixels to go to until another
  // target is set.
  void SetTarget(ID2D1Image* image) override;
  void GetTarget(ID2D1Image** image) override;
  // Only stored here; use_blend puts it on the cairo context for a call, so earlier drawing is not
  // touched.
  void SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND blend) override { _blend = blend; }
  D2D1_PRIMITIVE_BLEND GetPrimitiveBlend() override { return _blend; }
  // Decides whether coordinates count as DIPs or as pixels. In pixel mode the DPI has to stay out
  // of the matrix that use_transform builds.
  void SetUnitMode(D2D1_UNIT_MODE mode) override { _unit = mode; }
  D2D1_UNIT_MODE GetUnitMode() override { return _unit; }
  void DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* src, D2D1_INTERPOLATION_MODE mode,
                 D2D1_COMPOSITE_MODE composite) override;
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity, D2D1_INTERPOLATION_MODE mode,
                  const D2D1_RECT_F* src, const void* perspective) override;
  // A null literal for the parameters would fit this overload and the older one alike, so callers
  // need a typed pointer.
  void PushLayer(const D2D1_LAYER_PARAMETERS1* parameters, ID2D1Layer* layer) override;
  // ID2D1DeviceContext4
  void DrawColorBitmapGlyphRun(DWRITE_GLYPH_IMAGE_FORMATS format, D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                               DWRITE_MEASURING_MODE mode, D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION snap) override;
  void DrawSvgGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* default_fill, IUnknown* svg_style,
                       UINT32 palette, DWRITE_MEASURING_MODE mode) override;
  // ID2D1GdiInteropRenderTarget
  HRESULT GetDC(D2D1_DC_INITIALIZE_MODE mode, HDC* dc) override;
  // Ends what GetDC began. In Direct2D a null rectangle means that the whole target may have
  // changed.
  HRESULT ReleaseDC(const RECT* update) override;

 protected:
  // Installs the target image (a bitmap or an open command list; null for
  // none).
  void set_target_image(ID2D1Image* image);
  // Borrowed like factory(): it stays valid only while the image remains the target, so take a
  // reference before anything that may replace it.
  ID2D1Image* target_image() const { return _target.get(); }
  // After the frame's drawing ended well (window targets show it).
  virtual void present() {}
  // Before the frame starts and after it ends (targets over foreign pixels
  // copy them in and out).
  virtual void frame_starts() {}
  // The empty defaults suit a target that draws straight into its own pixels. One that overrides
  // frame_starts to copy pixels in has to override this as well, or the drawing never gets back to
  // them.
  virtual void frame_ends() {}
  // A device context of the target's own pixels for GDI interop (targets
  // bound to one answer it); null makes a DIB section of the layer's.
  virtual HDC own_dc() { return nullptr; }
  // Remembers a failure of the frame (the first wins) with the current tags.
  void fail(HRESULT hr);
  bool in_frame() const { return _frame_open; }

 private:
  // What a pop needs to finish the work of its push. The values are copied and the objects
  // referenced, because the caller may change the transform or release the mask and brush before
  // the pop. The plain members have no initial values: a record declared without braces holds
  // indeterminate numbers until each is set.
  struct push_rec {
    // Tells a layer from an axis-aligned clip, as both lie on one stack.
    bool is_layer;
    ref<layer_impl> layer;
    ref<ID2D1Geometry> mask;
    ref<ID2D1Brush> opacity_brush;
    D2D1_MATRIX_3X2_F transform;  // at the push
    // Comes with the layer and places only the mask. It is kept apart from the transform above,
    // which applies to the push as a whole.
    D2D1_MATRIX_3X2_F mask_transform;
    D2D1_ANTIALIAS_MODE mask_aa;
    // One factor for the whole layer, applied when it is put back on what lies below. Two
    // overlapping opaque shapes in a layer of opacity 0.5 show no darker overlap, as they would if
    // each were drawn at 0.5.
    FLOAT opacity;
  };
  // The frame's cairo context ready for a call using these resources (their
  // factory checked), or null (the failure remembered).
  cairo_t* ready(std::initializer_list<IUnknown*> resources);
  // The transform (and DPI) as the cairo matrix; a number that is not
  // finite is a D2DERR_BAD_NUMBER failure.
  void use_transform(cairo_t* cr, const D2D1_MATRIX_3X2_F& m);
  // Const because it reads _blend and changes only the cairo context it is given.
  void use_blend(cairo_t* cr) const;
  // Paints the brush through the current cairo path (fill) or its stroke.
  void fill_current(cairo_t* cr, ID2D1Brush* brush);
  // A null style is an ordinary argument in Direct2D and means a solid line with the default caps
  // and joins.
  void stroke_current(cairo_t* cr, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style);
  // Takes the filter and operator in cairo's own terms, so the two interpolation enums of the
  // DrawBitmap overloads have to be translated before this point.
  void draw_pixels(cairo_pattern_t* source, double width, double height, const D2D1_RECT_F* dest,
                   const D2D1_RECT_F* src, double dip_x, double dip_y, cairo_filter_t filter, double opacity,
                   cairo_operator_t op);
  // Takes the record by value so that it can be moved onto _pushes. The bounds are not part of the
  // record, so whatever depends on them has to be done here.
  void push(push_rec rec, const D2D1_RECT_F& bounds);

  // Declared first and so destroyed last: the target, text parameters and pushed resources below
  // are released while the factory and device are still held. Keep this order when adding members.
  ref<factory_impl> _factory;
  ref<device_impl> _device;
  D2D1_RENDER_TARGET_PROPERTIES _props;
  // Holds a bitmap, an open command list or nothing, so code that wants pixels goes through
  // target_pixels() and checks for null.
  ref<ID2D1Image> _target;
  // A plain cairo pointer that no destructor releases by itself. It draws on one surface, so it
  // must not outlive its use for the current target.
  cairo_t* _cr = nullptr;
  D2D1_MATRIX_3X2_F _transform = identity_matrix();
  D2D1_ANTIALIAS_MODE _aa = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_TEXT_ANTIALIAS_MODE _text_aa = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
  ref<IDWriteRenderingParams> _text_params;
  // The current tags, which change with SetTags. The tags of a failure are kept separately below.
  D2D1_TAG _tag1 = 0, _tag2 = 0;
  D2D1_PRIMITIVE_BLEND _blend = D2D1_PRIMITIVE_BLEND_SOURCE_OVER;
  D2D1_UNIT_MODE _unit = D2D1_UNIT_MODE_DIPS;
  // The last element is the innermost push. Adding a record may move the others in memory, so no
  // reference to one may be held across a push.
  std::vector<push_rec> _pushes;
  // S_OK means that nothing has failed. If one call fails under tags 1 and 2 and a later one under
  // 3 and 4, the first code stays here and is reported with 1 and 2.
  HRESULT _error = S_OK;
  D2D1_TAG _error_tag1 = 0, _error_tag2 = 0;
  bool _frame_open = false;
  // GDI interop: the device context handed out, and the one the layer made
  // with its DIB section (kept for the next GetDC).
  HDC _gdi_out = nullptr;
  // Kept apart from _gdi_out because a DC answered by own_dc() belongs to the target. Only this
  // one is the layer's to delete.
  HDC _gdi_own_dc = nullptr;
  // Selected into _gdi_own_dc while in use, and GDI does not delete a bitmap that is still
  // selected into a DC.
  HBITMAP _gdi_bitmap = nullptr;
  // What the DC held before the bitmap. It has to be selected back before the bitmap and the DC
  // are deleted.
  HGDIOBJ _gdi_old = nullptr;
};

// A context that also answers one face more (a window, DC or bitmap
// target): the face's render-target calls are the context's.
template <class Face> class context_with : public context, public Face {
 public:
  using context::context;
  PL_D2D_UNKNOWN
  void* find(REFIID riid) override {
    // The cast moves the pointer to the Face part of the object, which lies at another address
    // than the context part. Requests for other interfaces, IUnknown included, go to
    // context::find, so the object keeps one identity whichever face is asked.
    if (riid == Face::iid) return static_cast<Face*>(this);
    return context::find(riid);
  }
  // Face brings its own copy of the render-target methods, which the bodies in context do not
  // override. Each forwarder below overrides both copies at once. The context:: prefix is needed,
  // because without it the method would call itself for ever.
  void GetFactory(ID2D1Factory** f) override { context::GetFactory(f); }
  // Declaring the name here hides context's other CreateBitmap overload from calls made on this
  // type. It stays reachable through an ID2D1DeviceContext pointer. The same goes for
  // CreateBitmapBrush, DrawBitmap and PushLayer.
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch, const D2D1_BITMAP_PROPERTIES* p,
                       ID2D1Bitmap** bitmap) override {
    return context::CreateBitmap(size, src_data, pitch, p, bitmap);
  }
  HRESULT CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* p, ID2D1Bitmap** b) override {
    return context::CreateSharedBitmap(riid, data, p, b);
  }
  HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bp, const D2D1_BRUSH_PROPERTIES* p,
                            ID2D1BitmapBrush** brush) override {
    return context::CreateBitmapBrush(bitmap, bp, p, brush);
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* p,
                                ID2D1SolidColorBrush** brush) override {
    return context::CreateSolidColorBrush(color, p, brush);
  }
  HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                                       D2D1_EXTEND_MODE extend, ID2D1GradientStopCollection** out) override {
    return context::CreateGradientStopCollection(stops, count, gamma, extend, out);
  }
  HRESULT CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* g, const D2D1_BRUSH_PROPERTIES* p,
                                    ID2D1GradientStopCollection* s, ID2D1LinearGradientBrush** b) override {
    return context::CreateLinearGradientBrush(g, p, s, b);
  }
  HRESULT CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* g, const D2D1_BRUSH_PROPERTIES* p,
                                    ID2D1GradientStopCollection* s, ID2D1RadialGradientBrush** b) override {
    return context::CreateRadialGradientBrush(g, p, s, b);
  }
  HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* size, const D2D1_SIZE_U* pixel_size,
                                       const D2D1_PIXEL_FORMAT* format, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                       ID2D1BitmapRenderTarget** target) override {
    return context::CreateCompatibleRenderTarget(size, pixel_size, format, options, target);
  }
  HRESULT CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) override {
    return context::CreateLayer(size, layer);
  }
  void DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* b, FLOAT w, ID2D1StrokeStyle* s) override {
    context::DrawLine(p0, p1, b, w, s);
  }
  void DrawRectangle(const D2D1_RECT_F* r, ID2D1Brush* b, FLOAT w, ID2D1StrokeStyle* s) override {
    context::DrawRectangle(r, b, w, s);
  }
  void FillRectangle(const D2D1_RECT_F* r, ID2D1Brush* b) override { context::FillRectangle(r, b); }
  void DrawRoundedRectangle(const D2D1_ROUNDED_RECT* r, ID2D1Brush* b, FLOAT w, ID2D1StrokeStyle* s) override {
    context::DrawRoundedRectangle(r, b, w, s);
  }
  void FillRoundedRectangle(const D2D1_ROUNDED_RECT* r, ID2D1Brush* b) override { context::FillRoundedRectangle(r, b); }
  void DrawEllipse(const D2D1_ELLIPSE* e, ID2D1Brush* b, FLOAT w, ID2D1StrokeStyle* s) override {
    context::DrawEllipse(e, b, w, s);
  }
  void FillEllipse(const D2D1_ELLIPSE* e, ID2D1Brush* b) override { context::FillEllipse(e, b); }
  void DrawGeometry(ID2D1Geometry* g, ID2D1Brush* b, FLOAT w, ID2D1StrokeStyle* s) override {
    context::DrawGeometry(g, b, w, s);
  }
  void FillGeometry(ID2D1Geometry* g, ID2D1Brush* b, ID2D1Brush* o) override { context::FillGeometry(g, b, o); }
  void FillOpacityMask(ID2D1Bitmap* m, ID2D1Brush* b, D2D1_OPACITY_MASK_CONTENT c, const D2D1_RECT_F* d,
                       const D2D1_RECT_F* s) override {
    context::FillOpacityMask(m, b, c, d, s);
  }
  void DrawBitmap(ID2D1Bitmap* b, const D2D1_RECT_F* d, FLOAT o, D2D1_BITMAP_INTERPOLATION_MODE m,
                  const D2D1_RECT_F* s) override {
    context::DrawBitmap(b, d, o, m, s);
  }
  void DrawText(const WCHAR* t, UINT32 n, IDWriteTextFormat* f, const D2D1_RECT_F* r, ID2D1Brush* b,
                D2D1_DRAW_TEXT_OPTIONS o, DWRITE_MEASURING_MODE m) override {
    context::DrawText(t, n, f, r, b, o, m);
  }
  void DrawTextLayout(D2D1_POINT_2F p, IDWriteTextLayout* l, ID2D1Brush* b, D2D1_DRAW_TEXT_OPTIONS o) override {
    context::DrawTextLayout(p, l, b, o);
  }
  void DrawGlyphRun(D2D1_POINT_2F p, const DWRITE_GLYPH_RUN* r, ID2D1Brush* b, DWRITE_MEASURING_MODE m) override {
    context::DrawGlyphRun(p, r, b, m);
  }
  void SetTransform(const D2D1_MATRIX_3X2_F* t) override { context::SetTransform(t); }
  void GetTransform(D2D1_MATRIX_3X2_F* t) override { context::GetTransform(t); }
  // State lives once, in the context, so a mode set through Face is also seen by a caller holding
  // the device context.
  void SetAntialiasMode(D2D1_ANTIALIAS_MODE m) override { context::SetAntialiasMode(m); }
  D2D1_ANTIALIAS_MODE GetAntialiasMode() override { return context::GetAntialiasMode(); }
  void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE m) override { context::SetTextAntialiasMode(m); }
  D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() override { return context::GetTextAntialiasMode(); }
  void SetTextRenderingParams(IDWriteRenderingParams* p) override { context::SetTextRenderingParams(p); }
  void GetTextRenderingParams(IDWriteRenderingParams** p) override { context::GetTextRenderingParams(p); }
  void SetTags(D2D1_TAG a, D2D1_TAG b) override { context::SetTags(a, b); }
  void GetTags(D2D1_TAG* a, D2D1_TAG* b) override { context::GetTags(a, b); }
  void PushLayer(const D2D1_LAYER_PARAMETERS* p, ID2D1Layer* l) override { context::PushLayer(p, l); }
  void PopLayer() override { context::PopLayer(); }
  HRESULT Flush(D2D1_TAG* a, D2D1_TAG* b) override { return context::Flush(a, b); }
  void SaveDrawingState(ID2D1DrawingStateBlock* b) override { context::SaveDrawingState(b); }
  void RestoreDrawingState(ID2D1DrawingStateBlock* b) override { context::RestoreDrawingState(b); }
  void PushAxisAlignedClip(const D2D1_RECT_F* r, D2D1_ANTIALIAS_MODE m) override { context::PushAxisAlignedClip(r, m); }
  void PopAxisAlignedClip() override { context::PopAxisAlignedClip(); }
  void Clear(const D2D1_COLOR_F* c) override { context::Clear(c); }
  void BeginDraw() override { context::BeginDraw(); }
  // The prefix fixes only which EndDraw runs. The hooks are virtual, so overrides of present() and
  // frame_ends() in a target built on this template still take effect.
  HRESULT EndDraw(D2D1_TAG* a, D2D1_TAG* b) override { return context::EndDraw(a, b); }
  D2D1_PIXEL_FORMAT GetPixelFormat() override { return context::GetPixelFormat(); }
  void SetDpi(FLOAT x, FLOAT y) override { context::SetDpi(x, y); }
  void GetDpi(FLOAT* x, FLOAT* y) override { context::GetDpi(x, y); }
  D2D1_SIZE_F GetSize() override { return context::GetSize(); }
  D2D1_SIZE_U GetPixelSize() override { return context::GetPixelSize(); }
  UINT32 GetMaximumBitmapSize() override { return context::GetMaximumBitmapSize(); }
  BOOL IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* p) override { return context::IsSupported(p); }
};

}  // namespace platform::d2d
