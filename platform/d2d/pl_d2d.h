// The Direct2D area of the platform layer: the factory, the device and its
// device contexts, render targets (window, device context, DXGI surface,
// compatible and bitmap), bitmaps, brushes, stroke styles, layers,
// drawing-state blocks, command lists, GDI interop and the matrix helpers,
// drawn over cairo and pixman on the CPU (see platform/README.md).
//
// Shape of every object: a counted COM object (IUnknown, platform/com); the
// last Release frees it. QueryInterface answers the interfaces an object
// really has and E_NOINTERFACE for the rest (device contexts serve
// ID2D1DeviceContext4 for the colour glyphs).
//
// Resources belong to the factory that made them (GetFactory); a brush,
// bitmap or layer of one factory's target used on another factory's target
// answers D2DERR_WRONG_FACTORY. Resources are not tied to one target: a
// bitmap made by any target of a factory draws on every other of that
// factory's targets (there is no device memory to keep apart).
//
// Drawing:
// - Between BeginDraw and EndDraw only. Draw calls return nothing: a failure
//   (a call outside BeginDraw, a resource of another factory, a bad number)
//   is remembered with the tags of the call and answered by EndDraw, which
//   hands out those tags; the first failure of a frame wins.
// - A pop of the wrong kind (a layer popped as a clip) is a
//   D2DERR_POP_CALL_DID_NOT_MATCH_PUSH failure; layers and clips left
//   pushed are popped by EndDraw, which answers D2DERR_PUSH_POP_UNBALANCED
//   with the tags current then.
// - A window render target presents at an EndDraw that answers S_OK: its
//   drawing is copied onto the window's surface (platform::window_surface);
//   a failed frame shows nothing of itself.
// - The transform maps user space to device-independent pixels; DPI then
//   scales to pixels (96 = 1:1).
// - Clips: PushAxisAlignedClip clips to the rectangle's device-space bounds
//   (aliased: whole pixels; per-primitive: partial coverage at the edges).
//   Layers clip to their content bounds and geometric mask and multiply
//   their content by their opacity and their opacity brush's alpha when
//   popped. Pushes and pops nest: a clip pushed inside a layer is popped
//   before it.
//
// Costs: every draw call is a cairo operation on the target's surface; a
// layer is a cairo group (an offscreen surface of the clip's size).
//
// Threads: a factory made multi-threaded may be used from several threads;
// each target and its resources are used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/com/pl_com.h"
#include "platform/d2d/pl_d2d_types.h"

struct ID2D1Factory;
struct ID2D1Factory1;
struct ID2D1RenderTarget;
struct ID2D1BitmapRenderTarget;
struct ID2D1Geometry;
struct ID2D1RectangleGeometry;
struct ID2D1RoundedRectangleGeometry;
struct ID2D1EllipseGeometry;
struct ID2D1GeometryGroup;
struct ID2D1TransformedGeometry;
struct ID2D1PathGeometry;
struct ID2D1PathGeometry1;
struct ID2D1Effect;
struct ID2D1Device;
struct ID2D1DeviceContext;
struct IDXGISurface;
struct IDXGIDevice;
struct IWICImagingFactory;
struct IPrintDocumentPackageTarget;
struct ID2D1PrintControl;
struct D2D1_PRINT_CONTROL_PROPERTIES;

// --- resources --------------------------------------------------------------------------------------------

struct ID2D1Resource : IUnknown {
  static constexpr GUID iid = {0x955a2357, 0x2452, 0x4ce7, {0x9c, 0x02, 0x2a, 0x98, 0x3f, 0x4d, 0x9b, 0x69}};
  // The factory that made the resource (a new reference).
  virtual void GetFactory(ID2D1Factory** factory) = 0;
};

// What can be drawn as an image: bitmaps, command lists and effect outputs.
struct ID2D1Image : ID2D1Resource {
  static constexpr GUID iid = {0x08bb8991, 0x1098, 0x4e67, {0xa9, 0x81, 0x20, 0xc5, 0x8d, 0x8c, 0x4e, 0x26}};
};

// Pixels in memory, B8G8R8A8 premultiplied (alpha mode IGNORE: alpha read
// as 255). Size in DIPs = pixel size * 96 / DPI.
struct ID2D1Bitmap : ID2D1Image {
  static constexpr GUID iid = {0xfc429cb9, 0x3b4f, 0x413e, {0x9c, 0x8c, 0xfc, 0xc7, 0x51, 0xac, 0xae, 0x5b}};
  virtual D2D1_SIZE_F GetSize() = 0;
  virtual D2D1_SIZE_U GetPixelSize() = 0;
  virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
  virtual void GetDpi(FLOAT* dpi_x, FLOAT* dpi_y) = 0;
  // Copies from another bitmap (or memory rows `pitch` bytes apart) into
  // the area at `dest_point` (null: the origin); the source rectangle null
  // means all of it. E_INVALIDARG when the area leaves either bitmap.
  virtual HRESULT CopyFromBitmap(const D2D1_POINT_2U* dest_point, ID2D1Bitmap* bitmap, const D2D1_RECT_U* src_rect) = 0;
  virtual HRESULT CopyFromMemory(const D2D1_RECT_U* dst_rect, const void* src_data, UINT32 pitch) = 0;
  // Copies from the target's current pixels (a target's drawing so far).
  virtual HRESULT CopyFromRenderTarget(const D2D1_POINT_2U* dest_point, ID2D1RenderTarget* target,
                                       const D2D1_RECT_U* src_rect) = 0;
};

