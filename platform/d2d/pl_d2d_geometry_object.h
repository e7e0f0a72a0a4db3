// Inside the geometries: what every geometry object of this layer shares.
// Each geometry answers its figures (platform/d2d/pl_d2d_geometry_figures.h)
// and every ID2D1Geometry query is computed from them, so a new kind of
// geometry only says what its figures are.
//
// geometry_core is the part without the interface; geometry_object<I> puts
// it behind the interface chain I (ID2D1RectangleGeometry, ...), with the
// reference count and QueryInterface over the chain's ids. A geometry of
// this layer is recognised by a cast to geometry_core.
#pragma once

#include "platform/d2d/pl_d2d_geometry.h"
#include "platform/d2d/pl_d2d_geometry_figures.h"
#include "platform/d2d/pl_d2d_ref_count.h"

namespace platform::d2d {

affine to_affine(const D2D1_MATRIX_3X2_F* m);
inline dpoint to_dpoint(D2D1_POINT_2F p) { return {p.x, p.y}; }
inline D2D1_POINT_2F to_point2f(dpoint p) { return {FLOAT(p.x), FLOAT(p.y)}; }

class geometry_core {
 public:
  explicit geometry_core(ID2D1Factory* factory);
  virtual ~geometry_core();
  geometry_core(const geometry_core&) = delete;
  geometry_core& operator=(const geometry_core&) = delete;

  // The figures, or null while the geometry cannot be read (a path not
  // sealed). `scratch` holds them when they are made on the spot.
  virtual const figure_set* figures(figure_set& scratch) const = 0;

  // The ID2D1Geometry calls.
  void get_factory(ID2D1Factory** out) const;
  HRESULT get_bounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) const;
  HRESULT get_widened_bounds(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                             D2D1_RECT_F* bounds) const;
  HRESULT stroke_contains_point(D2D1_POINT_2F point, FLOAT width, ID2D1StrokeStyle* style,
                                const D2D1_MATRIX_3X2_F* world, FLOAT tolerance, BOOL* contains) const;
  HRESULT fill_contains_point(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                              BOOL* contains) const;
  HRESULT compare_with_geometry(ID2D1Geometry* other, const D2D1_MATRIX_3X2_F* other_transform, FLOAT tolerance,
                                D2D1_GEOMETRY_RELATION* relation) const;
  HRESULT simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION option, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                   ID2D1SimplifiedGeometrySink* sink) const;
  HRESULT combine_with_geometry(ID2D1Geometry* other, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* other_transform,
                                FLOAT tolerance, ID2D1SimplifiedGeometrySink* sink) const;
  HRESULT outline(const D2D1_MATRIX_3X2_F* world, FLOAT tolerance, ID2D1SimplifiedGeometrySink* sink) const;
  HRESULT widen(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                ID2D1SimplifiedGeometrySink* sink) const;

 private:
  ID2D1Factory* _factory;  // one reference
};

// The geometry of this layer behind the interface, or null.
const geometry_core* core_of(ID2D1Geometry* g);

// Writes closed, filled polygons into a sink (after the fill mode).
void write_polygons(const std::vector<polygon>& polys, D2D1_FILL_MODE mode, ID2D1SimplifiedGeometrySink* sink);

template <class I> class geometry_object : public ref_counted<I>, public geometry_core {
 public:
  using geometry_core::geometry_core;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!serves(riid)) return E_NOINTERFACE;
    *out = static_cast<I*>(this);
    this->AddRef();
    return S_OK;
  }

  void GetFactory(ID2D1Factory** out) override { get_factory(out); }
  HRESULT GetBounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) override { return get_bounds(world, bounds); }
  HRESULT GetWidenedBounds(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                           D2D1_RECT_F* bounds) override {
    return get_widened_bounds(width, style, world, tolerance, bounds);
  }
  HRESULT StrokeContainsPoint(D2D1_POINT_2F point, FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world,
                              FLOAT tolerance, BOOL* contains) override {
    return stroke_contains_point(point, width, style, world, tolerance, contains);
  }
  HRESULT FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                            BOOL* contains) override {
    return fill_contains_point(point, world, tolerance, contains);
  }
  HRESULT CompareWithGeometry(ID2D1Geometry* other, const D2D1_MATRIX_3X2_F* other_transform, FLOAT tolerance,
                              D2D1_GEOMETRY_RELATION* relation) override {
    return compare_with_geometry(other, other_transform, tolerance, relation);
  }
  HRESULT Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION option, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                   ID2D1SimplifiedGeometrySink* sink) override {
    return simplify(option, world, tolerance, sink);
  }
  HRESULT CombineWithGeometry(ID2D1Geometry* other, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* other_transform,
                              FLOAT tolerance, ID2D1SimplifiedGeometrySink* sink) override {
    return combine_with_geometry(other, mode, other_transform, tolerance, sink);
  }
  HRESULT Outline(const D2D1_MATRIX_3X2_F* world, FLOAT tolerance, ID2D1SimplifiedGeometrySink* sink) override {
    return outline(world, tolerance, sink);
  }
  HRESULT Widen(FLOAT width, ID2D1StrokeStyle* style, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                ID2D1SimplifiedGeometrySink* sink) override {
    return widen(width, style, world, tolerance, sink);
  }

 protected:
  // The ids this object answers: IUnknown, ID2D1Resource, ID2D1Geometry and
  // those of its own interfaces.
  virtual bool serves(REFIID riid) const {
    return riid == IUnknown::iid || riid == ID2D1Resource::iid || riid == ID2D1Geometry::iid || riid == I::iid;
  }
};

}  // namespace platform::d2d
