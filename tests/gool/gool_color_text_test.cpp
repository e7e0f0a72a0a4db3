/*
 * Tests the conversion between colour text, the 64-bit colour word and script values in both
 * directions. The parse and print tables go through the small helpers parse and print and compare
 * exact words or strings. The name tests build their expectations from the published CSS list
 * corrected by three small tables, absent, changed and extra, plus the system names, so those
 * tables must be kept in step with the engine's own. A last group covers the bridge to
 * tool::value, including which inputs are accepted and what is left in the colour after a refusal.
 */
#include "engine/gool/gool_color_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"
#include "tests/support/report_recorder.h"

namespace {

using gool::color_v;

// Words with the top bit set are not plain RGB; their low byte carries a code, and here that code
// is 0.
constexpr uint64_t undefined_word = 0x8000000000000000ull;

// Passes pointer and length, so embedded zero bytes reach the parser as ordinary characters.
color_v parse(const std::string& s) { return gool::parse_color(tool::slice<char>(s.data(), uint32_t(s.size()))); }

std::string print(color_v c) { return std::string(tool::to_utf8(gool::color_to_string(c)).c_str()); }

// A kind-0 word from channels.
uint64_t packed(int r, int g, int b, int a = 255) {
  // Red sits in the low byte and the top byte is transparency, the inverse of alpha. For example,
  // packed(1, 2, 3, 128) is 0x7F030201, and an opaque colour has a top byte of 0. The 32-bit cast
  // keeps the upper half of the word clear.
  return uint64_t(uint32_t(255 - a) << 24 | uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r));
}

// --- parsing --------------------------------------------------------------------------------

