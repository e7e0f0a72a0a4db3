// The geometry objects through their interfaces: the states a path sink
// refuses, streaming back what was written, the fixed shapes' bounds and
// hit tests, transformed geometries and groups, combination into a sink,
// the area an outline covers against its closed form, relations, and the
// figures as cairo paths read back as pixels.
#include "platform/d2d/pl_d2d_geometry.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_d2d_geometry_combine.h"
#include "tests/d2d/d2d_recording_sink.h"

namespace {

using namespace platform::d2d;
using d2d_test::recording_sink;

constexpr double pi = 3.14159265358979323846;

D2D1_RECT_F rect(float l, float t, float r, float b) { return D2D1_RECT_F{l, t, r, b}; }

// The wanted edges are doubles while the rectangle holds floats, so each side is compared within
// 1e-3 instead of for equality.
void expect_rect(const D2D1_RECT_F& got, double l, double t, double r, double b, const char* what) {
  EXPECT_NEAR(got.left, l, 1e-3) << what;
  EXPECT_NEAR(got.top, t, 1e-3) << what;
  EXPECT_NEAR(got.right, r, 1e-3) << what;
  EXPECT_NEAR(got.bottom, b, 1e-3) << what;
}

// A path geometry written by the calls and sealed.
com::asset<ID2D1PathGeometry1> written(const std::function<void(ID2D1GeometrySink*)>& calls) {
  // EXPECT is used throughout because ASSERT leaves a function with a plain return, which does not
  // compile in one that returns a geometry. The calls must not close the sink themselves: the
  // Close below has to be the first one to return S_OK.
  com::asset<ID2D1PathGeometry1> g;
  EXPECT_EQ(create_path_geometry(nullptr, &g), S_OK);
  com::asset<ID2D1GeometrySink> s;
  EXPECT_EQ(g->Open(&s), S_OK);
  calls(s.get());
  EXPECT_EQ(s->Close(), S_OK);
  return g;
}

// The point is given in the space after world, and a null world means no transform. Curves may be
// flattened by up to 0.25, so points tested near a curve should lie further from it than that.
bool fill_has(ID2D1Geometry* g, float x, float y, const D2D1_MATRIX_3X2_F* world = nullptr) {
  BOOL in = FALSE;
  EXPECT_EQ(g->FillContainsPoint(D2D1_POINT_2F{x, y}, world, 0.25f, &in), S_OK);
  return in != FALSE;
}

// The sink's drawing calls return nothing, so a refused call can only show later. Each row plays
// its calls on a fresh geometry and reads the verdict from Close, then counts what was kept.
TEST(PathGeometrySink, StatesItRefuses) {
  using calls_fn = std::function<void(ID2D1GeometrySink*)>;
  // The counts are those expected after Close, also in the rows where Close reports an error: what
  // was written legally before or after the refused call still counts.
  struct row {
    const char* what;
    calls_fn calls;
    HRESULT close;
    UINT32 figures, segments;
  };
  const D2D1_POINT_2F o{0, 0}, a{10, 0}, b{10, 10};
  const row rows[] = {
      {"a closed triangle",
       [&](auto* s) {
         // The edge from b back to o comes from the closed end and is not a segment, so the count
         // is 2 and not 3.
         s->BeginFigure(o, D2D1_FIGURE_BEGIN_FILLED);
         s->AddLine(a);
         s->AddLine(b);
         s->EndFigure(D2D1_FIGURE_END_CLOSED);
       },
       S_OK, 1, 2},
      {"a figure begun inside a figure",
       [&](auto* s) {
         // The second BeginFigure is refused but the first figure stays open, so the line to b
         // still lands in it: one figure with two segments.
         s->BeginFigure(o, D2D1_FIGURE_BEGIN_FILLED);
         s->AddLine(a);
         s->BeginFigure(b, D2D1_FIGURE_BEGIN_FILLED);
         s->AddLine(b);
         s->EndFigure(D2D1_FIGURE_END_OPEN);
       },
       D2DERR_WRONG_STATE, 1, 2},
      {"a segment outside a figure",
       [&](auto* s) {
         // Both stray lines are dropped, one before and one after the figure. The figure between
         // them has a start and no segments, and still counts as a figure.
         s->AddLine(a);
         s->BeginFigure(o, D2D1_FIGURE_BEGIN_FILLED);
         s->EndFigure(D2D1_FIGURE_END_OPEN);
         s->AddLine(b);
       },
       D2DERR_WRONG_STATE, 1, 0},
      {"an end outside a figure", [&](auto* s) { s->EndFigure(D2D1_FIGURE_END_CLOSED); }, D2DERR_WRONG_STATE, 0, 0},
      {"a figure left open is kept",
       [&](auto* s) {
         // There is no EndFigure here. Close accepts that without an error, and the figure and its
         // one line are counted.
         s->BeginFigure(o, D2D1_FIGURE_BEGIN_FILLED);
         s->AddLine(a);
       },
       S_OK, 1, 1},
      {"nothing at all", [](auto*) {}, S_OK, 0, 0},
  };
  for (const row& r : rows) {
    com::asset<ID2D1PathGeometry1> g;
    ASSERT_EQ(create_path_geometry(nullptr, &g), S_OK);
    com::asset<ID2D1GeometrySink> s;
    ASSERT_EQ(g->Open(&s), S_OK) << r.what;
    UINT32 n = 0;
    // Between Open and Close the geometry answers no queries. Counts and bounds both report the
    // wrong state, even though the sink has not been given anything yet.
    EXPECT_EQ(g->GetFigureCount(&n), D2DERR_WRONG_STATE) << r.what << ": not sealed yet";
    D2D1_RECT_F bounds;
    EXPECT_EQ(g->GetBounds(nullptr, &bounds), D2DERR_WRONG_STATE) << r.what;
    r.calls(s.get());
    EXPECT_EQ(s->Close(), r.close) << r.what;
    // The second Close fails in the same way whether the first one succeeded or reported an error.
    EXPECT_EQ(s->Close(), D2DERR_WRONG_STATE) << r.what << ": closed twice";
    // A Close that reports an error still seals the geometry, so the counts can be read in every
    // row of the table.
    ASSERT_EQ(g->GetFigureCount(&n), S_OK) << r.what;
    EXPECT_EQ(n, r.figures) << r.what;
    ASSERT_EQ(g->GetSegmentCount(&n), S_OK) << r.what;
    EXPECT_EQ(n, r.segments) << r.what;
    // A sealed geometry cannot be opened for writing again, and the refusal must leave the out
    // pointer null.
    com::asset<ID2D1GeometrySink> again;
    EXPECT_EQ(g->Open(&again), D2DERR_WRONG_STATE) << r.what << ": written once";
    EXPECT_EQ(again.get(), nullptr);
  }
}

// One segment of each kind goes in, with a flag change in the middle of the figure, so the test
// covers the order of the calls as well as their values.
TEST(PathGeometrySink, StreamGivesBackWhatWasWritten) {
  const com::asset<ID2D1PathGeometry1> g = written([&](ID2D1GeometrySink* s) {
    s->SetFillMode(D2D1_FILL_MODE_WINDING);
    s->BeginFigure({1, 2}, D2D1_FIGURE_BEGIN_FILLED);
    s->AddLine({3, 4});
    s->AddQuadraticBezier(D2D1_QUADRATIC_BEZIER_SEGMENT{{5, 6}, {7, 8}});
    s->SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
    s->AddBezier(D2D1_BEZIER_SEGMENT{{9, 10}, {11, 12}, {13, 14}});
    // Flags hold for the segments that follow until they are changed. Without this reset the arc
    // and the second figure's line would be unstroked too, and the stream would have no \"flags
    // 0\" before the arc.
    s->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
    s->AddArc(D2D1_ARC_SEGMENT{{20, 20}, {5, 7}, 30, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_LARGE});
    s->EndFigure(D2D1_FIGURE_END_CLOSED);
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    s->AddLine({1, 0});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  recording_sink out;
  ASSERT_EQ(g->Stream(&out), S_OK);
  const std::vector<std::string> want = {
      "fill winding", "begin 1,2 filled",       "line 3,4", "quad 5,6 7,8",
      "flags 1",      "cubic 9,10 11,12 13,14", "flags 0",  "arc 20,20 5x7 rot 30 cw large",
      "closed",       "begin 0,0 hollow",       "line 1,0", "open"};
  EXPECT_EQ(out.calls, want);
  com::asset<ID2D1PathGeometry1> unsealed;
  ASSERT_EQ(create_path_geometry(nullptr, &unsealed), S_OK);
  // The recorded calls were compared above, so reusing the sink here does no harm: only the
  // returned state matters.
  EXPECT_EQ(unsealed->Stream(&out), D2DERR_WRONG_STATE);
}

TEST(FixedShapes, BoundsAndHitTests) {
  com::asset<ID2D1RectangleGeometry> r;
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(10, 20, 50, 40), &r), S_OK);
  com::asset<ID2D1RoundedRectangleGeometry> rr;
  ASSERT_EQ(create_rounded_rectangle_geometry(nullptr, D2D1_ROUNDED_RECT{rect(0, 0, 100, 50), 20, 20}, &rr), S_OK);
  com::asset<ID2D1EllipseGeometry> e;
  ASSERT_EQ(create_ellipse_geometry(nullptr, D2D1_ELLIPSE{{50, 50}, 40, 20}, &e), S_OK);
  D2D1_RECT_F b;
  ASSERT_EQ(r->GetBounds(nullptr, &b), S_OK);
  expect_rect(b, 10, 20, 50, 40, "rectangle");
  ASSERT_EQ(rr->GetBounds(nullptr, &b), S_OK);
  expect_rect(b, 0, 0, 100, 50, "rounded rectangle: its arcs, not their controls");
  ASSERT_EQ(e->GetBounds(nullptr, &b), S_OK);
  expect_rect(b, 10, 30, 90, 70, "ellipse");
  // A quarter turn about the origin: (x, y) -> (-y, x).
  const D2D1_MATRIX_3X2_F turn{0, 1, -1, 0, 0, 0};
  // The upright box spans x 10 to 90 and y 30 to 70. Under the turn the new x is -y, giving -70 to
  // -30, and the new y is x, giving 10 to 90.
  ASSERT_EQ(e->GetBounds(&turn, &b), S_OK);
  expect_rect(b, -70, 10, -30, 90, "ellipse turned");

  EXPECT_TRUE(fill_has(r.get(), 30, 30));
  EXPECT_FALSE(fill_has(r.get(), 51, 30));
  // The rounded corner: (3, 3) is outside the arc of radius 20 about
  // (20, 20); (6, 20) is inside.
  EXPECT_FALSE(fill_has(rr.get(), 3, 3));
  EXPECT_TRUE(fill_has(rr.get(), 6, 20));
  // 38 of the 40 units along the long axis: (38/40)^2 is about 0.90, just inside.
  EXPECT_TRUE(fill_has(e.get(), 88, 50));
  EXPECT_FALSE(fill_has(e.get(), 85, 60));  // (35/40)^2 + (10/20)^2 > 1
  // Taken back through the turn, (-55, 85) is (85, 55) on the upright ellipse, where (35/40)^2 +
  // (5/20)^2 is about 0.83, so it is inside. Without the transform the point would be far outside.
  EXPECT_TRUE(fill_has(e.get(), -55, 85, &turn)) << "the point under the transform";

  // Radii beyond half a side are cut to it: a 100 x 50 rectangle with radii
  // 80 is a stadium.
  com::asset<ID2D1RoundedRectangleGeometry> stadium;
  // Radii left at 80 would put a corner's centre at (80, 80), below the rectangle's bottom edge at
  // 50, so the bounds and the hit tests below depend on the cut.
  ASSERT_EQ(create_rounded_rectangle_geometry(nullptr, D2D1_ROUNDED_RECT{rect(0, 0, 100, 50), 80, 80}, &stadium), S_OK);
  ASSERT_EQ(stadium->GetBounds(nullptr, &b), S_OK);
  expect_rect(b, 0, 0, 100, 50, "stadium");
  EXPECT_FALSE(fill_has(stadium.get(), 5, 5));
  EXPECT_TRUE(fill_has(stadium.get(), 50, 1));
}

TEST(FixedShapes, TransformedGeometriesAndGroups) {
  com::asset<ID2D1EllipseGeometry> circle;
  ASSERT_EQ(create_ellipse_geometry(nullptr, D2D1_ELLIPSE{{0, 0}, 10, 10}, &circle), S_OK);
  com::asset<ID2D1TransformedGeometry> t;
  // This maps (x, y) to (3x + 100, y + 50), so the circle becomes an ellipse around (100, 50) with
  // half axes 30 and 10.
  const D2D1_MATRIX_3X2_F stretch{3, 0, 0, 1, 100, 50};
  ASSERT_EQ(create_transformed_geometry(nullptr, circle.get(), stretch, &t), S_OK);
  D2D1_RECT_F b;
  ASSERT_EQ(t->GetBounds(nullptr, &b), S_OK);
  expect_rect(b, 70, 40, 130, 60, "stretched circle");
  // Taken back through the matrix this is (8.33, 0), within the radius of 10.
  EXPECT_TRUE(fill_has(t.get(), 125, 50));
  EXPECT_FALSE(fill_has(t.get(), 128, 55));  // (28 / 30)^2 + (5 / 10)^2 > 1
  com::asset<ID2D1Geometry> source;
  t->GetSourceGeometry(&source);
  // The two pointers have different interface types, so the casts reduce the check to the address:
  // the geometry hands back the very source it was made from, not a copy.
  EXPECT_EQ(static_cast<void*>(source.get()), static_cast<void*>(circle.get()));

  // Two overlapping squares: their overlap is out by even-odd, in by
  // non-zero.
  com::asset<ID2D1RectangleGeometry> a, c;
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(0, 0, 20, 20), &a), S_OK);
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(10, 10, 30, 30), &c), S_OK);
  ID2D1Geometry* both[] = {a.get(), c.get()};
  // The fill mode decides only what counts as inside. The bounds below are the same box for both
  // modes, because they come from the outlines and not from the filled area.
  for (D2D1_FILL_MODE mode : {D2D1_FILL_MODE_ALTERNATE, D2D1_FILL_MODE_WINDING}) {
    com::asset<ID2D1GeometryGroup> g;
    ASSERT_EQ(create_geometry_group(nullptr, mode, both, 2, &g), S_OK);
    EXPECT_EQ(g->GetSourceGeometryCount(), 2u);
    EXPECT_EQ(fill_has(g.get(), 15, 15), mode == D2D1_FILL_MODE_WINDING);
    EXPECT_TRUE(fill_has(g.get(), 5, 5));
    ASSERT_EQ(g->GetBounds(nullptr, &b), S_OK);
    expect_rect(b, 0, 0, 30, 30, "group");
  }
  com::asset<ID2D1GeometryGroup> none;
  // A null array is accepted as long as the count is zero.
  ASSERT_EQ(create_geometry_group(nullptr, D2D1_FILL_MODE_ALTERNATE, nullptr, 0, &none), S_OK);
  // An empty geometry is not an error. Its left edge is the largest float and its right edge the
  // lowest, so growing this box by minimum and maximum with another one gives just the other one.
  ASSERT_EQ(none->GetBounds(nullptr, &b), S_OK);
  EXPECT_EQ(b.left, FLT_MAX) << "an empty geometry's bounds are turned inside out";
  EXPECT_EQ(b.right, -FLT_MAX);
  com::asset<ID2D1TransformedGeometry> bad;
  EXPECT_EQ(create_transformed_geometry(nullptr, nullptr, stretch, &bad), E_INVALIDARG);
}