// A bitmap of a device context: options (TARGET: a device context may draw
// into it; CPU_READ with CANNOT_DRAW: Map gives its pixels to read).
struct ID2D1Bitmap1 : ID2D1Bitmap {
  static constexpr GUID iid = {0x09a8206d, 0x52b2, 0x4f98, {0xb3, 0x70, 0x3a, 0x34, 0x57, 0xcd, 0x21, 0xad}};
  virtual D2D1_BITMAP_OPTIONS GetOptions() = 0;
  // The DXGI surface over the bitmap's pixels (TARGET bitmaps only).
  virtual HRESULT GetSurface(IDXGISurface** surface) = 0;
  // Only CPU_READ bitmaps, only D2D1_MAP_OPTIONS_READ; one map at a time
  // (D2DERR_WRONG_STATE otherwise).
  virtual HRESULT Map(D2D1_MAP_OPTIONS options, D2D1_MAPPED_RECT* mapped) = 0;
  virtual HRESULT Unmap() = 0;
};

struct ID2D1GradientStopCollection : ID2D1Resource {
  static constexpr GUID iid = {0xf3d03a3a, 0x341a, 0x47b5, {0xb1, 0x29, 0x56, 0xa0, 0xd0, 0x4f, 0x89, 0x0c}};
  virtual UINT32 GetGradientStopCount() = 0;
  virtual void GetGradientStops(D2D1_GRADIENT_STOP* stops, UINT32 count) = 0;
  virtual D2D1_GAMMA GetColorInterpolationGamma() = 0;
  virtual D2D1_EXTEND_MODE GetExtendMode() = 0;
};

// Brushes: their transform maps brush space to user space (applied under
// the target's transform); their opacity multiplies what they paint.
struct ID2D1Brush : ID2D1Resource {
  static constexpr GUID iid = {0x66302d0e, 0x0faa, 0x4afe, {0xb0, 0x73, 0xd0, 0x97, 0x30, 0x0f, 0x95, 0xd2}};
  virtual void SetOpacity(FLOAT opacity) = 0;
  virtual void SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual FLOAT GetOpacity() = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
};

struct ID2D1SolidColorBrush : ID2D1Brush {
  static constexpr GUID iid = {0xee3aa47a, 0xbc5c, 0x4833, {0x9a, 0x78, 0x93, 0xee, 0x9e, 0xef, 0x9e, 0x14}};
  virtual void SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F GetColor() = 0;
  void SetColor(const D2D1_COLOR_F& color) { SetColor(&color); }
};

struct ID2D1LinearGradientBrush : ID2D1Brush {
  static constexpr GUID iid = {0x829a9f4f, 0x8034, 0x48c8, {0x96, 0x2f, 0x4f, 0x59, 0xc0, 0x60, 0xa0, 0x58}};
  virtual void SetStartPoint(D2D1_POINT_2F point) = 0;
  virtual void SetEndPoint(D2D1_POINT_2F point) = 0;
  virtual D2D1_POINT_2F GetStartPoint() = 0;
  virtual D2D1_POINT_2F GetEndPoint() = 0;
  virtual void GetGradientStopCollection(ID2D1GradientStopCollection** stops) = 0;
};

struct ID2D1RadialGradientBrush : ID2D1Brush {
  static constexpr GUID iid = {0xe748e5d3, 0x2989, 0x4484, {0xa9, 0x2a, 0x6c, 0x36, 0xec, 0xa6, 0xaa, 0x9b}};
  virtual void SetCenter(D2D1_POINT_2F center) = 0;
  virtual void SetGradientOriginOffset(D2D1_POINT_2F offset) = 0;
  virtual void SetRadiusX(FLOAT radius) = 0;
  virtual void SetRadiusY(FLOAT radius) = 0;
  virtual D2D1_POINT_2F GetCenter() = 0;
  virtual D2D1_POINT_2F GetGradientOriginOffset() = 0;
  virtual FLOAT GetRadiusX() = 0;
  virtual FLOAT GetRadiusY() = 0;
  virtual void GetGradientStopCollection(ID2D1GradientStopCollection** stops) = 0;
};

