// The built-in effects through their interfaces on a device context:
// properties by index and size, inputs and their counts, outputs that keep
// their effect alive, what renders nothing (a missing input, a loop), and
// the transform and composite effects on fixed pixels.
#include <gtest/gtest.h>

#include "platform/d2d/pl_d2d_effect.h"
#include "tests/d2d/d2d_context_fixture.h"

namespace {

using d2d_test::px;
using d2d_test::text;

class D2dEffects : public d2d_test::context_fixture {
 protected:
  com::asset<ID2D1Effect> make(REFCLSID id) {
    com::asset<ID2D1Effect> e;
    EXPECT_EQ(dc->CreateEffect(id, &e), S_OK);
    return e;
  }
};

TEST_F(D2dEffects, PropertiesByIndexAndSize) {
  com::asset<ID2D1Effect> blur = make(CLSID_D2D1GaussianBlur);
  EXPECT_EQ(blur->GetPropertyCount(), 3u);
  EXPECT_EQ(blur->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 3.0f);
  EXPECT_EQ(blur->GetValue<int32_t>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE), int32_t(D2D1_BORDER_MODE_SOFT));
  struct row {
    const char* what;
    UINT32 index;
    D2D1_PROPERTY_TYPE type;
    std::vector<uint8_t> bytes;
    HRESULT want;
  };
  auto f = [](float v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  auto i = [](int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  const row rows[] = {
      {"a deviation", D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_FLOAT, f(2.5f), S_OK},
      {"its type unnamed", D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_UNKNOWN, f(1), S_OK},
      {"the wrong type", D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_ENUM, f(1), E_INVALIDARG},
      {"the wrong size", D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_FLOAT, {0, 0}, E_INVALIDARG},
      {"no such index", 9, D2D1_PROPERTY_TYPE_UNKNOWN, f(1), E_INVALIDARG},
      {"a negative deviation", D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, D2D1_PROPERTY_TYPE_FLOAT, f(-1),
       E_INVALIDARG},
      {"a border mode", D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_PROPERTY_TYPE_ENUM, i(1), S_OK},
      {"no such border mode", D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_PROPERTY_TYPE_ENUM, i(2), E_INVALIDARG},
  };
  float last_taken = 3;
  for (const row& r : rows) {
    EXPECT_EQ(blur->SetValue(r.index, r.type, r.bytes.data(), UINT32(r.bytes.size())), r.want) << r.what;
    if (r.want == S_OK && r.index == D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION)
      std::memcpy(&last_taken, r.bytes.data(), 4);
    EXPECT_EQ(blur->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), last_taken)
        << r.what << ": a refused value leaves the old one";
  }
  com::asset<ID2D1Effect> composite = make(CLSID_D2D1Composite);
  EXPECT_EQ(composite->SetValue(D2D1_COMPOSITE_PROP_MODE, D2D1_COMPOSITE_MODE_SOURCE_OVER), S_OK);
  EXPECT_EQ(composite->SetValue(D2D1_COMPOSITE_PROP_MODE, D2D1_COMPOSITE_MODE_XOR), E_INVALIDARG)
      << "only source-over is computed";
  com::asset<ID2D1Effect> none;
  EXPECT_EQ(dc->CreateEffect(IUnknown::iid, &none), E_INVALIDARG);
  EXPECT_FALSE(none);
}

TEST_F(D2dEffects, InputsOutputsAndWhatRendersNothing) {
  com::asset<ID2D1Effect> m = make(CLSID_D2D1ColorMatrix);
  EXPECT_EQ(m->GetInputCount(), 1u);
  EXPECT_EQ(m->SetInputCount(2), E_INVALIDARG);
  EXPECT_FALSE(d2d_test::output_pixels(m.get()).ok) << "no input, no output";
  com::asset<ID2D1Image> red = image_of({px(255, 0, 0, 255)});
  m->SetInput(0, red.get(), TRUE);
  m->SetInput(5, red.get(), TRUE);  // past the count: ignored
  EXPECT_TRUE(d2d_test::output_pixels(m.get()).ok);
  // An output held elsewhere keeps its effect.
  com::asset<ID2D1Image> out;
  m->GetOutput(&out);
  com::asset<ID2D1Image> again;
  m->GetOutput(&again);
  EXPECT_EQ(out.get(), again.get()) << "one output object";
  m.reset();
  const d2d_test::pixels kept = d2d_test::pixels_of(out.get());
  ASSERT_TRUE(kept.ok);
  EXPECT_EQ(text(kept.at(0, 0)), text(px(255, 0, 0, 255)));
  // Two effects reading each other render nothing instead of recursing.
  com::asset<ID2D1Effect> a = make(CLSID_D2D1ColorMatrix), b = make(CLSID_D2D1ColorMatrix);
  a->SetInputEffect(0, b.get());
  b->SetInputEffect(0, a.get());
  EXPECT_FALSE(d2d_test::output_pixels(a.get()).ok);
  a->SetInput(0, nullptr, TRUE);  // breaks the loop, so both can go
  // A composite takes any count of inputs, each over the ones before.
  com::asset<ID2D1Effect> c = make(CLSID_D2D1Composite);
  ASSERT_EQ(c->SetInputCount(3), S_OK);
  EXPECT_EQ(c->SetInputCount(0), E_INVALIDARG);
  com::asset<ID2D1Image> half_green = image_of({px(0, 128, 0, 128)}), blue = image_of({px(0, 0, 255, 255), 0}, 2);
  c->SetInput(0, red.get(), TRUE);
  c->SetInput(1, blue.get(), TRUE);
  c->SetInput(2, half_green.get(), TRUE);
  const d2d_test::pixels over = d2d_test::output_pixels(c.get());
  ASSERT_TRUE(over.ok);
  ASSERT_EQ(over.width, 2);
  // Half green over blue: blue 255 * (1 - 0.502) = 127.
  EXPECT_EQ(text(over.at(0, 0)), text(px(0, 128, 127, 255)));
  EXPECT_EQ(text(over.at(1, 0)), text(px(0, 0, 0, 0)));
}

TEST_F(D2dEffects, BlursThatWouldGrowPastTheLargestImageRenderNothing) {
  // A row 16000 wide: a soft blur of the largest deviation grows it by 768
  // on each side, past 16384; a hard one keeps its width (a small
  // deviation, to keep the test quick).
  com::asset<ID2D1Image> row = image_of(std::vector<uint32_t>(16000, px(255, 255, 255, 255)));
  com::asset<ID2D1Effect> blur = make(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, row.get(), TRUE);
  ASSERT_EQ(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 300.0f), S_OK);
  EXPECT_FALSE(d2d_test::output_pixels(blur.get()).ok);
  ASSERT_EQ(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD), S_OK);
  ASSERT_EQ(blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0f), S_OK);
  const d2d_test::pixels hard = d2d_test::output_pixels(blur.get());
  ASSERT_TRUE(hard.ok);
  EXPECT_EQ(hard.width, 16000);
  com::asset<ID2D1Effect> shadow = make(CLSID_D2D1Shadow);
  shadow->SetInput(0, row.get(), TRUE);
  ASSERT_EQ(shadow->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, 300.0f), S_OK);
  EXPECT_FALSE(d2d_test::output_pixels(shadow.get()).ok);
}