TEST(GeometryQueries, CombineWritesClosedFiguresOfLines) {
  com::asset<ID2D1RectangleGeometry> a;
  com::asset<ID2D1EllipseGeometry> circle;
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(0, 0, 20, 20), &a), S_OK);
  ASSERT_EQ(create_ellipse_geometry(nullptr, D2D1_ELLIPSE{{0, 0}, 10, 10}, &circle), S_OK);
  // The circle moved by (20, 20) bites a quarter out of the square's corner.
  const D2D1_MATRIX_3X2_F move{1, 0, 0, 1, 20, 20};
  recording_sink out;
  ASSERT_EQ(a->CombineWithGeometry(circle.get(), D2D1_COMBINE_MODE_EXCLUDE, &move, 0.25f, &out), S_OK);
  // The size is asserted first because the checks below index the recorded calls directly. A
  // bitten square is one figure: the fill mode, one begin, lines only, and one closed end.
  ASSERT_GE(out.calls.size(), 4u);
  EXPECT_EQ(out.calls.front(), "fill winding");
  EXPECT_EQ(out.calls[1].rfind("begin ", 0), 0u);
  EXPECT_EQ(out.calls.back(), "closed");
  for (size_t i = 2; i + 1 < out.calls.size(); ++i) EXPECT_EQ(out.calls[i].rfind("line ", 0), 0u) << out.calls[i];
  // Read back as a geometry: the bitten corner is out, the rest is in (the
  // point (19.5, 9.5) lies 0.51 outside the circle, more than the 0.25 the
  // arc may be flattened by).
  const com::asset<ID2D1PathGeometry1> g = written([&](ID2D1GeometrySink* s) {
    // Combining must leave the sink open, since written() closes it afterwards and expects S_OK; a
    // Close in here would make that one fail with the wrong state.
    EXPECT_EQ(a->CombineWithGeometry(circle.get(), D2D1_COMBINE_MODE_EXCLUDE, &move, 0.25f, s), S_OK);
  });
  EXPECT_TRUE(fill_has(g.get(), 2, 2));
  // (18, 18) is about 2.8 from the circle's centre at (20, 20), well inside the bite.
  EXPECT_FALSE(fill_has(g.get(), 18, 18));
  EXPECT_TRUE(fill_has(g.get(), 19.5f, 9.5f));
  recording_sink none;
  // 7 is none of the four combine modes. A bad mode and a null geometry are both refused as
  // invalid arguments.
  EXPECT_EQ(a->CombineWithGeometry(circle.get(), D2D1_COMBINE_MODE(7), nullptr, 0, &none), E_INVALIDARG);
  EXPECT_EQ(a->CombineWithGeometry(nullptr, D2D1_COMBINE_MODE_UNION, nullptr, 0, &none), E_INVALIDARG);
}