// Paints a bitmap, its pixel (0, 0) at the brush space's origin, extended
// by the modes past its edges (one mode for both directions: when either is
// CLAMP, both clamp).
struct ID2D1BitmapBrush : ID2D1Brush {
  static constexpr GUID iid = {0x06c2a009, 0x2c88, 0x47d2, {0x9b, 0xfb, 0xb4, 0xc9, 0x0c, 0xc9, 0x0b, 0x1e}};
  virtual void SetExtendModeX(D2D1_EXTEND_MODE mode) = 0;
  virtual void SetExtendModeY(D2D1_EXTEND_MODE mode) = 0;
  virtual void SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE mode) = 0;
  virtual void SetBitmap(ID2D1Bitmap* bitmap) = 0;
  virtual D2D1_EXTEND_MODE GetExtendModeX() = 0;
  virtual D2D1_EXTEND_MODE GetExtendModeY() = 0;
  virtual D2D1_BITMAP_INTERPOLATION_MODE GetInterpolationMode() = 0;
  virtual void GetBitmap(ID2D1Bitmap** bitmap) = 0;
};
struct ID2D1BitmapBrush1 : ID2D1BitmapBrush {
  static constexpr GUID iid = {0x26eded4d, 0x84ce, 0x43c0, {0x95, 0xe0, 0xbd, 0xea, 0x62, 0x9a, 0x89, 0x19}};
  virtual void SetInterpolationMode1(D2D1_INTERPOLATION_MODE mode) = 0;
  virtual D2D1_INTERPOLATION_MODE GetInterpolationMode1() = 0;
};

// Paints the source rectangle of an image (any ID2D1Image), its top-left at
// the brush space's origin, extended by the modes.
struct ID2D1ImageBrush : ID2D1Brush {
  static constexpr GUID iid = {0x6f640f14, 0x4559, 0x4963, {0xa5, 0xe4, 0xfc, 0xcf, 0x2d, 0xbf, 0x33, 0xf5}};
  virtual void SetImage(ID2D1Image* image) = 0;
  virtual void SetExtendModeX(D2D1_EXTEND_MODE mode) = 0;
  virtual void SetExtendModeY(D2D1_EXTEND_MODE mode) = 0;
  virtual void SetInterpolationMode(D2D1_INTERPOLATION_MODE mode) = 0;
  virtual void SetSourceRectangle(const D2D1_RECT_F* rect) = 0;
  virtual void GetImage(ID2D1Image** image) = 0;
  virtual D2D1_EXTEND_MODE GetExtendModeX() = 0;
  virtual D2D1_EXTEND_MODE GetExtendModeY() = 0;
  virtual D2D1_INTERPOLATION_MODE GetInterpolationMode() = 0;
  virtual void GetSourceRectangle(D2D1_RECT_F* rect) = 0;
};

// Caps, join, miter limit and dashes of an outline; dash lengths and offset
// in units of the stroke width (the dash cap closes each dash).
struct ID2D1StrokeStyle : ID2D1Resource {
  static constexpr GUID iid = {0xd3bc21a9, 0xa86d, 0x49e0, {0x8b, 0xf2, 0x2a, 0xc7, 0x6d, 0xfb, 0x97, 0x54}};
  virtual D2D1_CAP_STYLE GetStartCap() = 0;
  virtual D2D1_CAP_STYLE GetEndCap() = 0;
  virtual D2D1_CAP_STYLE GetDashCap() = 0;
  virtual FLOAT GetMiterLimit() = 0;
  virtual D2D1_LINE_JOIN GetLineJoin() = 0;
  virtual FLOAT GetDashOffset() = 0;
  virtual D2D1_DASH_STYLE GetDashStyle() = 0;
  virtual UINT32 GetDashesCount() = 0;
  virtual void GetDashes(FLOAT* dashes, UINT32 count) = 0;
};
struct ID2D1StrokeStyle1 : ID2D1StrokeStyle {
  static constexpr GUID iid = {0x9c57cdd7, 0x68e3, 0x4e3d, {0x88, 0x6d, 0x9b, 0xc1, 0x30, 0x6c, 0x34, 0x57}};
  virtual D2D1_STROKE_TRANSFORM_TYPE GetStrokeTransformType() = 0;
};

// The surface a layer is drawn into; one push at a time
// (D2DERR_LAYER_ALREADY_IN_USE otherwise).
struct ID2D1Layer : ID2D1Resource {
  static constexpr GUID iid = {0x51edeeff, 0xbd96, 0x4941, {0xb0, 0x99, 0xc2, 0x47, 0x6f, 0x82, 0x8e, 0xf4}};
  virtual D2D1_SIZE_F GetSize() = 0;
};

// Saved transform, antialias modes and tags of a target (its text rendering
// parameters travel alongside, unread here).
struct ID2D1DrawingStateBlock : ID2D1Resource {
  static constexpr GUID iid = {0xe0c620a0, 0x664f, 0x49d9, {0xa0, 0xbe, 0x65, 0x03, 0x2b, 0x96, 0x3f, 0x03}};
  virtual void GetDescription(D2D1_DRAWING_STATE_DESCRIPTION* description) = 0;
  virtual void SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION* description) = 0;
  virtual void SetTextRenderingParams(IDWriteRenderingParams* params) = 0;
  virtual void GetTextRenderingParams(IDWriteRenderingParams** params) = 0;
};

// A recording of drawing calls (a device context's target until Close);
// drawn as an image afterwards.
struct ID2D1CommandList : ID2D1Image {
  static constexpr GUID iid = {0x3b73ecc6, 0x75e5, 0x4e1e, {0x93, 0x0c, 0x82, 0xd7, 0x86, 0x66, 0x73, 0x81}};
  // D2DERR_WRONG_STATE when closed already.
  virtual HRESULT Close() = 0;
};

