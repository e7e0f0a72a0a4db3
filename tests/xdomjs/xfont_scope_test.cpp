// A document's @font-face faces are its own: a page that installs a face
// under a family name another document uses leaves that document's text
// in its own font, draws its own text in the face, shows the family as
// written, and takes the face with it when it goes. Laid out on the vector
// back end with the DejaVu fonts.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/gool/gool_application.h"
#include "engine/html/css/html_font_scope.h"
#include "tests/support/files.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"

namespace {

using dravin_test::script_page;

const char* mono_path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
// Ten narrow letters, which a monospaced face makes twice as wide.
std::string text(int px) {
  return "<span id=t style=\"font-family: 'DejaVu Sans'; font-size: " + std::to_string(px) + "px\">iiiiiiiiii</span>";
}

struct laid_out {
  // The page, with the face file served at "file:///app/mono.ttf".
  laid_out(const std::string& head, const std::string& face_bytes, int px) {
    tool::handle<dravin_test::test_view> view = new dravin_test::test_view();
    view->set_app(xgl::app_instance());
    view->resources["file:///app/mono.ttf"] = face_bytes;
    p = std::make_unique<script_page>(view, "<html><head>" + head + "</head><body>" + text(px) + "</body></html>");
    test::paint_view(p->v, surface, 400, 100);
  }
  double width() { return std::stod(p->eval("document.$('#t').getBoundingClientRect().width")); }
  std::unique_ptr<script_page> p;
  std::unique_ptr<test::xgl_surface> surface;
};

TEST(FontScope, AFaceServesOnlyTheDocumentThatLoadedIt) {
  const std::string mono = dravin_test::read_text_file(mono_path);
  if (mono.empty()) GTEST_SKIP() << mono_path << " is not installed";
  const double own = laid_out("", mono, 20).width();
  auto shadowing = std::make_unique<laid_out>(
      "<style>@font-face { font-family: 'DejaVu Sans'; src: url(file:///app/mono.ttf) }</style>", mono, 24);
  // the page that loaded the face draws in it: its monospaced letters are
  // wider than the installed family's would be at its size
  EXPECT_GT(shadowing->width(), own * 24 / 20 * 1.5) << own;
  // the family is shown as written
  EXPECT_EQ(shadowing->p->eval("document.$('#t').style.fontFamily"), "DejaVu Sans");
  // a document laid out after it, at a size no font was made for yet,
  // keeps the installed family
  EXPECT_NEAR(laid_out("", mono, 28).width(), own * 28 / 20, own * 0.1);
  // the face goes with its document
  html::document* d = shadowing->p->d;
  const tool::ustring scoped = html::document_font_families(d, tool::ustring(u"DejaVu Sans"));
  ASSERT_NE(scoped, tool::ustring(u"DejaVu Sans"));
  EXPECT_TRUE(xgl::app_instance()->has_memory_font_family(scoped));
  shadowing.reset();
  EXPECT_FALSE(xgl::app_instance()->has_memory_font_family(scoped));
}

}  // namespace
