// A family list as authors write it ("Foo", Georgia, serif) tries each
// family in turn and the generic family last: a name counts only when a
// face is installed under it or the configuration binds a face to it as a
// stand-in, never when fontconfig would merely fall back to the face of
// its kind. A generic family stands for its list of well-known families,
// then for fontconfig's own choice of a face for the name. fontconfig runs
// on a configuration of the test's own (data/fonts-lists.conf.in: the
// DejaVu and Liberation faces, made-up and well-known names bound to them
// as a desktop's rules bind well-known ones).
#include "engine/xgl/xgl_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"

namespace {

tool::ustring w(const char* s) { return tool::ustring(tool::string(s)); }
std::string narrow(const tool::ustring& s) { return tool::to_utf8(s).c_str(); }
xgl::application* app() { return xgl::app_instance(); }

// The file name of the face a family list's text is drawn in.
std::string face_file(const char* list) {
  tool::handle<xgl::font> f = app()->make_font(app()->resolve_font_family(w(list).chars()), 16, 400, false, 1, nullptr);
  if (!f || !f->face()) return {};
  const std::string path = f->face()->file().c_str();
  return path.substr(path.rfind('/') + 1);
}

// A family list, what it resolves to and the face its text is drawn in
// (none to check when null).
struct resolution {
  const char* list;
  std::string family;
  const char* file;
  const char* why;
};

void expect_resolutions(const std::vector<resolution>& rows) {
  for (const resolution& r : rows) {
    SCOPED_TRACE(r.list);
    EXPECT_EQ(narrow(app()->resolve_font_family(w(r.list).chars())), r.family) << r.why;
    if (r.file) EXPECT_EQ(face_file(r.list), r.file) << r.why;
  }
}

TEST(XglFontLists, EachFamilyInTurnAndTheGenericLast) {
  expect_resolutions({
      {"Storybook Serif, DejaVu Sans Mono, serif", "DejaVu Sans Mono", "DejaVuSansMono.ttf",
       "a name known only as a serif face is not installed: the next family, not serif's face"},
      {"Ledger Mono; DejaVu Serif; monospace", "DejaVu Serif", "DejaVuSerif.ttf",
       "the same for a name known as a monospace face"},
      {"Unheard Of, Storybook Serif, DejaVu Serif, sans-serif", "DejaVu Serif", "DejaVuSerif.ttf",
       "past a name nothing knows and one known by its kind"},
      {"Storybook Serif, serif", "times new roman", "LiberationSerif-Regular.ttf", "the generic family comes last"},
      {"Ledger Mono, sans-serif", "arial", "LiberationSans-Regular.ttf", "the author's generic, not the name's kind"},
      {"Typewriter Classic, serif", "Typewriter Classic", "DejaVuSansMono.ttf",
       "a stand-in bound to the name counts as the name"},
      {"Typewriter Modern, serif", "Typewriter Modern", "DejaVuSansMono.ttf",
       "so does one reached through a weak default ahead of any generic list"},
      {"Storybook Serif", narrow(xgl::last_resort_family), nullptr, "nothing installed: the last resort"},
  });
}

// Each generic name walks its own well-known families in order, the stand-in
// bound to one counting as it; where none is installed the name takes the
// face fontconfig's configuration chooses for it, never the last resort.
// Monospace takes that face first: its well-known faces buy no metrics.
TEST(XglFontLists, GenericFamiliesStandForWellKnownFamilies) {
  expect_resolutions({
      {"sans-serif", "arial", "LiberationSans-Regular.ttf",
       "segoe ui is known only by its kind and tahoma not at all: arial's stand-in"},
      {"SERIF, DejaVu Sans", "times new roman", "LiberationSerif-Regular.ttf",
       "generic names ignore case; a generic family answers at once, the rest is not tried"},
      {"monospace", "DejaVu Sans Mono", "DejaVuSansMono.ttf",
       "courier new has its stand-in, but monospace takes fontconfig's own monospace face first"},
      {"Courier New, monospace", "Courier New", "LiberationMono-Regular.ttf",
       "the well-known name written itself still reaches its stand-in"},
      {"cursive", "freestyle script", "DejaVuSerif.ttf", "the second of cursive's families, bound to a stand-in"},
      {"fantasy", "arial", "LiberationSans-Regular.ttf", "fantasy's own families missing: its list ends in sans-serif"},
  });
}

// A fallback walk offers a generic name's families in the same order, then
// the fixed list of the character's script: the first names a walk offers
// when nothing is accepted (a name offered twice in a row, as the default
// family is, once as installed and once as the default, counted once).
TEST(XglFontLists, FallbackWalksOfferTheWellKnownFamiliesFirst) {
  struct row {
    const char* list;
    const char* offered;
  } rows[] = {
      {"serif", "times new roman|DejaVu Serif|Times New Roman|"},
      {"Storybook Serif, fantasy, DejaVu Serif", "arial|DejaVu Sans|Arial|"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    std::string offered, last;
    int count = 0;
    const xgl::family_acceptor refuse = [&](tool::slice<char16_t> family) {
      const std::string name = narrow(tool::ustring(family));
      if (name != last && count++ < 3) offered += name + "|";
      last = name;
      return false;
    };
    EXPECT_FALSE(app()->try_family_list(w(r.list).chars(), refuse, w("en").chars(), 0, 'A', tool::byte_v()));
    EXPECT_EQ(offered, r.offered);
  }
}

// A character the first face of a list lacks is drawn in the next face the
// list names that has it, a generic name through the families it stands
// for, before any face chosen for the character alone; only a list none of
// whose faces has it leaves the choice to the character.
TEST(XglFontLists, MissingCharactersTakeTheListsNextFaceThatHasThem) {
  struct row {
    const char* list;
    char32_t code_point;
    const char* file;  // the face the character is drawn in; null: any face but the list's
    const char* why;
  } rows[] = {
      {"Liberation Serif, DejaVu Serif", U'\u2200', "DejaVuSerif.ttf",
       "the Liberation faces have no \u2200: the serif face the list names next"},
      {"Liberation Serif, DejaVu Sans Mono, DejaVu Serif", U'\u2200', "DejaVuSansMono.ttf",
       "the first of the later faces that has it, in the list's order"},
      {"Liberation Serif, Unheard Of, DejaVu Serif", U'\u0e3f', "DejaVuSerif.ttf", "past a name nothing knows"},
      {"Liberation Serif, monospace", U'\u2200', "DejaVuSansMono.ttf", "a generic name through the face it stands for"},
      {"Liberation Serif, DejaVu Serif", U'\u2603', nullptr,
       "no face of the list has the snowman: a face chosen for it, which has it"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    const tool::ustring families = w(r.list);
    tool::handle<xgl::font> base = app()->make_font(w("Liberation Serif"), 16, 400, false, 1, nullptr);
    ASSERT_TRUE(base && base->face());
    ASSERT_FALSE(base->has_glyph(r.code_point)) << "the first face must lack the character";
    tool::handle<xgl::font> out;
    ASSERT_TRUE(app()->get_fallback_font(out, families.chars(), *base, w("en").chars(), 0, r.code_point)) << r.why;
    ASSERT_TRUE(out && out->face()) << r.why;
    const std::string path = out->face()->file().c_str();
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_TRUE(out->has_glyph(r.code_point)) << r.why;
    if (r.file)
      EXPECT_EQ(file, r.file) << r.why;
    else
      EXPECT_NE(file, "DejaVuSerif.ttf") << r.why;
  }
}

}  // namespace