// --- render targets ---------------------------------------------------------------------------------------

struct ID2D1RenderTarget : ID2D1Resource {
  static constexpr GUID iid = {0x84f986ed, 0xcfdd, 0x478b, {0xaf, 0xba, 0x33, 0xc4, 0x86, 0xad, 0x91, 0xbd}};

  // Resources. Bitmaps: `src_data` null leaves the pixels transparent
  // black; sizes past GetMaximumBitmapSize answer
  // D2DERR_MAX_TEXTURE_SIZE_EXCEEDED; a pixel format other than
  // B8G8R8A8_UNORM (or UNKNOWN, the target's) answers
  // D2DERR_UNSUPPORTED_PIXEL_FORMAT.
  virtual HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch,
                               const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) = 0;
  // A bitmap sharing the pixels of another bitmap of the same factory
  // (riid ID2D1Bitmap) or of a DXGI surface (riid IDXGISurface).
  virtual HRESULT CreateSharedBitmap(REFIID riid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                     ID2D1Bitmap** bitmap) = 0;
  virtual HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bitmap_properties,
                                    const D2D1_BRUSH_PROPERTIES* brush_properties, ID2D1BitmapBrush** brush) = 0;
  virtual HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                        ID2D1SolidColorBrush** brush) = 0;
  // Colours are interpolated as stored (the 2.2 gamma); D2D1_GAMMA_1_0 is
  // kept and answered, not applied. E_INVALIDARG without stops.
  virtual HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                                               D2D1_EXTEND_MODE extend, ID2D1GradientStopCollection** out) = 0;
  virtual HRESULT CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradient,
                                            const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                                            ID2D1LinearGradientBrush** brush) = 0;
  virtual HRESULT CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradient,
                                            const D2D1_BRUSH_PROPERTIES* properties, ID2D1GradientStopCollection* stops,
                                            ID2D1RadialGradientBrush** brush) = 0;
  // A bitmap render target of the desired size (null: this target's) whose
  // bitmap draws on this target's factory's targets.
  virtual HRESULT CreateCompatibleRenderTarget(const D2D1_SIZE_F* desired_size, const D2D1_SIZE_U* desired_pixel_size,
                                               const D2D1_PIXEL_FORMAT* desired_format,
                                               D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                               ID2D1BitmapRenderTarget** target) = 0;
  virtual HRESULT CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) = 0;

  // Drawing (brush required; a null stroke style is the solid default).
  virtual void DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT width,
                        ID2D1StrokeStyle* style) = 0;
  virtual void DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) = 0;
  virtual void FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
  virtual void DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush, FLOAT width,
                                    ID2D1StrokeStyle* style) = 0;
  virtual void FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) = 0;
  virtual void DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) = 0;
  virtual void FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) = 0;
  virtual void DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width, ID2D1StrokeStyle* style) = 0;
  // The opacity brush (when given, a bitmap brush) multiplies by its alpha.
  virtual void FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacity_brush) = 0;
  // Paints the brush through the bitmap's alpha over the destination.
  virtual void FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, D2D1_OPACITY_MASK_CONTENT content,
                               const D2D1_RECT_F* dest, const D2D1_RECT_F* src) = 0;
  // Destination null: the bitmap's size at the origin; source null: all of
  // it (source in the bitmap's DIPs).
  virtual void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity,
                          D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* src) = 0;
  // Text is not drawn by these targets: each call is a
  // D2DERR_UNSUPPORTED_OPERATION failure of its frame.
  virtual void DrawText(const WCHAR* text, UINT32 length, IDWriteTextFormat* format, const D2D1_RECT_F* layout_rect,
                        ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE mode) = 0;
  virtual void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                              D2D1_DRAW_TEXT_OPTIONS options) = 0;
  virtual void DrawGlyphRun(D2D1_POINT_2F baseline_origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                            DWRITE_MEASURING_MODE mode) = 0;

  // State.
  virtual void SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) = 0;
  virtual D2D1_ANTIALIAS_MODE GetAntialiasMode() = 0;
  virtual void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) = 0;
  virtual D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() = 0;
  virtual void SetTextRenderingParams(IDWriteRenderingParams* params) = 0;
  virtual void GetTextRenderingParams(IDWriteRenderingParams** params) = 0;
  // Tags name the drawing call a failure is answered for (EndDraw, Flush).
  virtual void SetTags(D2D1_TAG tag1, D2D1_TAG tag2) = 0;
  virtual void GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
  // A layer's content starts transparent (its options are kept, not
  // applied); a null layer is one of the target's own.
  virtual void PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) = 0;
  virtual void PopLayer() = 0;
  // Answers the failure remembered so far (and its tags), as EndDraw.
  virtual HRESULT Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
  virtual void SaveDrawingState(ID2D1DrawingStateBlock* block) = 0;
  virtual void RestoreDrawingState(ID2D1DrawingStateBlock* block) = 0;
  virtual void PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) = 0;
  virtual void PopAxisAlignedClip() = 0;
  // Replaces every pixel inside the current clips (null: transparent black).
  virtual void Clear(const D2D1_COLOR_F* color) = 0;
  // D2DERR_WRONG_STATE (from EndDraw) for a BeginDraw inside a frame.
  virtual void BeginDraw() = 0;
  // The frame's answer: S_OK, the first failure of the frame (with its
  // tags), D2DERR_WRONG_STATE outside a frame, or what a test entry asked
  // for (pl_d2d_test.h). A window target presents here.
  virtual HRESULT EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;

  // Facts.
  virtual D2D1_PIXEL_FORMAT GetPixelFormat() = 0;
  virtual void SetDpi(FLOAT dpi_x, FLOAT dpi_y) = 0;
  virtual void GetDpi(FLOAT* dpi_x, FLOAT* dpi_y) = 0;
  virtual D2D1_SIZE_F GetSize() = 0;
  virtual D2D1_SIZE_U GetPixelSize() = 0;
  // The largest side of a bitmap in pixels (16384).
  virtual UINT32 GetMaximumBitmapSize() = 0;
  // Whether a target of these properties can be made; a hardware type only
  // while the hardware device is offered (pl_d2d_test.h).
  virtual BOOL IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* properties) = 0;

  // The reference forms of the calls above.
  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch, const D2D1_BITMAP_PROPERTIES& properties,
                       ID2D1Bitmap** bitmap) {
    return CreateBitmap(size, src_data, pitch, &properties, bitmap);
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& color, ID2D1SolidColorBrush** brush) {
    return CreateSolidColorBrush(&color, nullptr, brush);
  }
  HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES& properties,
                            ID2D1BitmapBrush** brush) {
    return CreateBitmapBrush(bitmap, &properties, nullptr, brush);
  }
  HRESULT CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& gradient,
                                    ID2D1GradientStopCollection* stops, ID2D1LinearGradientBrush** brush) {
    return CreateLinearGradientBrush(&gradient, nullptr, stops, brush);
  }
  HRESULT CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& gradient,
                                    ID2D1GradientStopCollection* stops, ID2D1RadialGradientBrush** brush) {
    return CreateRadialGradientBrush(&gradient, nullptr, stops, brush);
  }
  HRESULT CreateCompatibleRenderTarget(D2D1_SIZE_F desired_size, ID2D1BitmapRenderTarget** target) {
    return CreateCompatibleRenderTarget(&desired_size, nullptr, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                        target);
  }
  HRESULT CreateLayer(ID2D1Layer** layer) { return CreateLayer(nullptr, layer); }
  void DrawRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush, FLOAT width = 1.0f,
                     ID2D1StrokeStyle* style = nullptr) {
    DrawRectangle(&rect, brush, width, style);
  }
  void FillRectangle(const D2D1_RECT_F& rect, ID2D1Brush* brush) { FillRectangle(&rect, brush); }
  void DrawRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush, FLOAT width = 1.0f,
                            ID2D1StrokeStyle* style = nullptr) {
    DrawRoundedRectangle(&rect, brush, width, style);
  }
  void FillRoundedRectangle(const D2D1_ROUNDED_RECT& rect, ID2D1Brush* brush) { FillRoundedRectangle(&rect, brush); }
  void DrawEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush, FLOAT width = 1.0f,
                   ID2D1StrokeStyle* style = nullptr) {
    DrawEllipse(&ellipse, brush, width, style);
  }
  void FillEllipse(const D2D1_ELLIPSE& ellipse, ID2D1Brush* brush) { FillEllipse(&ellipse, brush); }
  void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F& dest, FLOAT opacity = 1.0f,
                  D2D1_BITMAP_INTERPOLATION_MODE mode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                  const D2D1_RECT_F* src = nullptr) {
    DrawBitmap(bitmap, &dest, opacity, mode, src);
  }
  void SetTransform(const D2D1_MATRIX_3X2_F& transform) { SetTransform(&transform); }
  void PushLayer(const D2D1_LAYER_PARAMETERS& parameters, ID2D1Layer* layer) { PushLayer(&parameters, layer); }
  void PushAxisAlignedClip(const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode) { PushAxisAlignedClip(&rect, mode); }
  void Clear(const D2D1_COLOR_F& color) { Clear(&color); }
  HRESULT EndDraw() { return EndDraw(nullptr, nullptr); }
  BOOL IsSupported(const D2D1_RENDER_TARGET_PROPERTIES& properties) { return IsSupported(&properties); }
};

