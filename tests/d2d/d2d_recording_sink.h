// A geometry sink that writes down every call it gets, one line each, for
// the geometry tests to compare ("begin 0,0 filled", "line 10,0", ...).
#pragma once

#include <string>
#include <vector>

#include "platform/d2d/pl_d2d.h"

namespace d2d_test {

// Turns each drawing call into a line of text in one shared list, so that a test can compare a
// geometry's whole output as strings. Batch calls are split into their single forms, and
// coordinates go through one formatter, so the same path gives the same lines however its segments
// were grouped. Nothing is checked or refused: calls in an odd order are written down as they
// come.
class recording_sink : public ID2D1GeometrySink {
 public:
  // In call order; nothing here empties it, so a second geometry sent to the same sink adds to the
  // first one's lines.
  std::vector<std::string> calls;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // The three interfaces form one inheritance chain, so a single pointer serves them all.
    if (!(riid == IUnknown::iid || riid == ID2D1SimplifiedGeometrySink::iid || riid == ID2D1GeometrySink::iid))
      return E_NOINTERFACE;
    *out = static_cast<ID2D1GeometrySink*>(this);
    return S_OK;
  }
  // Lives on the test's stack.
  ULONG AddRef() override { return 2; }
  // Never reaches zero and deletes nothing, so the sink must outlive every pointer to it.
  ULONG Release() override { return 1; }

  void SetFillMode(D2D1_FILL_MODE mode) override {
    calls.push_back(mode == D2D1_FILL_MODE_WINDING ? "fill winding" : "fill alternate");
  }
  // The flags are written as their integer value, 0 when none is set.
  void SetSegmentFlags(D2D1_PATH_SEGMENT flags) override { calls.push_back("flags " + std::to_string(int(flags))); }
  void BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN begin) override {
    calls.push_back("begin " + pt(p) + (begin == D2D1_FIGURE_BEGIN_HOLLOW ? " hollow" : " filled"));
  }
  void AddLines(const D2D1_POINT_2F* p, UINT32 n) override {
    // A count of zero writes no line.
    for (UINT32 i = 0; i < n; ++i) AddLine(p[i]);
  }
  void AddBeziers(const D2D1_BEZIER_SEGMENT* b, UINT32 n) override {
    for (UINT32 i = 0; i < n; ++i) AddBezier(&b[i]);
  }
  void EndFigure(D2D1_FIGURE_END end) override { calls.push_back(end == D2D1_FIGURE_END_CLOSED ? "closed" : "open"); }
  HRESULT Close() override {
    calls.push_back("close");
    return S_OK;
  }
  void AddLine(D2D1_POINT_2F p) override { calls.push_back("line " + pt(p)); }
  void AddBezier(const D2D1_BEZIER_SEGMENT* b) override {
    calls.push_back("cubic " + pt(b->point1) + " " + pt(b->point2) + " " + pt(b->point3));
  }
  void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* b) override {
    calls.push_back("quad " + pt(b->point1) + " " + pt(b->point2));
  }
  void AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT* b, UINT32 n) override {
    for (UINT32 i = 0; i < n; ++i) AddQuadraticBezier(&b[i]);
  }
  void AddArc(const D2D1_ARC_SEGMENT* a) override {
    // A clockwise small arc to (10, 0) with radii of 5 reads "arc 10,0 5x5 rot 0 cw small".
    calls.push_back("arc " + pt(a->point) + " " + num(a->size.width) + "x" + num(a->size.height) + " rot " +
                    num(a->rotationAngle) + (a->sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE ? " cw" : " ccw") +
                    (a->arcSize == D2D1_ARC_SIZE_LARGE ? " large" : " small"));
  }

  static std::string num(float v) {
    // Whole numbers as integers, others to three places.
    if (v == float(int(v))) return std::to_string(int(v));
    // 0.5 gives "0.500", and 1.0004 gives "1.000", which still differs from the "1" of an exact
    // whole number.
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", double(v));
    return b;
  }
  static std::string pt(D2D1_POINT_2F p) { return num(p.x) + "," + num(p.y); }
};

}  // namespace d2d_test
