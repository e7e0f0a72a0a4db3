// Color: colour text parsed and printed in every format, the constructor
// and factories with their wrapping channel arithmetic, the conversion's
// error, the HSV and HSL models against Python's colorsys, and morph.
#include "engine/xdomjs/values/xcolor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::script_case;

class ColorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dravin_test::install_value_classes(host.context, true);
    ASSERT_EQ(host.eval("function C(c) { return [c.R, c.G, c.B, c.A].join(); } 1"), "1");
  }
  dravin_test::test_host host;
};

TEST_F(ColorTest, TextParsedAndPrinted) {
  const script_case cases[] = {
      {"String(new Color('#f80'))", "#ff8800"},
      {"String(new Color('#f808'))", "#ff880088"},
      {"String(new Color('#12345678'))", "#12345678"},
      {"new Color('#12345').toString('rgb')", "rgb(255,255,255)"},
      {"new Color('rgb(10,20,30)').toString('RGBA')", "#0a141eff"},
      {"new Color('rgba(10,20,30,0.5)').toString('rgba')", "rgba(10,20,30,0.498)"},
      {"new Color('rgb(100%,0,0)').toString('RGB')", "#ff0000"},
      {"C(new Color('hsl(120,100,50)'))", "0,255,0,255"},
      {"C(new Color('hsv(240,100,100)'))", "0,0,255,255"},
      {"String(new Color('navy'))", "#000080"},
      // text that names no colour is transparent white, not an error
      {"String(new Color('no such colour'))", "#ffffff00"},
      {"String(Color(''))", "#ffffff00"},
      {"var h = new Color('#ff000080'); [h.toString('rgba'), h.toString('RGB'), String(Color.rgb(1, 0, 0, "
       "1).toString('rgba'))].join(' ')",
       "rgba(255,0,0,0.502) #ff0000 rgba(255,0,0,1)"},
      {"new Color('red').toString('hex') === ''", "true"},
      {"Object.prototype.toString.call(new Color())", "[object Graphics.Color]"},
      {"Graphics.Color === Color", "true"},
  };
  run_script_cases(host, cases);
}

