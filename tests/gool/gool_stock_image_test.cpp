/*
 * Tests two families of vector images: stock images, which are shared objects looked up by name
 * and drawn from code, and boxed path icons, which are built anew from an inline spec or a
 * built-in list. Stock shapes are drawn into a recording graphics object, and the test then
 * searches its text log for the expected path, ellipse, rectangle and colour lines. Icon path data
 * is parsed into a recording path whose bounds are held against the icon's view box. Stock sizes
 * depend on the shared default resolution provider, so a test that changes its ppi has to reset
 * it.
 */
#include "engine/gool/gool_stock_image.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/gool/gool_path_image.h"
#include "engine/gool/gool_resolution.h"
#include "engine/gool/gool_resources.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::recording_graphics;
using gool::sizei;

// The result is null for an unknown name, and draw() uses it unchecked, so names given to draw()
// must exist.
gool::image* stock(const char* name) { return gool::stock_image::get(tool::make_slice(name)); }

// Draws the named stock image into the rectangle; returns the log.
std::vector<std::string> draw(const char* name, gool::rectf r, float width = -1) {
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  recording_graphics g(app);
  dravin_test::test_style style;
  // The default of -1 leaves the width that test_style starts with; 0 or more replaces it.
  if (width >= 0) style.width = width;
  // No element exists here. The pointer is the style's own address under another type, so code
  // that read it as a real element would be reading the fields of the style.
  g.current_element = reinterpret_cast<html::element*>(&style);
  g.current_style = &style;
  stock(name)->draw(&g, r, gool::recti(0, 0, 1, 1), 255);
  // Drawing must bring the depth back to 0 before the log is handed out.
  EXPECT_EQ(g.depth(), 0u);
  return g.log_lines;
}