TEST(ColorText, ParseTable) {
  // The length decides first for hexadecimal text: 3, 4, 6 or 8 digits are read, any other count
  // is undefined. Within a valid length a bad digit only ends the reading. In "#agbbcc" the pair
  // "ag" yields 0x0A and green and blue stay 0, while in "#abcx" the unread alpha stays 255.
  struct row {
    // Matching is exact: capitals in names or function names, a leading or trailing space, or a
    // space before the bracket make the text undefined. Spaces around arguments are accepted.
    const char* text;
    // Plain colours have the upper half clear, so "red" is 0x0000FF with red in the low byte.
    // "transparent" is white with alpha 0, the same word that "#fff0" gives.
    uint64_t word;
  };
  // Fractions are truncated: 50% of 255 is 127.5 and gives 127, 0.25 gives 63, 30% gives 76.
  // Values out of range are clamped, so 300 becomes 255 and -5 becomes 0. Empty arguments count as
  // 0, except an empty alpha, which means opaque. Surplus arguments are ignored and missing ones
  // make the colour undefined. Hue is clamped too, not wrapped: 700 gives the red of 360, where
  // wrapping would give 340.
  const row rows[] = {
      // hexadecimal forms
      {"#abc", packed(0xAA, 0xBB, 0xCC)},
      {"#ABC", packed(0xAA, 0xBB, 0xCC)},
      {"#abcd", packed(0xAA, 0xBB, 0xCC, 0xDD)},
      {"#aabbcc", packed(0xAA, 0xBB, 0xCC)},
      {"#aabbcc80", packed(0xAA, 0xBB, 0xCC, 0x80)},
      {"#000", packed(0, 0, 0)},
      {"#fff0", packed(255, 255, 255, 0)},
      {"#12345", undefined_word},
      {"#", undefined_word},
      {"#1234567", undefined_word},
      // a digit that does not scan stops the reading; the rest keep their start values
      {"#agbbcc", packed(0x0A, 0, 0)},
      {"#abcx", packed(0xAA, 0xBB, 0xCC)},
      {"#xbc", packed(0, 0, 0)},
      {"#aabbccxx", packed(0xAA, 0xBB, 0xCC)},
      // rgb and rgba
      {"rgb(255,0,0)", packed(255, 0, 0)},
      {"rgb(100%,0,0)", packed(255, 0, 0)},
      {"rgb(50%,0,0)", packed(127, 0, 0)},
      {"rgb(300,-5,0)", packed(255, 0, 0)},
      {"rgb( 1, 2 ,3)", packed(1, 2, 3)},
      {"rgb(1,2,3,4)", packed(1, 2, 3)},
      {"rgb(,,)", packed(0, 0, 0)},
      {"rgb(99999999999999,0,0)", packed(255, 0, 0)},
      {"rgba(0,0,0,0.5)", packed(0, 0, 0, 127)},
      {"rgba(0,0,0,50%)", packed(0, 0, 0, 127)},
      {"rgba(0,0,0,2)", packed(0, 0, 0, 255)},
      {"rgba(0,0,0,-1)", packed(0, 0, 0, 0)},
      {"rgba(0,0,0,)", packed(0, 0, 0, 255)},
      {"rgba(0,0,0, .25)", packed(0, 0, 0, 63)},
      {"rgba(0,0,0,1e-1)", packed(0, 0, 0, 25)},
      {"rgba(0,0,0,1e999)", packed(0, 0, 0, 255)},
      {"rgba(1,2,3,50%,9)", packed(1, 2, 3, 127)},
      {"rgba(10%,20%,30%,100%)", packed(25, 51, 76, 255)},
      {"rgba(0,0,0)", undefined_word},
      {"rgb(1,2)", undefined_word},
      {"RGB(1,2,3)", undefined_word},
      {"rgb (1,2,3)", undefined_word},
      {"rgb(1,2,3) ", undefined_word},
      // hsl and hsv
      {"hsl(120,100,50)", packed(0, 255, 0)},
      {"hsl(360,100,50)", packed(255, 0, 0)},
      {"hsl(0,100,50)", packed(255, 0, 0)},
      {"hsl(0,100%,50%)", packed(255, 0, 0)},
      {"hsl(240,200,25)", packed(0, 0, 128)},
      {"hsl(700,100,50)", packed(255, 0, 0)},
      {"hsl(0,0,0)", packed(0, 0, 0)},
      {"hsl(1,2)", undefined_word},
      {"hsv(0,100,100)", packed(255, 0, 0)},
      {"hsv(0,0,50)", packed(127, 127, 127)},
      {"hsv(120,100,100)", packed(0, 255, 0)},
      {"hsv(360,100,100)", packed(255, 0, 0)},
      // names
      {"red", 0x0000FF},
      {"RED", undefined_word},
      {" red", undefined_word},
      {"lightgrey", 0xD3D3D3},
      {"lightgray", undefined_word},
      {"window", 0x8000000000000005ull},
      {"currentcolor", 0x8000000000000003ull},
      {"invert", 0x8000000000000021ull},
      {"window-system-background", 0x8000000000000028ull},
      {"transparent", 0xFFFFFFFFull},
      {"", undefined_word},
      {"re", undefined_word},
      {"notacolourname", undefined_word},
  };
  for (const row& r : rows) {
    // Prints the word in hexadecimal on a failure, where its channels can be read off.
    EXPECT_EQ(parse(r.text).word(), r.word) << '"' << r.text << '"' << " gives " << std::hex << parse(r.text).word();
  }
}

TEST(ColorText, TextNeedNotBeTerminated) {
  // With a length of 7 the parser sees six digits. Reading on to the terminator would find eight
  // characters after the sign and take the ZZ into account.
  const char text[] = "#abcdefZZ";
  EXPECT_EQ(gool::parse_color(tool::slice<char>(text, 7u)).word(), packed(0xAB, 0xCD, 0xEF));
  EXPECT_EQ(gool::parse_color(tool::slice<char>("redX", 3u)).word(), 0x0000FFu);
  EXPECT_EQ(gool::parse_color(tool::slice<char>("rgb(1,2,3)X", 10u)).word(), packed(1, 2, 3));
}

// --- printing ------------------------------------------------------------------------------

