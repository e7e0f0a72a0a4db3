// SVG files as images: the reader (signature, name, diagnostic, the
// requesting node), the image's renderings (sizes, hosts and their
// colours, the ring of eight, fragments, resolution, bounds) and the
// pictures of files drawn as img and background-image against an
// independent renderer's at the same size.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/html/layout/html_svg_budget.h"
#include "engine/html/layout/html_svg_decoder.h"
#include "engine/html/layout/html_svg_image.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/files.h"
#include "tests/support/picture_compare.h"
#include "tests/support/view_painting.h"

namespace {

// Debug output captured while in scope.
struct captured_output {
  // The text is built from a pointer and a length, so a message with an embedded NUL is kept whole
  // here.
  struct line {
    uint32_t subsystem, severity;
    std::u16string text;
  };
  std::vector<line> lines;
  void* old_param = nullptr;
  tool::debug_output_func old = nullptr;
  captured_output() {
    // The previous hook is read before the new one is set. Read afterwards, it would be this
    // object's own hook, and the destructor would leave a pointer to a dead object installed.
    old = tool::get_debug_output(&old_param);
    // The lambda captures nothing, so it converts to a plain function pointer, and the object
    // travels as the parameter p. The object must therefore stay at its address while it is in
    // scope. The earlier hook hears nothing during that time.
    tool::set_debug_output(this, [](void* p, uint32_t sub, uint32_t sev, const char16_t* t, uint32_t n) {
      static_cast<captured_output*>(p)->lines.push_back({sub, sev, std::u16string(t, n)});
    });
  }
  ~captured_output() { tool::set_debug_output(old_param, old); }
  // The reader's lines (styles of the documents write lines of their own).
  std::vector<line> about_svg_files() const {
    std::vector<line> out;
    for (const line& l : lines)
      if (l.text.find(u"svg file <") == 0) out.push_back(l);
    return out;
  }
  // Lines are joined with nothing between them, so a match at position 0 means the first reported
  // line. Each passes through c_str(), so a raw NUL in a message would cut it here; the escape
  // test relies on seeing the full text.
  std::string all() const {
    std::string s;
    for (const line& l : about_svg_files()) s += tool::string(tool::ustring(l.text.c_str())).c_str();
    return s;
  }
};

// The length is taken from size() and not from a terminator, so a NUL inside the string still
// counts as data.
tool::slice<uint8_t> svg_bytes_of(const std::string& s) {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
}

// A comment that fills the markup up to `at` bytes.
std::string svg_padded(const std::string& head, size_t at) {
  // The 3 in the loop reserves room for the closing mark, so whatever is appended next starts
  // exactly at offset `at`. With the 21-byte XML declaration and 300: 25 bytes after the opening
  // mark, 272 fillers up to 297, then the close ends at 300. If head and marks are already longer
  // than `at`, the result is simply longer.
  std::string s = head + "<!--";
  while (s.size() + 3 < at) s += 'x';
  return s + "-->";
}

// A 20 x 10 picture in two halves: the left square names no fill and so shows the host's colour,
// the right one is always blue. The group "half" draws nothing itself; its viewBox covers the
// right square, so a fragment of that name is 10 x 10 and blue.
const char* const square =
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
    "<rect id='left' x='0' y='0' width='10' height='10'/>"
    "<rect id='right' x='10' y='0' width='10' height='10' fill='rgb(0,0,255)'/>"
    "<g id='half' viewBox='10 0 10 10'/></svg>";

// A shown page whose three paragraphs serve as hosts for the images: "a" fills red, "b" green and
// "c" sets no fill of its own. The page is never painted by these tests; images are loaded
// directly and rendered for a host chosen by hand.
struct SvgImage : ::testing::Test {
  tool::handle<html::headless_view> v;
  std::unique_ptr<test::xgl_surface> surface;