TEST_F(ColorTest, ConstructionAndChannels) {
  const script_case cases[] = {
      {"var k = new Color(); k.valueOf() + ' ' + String(k) + ' ' + String(Color())", "0 #000000 #000000"},
      {"C(new Color(0xFF)) + ' ' + C(new Color(0xFF0000))", "255,0,0,255 0,0,255,255"},
      {"var c = new Color('#12345678'); C(new Color(c.valueOf())) === C(c)", "true"},
      {"new Color('#00000000').valueOf()", "-16777216"},
      {"new Color('#ffffff7f').valueOf() < 0", "true"},
      // the constructor rounds, rgb truncates
      {"C(new Color(0.5, 0.5, 0.5)) + ' ' + C(Color.rgb(0.5, 0.5, 0.5))", "128,128,128,255 127,127,127,255"},
      {"C(new Color(0, 0, 1, 0.5))", "0,0,255,128"},
      {"C(new Color(1, 2)) + ' ' + C(new Color(1, 2, 3, 4, 5))", "0,0,0,255 0,0,0,255"},
      // channels wrap to their low 8 bits
      {"C(Color.RGB(300, 0, 0)) + ' ' + C(Color.rgb(2, 0, 0))", "44,0,0,255 254,0,0,255"},
      {"C(Color.RGB(1, 2, 3, -1)) + ' ' + C(Color.RGB(1, 2, 3, -2)) + ' ' + C(Color.RGB(1, 2, 3, null))",
       "1,2,3,255 1,2,3,0 1,2,3,255"},
      {"C(Color.rgb(1, 0, 0, '0.5'))", "255,0,0,255"},
      {"C(Color.rgb(NaN, Infinity, -Infinity))", "0,0,0,255"},
      {"var c = new Color(0.2, 0.4, 0.6, 0.8); [c.r, c.g, c.b, c.a].map(x => x.toFixed(3)).join()",
       "0.200,0.400,0.600,0.800"},
      {"new Color({})", "throw: TypeError: Cannot coerce value to color"},
      {"new Color(null)", "throw: TypeError: Cannot coerce value to color"},
      {"Color.prototype.toString.call(true)", "throw: TypeError: Cannot coerce value to color"},
      {"Color.prototype.toString.call('#010203')", "#010203"},
      {"Color.RGB(Symbol(), 0, 0)", "throw: TypeError: int expected"},
      {"Color.rgb(Symbol(), 0, 0)", "throw: TypeError: number expected"},
      {"new Color(Symbol(), 0, 0)", "throw: TypeError: number expected"},
      // hue limited to 359.99 before the conversion
      {"C(Color.hsv(360, 1, 1))", "255,0,0,255"},
      {"C(Color.hsv(0, 1, 1, 0.5))", "255,0,0,127"},
      {"C(Color.hsl(0, 1, 0.5, 0.5)) + ' ' + C(Color.hsl(360, 1, 0.5)) + ' ' + C(Color.hsl(-120, 1, 0.5))",
       "255,0,0,127 255,0,0,255 0,0,255,255"},
      {"new Color('#808080').hsv.slice(0, 2).join() + ' ' + new Color('#808080').hsl.slice(0, 2).join()", "0,0 0,0"},
      {"Color.hsv2rgb(0, 1, 1).join() + ' ' + Color.hsv2rgb(120, 1, 0.5, 0.25).join()", "1,0,0,1 0,0.5,0,0.25"},
      // unlimited hues: 420 counts as 0; a negative sextant takes the last form
      {"Color.hsv2rgb(420, 1, 1).join() + ' ' + Color.hsv2rgb(-60, 1, 1).join()", "1,0,0,1 1,0,1,1"},
      {"Color.rgb2hsv(0, 0, 1).join() + ' ' + Color.rgb2hsv(-1, -0.5, -1)[0]", "240,1,1,1 NaN"},
  };
  run_script_cases(host, cases);
}

TEST_F(ColorTest, MorphClamped) {
  const script_case cases[] = {
      {"C(Color.morph(new Color('#000000'), new Color('#ffffff'), 0.5))", "127,127,127,255"},
      // ratios outside 0..1 are limited; equal alphas end exactly on a colour
      {"C(Color.morph('#102030', '#405060', 2)) + ' ' + C(Color.morph('#102030', '#405060', -1))",
       "64,80,96,255 16,32,48,255"},
      {"C(Color.morph('#ff000000', '#ff0000ff', 0.5))", "255,0,0,127"},
      {"C(Color.morph())", "0,0,0,255"},
      {"Color.morph('red', 'blue', Symbol())", "throw: TypeError: number expected"},
  };
  run_script_cases(host, cases);
}

