// d2d::path over the layer's path geometries: the states a path goes
// through, read back by streaming its geometry into a recording sink, arc
// sweeps by their recorded flags and by the area they enclose, and
// combination of overlapping rectangles.
#include "engine/d2d/d2d_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/d2d/d2d_context_fixture.h"
#include "tests/d2d/d2d_recording_sink.h"
#include "tests/support/report_recorder.h"

namespace {

using d2d_test::recording_sink;
using gool::pointf;
using gool::rectf;
using gool::sizef;

// The tests draw on a path built by make() and compare what calls() reads back with the expected
// sink calls. A check therefore sees the geometry Direct2D holds, not the path's own record of it.
class D2dPath : public d2d_test::context_fixture {
 protected:
  tool::handle<d2d::path> make() { return new d2d::path(factory.get()); }
  // What the sealed geometry holds, as sink calls.
  static std::vector<std::string> calls(d2d::path* p) {
    // Direct2D streams a path geometry only once the sink that wrote it is closed. Many tests pass
    // a path they never sealed, so they rely on geometry() to end the writing. A missing geometry
    // or a failed Stream becomes a one-line list, which shows up as an ordinary mismatch instead
    // of a crash.
    recording_sink out;
    ID2D1PathGeometry* g = p->geometry();
    if (!g || FAILED(g->Stream(&out))) return {"no geometry"};
    return out.calls;
  }
};

using lines = std::vector<std::string>;

TEST_F(D2dPath, SegmentsOnANewPathStartAtTheOrigin) {
  struct row {
    const char* what;
    // One row's lambda captures pi, so this has to be a std::function; a plain function pointer
    // could not hold it.
    std::function<void(d2d::path*)> build;
    lines want;
  };
  const float pi = 3.14159265f;
  const row rows[] = {
      {"a first line begins a filled figure at (0, 0)",
       [](d2d::path* p) { p->line_to(pointf(10, 5)); },
       {"fill alternate", "begin 0,0 filled", "line 10,5", "open"}},
      {"a relative move from (0, 0)",
       [](d2d::path* p) {
         // Both steps are relative: the move goes from (0, 0) to (3, 4), and the line adds (1, 1)
         // to that and ends at (4, 5).
         p->move_to(pointf(3, 4), true);
         p->line_to(pointf(1, 1), true);
       },
       {"fill alternate", "begin 3,4 filled", "line 4,5", "open"}},
      {"two moves leave the first figure open and empty",
       [](d2d::path* p) {
         p->move_to(pointf(1, 1));
         p->move_to(pointf(2, 2));
         p->line_to(pointf(3, 3));
       },
       {"fill alternate", "begin 1,1 filled", "open", "begin 2,2 filled", "line 3,3", "open"}},
      {"curves take the end point first",
       [](d2d::path* p) {
         // The path takes the end point before the control points, while the sink lists it last:
         // (10, 0), (5, 5) here is recorded as "quad 5,5 10,0".
         p->quadratic_to(pointf(10, 0), pointf(5, 5));
         p->cubic_to(pointf(20, 0), pointf(12, 3), pointf(18, 3));
         p->close_figure();
       },
       {"fill alternate", "begin 0,0 filled", "quad 5,5 10,0", "cubic 12,3 18,3 20,0", "closed"}},
      {"after an endpoint arc, relative segments start at its end",
       [&](d2d::path* p) {
         p->move_to(pointf(10, 0));
         // The rotation is given in radians and recorded in degrees, so pi / 2 reads back as 90.
         // The last flag picks the direction, true for clockwise. The arc ends at (0, 10), so the
         // relative line of (0, 5) ends at (0, 15).
         p->arc_to(pointf(0, 10), sizef(10, 10), pi / 2, false, true);
         p->line_to(pointf(0, 5), true);
       },
       {"fill alternate", "begin 10,0 filled", "arc 0,10 10x10 rot 90 cw small", "line 0,15", "open"}},
      {"an arc with no figure open begins one at the current point",
       [](d2d::path* p) { p->arc_to(pointf(5, 5), sizef(5, 5), 0, false, false); },
       {"fill alternate", "begin 0,0 filled", "arc 5,5 5x5 rot 0 ccw small", "open"}},
      {"seal twice and a close with no open figure change nothing",
       [](d2d::path* p) {
         p->line_to(pointf(1, 0));
         p->close_figure();
         p->close_figure();
         p->seal();
         p->seal();
       },
       {"fill alternate", "begin 0,0 filled", "line 1,0", "closed"}},
      {"the even-odd flag holds for the whole geometry",
       [](d2d::path* p) {
         p->line_to(pointf(1, 0));
         // The flag is changed after a segment was added, yet the recorded fill mode is winding. A
         // new path starts with the alternate rule, as the other rows show.
         p->set_even_odd(false);
       },
       {"fill winding", "begin 0,0 filled", "line 1,0", "open"}},
  };
  for (const row& r : rows) {
    tool::handle<d2d::path> p = make();
    r.build(p);
    EXPECT_EQ(calls(p), r.want) << r.what;
  }
}

TEST_F(D2dPath, AddingAfterSealingKeepsTheFiguresAndTheRule) {
  tool::handle<d2d::path> p = make();
  p->set_even_odd(false);
  p->add_rect(rectf(0, 0, 10, 10));
  EXPECT_TRUE(p->is_inside(pointf(5, 5)));  // seals
  EXPECT_TRUE(p->sealed());
  // A sealed path answers true here although its rectangle is still in the geometry, so is_empty()
  // does not tell whether there is anything to draw.
  EXPECT_TRUE(p->is_empty());
  // The next segment goes on from the last point in a fresh geometry.
  p->line_to(pointf(20, 20));
  EXPECT_FALSE(p->sealed());
  EXPECT_FALSE(p->is_empty());
  // The rectangle is carried over with its winding rule, and the new figure begins at (0, 10), the
  // last corner written, not at (0, 0) where the closed rectangle began.
  const lines want = {"fill winding", "begin 0,0 filled",  "line 10,0",  "line 10,10", "line 0,10",
                      "closed",       "begin 0,10 filled", "line 20,20", "open"};
  EXPECT_EQ(calls(p), want);
  const rectf b = p->bounds();
  EXPECT_EQ(b.p1, pointf(0, 0));
  EXPECT_EQ(b.p2, pointf(20, 20));

  // Sealed before any figure (its bounds asked first), it still takes some.
  tool::handle<d2d::path> q = make();
  // Asking for the bounds seals the path while it holds nothing, so the move that follows has to
  // start again with no earlier figures to carry over.
  EXPECT_EQ(q->bounds(), rectf());
  q->move_to(pointf(1, 2));
  q->line_to(pointf(3, 4));
  EXPECT_EQ(calls(q), (lines{"fill alternate", "begin 1,2 filled", "line 3,4", "open"}));
}

// The sign of the sweep gives the direction and its size against pi gives small or large: -3 pi /
// 2 is negative and longer than half a turn, so it is "ccw large".
TEST_F(D2dPath, ArcSweepsChooseDirectionAndSize) {
  const float pi = 3.14159265f;
  struct row {
    float sweep;
    const char* flags;
    float mid_angle;  // halfway round the arc
  };
  const row rows[] = {
      {-pi / 2, "ccw small", -pi / 4},
      {3 * pi / 4, "cw small", 3 * pi / 8},
      {5 * pi / 4, "cw large", 5 * pi / 8},
      // A large counter-clockwise sweep is a large arc too.
      {-3 * pi / 2, "ccw large", -3 * pi / 4},
  };
  for (const row& r : rows) {
    tool::handle<d2d::path> p = make();
    // From the centre out to the start, round the arc, back to the centre:
    // a pie slice.
    p->move_to(pointf(0, 0));
    // The line ends at (10, 0), exactly where the arc starts. The record is then five calls, fill,
    // begin, line, arc and closed, with the arc at index 3.
    p->line_to(pointf(10, 0));
    p->add_arc(pointf(0, 0), sizef(10, 10), 0, r.sweep);
    p->close_figure();
    const lines got = calls(p);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_NE(got[3].find(r.flags), std::string::npos) << got[3];
    // Closing the figure does not move the last point back to the centre; it stays at the arc's
    // end, (0, -10) for a sweep of -pi / 2.
    EXPECT_NEAR(p->last_point().x, 10 * std::cos(r.sweep), 1e-4) << r.flags;
    EXPECT_NEAR(p->last_point().y, 10 * std::sin(r.sweep), 1e-4) << r.flags;
    // The slice holds the point halfway round its arc, and not the point
    // halfway round the rest of the circle.
    const float in = r.mid_angle, out = r.mid_angle + pi;
    EXPECT_TRUE(p->is_inside(pointf(8 * std::cos(in), 8 * std::sin(in)))) << r.flags;
    EXPECT_FALSE(p->is_inside(pointf(8 * std::cos(out), 8 * std::sin(out)))) << r.flags;
  }
}

TEST_F(D2dPath, CombineIntersectAndExclude) {
  tool::handle<d2d::path> a = make(), b = make();
  a->add_rect(rectf(0, 0, 20, 20));
  b->add_rect(rectf(10, 10, 30, 30));
  // Reading the calls also seals both sources, so the later checks show that combining leaves them
  // sealed and unchanged.
  const lines a_before = calls(a), b_before = calls(b);
  struct row {
    int mode;
    rectf bounds;
    pointf inside, outside;
  };
  // The modes are Direct2D's numbers: 0 union, 1 intersect, 2 xor, 3 exclude. Union and xor have
  // the same bounds, so the points tell them apart: (25, 5) lies within the bounds but in neither
  // square, and (15, 15) lies in both.
  const row rows[] = {
      {1, rectf(10, 10, 20, 20), pointf(15, 15), pointf(5, 5)},
      {3, rectf(0, 0, 20, 20), pointf(5, 5), pointf(15, 15)},
      {0, rectf(0, 0, 30, 30), pointf(25, 25), pointf(25, 5)},
      {2, rectf(0, 0, 30, 30), pointf(5, 5), pointf(15, 15)},
  };
  for (const row& r : rows) {
    tool::handle<gool::path> c = a->combine(r.mode, b);
    ASSERT_TRUE(c) << r.mode;
    EXPECT_EQ(c->bounds(), r.bounds) << r.mode;
    EXPECT_TRUE(c->is_inside(r.inside)) << r.mode;
    EXPECT_FALSE(c->is_inside(r.outside)) << r.mode;
    EXPECT_TRUE(static_cast<d2d::path*>(c.ptr())->sealed());
  }
  EXPECT_TRUE(a->sealed());
  EXPECT_TRUE(b->sealed());
  EXPECT_EQ(calls(a), a_before) << "the sources are unchanged";
  EXPECT_EQ(calls(b), b_before);
  EXPECT_FALSE(a->combine(4, b)) << "no such mode";
  tool::handle<d2d::path> empty = make();
  EXPECT_FALSE(a->combine(1, empty)) << "an operand without a geometry";
}

TEST_F(D2dPath, PolygonsServeAFreshPathOnly) {
  const pointf tri[] = {pointf(0, 0), pointf(10, 0), pointf(0, 10)};
  tool::handle<d2d::path> p = make();
  // The flag is the even-odd rule, so false records a winding fill.
  p->add_polygon(tool::slice<pointf>(tri, 3), false);
  EXPECT_EQ(calls(p), (lines{"fill winding", "begin 0,0 filled", "line 10,0", "line 0,10", "closed"}));
  tool::handle<d2d::path> used = make();
  used->line_to(pointf(5, 5));
  used->seal();
  {
    // The written geometry refuses a second writer, and the refusal is
    // reported.
    dravin_test::report_recorder reports;
    used->add_polygon(tool::slice<pointf>(tri, 3), true);
    EXPECT_TRUE(reports.only("SUCCEEDED(hr)"));
  }
  EXPECT_EQ(calls(used), (lines{"fill alternate", "begin 0,0 filled", "line 5,5", "open"}));
  tool::handle<d2d::path> ring = make();
  ring->add_polygons(tool::slice<pointf>(tri, 3), tool::slice<pointf>());
  EXPECT_EQ(calls(ring), (lines{"fill alternate", "begin 0,0 filled", "line 10,0", "line 0,10", "closed",
                                "begin 0,0 filled", "closed"}));
  // A polygon after a path was drawn on and reset goes to the fresh geometry.
  tool::handle<d2d::path> again = make();
  again->line_to(pointf(7, 7));
  again->reset();
  again->add_polygon(tool::slice<pointf>(tri, 3), true);
  EXPECT_EQ(calls(again), (lines{"fill alternate", "begin 0,0 filled", "line 10,0", "line 0,10", "closed"}));
}

TEST_F(D2dPath, ResetDropsWhatTheOpenSinkHeld) {
  tool::handle<d2d::path> p = make();
  p->move_to(pointf(50, 50));
  p->line_to(pointf(60, 60));
  p->reset();
  p->move_to(pointf(1, 1));
  p->line_to(pointf(2, 2));
  EXPECT_EQ(calls(p), (lines{"fill alternate", "begin 1,1 filled", "line 2,2", "open"}));
  // Had the dropped figure survived, the bounds would reach (60, 60).
  EXPECT_EQ(p->bounds(), rectf(1, 1, 2, 2));
}

TEST_F(D2dPath, WithoutAFactoryNothingIsAdded) {
  tool::handle<d2d::path> p = new d2d::path(nullptr);
  p->line_to(pointf(5, 5));
  p->seal();
  p->line_to(pointf(6, 6));
  EXPECT_EQ(p->geometry(), nullptr);
  EXPECT_EQ(p->bounds(), rectf());
  EXPECT_FALSE(p->is_inside(pointf(1, 1)));
  // With no geometry the answer is undefined, which callers can tell from a plain miss.
  EXPECT_TRUE(p->is_on_stroke(pointf(5, 5), 2).is_undefined());
  tool::handle<d2d::path> q = make();
  q->add_rect(rectf(0, 0, 10, 10));
  EXPECT_FALSE(q->combine(0, p));
  EXPECT_FALSE(p->combine(0, q));
}

TEST_F(D2dPath, HitTestsAndBounds) {
  tool::handle<d2d::path> p = make();
  p->move_to(pointf(0, 0));
  p->line_to(pointf(100, 0));
  // A stroke of 4 reaches 2 to each side of the line, so a point 1 away hits and one 3 away
  // misses. The fallback of -1 keeps an undefined answer from passing as either.
  EXPECT_EQ(p->is_on_stroke(pointf(50, 1), 4).val(-1), 1);
  EXPECT_EQ(p->is_on_stroke(pointf(50, 3), 4).val(-1), 0);
  tool::handle<d2d::path> circle = make();
  // A full turn ends where it starts, and a single arc segment between equal points would draw
  // nothing, so the bounds check that the whole circle is there.
  circle->arc(pointf(50, 50), sizef(20, 20), 0, 2 * 3.14159265f);
  circle->close_figure();
  const rectf b = circle->bounds();
  EXPECT_NEAR(b.p1.x, 30, 1e-3);
  EXPECT_NEAR(b.p2.y, 70, 1e-3);
  EXPECT_TRUE(circle->is_inside(pointf(50, 50)));
  // This point is inside the bounds of 30 to 70 but about 24 from the centre, beyond the radius of
  // 20.
  EXPECT_FALSE(circle->is_inside(pointf(33, 33)));
}

// The alpha of each pixel cairo draws for the figure.
std::vector<int> cairo_drawn(const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the surface is flushed before its bytes are read.
  cairo_surface_flush(s);
  std::vector<int> alpha;
  const int stride = cairo_image_surface_get_stride(s);
  // Rows are stepped by the stride, since cairo may pad them. A pixel is a 32-bit word with alpha
  // on top, which is byte 3 on a little-endian machine.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) alpha.push_back(cairo_image_surface_get_data(s)[y * stride + x * 4 + 3]);
  cairo_surface_destroy(s);
  return alpha;
}

TEST_F(D2dPath, DrawnOnATargetAsCairoDrawsTheSameShapes) {
  // A circle of radius 15 by the engine's arc and a rounded rectangle with
  // corners of 6, against cairo's own arcs pixel by pixel (both flattened
  // by cairo within a tenth of a pixel, so edge pixels may differ by that
  // much coverage) and against the areas they enclose.
  tool::handle<d2d::path> p = make();
  p->arc(pointf(20, 20), sizef(15, 15), 0, 2 * 3.14159265f);
  p->close_figure();
  const sizef radii[4] = {sizef(6, 6), sizef(6, 6), sizef(6, 6), sizef(6, 6)};
  p->add_rounded_rect(pointf(30, 35), sizef(25, 20), radii);
  auto reference = [](cairo_t* cr, bool stroke) {
    cairo_arc(cr, 20, 20, 15, 0, 2 * M_PI);
    cairo_close_path(cr);
    // Without a new sub-path cairo would join the circle to the first corner with a line. Between
    // the corner arcs that same joining is wanted, as it draws the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 36, 41, 6, M_PI, 1.5 * M_PI);
    cairo_arc(cr, 49, 41, 6, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(cr, 49, 49, 6, 0, 0.5 * M_PI);
    cairo_arc(cr, 36, 49, 6, 0.5 * M_PI, M_PI);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (stroke) {
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  };
  com::asset<ID2D1SolidColorBrush> black;
  ASSERT_EQ(dc->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 0, 1}, &black), S_OK);
  for (bool stroke : {false, true}) {
    com::asset<ID2D1Bitmap1> target = target_of(60, 60);
    dc->BeginDraw();
    // Clearing with no colour leaves transparent black, so with an opaque brush each pixel's alpha
    // is the coverage of the shape alone.
    dc->Clear(nullptr);
    if (stroke)
      dc->DrawGeometry(p->geometry(), black.get(), 3, nullptr);
    else
      dc->FillGeometry(p->geometry(), black.get(), nullptr);
    ASSERT_EQ(dc->EndDraw(nullptr, nullptr), S_OK);
    const d2d_test::pixels drawn = d2d_test::pixels_of(target.get());
    ASSERT_TRUE(drawn.ok);
    const std::vector<int> want = cairo_drawn([&](cairo_t* cr) { reference(cr, stroke); });
    int worst = 0;
    double area = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const int a = int(drawn.at(x, y) >> 24);
        area += a / 255.0;
        worst = std::max(worst, std::abs(a - want[size_t(y * 60 + x)]));
      }
    EXPECT_LE(worst, 32) << (stroke ? "stroked" : "filled");
    // The circle, and the 25 x 20 rectangle less four corners of (4 - pi) 36
    // / 4 each; a stroke of 3 along both outlines (2 pi 15 + 2 (13 + 8) + 12
    // pi long).
    const double pi = 3.14159265358979;
    // This gives about 1176 filled and 522 stroked. The outlines are over 5 apart at their
    // nearest, more than the stroke's 3, so the two areas simply add up. The sum catches a small
    // bias across many pixels that the per-pixel limit would let through.
    const double want_area = stroke ? 3 * (2 * pi * 15 + 2 * (13 + 8) + 12 * pi) : pi * 225 + 500 - (4 - pi) * 36;
    EXPECT_NEAR(area, want_area, want_area * 0.005) << (stroke ? "stroked" : "filled");
  }
}

}  // namespace