  void SetUp() override {
    v = new html::headless_view(html::sizei(200, 100));
    v->set_app(xgl::app_instance());
    const std::string page =
        "<html><body><p id=a style='fill:rgb(255,0,0)'>a</p>"
        "<p id=b style='fill:rgb(0,128,0)'>b</p><p id=c>c</p></body></html>";
    ASSERT_TRUE(v->load_document_bytes(svg_bytes_of(page), tool::string("file:///site/page.htm")));
    // Since nothing lays out or paints the page, the styles are resolved here, so that the hosts
    // have their fill colours when an image is rendered for them.
    v->doc()->ensure_subtree_styles(v);
  }
  void TearDown() override { test::close_view_page(v.ptr()); }
  html::element* el(const char* id) { return v->doc()->find_by_id(tool::ustring(tool::string(id))); }
  // The context is the requesting node as an untyped pointer; null stands for a request without a
  // node.
  tool::handle<gool::image> load(const std::string& data, const char* url, void* context) {
    return gool::image::load(svg_bytes_of(data), tool::string(url), context);
  }
  // An unchecked cast, valid only for an image the SVG reader made. Callers assert that the load
  // succeeded first.
  html::svg_image* svg(gool::image* img) { return static_cast<html::svg_image*>(img); }
  // A graphics of the back end that draws for the element.
  tool::handle<gool::graphics> painting_for(html::element* host) {
    // Each call replaces the surface member, but the returned handle holds the graphics itself. A
    // test can thus keep two hosts' graphics side by side and go back to the first.
    surface.reset(new test::xgl_surface(64, 64));
    surface->gfx->current_element = host;
    return surface->gfx.ptr();
  }
  // Pixels are stored row by row: (5, 5) of a bitmap 20 wide is index 105. Nothing checks the type
  // or the bounds, so the image must be a non-null bitmap and the point inside it.
  static gool::argb pixel(gool::image* img, int x, int y) {
    auto* b = static_cast<gool::bitmap*>(img);
    return b->pixels().ptr[y * b->dimension().x + x];
  }
};

// Each row is one load judged on two separate results, the image and the diagnostic. They are
// independent: a file can be reported and still load, or be declined in silence.
TEST_F(SvgImage, TheReaderTakesSvgDataForANodeOfAView) {
  const std::string svg = "<svg width='8' height='8'><rect width='8' height='8'/></svg>";
  const std::string late = svg_padded("<?xml version='1.0'?>", 300) + svg;
  const std::string doctype =
      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" + svg;
  // NUL and ESC inside the comment that pushes the signature back.
  std::string control = svg_padded("\xEF\xBB\xBF<?xml?>", 300) + svg;
  // Offsets 14 and 15 are the first two filler characters: 3 bytes of byte order mark, 7 of the
  // declaration and 4 of the comment's opening come before them. Overwriting them keeps the
  // length, so the signature stays at 300.
  control[14] = '\0';
  control[15] = '\x1b';
  tool::handle<html::document> unshown = new html::document(tool::string("file:///x/page.htm"), html::tag_id(0));
  struct row {
    std::string data;
    const char* url;
    int context;  // 0 none, 1 the shown document, 2 a document no view shows
    bool image;
    bool diagnostic;
    const char* why;
  } rows[] = {
      {svg, "http://site/a.png", 1, true, false, "the signature within 256 bytes: the name does not matter"},
      {late, "http://site/a.svg", 1, true, true, "at byte 300 in a .svg file: reported, then found within 1024"},
      {late, "http://site/a.xml", 1, false, false, "at byte 300 in a .xml file: nothing, silently"},
      {svg, "http://site/A.SVG", 1, true, false, "upper-case SVG with the signature loads"},
      {late, "http://site/A.SVG", 1, false, false, "upper-case SVG is not the extension svg"},
      {late, "http://site/a.svg?v=2", 1, true, true, "a query after .svg keeps the extension"},
      {"<html><body>" + svg + "</body></html>", "http://site/a.svg", 1, false, false,
       "the signature under an html first tag"},
      {doctype, "http://site/a.png", 1, true, false, "the SVG 1.1 doctype decides"},
      {svg, "http://site/a.svg", 2, false, false, "a node no view shows"},
      {svg, "http://site/a.svg", 0, false, false, "the API's image load passes no node"},
      {svg_padded("", 1100) + svg, "http://site/a.svg", 1, false, true, "beyond 1024 bytes: reported and declined"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // A fresh capture for each row, set up before the load, so that lines of one row cannot
    // satisfy the next.
    captured_output out;
    void* context = r.context == 1 ? static_cast<void*>(v->doc()) : r.context == 2 ? unshown.ptr() : nullptr;
    tool::handle<gool::image> img = load(r.data, r.url, context);
    EXPECT_EQ(bool(img), r.image);
    if (img) {
      EXPECT_TRUE(img->is_vector());
      EXPECT_EQ(img->format, gool::IMAGE_SVG);
      EXPECT_EQ(img->dimension(), gool::sizei(8, 8));
    }
    const std::vector<captured_output::line> said = out.about_svg_files();
    EXPECT_EQ(!said.empty(), r.diagnostic);
    if (r.diagnostic) {
      // Exactly one line is expected, also where the file is found in the longer search after the
      // report.
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].subsystem, 0u);
      EXPECT_EQ(said[0].severity, 1u);
      EXPECT_NE(out.all().find(std::string("svg file <") + r.url +
                               "> does not contain '<svg ' in first 256 bytes\n"
                               "file preambula(256):"),
                std::string::npos)
          << out.all();
    }
  }
  // Control bytes of the preamble are escaped, so NUL cuts nothing and
  // escapes reach no terminal; the text runs to the end of the 256 bytes.
  captured_output out;
  // (The markup scanner ends at NUL, so the file is not an image either.)
  EXPECT_FALSE(load(control, "http://site/c.svg", v->doc()));
  const std::string text = out.all();
  // The backslashes are doubled, so this looks for the escaped text and not for the bytes
  // themselves.
  EXPECT_NE(text.find("\\xef\\xbb\\xbf<?xml?><!--\\x00\\x1bxxx"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // The filler runs up to offset 297, so a cut at 256 falls inside it and the last characters
  // before the newline must be filler.
  EXPECT_EQ(text.substr(text.size() - 4), "xxx\n") << "256 bytes of the comment, nothing cut";
}

TEST_F(SvgImage, AnImageRunsNoScript) {
  const std::string data =
      "<svg width='8' height='8'><script>document.title='ran'</script>"
      "<rect width='8' height='8' onclick='x()'/></svg>";
  tool::handle<gool::image> img = load(data, "http://site/s.svg", v->doc());
  ASSERT_TRUE(img);
  // The script's own effect is not looked for; the test checks that the image's document has
  // scripting switched off and no host to run it.
  html::svg_document* d = svg(img)->document;
  EXPECT_FALSE(d->scripts_enabled);
  EXPECT_FALSE(d->script_host);
  EXPECT_EQ(d->get_view(), v.ptr()) << "bound to the requester's view";
}

// The test goes through one image's ring in order, and later counts depend on earlier calls. The
// handles red and green are held to the end, which keeps their bitmaps alive, so comparing
// addresses tells a kept rendering from a new one.
TEST_F(SvgImage, RenderingsAreKeptBySizeAndHostStyle) {
  tool::handle<gool::image> img = load(square, "http://site/sq.svg", v->doc());
  ASSERT_TRUE(img);
  html::svg_image* s = svg(img);
  EXPECT_EQ(img->dimension(), gool::sizei(20, 10));

  // Two hosts of different fill colours: two renderings, each in its
  // host's colour where the file leaves the fill to them.
  tool::handle<gool::graphics> ga = painting_for(el("a"));
  tool::handle<gool::image> red = img->get_bitmap(ga, gool::sizei(20, 10), 0);
  tool::handle<gool::graphics> gb = painting_for(el("b"));
  tool::handle<gool::image> green = img->get_bitmap(gb, gool::sizei(20, 10), 0);
  ASSERT_TRUE(red && green);
  EXPECT_NE(red.ptr(), green.ptr());
  EXPECT_EQ(s->ring.count(), 2);
  EXPECT_EQ(pixel(red, 5, 5).r, 255);
  EXPECT_EQ(pixel(red, 5, 5).g, 0);
  EXPECT_EQ(pixel(green, 5, 5).g, 128);
  EXPECT_EQ(pixel(green, 15, 5).b, 255) << "the file's own fill stays";
  EXPECT_EQ(pixel(red, 15, 5).b, 255);
  // This hit also sets up the replacement check below: red is now the entry used last, yet it is
  // the one that goes, because age counts from the rendering and not from the last use.
  EXPECT_EQ(img->get_bitmap(ga, gool::sizei(20, 10), 0).ptr(), red.ptr()) << "the first host hits its entry";
  EXPECT_FALSE(svg(img)->document->owner.ptr()) << "the document hangs off its host only while it renders";

  // A ninth key replaces the oldest.
  for (int w = 21; w <= 27; ++w) ASSERT_TRUE(img->get_bitmap(gb, gool::sizei(w, 10), 0));
  // Two renderings at width 20 and seven at widths 21 to 27 make nine keys for eight places, so
  // the first one, red, has been replaced.
  EXPECT_EQ(s->ring.count(), 8);
  EXPECT_EQ(img->get_bitmap(gb, gool::sizei(20, 10), 0).ptr(), green.ptr()) << "the second entry is still held";
  // Asking for red's key again renders it anew, which also makes host "a" the last one rendered
  // for. The check without a host further down relies on that.
  EXPECT_NE(img->get_bitmap(ga, gool::sizei(20, 10), 0).ptr(), red.ptr()) << "the oldest went";
  img->drop_cache();
  EXPECT_EQ(s->ring.count(), 0);

  // Sizes that make no bitmap, and drawing outside element painting.
  struct size_row {
    // The last two rows separate the limits: 30000 x 10 is only 300000 pixels and fails by its
    // side, while 20000 x 20000 is 400 million and fails by its area.
    gool::sizei size;
    const char* why;
  } none[] = {{{0, 10}, "empty"},
              {{10, -1}, "negative"},
              {{30000, 10}, "a side beyond the decoding limit"},
              {{20000, 20000}, "more pixels than the decoding limit"}};
  for (const size_row& r : none) {
    SCOPED_TRACE(r.why);
    EXPECT_FALSE(img->get_bitmap(ga, r.size, 0));
    tool::handle<gool::image> left = img->get_fragment(tool::make_slice("left"));
    EXPECT_FALSE(left->get_bitmap(ga, r.size, 0));
  }
  tool::handle<gool::image> once = img->get_bitmap(nullptr, gool::sizei(20, 10), 0);
  tool::handle<gool::image> twice = img->get_bitmap(nullptr, gool::sizei(20, 10), 0);
  ASSERT_TRUE(once && twice);
  EXPECT_NE(once.ptr(), twice.ptr()) << "no host: rendered every time";
  EXPECT_EQ(s->ring.count(), 0) << "and never kept";
  EXPECT_EQ(pixel(once, 5, 5).to_color(), pixel(red, 5, 5).to_color()) << "the last host's colours stay";
  // A newly loaded image is needed for this check, because the first one already carries a host's
  // colours.
  tool::handle<gool::image> fresh = load(square, "http://site/sq.svg", v->doc());
  tool::handle<gool::image> plain = fresh->get_bitmap(nullptr, gool::sizei(20, 10), 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(pixel(plain, 5, 5).a, 255);
  EXPECT_EQ(pixel(plain, 5, 5).r, 0) << "a file never drawn for a host keeps its default fill";

  // 0.9 x 10 truncates to an empty width: nothing is drawn or kept.
  surface.reset(new test::xgl_surface(20, 20));
  // The new surface has a new graphics, so the host must be set again.
  surface->gfx->current_element = el("a");
  img->draw(surface->gfx, gool::rectf(0, 0, 0.9f, 10), gool::recti(0, 0, 20, 10), 255);
  EXPECT_EQ(surface->pixel(0, 5).a, 0);
  EXPECT_EQ(s->ring.count(), 0);
  // Were the 1 x 1 source rectangle honoured, its single pixel from the left square would be
  // stretched over the target and (15, 5) would be red.
  img->draw(surface->gfx, gool::rectf(0, 0, 20, 10), gool::recti(0, 0, 1, 1), 255);
  EXPECT_EQ(surface->pixel(15, 5).b, 255) << "the source rectangle is not used: the whole file is drawn";
}

// Compares three images from one file: a fragment that matches, one that does not, and the whole.
// Host "c" has no fill of its own, so the expected blue can only come from the file.
TEST_F(SvgImage, FragmentsShowOneElementAndKeepTheirOwnRing) {
  tool::handle<gool::image> img = load(square, "http://site/sq.svg", v->doc());
  ASSERT_TRUE(img);
  tool::handle<gool::image> half = img->get_fragment(tool::make_slice("half"));
  tool::handle<gool::image> unmatched = img->get_fragment(tool::make_slice("nothing"));
  ASSERT_NE(half.ptr(), img.ptr());
  EXPECT_EQ(half->get_fragment(tool::make_slice("x")), half.ptr()) << "a fragment of a fragment is itself";
  EXPECT_EQ(half->dimension(), gool::sizei(10, 10));
  EXPECT_EQ(unmatched->dimension(), gool::sizei(20, 10)) << "an unmatched name keeps the whole document";
  tool::handle<gool::graphics> ga = painting_for(el("c"));
  tool::handle<gool::image> h = half->get_bitmap(ga, gool::sizei(10, 10), 0);
  tool::handle<gool::image> u = unmatched->get_bitmap(ga, gool::sizei(20, 10), 0);
  tool::handle<gool::image> whole = img->get_bitmap(ga, gool::sizei(20, 10), 0);
  ASSERT_TRUE(h && u && whole);
  EXPECT_EQ(pixel(h, 5, 5).b, 255) << "the fragment's viewbox is the right square";
  // One point in each square, so an unmatched fragment that showed only half of the picture would
  // fail.
  for (int x : {5, 15}) EXPECT_EQ(pixel(u, x, 5).to_color(), pixel(whole, x, 5).to_color()) << x;
  EXPECT_EQ(static_cast<html::svg_image*>(half.ptr())->ring.count(), 1);
  EXPECT_EQ(half->get_bitmap(ga, gool::sizei(10, 10), 0).ptr(), h.ptr());
  // The whole image was rendered once. The two fragments rendered as well, and would raise this
  // count if they shared its ring.
  EXPECT_EQ(svg(img)->ring.count(), 1) << "the whole image's ring is its own";
}

TEST_F(SvgImage, NaturalSizesFollowTheResolutionButFragmentsDoNot) {
  // 144 dots per inch is 1.5 times the CSS reference of 96, so 20 x 10 becomes 30 x 15. The
  // fragment's size comes from its viewBox and stays 10 x 10.
  v->set_ppi(gool::sizei(144, 144));
  tool::handle<gool::image> img = load(square, "http://site/sq.svg", v->doc());
  ASSERT_TRUE(img);
  EXPECT_EQ(img->dimension(), gool::sizei(30, 15));
  tool::handle<gool::image> half = img->get_fragment(tool::make_slice("half"));
  EXPECT_EQ(half->dimension(), gool::sizei(10, 10));
  // A file whose size is beyond any int saturates.
  tool::handle<gool::image> huge =
      load("<svg width='1e30' height='10' viewBox='0 0 1e30 10'/>", "http://site/h.svg", v->doc());
  ASSERT_TRUE(huge);
  // Converting a floating value beyond int's range is undefined in C++, so the size has to be
  // limited before the conversion.
  EXPECT_EQ(huge->dimension().x, INT_MAX);
  EXPECT_FALSE(huge->get_bitmap(nullptr, huge->dimension(), 0)) << "and is never rendered at that size";
}

// A file of more elements than an image keeps: the elements past the
// bound are cut when it is read, once reported with the file's name.
TEST_F(SvgImage, AFileKeepsItsFirstElementsUpToTheBound) {
  const uint32_t most = html::svg_budget::max_image_elements;
  // With most - 3 rectangles the file has exactly `most` elements and nothing is cut. With most -
  // 1 the group is number `most`, "last" is the first one beyond it and "tail" the second, so both
  // are missing.
  struct row {
    uint32_t plain;  // rectangles before the group
    bool cut;
  } rows[] = {{most - 3, false}, {most - 1, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.plain);
    // Below the root: the plain rectangles, a group holding "last", and
    // "tail" after the group, plain + 3 elements. Past the bound, "last"
    // is the first element cut and "tail" goes with it.
    std::string data = "<svg width='8' height='8'>";
    for (uint32_t i = 0; i < r.plain; ++i) data += "<rect width='1' height='1'/>";
    data += "<g><rect id='last' width='8' height='8'/></g><rect id='tail'/></svg>";
    captured_output out;
    tool::handle<gool::image> img = load(data, "http://site/many.svg", v->doc());
    ASSERT_TRUE(img);
    html::svg_document* d = svg(img)->document;
    uint32_t n = 0;
    // Counts the elements below the root in document order without recursion: down to a first
    // child if there is one, otherwise up until an ancestor has a next sibling. Here that goes
    // from "last" up to the group and on to "tail".
    for (html::element* e = d->first_element_child(); e;) {
      ++n;
      if (html::element* c = e->first_element_child()) {
        e = c;
        continue;
      }
      while (e && e != d && !e->next_element_sibling()) e = e->parent_element();
      // Climbing may end at the document itself, which is not counted and must not be left through
      // a sibling of its own; the walk ends there.
      e = e && e != d ? e->next_element_sibling() : nullptr;
    }
    EXPECT_EQ(n, r.cut ? most : r.plain + 3);
    EXPECT_EQ(d->find_by_id(u"last") == nullptr, r.cut);
    EXPECT_EQ(d->find_by_id(u"tail") == nullptr, r.cut);
    EXPECT_EQ(out.all().find("svg file <http://site/many.svg> has more than " + std::to_string(most) + " elements") !=
                  std::string::npos,
              r.cut)
        << out.all();
  }
  // The memory bound holds while a file is read too: a path past it (arcs
  // of up to four curves each, 100 bytes) is not built, nor anything after
  // it, and the file is named once.
  std::string data = "<svg width='8' height='8'><rect id='first' width='8' height='8'/><path d='M0 0";
  // The comparison includes the limit, so there is one arc more than fits. With a bound of 1050
  // bytes it would run from 0 to 10: 11 arcs, 1100 bytes.
  for (uint64_t i = 0; i <= html::svg_budget::max_bytes / 100; ++i) data += " a1 1 0 0 0 0 0";
  data += "'/><rect id='tail'/><rect/></svg>";
  captured_output out;
  tool::handle<gool::image> img = load(data, "http://site/long.svg", v->doc());
  ASSERT_TRUE(img);
  html::svg_document* d = svg(img)->document;
  // The path, "tail" and the unnamed rectangle are all gone; what came before the path stays and
  // can still be drawn.
  EXPECT_EQ(d->children.size(), 1);
  EXPECT_TRUE(d->find_by_id(u"first"));
  EXPECT_FALSE(d->find_by_id(u"tail"));
  EXPECT_TRUE(img->get_bitmap(painting_for(el("a")), gool::sizei(8, 8), 0));
  const std::string said = "svg file <http://site/long.svg> needs more than 128 MB";
  EXPECT_EQ(out.all().find(said), 0u) << out.all().substr(0, 2000);
  // The search starts after the match at 0, so a second report of the same file would be found.
  EXPECT_EQ(out.all().find(said, 1), std::string::npos) << out.all().substr(0, 2000);
}

// A view that decodes off its thread: an img's SVG file is read by the
// decoder's worker while the page goes on; its picture arrives with a
// later pump, and a page that goes first drops it.
TEST(SvgImageOffThread, TheFileArrivesWithALaterPumpAndAGonePageDropsIt) {
  const std::string dir = dravin_test::temp_dir("svg_off_thread");
  ASSERT_TRUE(dravin_test::write_text_file(
      dir + "/pic.svg", "<svg width='20' height='10'><rect width='20' height='10' fill='rgb(255,0,0)'/></svg>"));
  // Here the svg element lies under an html tag, so the worker has a file to decline as well as
  // one to read.
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/not.svg", "<html><body><svg/></body></html>"));
  ASSERT_TRUE(dravin_test::write_text_file(
      dir + "/page.html", "<html><body style='margin:0'><img src='pic.svg'><img src='not.svg' alt=x></body></html>"));
  // Opens the page anew for each scenario. Off-thread decoding is switched on before the load and
  // the first paint, so that the requests made by layout already go to the worker.
  auto open = [&] {
    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(40, 20));
    v->set_app(xgl::app_instance());
    v->off_thread_decodes = true;
    v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
    EXPECT_TRUE(v->load_file("page.html"));
    // The first layout asks for the pictures.
    std::unique_ptr<test::xgl_surface> surface;
    test::paint_view(v.ptr(), surface, 40, 20);
    return v;
  };
  // Finds a record by a part of its key and returns null if none matches. The pointer is a bare
  // one into the document's table, so it is not used once the page is closed.
  auto record = [](html::headless_view* v, const char* name) -> html::image_rec* {
    html::document* d = v->doc();
    for (int i = 0; i < d->images.size(); ++i)
      if (std::string(d->images.key(i).c_str()).find(name) != std::string::npos) return d->images.value(i);
    return nullptr;
  };

  tool::handle<html::headless_view> v = open();
  html::image_rec* pic = record(v, "pic.svg");
  html::image_rec* other = record(v, "not.svg");
  ASSERT_TRUE(pic && other);
  EXPECT_TRUE(pic->pending);
  EXPECT_FALSE(pic->img) << "nothing is read on the view's thread";
  // Waiting here makes the result certain: without it the pump could run before the worker is done
  // and deliver nothing.
  html::wait_for_svg_decodes();
  EXPECT_TRUE(pic->pending) << "the result waits for the view's thread";
  v->pump();
  EXPECT_FALSE(pic->pending);
  ASSERT_TRUE(pic->img);
  EXPECT_EQ(pic->img->format, gool::IMAGE_SVG);
  EXPECT_EQ(pic->img->dimension(), gool::sizei(20, 10));
  // A declined file ends like a read one, no longer pending; only the empty image tells it apart.
  EXPECT_FALSE(other->pending);
  EXPECT_FALSE(other->img) << "markup that is no SVG is a broken image, as when read at once";
  EXPECT_EQ(static_cast<html::svg_image*>(pic->img.ptr())->document->get_view(), v.ptr());
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, 40, 20);
  EXPECT_EQ(surface->pixel(5, 5).r, 255);
  EXPECT_EQ(surface->pixel(5, 5).g, 0);
  test::close_view_page(v.ptr());

  // The page goes before the worker is done, then the view: the results
  // find no record to fill.
  v = open();
  // Neither of the two scenarios from here on expects a value; getting through them is the test.
  // In the first the page is closed but the view still pumps; in the second the view itself is
  // released, so no pump can follow.
  test::close_view_page(v.ptr());
  html::wait_for_svg_decodes();
  v->pump();
  v = open();
  v = nullptr;
  html::wait_for_svg_decodes();
}

// --- pictures --------------------------------------------------------------------------------
std::string image_corpus_dir() {
  // Without the variable the path is relative, and the test must be started in the source
  // directory.
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/svg_pictures";
}

// The file is a name without its extension; size is both the width and the height in pixels.
struct picture_case {
  const char* file;
  int size;
  bool background;
};

class SvgAsImage : public ::testing::TestWithParam<picture_case> {};

// Draws one corpus file through a real page, as an img or as a background, and compares the result
// with the stored picture. Both ways are held to the same reference, so they must also agree with
// each other.
TEST_P(SvgAsImage, MatchesTheIndependentRendererAtItsSize) {
  const picture_case c = GetParam();
  const std::string name = c.file;
  const std::string dir = dravin_test::temp_dir("svg_as_image");
  // The file is copied beside the page, where its relative URL is looked up through the view's
  // fixture folder.
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/" + name + ".svg",
                                           dravin_test::read_text_file(image_corpus_dir() + "/" + name + ".svg")));
  const std::string n = std::to_string(c.size) + "px";
  const std::string page = c.background
                               ? "<html><body style='margin:0; background:white'><div style='width:" + n +
                                     "; height:" + n + "; background: url(" + name +
                                     ".svg) no-repeat; background-size:" + n + " " + n + "'></div></body></html>"
                               : "<html><body style='margin:0; background:white'><img src='" + name +
                                     ".svg' style='width:" + n + "; height:" + n + "; display:block'></body></html>";
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/page.html", page));
  // The view is exactly as large as the picture, so every pixel of the surface takes part in the
  // comparison.
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(c.size, c.size));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  ASSERT_TRUE(v->load_file("page.html"));
  v->pump();
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, c.size, c.size);
  const std::string shot = surface->write_png("svg_image_" + name + "_" + n + (c.background ? "_bg" : ""));
  // Alpha is dropped on the way to three bytes a pixel; the page's white background lies behind
  // the picture.
  dravin_test::rgb_picture got(c.size, c.size);
  for (int y = 0; y < c.size; ++y)
    for (int x = 0; x < c.size; ++x) {
      const gool::argb p = surface->pixel(x, y);
      uint8_t* o = got.at(x, y);
      o[0] = p.r, o[1] = p.g, o[2] = p.b;
    }
  const dravin_test::rgb_picture want =
      dravin_test::read_png(image_corpus_dir() + "/sized/" + name + "_" + std::to_string(c.size) + ".png");
  ASSERT_TRUE(want.ok());
  // A picture of a single colour means that only the page was painted. This is caught before the
  // comparison, which would report it less clearly.
  ASSERT_FALSE(got.uniform()) << "the image drew nothing: " << shot;
  const dravin_test::picture_difference d = dravin_test::compare_with_renderer(got, want, shot);
  EXPECT_TRUE(d.matches) << name << ": " << d.describe() << " (engine " << shot << ")";
  test::close_view_page(v.ptr());
}

// Seven files in two sizes and two ways give 28 cases. Adding a file or a size needs a stored
// picture for each new pair, named like arcs_64.png.
std::vector<picture_case> picture_cases() {
  std::vector<picture_case> out;
  for (const char* f : {"arcs", "evenodd", "gradients", "groups", "reuse", "shapes", "strokes"})
    for (int size : {64, 128})
      for (bool bg : {false, true}) out.push_back({f, size, bg});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Corpus, SvgAsImage, ::testing::ValuesIn(picture_cases()),
                         [](const ::testing::TestParamInfo<picture_case>& i) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, as in arcs_64_background, so a corpus file with a hyphen
                           // in its name would not work here.
                           return std::string(i.param.file) + "_" + std::to_string(i.param.size) +
                                  (i.param.background ? "_background" : "_img");
                         });

}  // namespace
