// The matrix helpers against hand-computed points; the module table's
// entries of the factory functions.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dcomp.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/kernel/pl_kernel.h"

namespace {

using platform::d2d::transform_point;

// One table row: `matrix` must take `in` to `out`, and `name` labels a failure.
struct mapped_point {
  const char* name;
  D2D1_MATRIX_3X2_F matrix;
  D2D1_POINT_2F in, out;
};

// Wraps the out-parameter call so that a matrix can be written inline in a table.
D2D1_MATRIX_3X2_F rotate(float degrees, D2D1_POINT_2F centre) {
  D2D1_MATRIX_3X2_F m{};
  D2D1MakeRotateMatrix(degrees, centre, &m);
  return m;
}
D2D1_MATRIX_3X2_F skew(float ax, float ay, D2D1_POINT_2F centre) {
  D2D1_MATRIX_3X2_F m{};
  D2D1MakeSkewMatrix(ax, ay, centre, &m);
  return m;
}

TEST(D2DMatrix, HelpersMapPointsAsDrawnOnScreen) {
  // The expected points are worked out by hand. For the quarter turn, (20, 10) lies (10, 0) from
  // the centre (10, 10); turned, that is (0, 10), giving (10, 20). The 45 degree x skew adds y
  // times tan 45 to x, so (0, 10) goes to (10, 10).
  const mapped_point rows[] = {
      {"half turn about the origin", rotate(180, {0, 0}), {1, 0}, {-1, 0}},
      // y grows downwards: a positive angle turns the x axis onto the y axis
      {"quarter turn about (10, 10)", rotate(90, {10, 10}), {20, 10}, {10, 20}},
      {"the centre stays", rotate(33, {5, 7}), {5, 7}, {5, 7}},
      {"minus a quarter turn", rotate(-90, {0, 0}), {0, 1}, {1, 0}},
      {"skew x by 45 degrees", skew(45, 0, {0, 0}), {0, 10}, {10, 10}},
      {"skew y by 45 degrees about (0, 5)", skew(0, 45, {4, 5}), {6, 5}, {6, 7}},
      {"skew keeps its centre", skew(30, 20, {3, 9}), {3, 9}, {3, 9}},
  };
  for (const auto& r : rows) {
    const D2D1_POINT_2F p = transform_point(r.matrix, r.in);
    // Sines and tangents are rounded in float, hence a tolerance rather than equality.
    EXPECT_NEAR(p.x, r.out.x, 1e-4) << r.name;
    EXPECT_NEAR(p.y, r.out.y, 1e-4) << r.name;
  }
  // Quarter turns are exact.
  const D2D1_MATRIX_3X2_F q = rotate(270, {0, 0});
  // Compared without tolerance: a cosine of 270 degrees taken through a rounded pi would leave a
  // tiny remainder instead of 0.
  EXPECT_EQ(q._11, 0.0f);
  EXPECT_EQ(q._12, -1.0f);
}

TEST(D2DMatrix, InversionUndoesTheMatrixOrRefusesASingularOne) {
  // The rotation has determinant 1 and the scaling 2 * 0.5 = 1, so the product can be inverted.
  const D2D1_MATRIX_3X2_F m = platform::d2d::multiply(rotate(30, {2, 3}), {2, 0, 0, 0.5f, 7, -4});
  // The inversion works in place, so `m` is kept for the forward step of the round trip.
  D2D1_MATRIX_3X2_F inv = m;
  ASSERT_TRUE(D2D1IsMatrixInvertible(&m));
  ASSERT_TRUE(D2D1InvertMatrix(&inv));
  const D2D1_POINT_2F p = transform_point(inv, transform_point(m, {11, -6}));
  EXPECT_NEAR(p.x, 11, 1e-4);
  EXPECT_NEAR(p.y, -6, 1e-4);

  // The second matrix has determinant 1 * 4 - 2 * 2 = 0. The third has determinant 1 and fails
  // only for its translation, so a check of the determinant alone would let it through.
  const D2D1_MATRIX_3X2_F singular[] = {
      {0, 0, 0, 0, 3, 4},              // scaled by 0
      {1, 2, 2, 4, 0, 0},              // rows in line
      {1, 0, 0, 1, std::nanf(""), 0},  // not a number
  };
  for (const auto& s : singular) {
    // Inverting a copy lets the test see that a refused matrix is left as it was.
    D2D1_MATRIX_3X2_F copy = s;
    EXPECT_FALSE(D2D1IsMatrixInvertible(&s));
    EXPECT_FALSE(D2D1InvertMatrix(&copy));
    EXPECT_EQ(copy._11, s._11);
    // NaN never equals itself, so that row needs the second condition.
    EXPECT_EQ(copy._31 == s._31 || std::isnan(s._31), true);
  }
  EXPECT_FALSE(D2D1InvertMatrix(nullptr));
}

}  // namespace

namespace {

// The factory functions are built-in modules of the kernel's table, so the
// engine's bound-at-first-use proxies find them under their library names.
TEST(D2DModules, FactoryFunctionsAreBuiltInModules) {
  struct row {
    const char16_t* module;
    const char* name;
    // The function as linked into this test; the lookup by name must give the same address.
    FARPROC address;
  };
  const row rows[] = {
      {u"d2d1.dll", "D2D1CreateFactory", reinterpret_cast<FARPROC>(&D2D1CreateFactory)},
      {u"d2d1.dll", "D2D1InvertMatrix", reinterpret_cast<FARPROC>(&D2D1InvertMatrix)},
      {u"d2d1.dll", "D2D1IsMatrixInvertible", reinterpret_cast<FARPROC>(&D2D1IsMatrixInvertible)},
      {u"d2d1.dll", "D2D1MakeRotateMatrix", reinterpret_cast<FARPROC>(&D2D1MakeRotateMatrix)},
      {u"d2d1.dll", "D2D1MakeSkewMatrix", reinterpret_cast<FARPROC>(&D2D1MakeSkewMatrix)},
      {u"d3d11.dll", "D3D11CreateDevice", reinterpret_cast<FARPROC>(&D3D11CreateDevice)},
      {u"dxgi.dll", "CreateDXGIFactory1", reinterpret_cast<FARPROC>(&CreateDXGIFactory1)},
      {u"dcomp.dll", "DCompositionCreateDevice2", reinterpret_cast<FARPROC>(&DCompositionCreateDevice2)},
  };
  for (const row& r : rows) {
    const std::u16string path = std::u16string(platform::system_folder) + u"/" + r.module;
    const HMODULE m = LoadLibraryExW(path.c_str(), nullptr, 0);
    // Fatal, since a lookup in a null module would say nothing about the table.
    ASSERT_NE(m, nullptr) << r.name;
    EXPECT_EQ(GetProcAddress(m, r.name), r.address) << r.name;
  }
  const HMODULE d2d1 = LoadLibraryExW((std::u16string(platform::system_folder) + u"/d2d1.dll").c_str(), nullptr, 0);
  // A name the module does not offer gives null rather than some other entry.
  EXPECT_EQ(GetProcAddress(d2d1, "D2D1CreateDevice"), nullptr);
}

}  // namespace