// A target drawing into a bitmap of its own (GetBitmap: a new reference to
// it, which keeps what was drawn when the target goes).
struct ID2D1BitmapRenderTarget : ID2D1RenderTarget {
  static constexpr GUID iid = {0xfb4d5c36, 0x6bdd, 0x4c5b, {0xad, 0x9e, 0xdb, 0xc5, 0x51, 0xa8, 0x9a, 0xde}};
  virtual HRESULT GetBitmap(ID2D1Bitmap** bitmap) = 0;
};

// A target over a window's client area, presented onto the window at
// EndDraw; Resize changes its pixel size (the drawing starts cleared).
struct ID2D1HwndRenderTarget : ID2D1RenderTarget {
  static constexpr GUID iid = {0xb9e95d67, 0x0ccf, 0x4d02, {0x9d, 0xa4, 0x60, 0xba, 0xc5, 0x45, 0x58, 0x16}};
  virtual D2D1_WINDOW_STATE CheckWindowState() = 0;
  virtual HRESULT Resize(const D2D1_SIZE_U* pixel_size) = 0;
  virtual HWND GetHwnd() = 0;
  HRESULT Resize(const D2D1_SIZE_U& pixel_size) { return Resize(&pixel_size); }
};

// GDI drawing on a GDI-compatible target's pixels: GetDC (inside a frame,
// with no layer or clip pushed) gives a memory device context whose
// selected DIB section holds the target's pixels (COPY: as drawn so far;
// CLEAR: cleared); ReleaseDC takes them back. D2DERR_TARGET_NOT_GDI_COMPATIBLE
// for a target made without GDI-compatible usage.
struct ID2D1GdiInteropRenderTarget : IUnknown {
  static constexpr GUID iid = {0xe19f43d5, 0xd400, 0x4fc3, {0x87, 0xa7, 0x9a, 0x3a, 0x52, 0x62, 0x39, 0xb7}};
  virtual HRESULT GetDC(D2D1_DC_INITIALIZE_MODE mode, HDC* dc) = 0;
  virtual HRESULT ReleaseDC(const RECT* update) = 0;
};