// The whole line must match, but its place in the log and the number of times it occurs are not
// checked.
bool has(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

TEST(StockImage, NamesAndIdentity) {
  gool::image* a = stock("arrow-left");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(stock("arrow-left"), a);
  EXPECT_EQ(a->url, tool::string("stock:arrow-left"));
  EXPECT_EQ(a->class_name(), tool::make_slice("stock_image"));
  EXPECT_EQ(static_cast<gool::stock_image*>(stock("frame"))->id, 115);
  // Lookup takes the exact name: a prefix such as "arr", a capital letter, extra letters at the
  // end or a trailing space must each give null.
  for (const char* bad : {"arr", "Arrow-left", "arrow-left-hollowx", "disk ", ""})
    EXPECT_EQ(stock(bad), nullptr) << bad;
  EXPECT_TRUE(a->is_vector() && a->has_alpha() && a->is_valid());
  // Asked for a bitmap, a stock image hands back itself, still a vector; rendering into one is
  // refused with false.
  EXPECT_EQ(a->get_bitmap(nullptr, sizei(), 0).ptr(), a);
  EXPECT_FALSE(a->render_bitmap(nullptr, sizei(), 0));
}

// Pointers can be compared here because a name leads to the same object on each lookup. Mirroring
// swaps left and right, so "arrow-ne" becomes "arrow-nw" while "arrow-up" stays itself.
TEST(StockImage, MirrorsToTheOppositeDirection) {
  EXPECT_EQ(stock("arrow-left-hollow")->mirrored(), stock("arrow-right"));
  EXPECT_EQ(stock("chevron-left")->mirrored(), stock("chevron-right"));
  EXPECT_EQ(stock("arrow-ne")->mirrored(), stock("arrow-nw"));
  EXPECT_EQ(stock("arrow-up")->mirrored(), stock("arrow-up"));
  EXPECT_EQ(stock("disk")->transposed(), stock("disk"));
}

TEST(StockImage, SizesFollowTheScreenResolution) {
  gool::resolution_provider& screen = gool::default_resolution_provider();
  struct Case {
    const char* name;
    sizei at96, at192;
  };
  const Case cases[] = {
      {"arrow-left", sizei(4, 7), sizei(8, 14)},
      {"checkmark", sizei(7, 7), sizei(14, 14)},
      {"chevron-up-hollow", sizei(7, 6), sizei(14, 12)},
  };
  for (const Case& c : cases) EXPECT_EQ(stock(c.name)->dimension(), c.at96) << c.name;
  {
    // The recorder lives just for this block, around the set_ppi call that raises a report.
    dravin_test::report_recorder rec;  // the screen is not meant to be set
    screen.set_ppi(gool::geom::size_t<int>(192, 192));
  }
  // These are the same image objects as before the change, so dimension() has to follow the
  // current ppi and not keep its first answer: 4 x 7 at 96 becomes 8 x 14 at 192.
  for (const Case& c : cases) EXPECT_EQ(stock(c.name)->dimension(), c.at192) << c.name;
  // The provider outlives this test. Without the reset, later tests in the process would see sizes
  // for 192 ppi.
  screen.reset_ppi();
  EXPECT_EQ(stock("arrow-left")->dimension(), sizei(4, 7));
}

TEST(StockImage, Shapes) {
  // Filled: no outline by default, filled with the text colour.
  const auto left = draw("arrow-left", gool::rectf(0, 0, 6, 12));
  // The tip sits at half the height, 12 / 2 = 6, on the left edge. The path is both stroked and
  // filled; the outline stays invisible because its colour has alpha 0.
  EXPECT_TRUE(has(left, "draw_path stroke fill [P 0,6 6,0 6,12]"));
  EXPECT_TRUE(has(left, "stroke_color 0,0,0,0"));
  EXPECT_TRUE(has(left, "fill_color 0,0,255,255"));
  // Hollow: a 1px outline, no fill, the triangle inside the rectangle by
  // half the stroke.
  const auto hollow = draw("arrow-right-hollow", gool::rectf(0, 0, 6, 12));
  EXPECT_TRUE(has(hollow, "draw_path stroke [P 0.5,0.5 5.5,6 0.5,11.5]"));
  EXPECT_TRUE(has(hollow, "fill_color 0,0,0,0"));
  // The circle's 1px outline must stay inside the rectangle, so the radius is 5 - 0.5 = 4.5. The
  // disk has no visible outline and takes the full 5.
  EXPECT_TRUE(has(draw("circle", gool::rectf(0, 0, 10, 10)), "draw_ellipse 5,5 4.5,4.5 stroke fill"));
  EXPECT_TRUE(has(draw("disk", gool::rectf(0, 0, 10, 10)), "draw_ellipse 5,5 5,5 stroke fill"));
  // A stroke of width 2 moves each side in by 1, which leaves 10 - 2 = 8 for the width and height.
  EXPECT_TRUE(has(draw("block", gool::rectf(0, 0, 10, 10), 2), "draw_rect 1,1 8,8 stroke fill"));
  // The check mark on its grid: u = (7 - 1) / 3 = 2, one pixel up.
  EXPECT_TRUE(
      has(draw("checkmark", gool::rectf(0, 0, 7, 7)), "draw_path stroke fill [P 0,1 0,3 2,5 6,1 6,-1 2,3 0,1]"));
  // The six points form a V-shaped band: the lower edge runs 0,1 to 3,4 to 6,1 and the upper edge
  // 1,0 to 3,2 to 5,0, which makes it 2 deep at the centre.
  EXPECT_TRUE(has(draw("chevron-down", gool::rectf(0, 0, 6, 5)), "draw_path stroke fill [P 1,0 3,2 5,0 6,1 3,4 0,1]"));

  dravin_test::report_recorder rec;
  // The graphics pointer is null, so the call has to end in its report without drawing.
  stock("disk")->draw_expanded(nullptr, gool::expansion(), gool::recti(), gool::recti());
  EXPECT_TRUE(rec.only("false"));
}

TEST(Icons, InlineSpecs) {
  // An inline spec is four box numbers, a semicolon, then the path data, which is kept as text.
  tool::handle<gool::image> icon = gool::boxed_path_image::from_spec(tool::make_slice("0 0 24 24;M0 0 L24 24"));
  ASSERT_TRUE(icon);
  auto* b = static_cast<gool::boxed_path_image*>(icon.ptr());
  EXPECT_EQ(b->view_box, gool::recti(0, 0, 24, 24));
  EXPECT_EQ(b->text, tool::string("M0 0 L24 24"));
  // A box of two numbers is rejected as a whole. A spec that is neither inline nor a listed name
  // gives null as well.
  EXPECT_EQ(gool::boxed_path_image::from_spec(tool::make_slice("0 0;M0 0")), nullptr);
  EXPECT_EQ(gool::boxed_path_image::from_spec(tool::make_slice("no-such-icon")), nullptr);
}

// Every name of the built-in list, in the list's order.
const char* const icon_names[] = {
    "above",
    "align-center",
    "align-left",
    "align-right",
    "arrow-down",
    "arrow-left",
    "arrow-right",
    "arrow-up",
    "at",
    "attach",
    "audio-description",
    "audio",
    "ban",
    "bars",
    "below",
    "bold",
    "bookmark",
    "box-cross-o",
    "box-cross",
    "box-full",
    "box-minus-o",
    "box-minus",
    "box-plus-o",
    "box-plus",
    "box-tick-o",
    "box-tick",
    "box",
    "calendar",
    "cancel",
    "captions",
    "caret-down",
    "caret-up",
    "caret",
    "chapters",
    "chart-area",
    "chart-bar",
    "chart-line",
    "chart-pie",
    "chart-scatter",
    "chat",
    "clock",
    "cloud",
    "code",
    "cog",
    "columns",
    "contract",
    "copy",
    "delete",
    "difference",
    "down",
    "download",
    "drive",
    "edit",
    "expand",
    "external",
    "fail",
    "file",
    "flag",
    "folder",
    "grid",
    "group",
    "hash",
    "hd",
    "heart",
    "hide",
    "home",
    "i-asterisk",
    "i-bullet",
    "i-cross",
    "i-divide",
    "i-down",
    "i-equal",
    "i-left",
    "i-minus",
    "i-plus",
    "i-right",
    "i-tick",
    "i-up",
    "image",
    "indent",
    "info",
    "internal",
    "intersect",
    "italic",
    "justify-center",
    "justify-left",
    "justify-right",
    "landscape",
    "left",
    "link",
    "list",
    "lock",
    "mail",
    "matrix",
    "max",
    "menu",
    "microphone",
    "min",
    "minus",
    "move-alt",
    "move",
    "next",
    "opts-h",
    "opts-v",
    "outdent",
    "outline",
    "panel-left",
    "panel-right",
    "paragraph",
    "pass",
    "pause",
    "pipette",
    "play",
    "plus",
    "portrait",
    "power",
    "prev",
    "print",
    "radio-full",
    "radio-off",
    "radio-on",
    "redo",
    "refresh",
    "replay",
    "right",
    "rss",
    "scale-h",
    "scale-v",
    "scale",
    "search",
    "server",
    "share",
    "show",
    "shuffle",
    "sort-asc",
    "sort-desc",
    "star",
    "strikeout",
    "sub",
    "subtitles",
    "sup",
    "swap",
    "text-size",
    "text-unstyle",
    "text",
    "translate",
    "underline",
    "undo",
    "unite",
    "unknown",
    "up",
    "upload",
    "user",
    "video-camera",
    "video",
    "vol-high",
    "vol-low",
    "vol-mid",
    "vol-mute",
    "warn",
    "web",
    "wifi",
    "zoom-in",
    "zoom-out",
    "drag-grip",
    "tag",
    "book",
    "list-ol",
    "list-ul",
    "list-check",
    "list-dl",
    "quote",
    "table",
    "delete-column",
    "delete-row",
    "insert-column-after",
    "insert-column-before",
    "insert-row-after",
    "insert-row-before",
    "merge-cells",
    "split-cells",
    "cut",
    "paste",
    "unlink",
    "line-break",
    "save",
    "save-as",
    "window-minimize",
    "window-maximize",
    "window-restore",
    "window-close",
};

TEST(Icons, BuiltInListHasEveryIconInOrder) {
  // Adding or removing an icon means changing the array, this count and the two other uses of 191
  // below.
  static_assert(sizeof(icon_names) / sizeof(icon_names[0]) == 191);
  const tool::slice<uint8_t> bytes = gool::builtin_resource(gool::icon_list_resource);
  // The bytes are copied by their length, so the resource needs no terminating zero.
  std::istringstream lines(std::string(reinterpret_cast<const char*>(bytes.start), bytes.length));
  std::string line;
  size_t i = 0;
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  while (std::getline(lines, line)) {
    // This has to be an ASSERT: if the resource had more lines than the array, going on would read
    // past the end of icon_names.
    ASSERT_LT(i, 191u);
    // The name is the part of the line before the first semicolon. Comparing by index makes two
    // swapped entries fail, not just a missing one.
    EXPECT_EQ(line.substr(0, line.find(';')), icon_names[i]);
    // Each icon's path data parses whole.
    tool::handle<gool::image> icon = gool::boxed_path_image::from_icon_list(tool::make_slice(icon_names[i]));
    ASSERT_TRUE(icon) << icon_names[i];
    auto* b = static_cast<gool::boxed_path_image*>(icon.ptr());
    dravin_test::recording_path p;
    gool::parse_path_data(&p, b->text.chars(), gool::sizef(b->view_box.size()), gool::pointf());
    EXPECT_FALSE(p.is_empty()) << icon_names[i];
    const gool::rectf bounds = p.bounds();
    // The path may overshoot its view box by at most one box unit on each side, which leaves room
    // for curves and rounding but catches a box paired with the wrong path.
    EXPECT_GE(bounds.p1.x, float(b->view_box.p1.x) - 1) << icon_names[i];
    EXPECT_LE(bounds.p2.x, float(b->view_box.p2.x) + 1) << icon_names[i];
    EXPECT_GE(bounds.p1.y, float(b->view_box.p1.y) - 1) << icon_names[i];
    EXPECT_LE(bounds.p2.y, float(b->view_box.p2.y) + 1) << icon_names[i];
    ++i;
  }
  // The loop also ends cleanly on a list that is too short, so the total is checked here.
  EXPECT_EQ(i, 191u);
}

TEST(Icons, NamedIconsAreNewObjectsWithTheirBoxes) {
  tool::handle<gool::image> a = gool::boxed_path_image::from_icon_list(tool::make_slice("arrow-up"));
  tool::handle<gool::image> b = gool::boxed_path_image::from_spec(tool::make_slice("arrow-up"));
  ASSERT_TRUE(a && b);
  // Unlike stock images, each call makes its own object. Both routes still reach the same list
  // entry, so the path text is equal.
  EXPECT_NE(a.ptr(), b.ptr());
  EXPECT_EQ(static_cast<gool::boxed_path_image*>(a.ptr())->text, static_cast<gool::boxed_path_image*>(b.ptr())->text);
  struct Case {
    const char* name;
    gool::recti box;
  };
  // None of these boxes starts at 0,0: "copy" begins at -4,-4 and "save" at -20,76. The origin
  // must therefore be kept along with the size.
  const Case cases[] = {
      {"copy", gool::recti(-4, -4, 44, 44)},
      {"save", gool::recti(-20, 76, 980, 1076)},
      {"tag", gool::recti(-60, 36, 1020, 1116)},
      {"opts-v", gool::recti(-90, -50, 390, 530)},
  };
  for (const Case& c : cases) {
    tool::handle<gool::image> icon = gool::boxed_path_image::from_icon_list(tool::make_slice(c.name));
    ASSERT_TRUE(icon) << c.name;
    EXPECT_EQ(static_cast<gool::boxed_path_image*>(icon.ptr())->view_box, c.box) << c.name;
  }
  EXPECT_EQ(gool::boxed_path_image::from_icon_list(tool::make_slice("no-such-icon")), nullptr);
}

}  // namespace
