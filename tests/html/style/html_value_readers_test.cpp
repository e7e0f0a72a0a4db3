/*
 * Checks the functions that turn one style value or attribute text into a field's word, an angle,
 * a ratio, a colour or UTF-8. Several tables give the results of two readers side by side, so that
 * their different treatment of the same input shows. Undefined, inherited and unreadable inputs
 * matter most here, because the readers answer them in different ways: with a marker word, with a
 * fallback given by the caller, or with 0.
 */
#include "engine/html/style/html_value_readers.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>

#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_length.h"

namespace {

std::string narrow(const char16_t* s) { return std::string(tool::string(tool::ustring(s)).c_str()); }

tool::value pct(double p) { return tool::value::make_length(p, uint32_t(html::unit_type::pr)); }
tool::value angle(double radians) { return tool::value::make_angle(radians); }

TEST(FlowKeywords, Lookup) {
  struct {
    const char16_t* text;
    bool found;
    int code;
  } cases[] = {
      {u"H-FLOW", true, 3},  // case does not matter
      {u"horizontal-wrap", true, 3}, {u"v-flow", true, 4}, {u"columns", true, 13},  {u"table-row", true, 11},
      {u"svg-element", true, 17},    {u"null", true, 14},  {u"flexbox", false, -5},  // not found: the output stays as
                                                                                     // it was
  };
  for (auto& c : cases) {
    // Preset to a number that no match in the table gives, so the flexbox row shows that a failed
    // lookup writes nothing.
    tool::int_v out(-5);
    EXPECT_EQ(html::flow_keyword(tool::make_slice(c.text), out), c.found) << narrow(c.text);
    EXPECT_EQ(out._v, c.code) << narrow(c.text);
  }
  tool::int_v out;
  // inherit is found in any case as well, but it comes out as the inherit state and not as a flow
  // code.
  EXPECT_TRUE(html::flow_keyword(tool::make_slice(u"Inherit"), out));
  EXPECT_TRUE(out.is_inherit());
  EXPECT_EQ(html::flow_keywords().items.length, 19u);
  EXPECT_EQ(narrow(html::flow_keywords().name), "flow");
}

TEST(ValueReaders, BytesAndFloatsOfFields) {
  const tool::value inherit = tool::value::make_raw(tool::value::t_null, tool::value::null_inherit, 0);
  const tool::value none = tool::value::make_raw(tool::value::t_null, 0xAFEE, 0);
  // A byte is the number times 255, cut and clamped: 0.5 gives 127.5 and so 127, -1 gives 0 and
  // 2.0 gives 255. The byte word keeps inherit (-2) apart from undefined (-1), while the float
  // word is infinity for both. A percentage gives no byte, but as a float it is its plain number,
  // 50.
  struct {
    tool::value v;
    int byte;    // byte_from_value's word
    float real;  // float_from_value's word (+infinity undefined)
  } rows[] = {
      {tool::value(0.5), 127, 0.5f},
      {tool::value(2.0), 255, 2.0f},
      {tool::value(-1), 0, -1.0f},
      {tool::value(1), 255, 1.0f},
      {tool::value(tool::ustring(u"0.25")), 63, 0.25f},
      {tool::value(tool::ustring(u"x")), 0, 0.0f},
      {inherit, -2, std::numeric_limits<float>::infinity()},
      {none, -1, std::numeric_limits<float>::infinity()},
      {tool::value(), -1, std::numeric_limits<float>::infinity()},
      {pct(50), -1, 50.0f},
  };
  for (auto& r : rows) {
    EXPECT_EQ(html::byte_from_value(r.v)._v, r.byte) << r.v.get_double(-1);
    EXPECT_EQ(html::float_from_value(r.v)._v, r.real) << r.v.get_double(-1);
  }
}

TEST(ValueReaders, AnglesRatiosAndNumbers) {
  // Plain numbers are degrees and are multiplied by 0.0174533, while an angle value is in radians
  // and passes unchanged.
  struct {
    tool::value v;
    float radians;
  } angles[] = {{tool::value(180), float(180 * 0.0174533)},
                {angle(1.5), 1.5f},
                {tool::value(90.5), float(90.5 * 0.0174533)},
                {tool::value(tool::ustring(u"x")), 0},
                {tool::value(), 0}};
  for (auto& a : angles) {
    // The function returns true even for text and undefined values. Starting from 9 proves that
    // the 0 expected for them is really written.
    float out = 9;
    EXPECT_TRUE(html::angle_from_value(out, a.v)) << "never fails";
    EXPECT_FLOAT_EQ(out, a.radians) << a.v.get_double(-1);
  }
  // The second argument is the fallback, so a result of 9 means that this kind of value is not
  // accepted, as with a percentage read as degrees.
  EXPECT_NEAR(html::value_to_degrees(angle(1), 9), 57.2958, 1e-4);
  EXPECT_FLOAT_EQ(html::value_to_degrees(tool::value(120), 9), 120);
  EXPECT_FLOAT_EQ(html::value_to_degrees(pct(50), 9), 9);
  EXPECT_FLOAT_EQ(html::value_to_ratio(pct(50), 9), 0.5f);
  EXPECT_FLOAT_EQ(html::value_to_ratio(tool::value(0.25), 9), 0.25f);
  EXPECT_FLOAT_EQ(html::value_to_ratio(tool::value(1), 9), 9);  // integers are no ratios
  EXPECT_FLOAT_EQ(html::value_to_float(tool::value(3), 9), 3);
  EXPECT_FLOAT_EQ(html::value_to_float(tool::value(), 9), 9);
  EXPECT_EQ(html::value_to_double(tool::value(2.5)), 2.5);
  EXPECT_EQ(html::value_to_double(tool::value()), 0);
}

TEST(ValueReaders, ColourChannels) {
  struct {
    const char* why;
    tool::value v;
    bool ok;
    // An integer differs by its use: as a channel it is the byte itself, as alpha it is multiplied
    // by 255, so 1 gives 1 and 255. Fractions and percentages scale alike in both.
    int channel, alpha;
  } cases[] = {
      {"integer", tool::value(128), true, 128, 255},  // as alpha: 128 * 255, clamped
      {"percentage", pct(50), true, 127, 127},        // 127.5 truncated
      {"fraction", tool::value(0.5), true, 127, 127},
      {"integer one", tool::value(1), true, 1, 255},
      {"integer zero", tool::value(0), true, 0, 0},
      {"beyond 255 clamps", tool::value(300), true, 255, 255},
      {"negative clamps", tool::value(-20), true, 0, 0},
      {"float above one clamps", tool::value(1.5), true, 255, 255},
      {"percent above 100", pct(200), true, 255, 255},
      {"string", tool::value(tool::ustring(u"1")), false, 0, 0},
      {"px length", tool::value::make_length(1, uint32_t(html::unit_type::px)), false, 0, 0},
  };
  for (auto& c : cases) {
    uint8_t ch = 77, a = 77;
    EXPECT_EQ(html::channel_byte(c.v, ch), c.ok) << c.why;
    EXPECT_EQ(html::alpha_byte(c.v, a), c.ok) << c.why;
    // What a refused value leaves in the outputs is not checked, so the zeros in those rows have
    // no meaning.
    if (!c.ok) continue;
    EXPECT_EQ(ch, c.channel) << c.why;
    EXPECT_EQ(a, c.alpha) << c.why;
  }
}

TEST(ValueReaders, Colours) {
  EXPECT_TRUE(html::color_from_text(tool::make_slice(u"")).is_undefined());
  EXPECT_EQ(html::color_from_text(tool::make_slice(u"inherit")).word(), gool::color_v(1).word());
  // none is a defined colour, white with alpha 0, unlike an empty text, which gives an undefined
  // one.
  const gool::argb none = html::color_from_text(tool::make_slice(u"none")).to_argb();
  EXPECT_EQ(none, gool::argb(255, 255, 255, 0));
  // Keywords are exact; other text is lower-cased for the colour syntax.
  EXPECT_EQ(html::color_from_text(tool::make_slice(u"NONE")).to_argb(), gool::argb(255, 255, 255, 0));
  EXPECT_EQ(html::color_from_text(tool::make_slice(u"Red")).to_argb(), gool::argb(255, 0, 0, 255));
  EXPECT_EQ(html::color_from_text(tool::make_slice(u"#00FF00")).to_argb(), gool::argb(0, 255, 0, 255));
  EXPECT_TRUE(html::color_from_text(tool::make_slice(u"nocolour")).is_undefined());

  EXPECT_TRUE(html::color_to_value(gool::color_v()).is_undefined());
  const tool::value v = html::color_to_value(gool::color_v(gool::argb(1, 2, 3, 4)));
  EXPECT_EQ(v.type(), uint32_t(tool::value::t_color));
  EXPECT_EQ(v.units(), 0u);
  EXPECT_EQ(v._data, gool::color_v(gool::argb(1, 2, 3, 4)).word());
  EXPECT_EQ(v.get_color(), gool::color_v(gool::argb(1, 2, 3, 4)).word());
  const tool::value sys = html::color_to_value(gool::color_v(gool::SYS_WINDOW));
  EXPECT_EQ(sys._data >> 63, 1u);  // the kind travels in the high half
  // Red is in the lowest byte, followed by green and blue, and full alpha leaves the top byte 0.
  EXPECT_EQ(html::argb_to_value(gool::argb(1, 2, 3, 255))._data, 0x00030201u);
  EXPECT_EQ(html::argb_to_value(gool::rgb(1, 2, 3))._data, 0x00030201u);
}

TEST(ValueReaders, VisibleColoursAndUtf8Texts) {
  EXPECT_FALSE(html::is_visible_color(gool::color_v()));
  EXPECT_FALSE(html::is_visible_color(gool::color_v(gool::argb(255, 0, 0, 0))));
  EXPECT_TRUE(html::is_visible_color(gool::color_v(gool::argb(255, 0, 0, 1))));
  EXPECT_TRUE(html::value_to_utf8(tool::value(tool::ustring(u"caf\u00e9"))) == "caf\xc3\xa9");
  EXPECT_TRUE(html::value_to_utf8(tool::value(tool::ustring(u"x.png"), 3)) == "x.png");  // a URL
  EXPECT_TRUE(html::value_to_utf8(tool::value(12)).is_empty());
  EXPECT_TRUE(html::value_to_utf8(tool::value()).is_empty());
}

TEST(ValueReaders, Attributes) {
  struct {
    const char16_t* text;
    // The readers mark an empty text differently: the integer reader gives -32768, as it does for
    // text it cannot read, and the size reader gives 2147483647.
    int as_int, as_size;
  } cases[] = {
      {u"12", 12, 12},           {u"-7", -7, -7},
      {u"12px", -32768, 12},                         // integer attributes take the whole text only
      {u"50%", -32768, -50},                         // percentages come out negative
      {u"", -32768, 2147483647}, {u"x", -32768, 0},  // no digit reads as 0 for sizes
  };
  for (auto& c : cases) {
    EXPECT_EQ(html::read_int_attribute(tool::make_slice(c.text))._v, c.as_int) << narrow(c.text);
    EXPECT_EQ(html::read_size_attribute(tool::make_slice(c.text))._v, c.as_size) << narrow(c.text);
  }
  // Percentages are stored negated, but the smallest int has no positive counterpart, so here the
  // result is that same number again.
  EXPECT_EQ(html::read_size_attribute(tool::make_slice(u"-2147483648%"))._v, int(0x80000000u));
}

}  // namespace