// A target drawing into a device context's selected bitmap (a 32-bit DIB
// section, platform/gdi) over the bound rectangle; BindDC before drawing.
struct ID2D1DCRenderTarget : ID2D1RenderTarget {
  static constexpr GUID iid = {0x2488b0cd, 0xcf00, 0x41bc, {0x8e, 0x0d, 0x05, 0x56, 0x63, 0xb1, 0xe3, 0xd8}};
  // E_INVALIDARG for a device context without a 32-bit DIB section or a
  // rectangle outside it.
  virtual HRESULT BindDC(HDC dc, const RECT* rect) = 0;
};

// --- the device and its contexts --------------------------------------------------------------------------

struct ID2D1DeviceContext : ID2D1RenderTarget {
  static constexpr GUID iid = {0xea1def6a, 0x7e5e, 0x481a, {0xa5, 0xf8, 0x8e, 0x8b, 0x49, 0xab, 0x59, 0xb2}};
  using ID2D1RenderTarget::CreateBitmap;
  using ID2D1RenderTarget::CreateBitmapBrush;
  using ID2D1RenderTarget::DrawBitmap;
  using ID2D1RenderTarget::PushLayer;

  virtual HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch,
                               const D2D1_BITMAP_PROPERTIES1* properties, ID2D1Bitmap1** bitmap) = 0;
  // A target bitmap over the surface's pixels (shared, not copied).
  virtual HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                              ID2D1Bitmap1** bitmap) = 0;
  // Built-in effects only (platform/d2d/pl_d2d_effect.h).
  virtual HRESULT CreateEffect(REFCLSID effect, ID2D1Effect** out) = 0;
  virtual HRESULT CreateImageBrush(ID2D1Image* image, const D2D1_IMAGE_BRUSH_PROPERTIES* image_properties,
                                   const D2D1_BRUSH_PROPERTIES* brush_properties, ID2D1ImageBrush** brush) = 0;
  virtual HRESULT CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES1* bitmap_properties,
                                    const D2D1_BRUSH_PROPERTIES* brush_properties, ID2D1BitmapBrush1** brush) = 0;
  virtual HRESULT CreateCommandList(ID2D1CommandList** list) = 0;
  virtual BOOL IsDxgiFormatSupported(DXGI_FORMAT format) = 0;
  virtual BOOL IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION precision) = 0;
  // The image's bounds in its own space (a command list: what it drew).
  virtual HRESULT GetImageLocalBounds(ID2D1Image* image, D2D1_RECT_F* bounds) = 0;
  virtual HRESULT GetImageWorldBounds(ID2D1Image* image, D2D1_RECT_F* bounds) = 0;
  virtual void GetDevice(ID2D1Device** device) = 0;
  // A target bitmap (made with D2D1_BITMAP_OPTIONS_TARGET) or a command list
  // that is not closed nor another context's target (anything else is a
  // D2DERR_INVALID_TARGET failure, the target unchanged); null leaves the
  // context without a target (drawing is then a D2DERR_INVALID_TARGET
  // failure of the frame). Inside a frame the drawing goes on on the new
  // target; with a layer or clip pushed the call is a
  // D2DERR_RENDER_TARGET_HAS_LAYER_OR_CLIPRECT failure.
  virtual void SetTarget(ID2D1Image* image) = 0;
  virtual void GetTarget(ID2D1Image** image) = 0;
  virtual void SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND blend) = 0;
  virtual D2D1_PRIMITIVE_BLEND GetPrimitiveBlend() = 0;
  virtual void SetUnitMode(D2D1_UNIT_MODE mode) = 0;
  virtual D2D1_UNIT_MODE GetUnitMode() = 0;
  // Draws the image's rectangle (null: all of it) at the offset (null: the
  // origin) in user space, composited by the mode.
  virtual void DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* src,
                         D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) = 0;
  // The bitmap with an interpolation mode of the wider set (no perspective:
  // the transform must be null).
  virtual void DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dest, FLOAT opacity, D2D1_INTERPOLATION_MODE mode,
                          const D2D1_RECT_F* src, const void* perspective) = 0;
  virtual void PushLayer(const D2D1_LAYER_PARAMETERS1* parameters, ID2D1Layer* layer) = 0;

  HRESULT CreateBitmap(D2D1_SIZE_U size, const void* src_data, UINT32 pitch, const D2D1_BITMAP_PROPERTIES1& properties,
                       ID2D1Bitmap1** bitmap) {
    return CreateBitmap(size, src_data, pitch, &properties, bitmap);
  }
  void DrawImage(ID2D1Image* image, D2D1_POINT_2F offset, D2D1_INTERPOLATION_MODE mode = D2D1_INTERPOLATION_MODE_LINEAR,
                 D2D1_COMPOSITE_MODE composite = D2D1_COMPOSITE_MODE_SOURCE_OVER) {
    DrawImage(image, &offset, nullptr, mode, composite);
  }
  void DrawImage(ID2D1Effect* effect, D2D1_POINT_2F offset,
                 D2D1_INTERPOLATION_MODE mode = D2D1_INTERPOLATION_MODE_LINEAR,
                 D2D1_COMPOSITE_MODE composite = D2D1_COMPOSITE_MODE_SOURCE_OVER);
};