TEST(GeometryQueries, RelationsBetweenGeometries) {
  com::asset<ID2D1RectangleGeometry> big, small, apart, across;
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(0, 0, 100, 100), &big), S_OK);
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(10, 10, 20, 20), &small), S_OK);
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(200, 0, 210, 10), &apart), S_OK);
  ASSERT_EQ(create_rectangle_geometry(nullptr, rect(90, 90, 110, 110), &across), S_OK);
  struct row {
    ID2D1Geometry *a, *b;
    D2D1_GEOMETRY_RELATION want;
  };
  // The relation is read from a's side: a contains b, or a is contained in b. Equal shapes would
  // fit both answers, and the last row fixes the choice as contained.
  const row rows[] = {{big.get(), small.get(), D2D1_GEOMETRY_RELATION_CONTAINS},
                      {small.get(), big.get(), D2D1_GEOMETRY_RELATION_IS_CONTAINED},
                      {big.get(), apart.get(), D2D1_GEOMETRY_RELATION_DISJOINT},
                      {big.get(), across.get(), D2D1_GEOMETRY_RELATION_OVERLAP},
                      {big.get(), big.get(), D2D1_GEOMETRY_RELATION_IS_CONTAINED}};
  for (const row& r : rows) {
    // Starting from unknown, a call that succeeds without setting the relation fails the
    // comparison below.
    D2D1_GEOMETRY_RELATION rel = D2D1_GEOMETRY_RELATION_UNKNOWN;
    ASSERT_EQ(r.a->CompareWithGeometry(r.b, nullptr, 0.25f, &rel), S_OK);
    EXPECT_EQ(rel, r.want);
  }
}

