// The geometries of the Direct2D area: rectangles, rounded rectangles,
// ellipses, groups, transformed geometries and path geometries with their
// sinks, hit tests, bounds and combination (platform/d2d/pl_d2d.h gives the
// area's conventions).
//
// Contract between the pieces of the area:
// - The factory's Create*Geometry calls answer through the free functions
//   below (namespace platform::d2d), which make the objects; the objects
//   keep a reference to their factory (GetFactory).
// - Targets fill, stroke and mask with a geometry through append_geometry:
//   the geometry's figures as a cairo path in the geometry's own
//   coordinates (a transformed geometry's points transformed), on the
//   caller's current transform. For filling, hollow figures are left out
//   and the cairo fill rule becomes the geometry's fill mode (ALTERNATE:
//   even-odd, WINDING: non-zero); for stroking, every figure is appended,
//   open figures stay open and unstroked segments are moves.
// - A path geometry is written once: Open gives its sink (a second Open
//   answers D2DERR_WRONG_STATE), the sink's Close seals it; a geometry that
//   is not sealed answers D2DERR_WRONG_STATE to every query and draws
//   nothing. Stream writes a sealed geometry's figures and fill mode into
//   another sink.
// - Tolerances are flattening tolerances in device units; a null world
//   transform is the identity. Curves are flattened for hit tests, areas
//   and combination (combination goes over polygons: its output is lines).
//
// Threads: a geometry is immutable once sealed and may then be read from
// any thread; a sink is used by one thread.
#pragma once

#include <cstdint>

#include "platform/d2d/pl_d2d.h"

typedef struct _cairo cairo_t;

// Receives figures of lines and cubic Béziers (the output of Simplify,
// CombineWithGeometry, Outline and Widen; a font face's glyph outlines).
struct ID2D1SimplifiedGeometrySink : IUnknown {
  static constexpr GUID iid = {0x6eb0ef8f, 0x81dc, 0x4661, {0xa9, 0x31, 0xe4, 0x8a, 0xa2, 0x14, 0xdc, 0xb7}};
  // Before the first figure.
  virtual void SetFillMode(D2D1_FILL_MODE mode) = 0;
  // For the segments added after it.
  virtual void SetSegmentFlags(D2D1_PATH_SEGMENT flags) = 0;
  virtual void BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) = 0;
  virtual void AddLines(const D2D1_POINT_2F* points, UINT32 count) = 0;
  virtual void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) = 0;
  virtual void EndFigure(D2D1_FIGURE_END end) = 0;
  // D2DERR_WRONG_STATE for a sink closed already, or a figure begun inside
  // a figure, a segment outside one (the sink keeps the first fault).
  virtual HRESULT Close() = 0;
};

// The sink of a path geometry: also single segments, quadratic Béziers and
// elliptical arcs.
struct ID2D1GeometrySink : ID2D1SimplifiedGeometrySink {
  static constexpr GUID iid = {0xd1b29ad0, 0xb7fa, 0x4bae, {0x92, 0x73, 0x5e, 0x20, 0x76, 0x96, 0x72, 0x64}};
  virtual void AddLine(D2D1_POINT_2F point) = 0;
  virtual void AddBezier(const D2D1_BEZIER_SEGMENT* bezier) = 0;
  virtual void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* bezier) = 0;
  virtual void AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, UINT32 count) = 0;
  virtual void AddArc(const D2D1_ARC_SEGMENT* arc) = 0;
  void AddBezier(const D2D1_BEZIER_SEGMENT& bezier) { AddBezier(&bezier); }
  void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT& bezier) { AddQuadraticBezier(&bezier); }
  void AddArc(const D2D1_ARC_SEGMENT& arc) { AddArc(&arc); }
};

struct ID2D1Geometry : ID2D1Resource {
  static constexpr GUID iid = {0xe03a4feb, 0x3863, 0x4ff6, {0xa6, 0x18, 0x5d, 0x3d, 0x18, 0x1c, 0x3a, 0xae}};
  // The bounds under the world transform; an empty geometry answers the
  // rectangle (FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX).
  virtual HRESULT GetBounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) = 0;
  virtual HRESULT GetWidenedBounds(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world,
                                   FLOAT tolerance, D2D1_RECT_F* bounds) = 0;
  virtual HRESULT StrokeContainsPoint(D2D1_POINT_2F point, FLOAT width, ID2D1StrokeStyle* style,
                                      const D2D1_MATRIX_3X2_F* world, FLOAT tolerance, BOOL* contains) = 0;
  virtual HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                                    BOOL* contains) = 0;
  virtual HRESULT CompareWithGeometry(ID2D1Geometry* other, const D2D1_MATRIX_3X2_F* other_transform, FLOAT tolerance,
                                      D2D1_GEOMETRY_RELATION* relation) = 0;
  virtual HRESULT Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION option, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                           ID2D1SimplifiedGeometrySink* sink) = 0;
  // This geometry combined with the other (under its transform) by the mode,
  // written into the sink with the fill mode the result needs. The sink is
  // not closed.
  virtual HRESULT CombineWithGeometry(ID2D1Geometry* other, D2D1_COMBINE_MODE mode,
                                      const D2D1_MATRIX_3X2_F* other_transform, FLOAT tolerance,
                                      ID2D1SimplifiedGeometrySink* sink) = 0;
  // The filled area's outline, figures that do not cross.
  virtual HRESULT Outline(const D2D1_MATRIX_3X2_F* world, FLOAT tolerance, ID2D1SimplifiedGeometrySink* sink) = 0;
  // The area a stroke of the width and style covers.
  virtual HRESULT Widen(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                        ID2D1SimplifiedGeometrySink* sink) = 0;
};