TEST(ColorText, PrintTable) {
  struct row {
    // Alpha prints as a truncated percentage: 128 * 100 / 255 = 50.2 gives 50, 127 gives 49, 254
    // gives 99 and 1 gives 0. Alpha 0 prints as "transparent" whatever the other channels hold,
    // and an undefined colour prints as nothing. For indirect colours the code selects the name,
    // also when bits above it are set, as in the "highlight" row.
    uint64_t word;
    const char* text;
  };
  const row rows[] = {
      {undefined_word, ""},
      {0xFFFFFFFF, "transparent"},
      {0xFF000000, "transparent"},
      {packed(1, 2, 3), "rgb(1,2,3)"},
      {packed(255, 255, 255), "rgb(255,255,255)"},
      {packed(1, 2, 3, 128), "rgba(1,2,3,50%)"},
      {packed(1, 2, 3, 127), "rgba(1,2,3,49%)"},
      {packed(1, 2, 3, 254), "rgba(1,2,3,99%)"},
      {packed(1, 2, 3, 1), "rgba(1,2,3,0%)"},
      // indirect colours print as their names
      {0x8000000000000005ull, "window"},
      {0x80000000FF00000Dull, "highlight"},
      {0x8000000000000003ull, "currentcolor"},
      {0x8000000000000021ull, "invert"},
  };
  for (const row& r : rows) EXPECT_EQ(print(color_v::from_word(r.word)), r.text) << std::hex << r.word;
  // Translucent colours do not survive a round trip exactly.
  EXPECT_EQ(print(parse("rgba(1,2,3,50%)")), "rgba(1,2,3,49%)");
}

TEST(ColorText, PrintedOpaqueAndNamedColoursReadBack) {
  // These survive exactly, either because no alpha has to be rounded or because the colour has a
  // name of its own.
  for (const char* text : {"rgb(0,0,0)", "rgb(12,34,56)", "rgb(255,255,255)", "transparent", "window", "currentcolor",
                           "window-accent-text-color", "scrollbar"})
    EXPECT_EQ(print(parse(text)), text);
}

// --- the name table --------------------------------------------------------------------------

// The 148 named colours of the CSS Color Module Level 4, as published.
const struct {
  const char* name;
  uint32_t rgb;  // 0xRRGGBB
} css_colors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// The engine's own differences from the published list.
const std::set<std::string> absent = {"rebeccapurple", "darkgrey",       "darkslategrey", "dimgrey",
                                      "lightgray",     "lightslategrey", "slategrey"};
// Names in both lists whose values differ by 3 in one channel: blue 0xd8 against 0xdb for
// mediumpurple, red 0xd8 against 0xdb for palevioletred.
const struct {
  const char* name;
  uint32_t rgb;
} changed[] = {{"mediumpurple", 0x9370d8}, {"palevioletred", 0xd87093}};
// Names outside the CSS list that the engine accepts all the same.
const struct {
  const char* name;
  uint32_t rgb;
} extra[] = {{"feldspar", 0xd19275}, {"lightslateblue", 0x8470ff}, {"violetred", 0xd02090}};

// The system-colour names and their codes' low bytes.
const struct {
  const char* name;
  // The code is or-ed into a word with the top bit set, so "window" becomes 0x8000000000000005.
  uint32_t n;
} system_names[] = {
    {"desktopbackground", 0x01},
    {"activecaption", 0x02},
    {"currentcolor", 0x03},
    {"window", 0x05},
    {"windowtext", 0x08},
    {"activecaptiontext", 0x09},
    {"appworkspace", 0x0C},
    {"highlight", 0x0D},
    {"highlighttext", 0x0E},
    {"threedface", 0x0F},
    {"threedshadow", 0x10},
    {"graytext", 0x11},
    {"threedtext", 0x12},
    {"inactivecaptiontext", 0x13},
    {"threedhighlight", 0x14},
    {"threeddarkshadow", 0x15},
    {"threedlight", 0x16},
    {"infotext", 0x17},
    {"infobackground", 0x18},
    {"inactivecaption", 0x1C},
    {"scrollbar", 0x1F},
    {"threedlightshadow", 0x20},
    {"invert", 0x21},
    {"menuhighlight", 0x22},
    {"menuhighlighttext", 0x23},
    {"windowborder", 0x24},
    {"gridcolor", 0x25},
    {"window-accent-color", 0x26},
    {"window-accent-text-color", 0x27},
    {"window-system-background", 0x28},
};