// The area a sink's closed figures of lines enclose.
struct area_sink : recording_sink {
  // One polygon per figure. The overrides below replace the recording, so begins, lines and ends
  // of this sink do not show up in calls.
  std::vector<polygon> polys;
  void BeginFigure(D2D1_POINT_2F p, D2D1_FIGURE_BEGIN) override { polys.push_back({{p.x, p.y}}); }
  // This relies on a BeginFigure having come first, since back() needs a polygon to add to. Curves
  // are not collected, so the sink suits only output made of lines.
  void AddLine(D2D1_POINT_2F p) override { polys.back().push_back({p.x, p.y}); }
  // Nothing to add at the end: the edge from the last point back to the first is implied by the
  // polygon.
  void EndFigure(D2D1_FIGURE_END) override {}
  // The areas are signed, so a hole that turns the other way is subtracted. That is what makes the
  // sum right for a ring.
  double area() const {
    double a = 0;
    for (const polygon& p : polys) a += signed_area(p);
    return a;
  }
};

TEST(GeometryQueries, WidenCoversTheOutline) {
  // An open line 0,0 -> 10,0 -> 10,10 of width 4.
  const com::asset<ID2D1PathGeometry1> g = written([&](ID2D1GeometrySink* s) {
    // The figure is hollow, yet its outline is widened all the same: hollow only keeps it out of
    // fills.
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    s->AddLine({10, 0});
    s->AddLine({10, 10});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  // Flat caps, miter join: the two 10 x 4 bands overlap in a 2 x 2 square
  // and the miter adds the 2 x 2 corner beyond them: 40 + 40 - 4 + 4.
  area_sink out;
  ASSERT_EQ(g->Widen(4, nullptr, nullptr, 0.01f, &out), S_OK);
  EXPECT_NEAR(out.area(), 80, 1e-6);
  D2D1_RECT_F b;
  ASSERT_EQ(g->GetWidenedBounds(4, nullptr, nullptr, 0.01f, &b), S_OK);
  // Half the width of 4 is added across the line but not beyond its ends: the top is -2 and the
  // right edge 12, while the flat caps leave the left at 0 and the bottom at 10.
  expect_rect(b, 0, -2, 12, 10, "widened bounds");
  // Under a doubling transform the area grows four times.
  const D2D1_MATRIX_3X2_F twice{2, 0, 0, 2, 0, 0};
  area_sink doubled;
  // The transform applies to the finished outline, so the width doubles along with the lengths.
  // With the width kept at 4 the area would be only 160.
  ASSERT_EQ(g->Widen(4, nullptr, &twice, 0.01f, &doubled), S_OK);
  EXPECT_NEAR(doubled.area(), 320, 1e-6);
  // A closed circle of radius 10 stroked 2 wide: the ring between radii 9
  // and 11, 40 pi, within what flattening takes off.
  com::asset<ID2D1EllipseGeometry> circle;
  ASSERT_EQ(create_ellipse_geometry(nullptr, D2D1_ELLIPSE{{0, 0}, 10, 10}, &circle), S_OK);
  area_sink ring;
  ASSERT_EQ(circle->Widen(2, nullptr, nullptr, 0.01f, &ring), S_OK);
  // The outer circle has area 121 pi and the inner one, turning the other way, -81 pi. If both
  // turned alike the sum would be 202 pi.
  EXPECT_NEAR(ring.area(), 40 * pi, 0.5);
  com::asset<ID2D1PathGeometry1> unsealed;
  ASSERT_EQ(create_path_geometry(nullptr, &unsealed), S_OK);
  EXPECT_EQ(unsealed->Widen(1, nullptr, nullptr, 0, &ring), D2DERR_WRONG_STATE);
}

TEST(GeometryQueries, StrokeHitTestsFollowWidthAndTransform) {
  const com::asset<ID2D1PathGeometry1> g = written([&](ID2D1GeometrySink* s) {
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
    s->AddLine({100, 0});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  struct row {
    float x, y, width;
    const D2D1_MATRIX_3X2_F* world;
    bool on;
  };
  const D2D1_MATRIX_3X2_F down{1, 0, 0, 1, 0, 50};
  // This matrix flattens the plane onto the x axis and has no inverse. The call still succeeds and
  // answers no, even for (50, 0), which lies on the flattened line.
  const D2D1_MATRIX_3X2_F flat{1, 0, 0, 0, 0, 0};
  const row rows[] = {
      {50, 1.9f, 4, nullptr, true}, {50, 2.1f, 4, nullptr, false}, {101, 0, 4, nullptr, false},  // flat caps
      {50, 51, 4, &down, true},     {50, 1, 4, &down, false},      {50, 0, 4, &flat, false},
  };
  // A width of 4 reaches 2 to each side, so 1.9 is on and 2.1 is off. The tolerance of 0.25
  // concerns the flattening of curves and does not widen the stroke.
  for (const row& r : rows) {
    BOOL on = FALSE;
    ASSERT_EQ(g->StrokeContainsPoint({r.x, r.y}, r.width, nullptr, r.world, 0.25f, &on), S_OK);
    EXPECT_EQ(on != FALSE, r.on) << r.x << "," << r.y;
  }
}

TEST(GeometryQueries, SimplifyAndOutline) {
  com::asset<ID2D1EllipseGeometry> circle;
  ASSERT_EQ(create_ellipse_geometry(nullptr, D2D1_ELLIPSE{{0, 0}, 10, 10}, &circle), S_OK);
  recording_sink curves;
  ASSERT_EQ(circle->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_CUBICS_AND_LINES, nullptr, 0.25f, &curves), S_OK);
  // Four quarter arcs, clockwise on screen from the right end. The control points lie 0.5523 of
  // the radius along the tangents, hence 5.523 for radius 10.
  const std::vector<std::string> want = {"fill alternate",
                                         "begin 10,0 filled",
                                         "cubic 10,5.523 5.523,10 0,10",
                                         "cubic -5.523,10 -10,5.523 -10,0",
                                         "cubic -10,-5.523 -5.523,-10 0,-10",
                                         "cubic 5.523,-10 10,-5.523 10,0",
                                         "closed"};
  EXPECT_EQ(curves.calls, want);
  area_sink lines;
  ASSERT_EQ(circle->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, nullptr, 0.25f, &lines), S_OK);
  ASSERT_EQ(lines.polys.size(), 1u);
  // More than 8 points means the quarters were split further than into two chords each.
  EXPECT_GT(lines.polys[0].size(), 8u);
  // Chords of a circle run inside it, so the area comes out a little under 100 pi. The positive
  // sign also shows that the figure keeps its clockwise turn.
  EXPECT_NEAR(lines.area(), 100 * pi, 100 * pi * 0.03);
  // Segment flags come along, and the sink is left without them.
  const com::asset<ID2D1PathGeometry1> flagged = written([](ID2D1GeometrySink* t) {
    t->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    t->SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
    t->AddLine({4, 0});
    t->EndFigure(D2D1_FIGURE_END_OPEN);
  });
  recording_sink simple;
  ASSERT_EQ(flagged->Simplify(D2D1_GEOMETRY_SIMPLIFICATION_OPTION_LINES, nullptr, 0.25f, &simple), S_OK);
  // The last \"flags 0\" comes after the figure has ended. Without it, segments the caller adds to
  // the same sink later would be unstroked too.
  EXPECT_EQ(simple.calls,
            (std::vector<std::string>{"fill alternate", "begin 0,0 hollow", "flags 1", "line 4,0", "open", "flags 0"}));
  // A figure over itself: wound twice by non-zero, outlined once.
  const com::asset<ID2D1PathGeometry1> g = written([&](ID2D1GeometrySink* s) {
    s->SetFillMode(D2D1_FILL_MODE_WINDING);
    // Two identical squares with the same turn give every inner point a winding number of 2.
    // Adding up the raw figures would give 200, whereas the outline is one square of 100 with four
    // corners.
    for (int i = 0; i < 2; ++i) {
      s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
      s->AddLine({10, 0});
      s->AddLine({10, 10});
      s->AddLine({0, 10});
      s->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
  });
  area_sink outline;
  ASSERT_EQ(g->Outline(nullptr, 0.25f, &outline), S_OK);
  ASSERT_EQ(outline.polys.size(), 1u);
  EXPECT_EQ(outline.polys[0].size(), 4u);
  EXPECT_DOUBLE_EQ(outline.area(), 100);
}

// The geometry as cairo draws it into a 40 x 40 mask.
std::vector<uint8_t> drawn(ID2D1Geometry* g, geometry_use use, double width = 2) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 40, 40);
  cairo_t* cr = cairo_create(s);
  // Without antialiasing a pixel is either 0 or 255, so the tests can compare for equality.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // No fill rule is set here, and cairo starts with the winding rule, so append_geometry has to
  // bring the geometry's own rule along with the path.
  EXPECT_TRUE(append_geometry(g, cr, use));
  if (use == geometry_use::fill) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  }
  // Cairo may hold back drawing, so the surface has to be flushed before its bytes are read
  // directly.
  cairo_surface_flush(s);
  std::vector<uint8_t> px(40 * 40);
  // Cairo chooses the row length in bytes, so the surface is read by its stride while the copy is
  // packed at 40 bytes a row.
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) px[size_t(y * 40 + x)] = cairo_image_surface_get_data(s)[y * stride + x];
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return px;
}