// The HSV and HSL factories and getters over a grid of colours, against
// Python's colorsys, within one channel step (hue within a degree). HSL
// channels are quantised on a scale of 256 (1.0 is 255 after the limit),
// so colorsys's channels are scaled the same way.
TEST_F(ColorTest, ModelsAgreeWithColorsys) {
  const std::string python = dravin_test::find_program("python3");
  if (python.empty()) GTEST_SKIP() << "no python3";
  const char* grid =
      "var hues = [0, 30, 60, 100, 150, 200, 240, 290, 330, 359];"
      "var levels = [0, 0.1, 0.35, 0.5, 0.65, 0.9, 1];"
      "var out = [];"
      "hues.forEach(h => levels.forEach(s => levels.forEach(v => {"
      "  out.push(['hsv', h, s, v, C(Color.hsv(h, s, v))].join(' '));"
      "  out.push(['hsl', h, s, v, C(Color.hsl(h, s, v))].join(' ')); })));"
      "[0, 40, 128, 200, 255].forEach(r => [0, 90, 255].forEach(g => [10, 128, 255].forEach(b => {"
      "  var c = Color.RGB(r, g, b);"
      "  var hsl = c.hsl;"
      "  out.push(['get', r, g, b, c.hsv.slice(0, 3).join(' '), hsl.slice(0, 3).join(' '),"
      "            C(Color.hsl(hsl[0], hsl[1], hsl[2]))].join(' ')); })));"
      "out.join('\\n')";
  const std::string lines = host.eval(grid);
  ASSERT_EQ(lines.find("throw"), std::string::npos) << lines;
  // Python prints, for each line, the expected numbers in the same order.
  const char* check =
      "import colorsys, sys\n"
      "for line in sys.stdin:\n"
      "  f = line.split()\n"
      "  if f[0] == 'hsv':\n"
      "    c = colorsys.hsv_to_rgb(float(f[1]) / 360, float(f[2]), float(f[3]))\n"
      "    print(' '.join('%.4f' % (x * 255) for x in c))\n"
      "  elif f[0] == 'hsl':\n"
      "    c = colorsys.hls_to_rgb(float(f[1]) / 360, float(f[3]), float(f[2]))\n"
      "    print(' '.join('%.4f' % min(255, x * 256) for x in c))\n"
      "  else:\n"
      "    r, g, b = (int(x) / 255 for x in f[1:4])\n"
      "    h, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
      "    h2, l2, s2 = colorsys.rgb_to_hls(r, g, b)\n"
      "    print('%.4f %.5f %.5f %.4f %.5f %.5f' % (h * 360, s, v, h2 * 360, s2, l2))\n";
  const dravin_test::program_run run = dravin_test::run_program({python, "-c", check}, lines + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream ours(lines), theirs(run.out);
  std::string mine, expected;
  int compared = 0;
  while (std::getline(ours, mine) && std::getline(theirs, expected)) {
    std::istringstream m(mine), e(expected);
    std::string kind;
    m >> kind;
    std::vector<double> got, want;
    double x;
    for (int i = 0; i < 3; ++i) m >> x;  // the inputs
    if (kind == "hsv" || kind == "hsl") {
      std::string rgba;
      m >> rgba;
      std::istringstream parts(rgba);
      std::string part;
      while (std::getline(parts, part, ',')) got.push_back(std::atof(part.c_str()));
      while (e >> x) want.push_back(x);
      ASSERT_EQ(got.size(), 4u) << mine;
      for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(got[i] - want[i]), 1.0) << mine << " | " << expected;
    } else {
      for (int i = 0; i < 6; ++i) {
        m >> x;
        got.push_back(x);
      }
      std::string back;
      m >> back;
      while (e >> x) want.push_back(x);
      ASSERT_EQ(want.size(), 6u) << mine;
      // hue in degrees (where there is one), then channel steps; the HSL
      // saturation divides by 512 - max - min, so it is checked by the way
      // back: hsl() of the three numbers gives the colour within a step
      const double steps[6] = {1, 1.0 / 255, 1.0 / 255, 1, 1, 1.0 / 255};
      for (int i = 0; i < 6; ++i) {
        if ((i == 0 && want[1] == 0) || (i == 3 && want[4] == 0) || i == 4) continue;
        EXPECT_LE(std::fabs(got[i] - want[i]), steps[i] + 1e-6) << mine << " | " << expected << " #" << i;
      }
      int rgb[3];
      std::istringstream in(mine.substr(4));
      in >> rgb[0] >> rgb[1] >> rgb[2];
      std::istringstream parts(back);
      std::string part;
      for (int i = 0; i < 3 && std::getline(parts, part, ','); ++i)
        EXPECT_LE(std::abs(std::atoi(part.c_str()) - rgb[i]), 1) << mine;
    }
    ++compared;
  }
  EXPECT_EQ(compared, 10 * 7 * 7 * 2 + 45);
}

}  // namespace