// The colour-glyph drawing (platform/d2d/pl_d2d_glyphs.h): bitmap glyphs
// of the PNG format, drawn from their images; SVG glyphs are never
// offered by the colour translation, so their drawing answers
// D2DERR_UNSUPPORTED_OPERATION.
enum DWRITE_GLYPH_IMAGE_FORMATS : uint32_t;
enum D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION : int32_t {
  D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION_DEFAULT = 0,
  D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION_DISABLE = 1,
};
struct ID2D1DeviceContext4 : ID2D1DeviceContext {
  static constexpr GUID iid = {0x68ec40e9, 0xb483, 0x4d18, {0x98, 0xd1, 0xce, 0x45, 0x40, 0x64, 0x40, 0x64}};
  virtual void DrawColorBitmapGlyphRun(DWRITE_GLYPH_IMAGE_FORMATS format, D2D1_POINT_2F origin,
                                       const DWRITE_GLYPH_RUN* run, DWRITE_MEASURING_MODE mode,
                                       D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION snap) = 0;
  virtual void DrawSvgGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* default_fill,
                               IUnknown* svg_style, UINT32 palette, DWRITE_MEASURING_MODE mode) = 0;
};

// The Direct2D device of a DXGI device (the layer's one software device,
// platform/d2d/pl_dxgi.h).
struct ID2D1Device : ID2D1Resource {
  static constexpr GUID iid = {0xa52c1ec2, 0xa8f1, 0x427a, {0x8b, 0x76, 0x6d, 0x9d, 0xf3, 0xfa, 0x77, 0xd9}};
  virtual HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options, ID2D1DeviceContext** context) = 0;
  virtual void SetMaximumTextureMemory(UINT64 bytes) = 0;
  virtual UINT64 GetMaximumTextureMemory() = 0;
  virtual void ClearResources(UINT32 milliseconds_since_use) = 0;
  // A print control writing the pages added to it into the package target
  // (platform/d2d/pl_d2d_print.h).
  virtual HRESULT CreatePrintControl(IWICImagingFactory* imaging, IPrintDocumentPackageTarget* target,
                                     const D2D1_PRINT_CONTROL_PROPERTIES* properties, ID2D1PrintControl** control) = 0;
};

// --- the factory ------------------------------------------------------------------------------------------