// Swaps red and blue, since the table is 0xRRGGBB and a colour word keeps red lowest: darkorange
// 0xff8c00 becomes 0x008cff. The input must stay within 24 bits, or the last shift would leave a
// stray high part.
uint32_t colorref(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16); }

// The result tells whether the name is known. On a miss, out keeps the value the caller put there.
bool lookup(const std::string& name, color_v& out) {
  return gool::color_by_name(tool::slice<char>(name.data(), uint32_t(name.size())), out);
}

TEST(ColorNames, MatchTheCssNamedColoursWithTheEnginesExceptions) {
  // Stops the build if a row of the table is lost or added.
  static_assert(sizeof(css_colors) / sizeof(css_colors[0]) == 148);
  for (const auto& c : css_colors) {
    // An arbitrary start value that makes a write during a failed lookup visible.
    color_v out = color_v::from_word(0x1234);
    const bool found = lookup(c.name, out);
    // Decided first, because the absent names are still rows of css_colors and would otherwise be
    // expected to be found.
    if (absent.count(c.name)) {
      EXPECT_FALSE(found) << c.name;
      EXPECT_EQ(out.word(), 0x1234u) << c.name;  // untouched
      continue;
    }
    uint32_t rgb = c.rgb;
    // The names are compared as strings; comparing the two char pointers would only compare
    // addresses.
    for (const auto& ch : changed)
      if (std::string(ch.name) == c.name) rgb = ch.rgb;
    EXPECT_TRUE(found) << c.name;
    EXPECT_EQ(out.word(), colorref(rgb)) << c.name;
  }
  for (const auto& e : extra) {
    color_v out;
    EXPECT_TRUE(lookup(e.name, out)) << e.name;
    EXPECT_EQ(out.word(), colorref(e.rgb)) << e.name;
  }
  for (const auto& s : system_names) {
    color_v out;
    EXPECT_TRUE(lookup(s.name, out)) << s.name;
    EXPECT_EQ(out.word(), 0x8000000000000000ull | s.n) << s.name;
  }
  color_v t;
  // In none of the tables, so it is checked on its own: alpha 0 with all colour channels at 255.
  EXPECT_TRUE(lookup("transparent", t));
  EXPECT_EQ(t.word(), 0xFFFFFFFFull);
}

// Every other text is rejected: each name with one character changed,
// dropped, added or upper-cased, unless that gives another name.
TEST(ColorNames, RejectEveryOtherText) {
  std::set<std::string> names;
  for (const auto& c : css_colors)
    if (!absent.count(c.name)) names.insert(c.name);
  for (const auto& e : extra) names.insert(e.name);
  for (const auto& s : system_names) names.insert(s.name);
  names.insert("transparent");
  // 148 published names less 7 absent, plus 3 extra, 30 system names and "transparent". Since a
  // set drops duplicates, the total also proves that the tables do not overlap.
  ASSERT_EQ(names.size(), 175u);

  // Lower-case letters and the hyphen can turn one name into another; the capital, the digit and
  // the space occur in no name. The last two bytes are negative where char is signed, which would
  // upset a lookup that used the character as an index.
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz-A0 \x80\xff";
  int tried = 0;
  for (const std::string& n : names) {
    // A set, because different edits often give the same text, such as doubling a letter from
    // either side.
    std::set<std::string> variants;
    for (size_t i = 0; i < n.size(); ++i) {
      for (char c : alphabet) {
        std::string v = n;
        // When c equals the letter already there, v is the name itself, which the check below then
        // expects to be found.
        v[i] = c;
        variants.insert(v);
        // Inserts before position i, so appending at the end needs the separate line after the
        // loop.
        variants.insert(n.substr(0, i) + c + n.substr(i));
      }
      variants.insert(n.substr(0, i) + n.substr(i + 1));
    }
    variants.insert(n + "a");
    // Built with a count, since a literal "\0" would append nothing. A lookup that stopped at a
    // zero byte would accept this text as the plain name.
    variants.insert(n + std::string(1, '\0'));
    for (const std::string& v : variants) {
      color_v out;
      const bool found = lookup(v, out);
      // Membership decides, not the kind of edit. "gray" with its a changed to e is the known name
      // "grey", but the same change to "dimgray" gives "dimgrey", which the engine does not have.
      EXPECT_EQ(found, names.count(v) == 1) << '"' << v << '"';
      ++tried;
    }
  }
  // Guards against the loops running over too few variants and passing without having tested much.
  EXPECT_GT(tried, 100000);
}

