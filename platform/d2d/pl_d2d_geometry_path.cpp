// Path geometries and the sink that writes them once.
//
// The sink keeps the first fault it meets (a figure begun inside another,
// a segment outside a figure, any call after Close) and Close answers it;
// the faulty call itself adds nothing. Close ends a figure left open as an
// open figure and seals the geometry with what was added. The fill mode may
// be set at any time while the sink is open and holds for the whole
// geometry: a caller that changes its mind after the first figure gets the
// rule it asked for last.
#include <new>

#include "platform/d2d/pl_d2d_geometry_object.h"

namespace platform::d2d {

namespace {

class path_geometry;

// Gathers figures in its own set and hands them over in Close, so the geometry shows nothing half
// written. The sink refers to the geometry and not the other way round, which avoids a reference
// cycle. If it is released without Close, its figures are lost and the geometry stays unreadable,
// as Open works once.
class geometry_sink final : public ref_counted<ID2D1GeometrySink> {
 public:
  explicit geometry_sink(path_geometry* owner);
  ~geometry_sink() override;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(riid == IUnknown::iid || riid == ID2D1SimplifiedGeometrySink::iid || riid == ID2D1GeometrySink::iid))
      return E_NOINTERFACE;
    *out = static_cast<ID2D1GeometrySink*>(this);
    AddRef();
    return S_OK;
  }

  void SetFillMode(D2D1_FILL_MODE mode) override;
  void SetSegmentFlags(D2D1_PATH_SEGMENT flags) override {
    // The flags stay in force across figures until they are set again.
    if (writable()) _flags = uint32_t(flags);
  }
  void BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) override;
  void AddLines(const D2D1_POINT_2F* points, UINT32 count) override {
    // Each point goes through AddLine and its state checks; a null array adds nothing and records
    // no fault.
    for (UINT32 i = 0; points && i < count; ++i) AddLine(points[i]);
  }
  void AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) override {
    for (UINT32 i = 0; beziers && i < count; ++i) AddBezier(&beziers[i]);
  }
  void EndFigure(D2D1_FIGURE_END end) override;
  HRESULT Close() override;
  void AddLine(D2D1_POINT_2F point) override {
    segment s = line_segment(to_dpoint(point));
    add(s);
  }
  void AddBezier(const D2D1_BEZIER_SEGMENT* b) override {
    // A null pointer is passed over before the state is looked at, so it leaves no fault even
    // outside a figure.
    if (!b) return;
    segment s = cubic_segment(to_dpoint(b->point1), to_dpoint(b->point2), to_dpoint(b->point3));
    add(s);
  }
  void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* b) override {
    if (!b) return;
    segment s = quadratic_segment(to_dpoint(b->point1), to_dpoint(b->point2));
    add(s);
  }
  void AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* beziers, UINT32 count) override {
    for (UINT32 i = 0; beziers && i < count; ++i) AddQuadraticBezier(&beziers[i]);
  }
  void AddArc(const D2D1_ARC_SEGMENT* a) override {
    if (!a) return;
    segment s = arc_segment(to_dpoint(a->point), arc_form{a->size.width, a->size.height, a->rotationAngle,
                                                          a->sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE,
                                                          a->arcSize == D2D1_ARC_SIZE_LARGE});
    add(s);
  }

 private:
  // More than a query: asking after Close also records the fault, so callers just return.
  bool writable() {
    if (_closed) fault();
    return !_closed;
  }
  void fault() {
    if (SUCCEEDED(_fault)) _fault = D2DERR_WRONG_STATE;
  }
  void add(segment& s);

  path_geometry* _owner;  // one reference
  figure_set _figures;
  bool _in_figure = false;
  bool _closed = false;
  uint32_t _flags = 0;
  HRESULT _fault = S_OK;
};

// Moves one way from new to opened to sealed. Until it is sealed, the counts and Stream answer
// D2DERR_WRONG_STATE and figures() gives null; afterwards the figures no longer change.
class path_geometry final : public geometry_object<ID2D1PathGeometry1> {
 public:
  using geometry_object::geometry_object;

  HRESULT Open(ID2D1GeometrySink** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (_opened) return D2DERR_WRONG_STATE;
    geometry_sink* s = new (std::nothrow) geometry_sink(this);
    if (!s) return E_OUTOFMEMORY;
    // Set after the allocation has succeeded, so a call that ran out of memory can be repeated.
    _opened = true;
    *out = s;
    // The sink goes out without a further AddRef: the caller takes over the reference it was
    // created with.
    return S_OK;
  }
  HRESULT Stream(ID2D1GeometrySink* sink) override;
  HRESULT GetSegmentCount(UINT32* count) override {
    if (!count) return E_INVALIDARG;
    if (!_sealed) return D2DERR_WRONG_STATE;
    *count = UINT32(_figures.segment_count());
    return S_OK;
  }
  HRESULT GetFigureCount(UINT32* count) override {
    if (!count) return E_INVALIDARG;
    if (!_sealed) return D2DERR_WRONG_STATE;
    *count = UINT32(_figures.figures.size());
    return S_OK;
  }
  // Points at the member and leaves the scratch set alone, so the result is good for as long as
  // the geometry lives.
  const figure_set* figures(figure_set&) const override { return _sealed ? &_figures : nullptr; }