struct ID2D1Factory : IUnknown {
  static constexpr GUID iid = {0xa45caf60, 0x0d18, 0x4ba3, {0xbb, 0xde, 0x34, 0xca, 0xa5, 0xf2, 0x0f, 0xfd}};
  virtual HRESULT ReloadSystemMetrics() = 0;
  virtual void GetDesktopDpi(FLOAT* dpi_x, FLOAT* dpi_y) = 0;
  // Geometries (platform/d2d/pl_d2d_geometry.h).
  virtual HRESULT CreateRectangleGeometry(const D2D1_RECT_F* rect, ID2D1RectangleGeometry** geometry) = 0;
  virtual HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT* rect,
                                                 ID2D1RoundedRectangleGeometry** geometry) = 0;
  virtual HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE* ellipse, ID2D1EllipseGeometry** geometry) = 0;
  virtual HRESULT CreateGeometryGroup(D2D1_FILL_MODE fill_mode, ID2D1Geometry** geometries, UINT32 count,
                                      ID2D1GeometryGroup** group) = 0;
  virtual HRESULT CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* transform,
                                            ID2D1TransformedGeometry** geometry) = 0;
  virtual HRESULT CreatePathGeometry(ID2D1PathGeometry** geometry) = 0;
  // Dashes only with D2D1_DASH_STYLE_CUSTOM (E_INVALIDARG otherwise, and
  // for a custom style without dashes or with a negative length). The
  // triangle cap is not served (E_INVALIDARG). Drawn by cairo, an outline
  // has one cap for every end (the dash cap when it dashes, else the start
  // cap) and a miter past its limit is bevelled.
  virtual HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes, UINT32 count,
                                    ID2D1StrokeStyle** style) = 0;
  virtual HRESULT CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* description,
                                          IDWriteRenderingParams* params, ID2D1DrawingStateBlock** block) = 0;
  virtual HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                         const D2D1_HWND_RENDER_TARGET_PROPERTIES* hwnd_properties,
                                         ID2D1HwndRenderTarget** target) = 0;
  // A target over the surface's pixels (a swap chain's buffer or a target
  // bitmap's surface); pixel format UNKNOWN takes the surface's.
  virtual HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* surface, const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                ID2D1RenderTarget** target) = 0;
  // Only B8G8R8A8_UNORM with alpha PREMULTIPLIED or IGNORE.
  virtual HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                       ID2D1DCRenderTarget** target) = 0;

  HRESULT CreateRectangleGeometry(const D2D1_RECT_F& rect, ID2D1RectangleGeometry** geometry) {
    return CreateRectangleGeometry(&rect, geometry);
  }
  HRESULT CreateEllipseGeometry(const D2D1_ELLIPSE& ellipse, ID2D1EllipseGeometry** geometry) {
    return CreateEllipseGeometry(&ellipse, geometry);
  }
  HRESULT CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& transform,
                                    ID2D1TransformedGeometry** geometry) {
    return CreateTransformedGeometry(source, &transform, geometry);
  }
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& properties, const FLOAT* dashes, UINT32 count,
                            ID2D1StrokeStyle** style) {
    return CreateStrokeStyle(&properties, dashes, count, style);
  }
  HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                 const D2D1_HWND_RENDER_TARGET_PROPERTIES& hwnd_properties,
                                 ID2D1HwndRenderTarget** target) {
    return CreateHwndRenderTarget(&properties, &hwnd_properties, target);
  }
  HRESULT CreateDxgiSurfaceRenderTarget(IDXGISurface* surface, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                        ID2D1RenderTarget** target) {
    return CreateDxgiSurfaceRenderTarget(surface, &properties, target);
  }
  HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& properties, ID2D1DCRenderTarget** target) {
    return CreateDCRenderTarget(&properties, target);
  }
};

// The 1.1 interface: devices, 1.1 stroke styles and path geometries.
struct ID2D1Factory1 : ID2D1Factory {
  static constexpr GUID iid = {0xabeb509d, 0x7b78, 0x4822, {0x9c, 0xb0, 0x2c, 0x34, 0x16, 0xca, 0xed, 0xa5}};
  using ID2D1Factory::CreateDrawingStateBlock;
  using ID2D1Factory::CreatePathGeometry;
  using ID2D1Factory::CreateStrokeStyle;
  // The device over the layer's DXGI device (E_INVALIDARG for another).
  virtual HRESULT CreateDevice(IDXGIDevice* dxgi_device, ID2D1Device** device) = 0;
  virtual HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1* properties, const FLOAT* dashes, UINT32 count,
                                    ID2D1StrokeStyle1** style) = 0;
  virtual HRESULT CreatePathGeometry(ID2D1PathGeometry1** geometry) = 0;
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& properties, const FLOAT* dashes, UINT32 count,
                            ID2D1StrokeStyle1** style) {
    return CreateStrokeStyle(&properties, dashes, count, style);
  }
};

// The version-2 interface of the same factory (nothing this layer serves
// beyond 1.1's calls).
struct ID2D1Factory2 : ID2D1Factory1 {
  static constexpr GUID iid = {0xd2040031, 0x91ee, 0x4fd5, {0xba, 0x1f, 0x36, 0x3f, 0x64, 0xd2, 0x1e, 0x8c}};
};

// A new factory asked for `riid` (ID2D1Factory, 1 or 2; the options may be
// null). E_NOINTERFACE for another interface, or for an interface a test
// entry hides (pl_d2d_test.h).
HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE type, REFIID riid, const D2D1_FACTORY_OPTIONS* options, void** factory);

// The matrix helpers. Angles in degrees, clockwise on screen (y down);
// the centre stays where it is.
void D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
void D2D1MakeSkewMatrix(FLOAT angle_x, FLOAT angle_y, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
BOOL D2D1IsMatrixInvertible(const D2D1_MATRIX_3X2_F* matrix);
// Inverts in place; FALSE (matrix unchanged) for a singular matrix.
BOOL D2D1InvertMatrix(D2D1_MATRIX_3X2_F* matrix);

typedef struct _cairo cairo_t;

namespace platform::d2d {

// The cairo line width, caps, join, miter limit and dashes of an outline of
// the width drawn with the style (null: solid, flat caps, miter join, miter
// limit 10), for the geometries' stroke hit tests and widening. Cairo has
// one cap for every end: the dash cap when the style dashes, else the start
// cap.
void set_stroke(cairo_t* cr, FLOAT width, ID2D1StrokeStyle* style);

}  // namespace platform::d2d

#include "platform/d2d/pl_d2d_geometry.h"