// --- the value bridge ---------------------------------------------------------------------------

TEST(ColorValues, FromValue) {
  // Starts with a defined colour, so that the undefined result below can only come from
  // from_value.
  color_v c(gool::color(0x123456u));
  EXPECT_TRUE(c.from_value(tool::value()));
  EXPECT_TRUE(c.is_undefined());

  // A null carrying this unit is accepted and becomes the indirect colour with code 1, whereas the
  // ordinary null further down is refused.
  const tool::value null_inherit = tool::value::make_raw(tool::value::t_null, 0xFFFF, 0);
  EXPECT_TRUE(c.from_value(null_inherit));
  EXPECT_EQ(c.word(), 0x8000000000000001ull);

  EXPECT_TRUE(c.from_value(tool::value::make_color(0x80000000FF00000Dull)));
  // The word is taken over bit for bit, including the bits between the top bit and the code.
  EXPECT_EQ(c.word(), 0x80000000FF00000Dull);

  // Set again before each refused input: a failing from_value must not leave the old colour in
  // place but make it undefined.
  c = color_v(gool::color(0x10u));
  EXPECT_FALSE(c.from_value(tool::value::make_null()));
  EXPECT_TRUE(c.is_undefined());
  c = color_v(gool::color(0x10u));
  EXPECT_FALSE(c.from_value(tool::value(5)));
  EXPECT_TRUE(c.is_undefined());

  EXPECT_EQ(color_v(tool::value::make_color(0x7F030201u)).word(), 0x7F030201u);
  // Created only now, so it records nothing but the report about the current colour. The
  // constructor reports that case and still delivers the colour.
  dravin_test::report_recorder rec;
  EXPECT_TRUE(color_v(tool::value::make_color(0x8000000000000003ull)).is_current());
  EXPECT_TRUE(rec.only("!is_current()"));
  // The source is reported without a file extension.
  EXPECT_EQ(rec.reports()[0].file, "engine/gool/gool_color_text");
}

TEST(ColorValues, PrintColorValue) {
  // The temporary that owns the UTF-8 text lives until the end of the expression, long enough for
  // std::string to copy it.
  const auto text = [](const tool::value& v) { return std::string(tool::to_utf8(gool::print_color_value(v)).c_str()); };
  EXPECT_EQ(text(tool::value::make_color(packed(10, 20, 30))), "rgb(10,20,30)");
  EXPECT_EQ(text(tool::value::make_color(packed(10, 20, 30, 128))), "rgba(10,20,30,50%)");
  EXPECT_EQ(text(tool::value::make_color(0xFFFFFFFFull)), "transparent");
  // An undefined value and a value that is no colour, such as 1.5, both print as an empty text.
  EXPECT_EQ(text(tool::value()), "");
  EXPECT_EQ(text(tool::value(1.5)), "");
  // The value's own text form agrees for plain colours.
  const tool::value v = tool::value::make_color(packed(1, 2, 3, 64));
  // Compares the two routes with each other instead of with a literal. Alpha 64 is 64 * 100 / 255
  // = 25.1, so a difference in rounding between them would show here.
  EXPECT_EQ(text(v), std::string(tool::to_utf8(v.to_string()).c_str()));
}

}  // namespace