TEST_F(D2dEffects, TransformsMoveAndResample) {
  // A white pixel at (1, 1) of a clear 3 x 3 image.
  std::vector<uint32_t> words(9, 0);
  words[4] = px(255, 255, 255, 255);
  com::asset<ID2D1Image> dot = image_of(words, 3);
  com::asset<ID2D1Effect> t = make(CLSID_D2D12DAffineTransform);
  t->SetInput(0, dot.get(), TRUE);
  // By whole pixels the image moves as it is.
  ASSERT_EQ(t->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F{1, 0, 0, 1, 5, -2}), S_OK);
  d2d_test::pixels moved = d2d_test::output_pixels(t.get());
  ASSERT_TRUE(moved.ok);
  EXPECT_EQ(moved.x, 5);
  EXPECT_EQ(moved.y, -2);
  EXPECT_EQ(text(moved.at(6, -1)), text(px(255, 255, 255, 255)));
  // Half a pixel across, bilinear: the dot shares itself between two
  // pixels.
  ASSERT_EQ(t->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0.5f, 0}), S_OK);
  moved = d2d_test::output_pixels(t.get());
  ASSERT_TRUE(moved.ok);
  EXPECT_NEAR(double(moved.at(1, 1) >> 24), 128, 1);
  EXPECT_NEAR(double(moved.at(2, 1) >> 24), 128, 1);
  EXPECT_EQ(moved.at(1, 0) >> 24, 0u);
  // Nearest neighbour keeps it whole.
  ASSERT_EQ(t->SetValue(D2D1_2DAFFINETRANSFORM_PROP_INTERPOLATION_MODE, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR),
            S_OK);
  ASSERT_EQ(t->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F{2, 0, 0, 2, 0, 0}), S_OK);
  moved = d2d_test::output_pixels(t.get());
  ASSERT_TRUE(moved.ok);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) EXPECT_EQ(text(moved.at(x, y)), text(px(255, 255, 255, 255))) << x << "," << y;
  EXPECT_EQ(moved.at(4, 4), 0u);
}

}  // namespace