TEST(GeometryQueries, AppendGeometryFillsAndStrokesAsTheContractSays) {
  com::asset<ID2D1PathGeometry1> g;
  ASSERT_EQ(create_path_geometry(nullptr, &g), S_OK);
  com::asset<ID2D1GeometrySink> s;
  ASSERT_EQ(g->Open(&s), S_OK);
  // A filled square with a square hole (even-odd), and a hollow line
  // across the bottom whose second half is unstroked.
  s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
  // The temporary vector lives until the end of this statement, so its data stays valid for the
  // length of the call.
  s->AddLines(std::vector<D2D1_POINT_2F>{{30, 0}, {30, 30}, {0, 30}}.data(), 3);
  s->EndFigure(D2D1_FIGURE_END_CLOSED);
  s->BeginFigure({10, 10}, D2D1_FIGURE_BEGIN_FILLED);
  // The hole turns the same way as the outer square. Its points have a winding number of 2, so
  // only the even-odd rule leaves them out.
  s->AddLines(std::vector<D2D1_POINT_2F>{{20, 10}, {20, 20}, {10, 20}}.data(), 3);
  s->EndFigure(D2D1_FIGURE_END_CLOSED);
  s->BeginFigure({0, 35}, D2D1_FIGURE_BEGIN_HOLLOW);
  s->AddLine({20, 35});
  s->SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
  s->AddLine({40, 35});
  s->EndFigure(D2D1_FIGURE_END_OPEN);
  {
    // Not sealed: nothing to append.
    cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    // One pixel is enough, since only the returned value is checked and nothing is drawn.
    cairo_t* cr = cairo_create(surf);
    EXPECT_FALSE(append_geometry(g.get(), cr));
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
  }
  ASSERT_EQ(s->Close(), S_OK);
  const std::vector<uint8_t> fill = drawn(g.get(), geometry_use::fill);
  auto at = [](const std::vector<uint8_t>& px, int x, int y) { return px[size_t(y * 40 + x)]; };
  EXPECT_EQ(at(fill, 5, 5), 255);
  EXPECT_EQ(at(fill, 15, 15), 0) << "the hole, by even-odd";
  EXPECT_EQ(at(fill, 10, 35), 0) << "hollow figures are not filled";
  const std::vector<uint8_t> stroke = drawn(g.get(), geometry_use::stroke);
  // The line at y = 35 is 2 wide and covers y from 34 to 36, which includes pixel row 35.
  EXPECT_EQ(at(stroke, 10, 35), 255) << "hollow figures are stroked";
  EXPECT_EQ(at(stroke, 30, 35), 0) << "unstroked segments are moves";
  EXPECT_EQ(at(stroke, 5, 5), 0);
  // The hole's top edge at y = 10 is stroked like the outer square's edges.
  EXPECT_EQ(at(stroke, 15, 10), 255);

  // A closed triangle whose second edge is unstroked: its closing edge
  // still runs back to the start, not to where the gap ended.
  const com::asset<ID2D1PathGeometry1> gapped = written([](ID2D1GeometrySink* t) {
    t->BeginFigure({5, 5}, D2D1_FIGURE_BEGIN_FILLED);
    t->AddLine({35, 5});
    // A gap is drawn as a move, which starts a new subpath in cairo. Closing that subpath would
    // lead back to (35, 35), where the gap ended, so the last edge has to be led to (5, 5)
    // explicitly.
    t->SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
    t->AddLine({35, 35});
    t->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
    t->AddLine({5, 35});
    t->EndFigure(D2D1_FIGURE_END_CLOSED);
  });
  const std::vector<uint8_t> edges = drawn(gapped.get(), geometry_use::stroke);
  EXPECT_EQ(at(edges, 20, 5), 255) << "the first edge";
  EXPECT_EQ(at(edges, 35, 20), 0) << "the unstroked edge";
  EXPECT_EQ(at(edges, 20, 35), 255) << "the edge after the gap";
  // The closing edge runs along x = 5 from (5, 35) up to (5, 5). Had it gone back to (35, 35), it
  // would have retraced the edge before it and left this pixel empty.
  EXPECT_EQ(at(edges, 5, 20), 255) << "the closing edge, back to the start";
}

}  // namespace