  void seal(figure_set&& f) {
    _figures = std::move(f);
    _sealed = true;
  }

 protected:
  // The inherited test knows ID2D1PathGeometry1 as its own interface; the older ID2D1PathGeometry
  // in its chain has to be named here.
  bool serves(REFIID riid) const override { return geometry_object::serves(riid) || riid == ID2D1PathGeometry::iid; }

 private:
  figure_set _figures;
  bool _opened = false;
  bool _sealed = false;
};

geometry_sink::geometry_sink(path_geometry* owner) : _owner(owner) { _owner->AddRef(); }

geometry_sink::~geometry_sink() { _owner->Release(); }

void geometry_sink::SetFillMode(D2D1_FILL_MODE mode) {
  // A mode other than winding counts as even-odd.
  if (writable()) _figures.rule = mode == D2D1_FILL_MODE_WINDING ? fill_rule::NON_ZERO : fill_rule::EVEN_ODD;
}

void geometry_sink::BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) {
  if (!writable()) return;
  if (_in_figure) {
    fault();
    return;
  }
  figure f;
  f.start = to_dpoint(start);
  f.filled = begin != D2D1_FIGURE_BEGIN_HOLLOW;
  _figures.figures.push_back(std::move(f));
  _in_figure = true;
}

void geometry_sink::add(segment& s) {
  if (!writable()) return;
  if (!_in_figure) {
    fault();
    return;
  }
  // Each segment carries the flags in force when it was added, which lets Stream replay the
  // changes at the same places.
  s.flags = _flags;
  // There is a last figure here, because _in_figure is set just after BeginFigure has pushed one.
  _figures.figures.back().segments.push_back(s);
}

void geometry_sink::EndFigure(D2D1_FIGURE_END end) {
  if (!writable()) return;
  if (!_in_figure) {
    fault();
    return;
  }
  _figures.figures.back().closed = end == D2D1_FIGURE_END_CLOSED;
  _in_figure = false;
}

HRESULT geometry_sink::Close() {
  // A second Close must stop here: the figures have been moved out, and sealing again would
  // replace the geometry's content with what is left.
  if (_closed) return D2DERR_WRONG_STATE;
  _closed = true;
  _in_figure = false;
  _owner->seal(std::move(_figures));
  // The geometry is sealed even when a fault is returned, so what was accepted before and after
  // the faulty call can still be read.
  return _fault;
}

// Replays the stored calls into the caller's sink, arcs and quadratics in their own form. It does
// not close the sink; that is left to the caller, who may add more figures.
HRESULT path_geometry::Stream(ID2D1GeometrySink* sink) {
  if (!sink) return E_INVALIDARG;
  if (!_sealed) return D2DERR_WRONG_STATE;
  sink->SetFillMode(_figures.rule == fill_rule::NON_ZERO ? D2D1_FILL_MODE_WINDING : D2D1_FILL_MODE_ALTERNATE);
  // Assumes that the sink starts without flags and sends changes alone: segments with flags 0, 1,
  // 1, 0 cause two calls, one before the second segment and one before the fourth.
  uint32_t flags = 0;
  for (const figure& f : _figures.figures) {
    sink->BeginFigure(to_point2f(f.start), f.filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    for (const segment& s : f.segments) {
      if (s.flags != flags) {
        flags = s.flags;
        sink->SetSegmentFlags(D2D1_PATH_SEGMENT(flags));
      }
      switch (s.kind) {
        case segment::LINE: sink->AddLine(to_point2f(s.p[0])); break;
        case segment::QUADRATIC: {
          const D2D1_QUADRATIC_BEZIER_SEGMENT q{to_point2f(s.p[0]), to_point2f(s.p[1])};
          sink->AddQuadraticBezier(&q);
          break;
        }
        case segment::CUBIC: {
          const D2D1_BEZIER_SEGMENT b{to_point2f(s.p[0]), to_point2f(s.p[1]), to_point2f(s.p[2])};
          sink->AddBezier(&b);
          break;
        }
        case segment::ARC: {
          const D2D1_ARC_SEGMENT a{
              to_point2f(s.p[0]),
              {FLOAT(s.arc.rx), FLOAT(s.arc.ry)},
              FLOAT(s.arc.rotation_degrees),
              s.arc.clockwise ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
              s.arc.large ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
          sink->AddArc(&a);
          break;
        }
      }
    }
    sink->EndFigure(f.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }
  // Clears flags left by the last segment, so they do not leak into what the caller adds next.
  if (flags) sink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
  return S_OK;
}

}  // namespace

// The geometry starts out unopened and unsealed; it has to be filled through Open and the sink's
// Close before its figures can be read.
HRESULT create_path_geometry(ID2D1Factory* factory, ID2D1PathGeometry1** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  path_geometry* g = new (std::nothrow) path_geometry(factory);
  if (!g) return E_OUTOFMEMORY;
  *out = g;
  return S_OK;
}

}  // namespace platform::d2d