struct ID2D1RectangleGeometry : ID2D1Geometry {
  static constexpr GUID iid = {0xc66cbc41, 0x6d89, 0x42bb, {0xa6, 0x97, 0x7c, 0x9b, 0x4c, 0x65, 0x85, 0x24}};
  virtual void GetRect(D2D1_RECT_F* rect) = 0;
};

struct ID2D1RoundedRectangleGeometry : ID2D1Geometry {
  static constexpr GUID iid = {0x63126a01, 0x7539, 0x47d6, {0x9a, 0xce, 0x2a, 0xca, 0x74, 0xf9, 0x6a, 0xeb}};
  virtual void GetRoundedRect(D2D1_ROUNDED_RECT* rect) = 0;
};

struct ID2D1EllipseGeometry : ID2D1Geometry {
  static constexpr GUID iid = {0xa3de9566, 0xc625, 0x4881, {0x9b, 0x64, 0x2b, 0x14, 0x55, 0x30, 0xf8, 0xf6}};
  virtual void GetEllipse(D2D1_ELLIPSE* ellipse) = 0;
};

// Several geometries filled together by one fill mode.
struct ID2D1GeometryGroup : ID2D1Geometry {
  static constexpr GUID iid = {0x87d11f48, 0x2806, 0x4e30, {0x96, 0xdb, 0x24, 0x87, 0xae, 0x7a, 0x00, 0xe0}};
  virtual D2D1_FILL_MODE GetFillMode() = 0;
  virtual UINT32 GetSourceGeometryCount() = 0;
  // New references to the first `count` geometries.
  virtual void GetSourceGeometries(ID2D1Geometry** geometries, UINT32 count) = 0;
};

// Another geometry under a transform (stroked in the transformed space: the
// pen is not transformed).
struct ID2D1TransformedGeometry : ID2D1Geometry {
  static constexpr GUID iid = {0xd4ede6d5, 0x8d31, 0x4bf3, {0xb2, 0x45, 0xc1, 0xa1, 0x4e, 0x57, 0x86, 0xe5}};
  virtual void GetSourceGeometry(ID2D1Geometry** source) = 0;
  virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
};

struct ID2D1PathGeometry : ID2D1Geometry {
  static constexpr GUID iid = {0x980cc998, 0xb37c, 0x44bb, {0xb3, 0xa7, 0x86, 0xaf, 0xa5, 0x6a, 0x91, 0xe4}};
  virtual HRESULT Open(ID2D1GeometrySink** sink) = 0;
  virtual HRESULT Stream(ID2D1GeometrySink* sink) = 0;
  virtual HRESULT GetSegmentCount(UINT32* count) = 0;
  virtual HRESULT GetFigureCount(UINT32* count) = 0;
};
// Every path geometry of the area answers this interface too.
struct ID2D1PathGeometry1 : ID2D1PathGeometry {
  static constexpr GUID iid = {0x4385eb65, 0x376e, 0x46a3, {0xa0, 0x49, 0x9c, 0xe0, 0x4b, 0xa4, 0xd3, 0x9a}};
};

namespace platform::d2d {

// The factory's geometry calls: a new geometry of that factory in *out
// (S_OK), E_INVALIDARG for a null argument (a group of no geometries is
// valid: it is empty), E_OUTOFMEMORY.
HRESULT create_rectangle_geometry(ID2D1Factory* factory, const D2D1_RECT_F& rect, ID2D1RectangleGeometry** out);
HRESULT create_rounded_rectangle_geometry(ID2D1Factory* factory, const D2D1_ROUNDED_RECT& rect,
                                          ID2D1RoundedRectangleGeometry** out);
HRESULT create_ellipse_geometry(ID2D1Factory* factory, const D2D1_ELLIPSE& ellipse, ID2D1EllipseGeometry** out);
HRESULT create_geometry_group(ID2D1Factory* factory, D2D1_FILL_MODE fill_mode, ID2D1Geometry** geometries, UINT32 count,
                              ID2D1GeometryGroup** out);
HRESULT create_transformed_geometry(ID2D1Factory* factory, ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& transform,
                                    ID2D1TransformedGeometry** out);
HRESULT create_path_geometry(ID2D1Factory* factory, ID2D1PathGeometry1** out);

// How a target uses the figures append_geometry gives.
enum class geometry_use { fill, stroke };
// Appends the geometry's figures to the cairo path (see the contract
// above); false, appending nothing, for a geometry of another layer or a
// path geometry not sealed.
bool append_geometry(ID2D1Geometry* geometry, cairo_t* cr, geometry_use use = geometry_use::fill);

}  // namespace platform::d2d
