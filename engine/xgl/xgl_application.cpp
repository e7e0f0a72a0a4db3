#include "engine/xgl/xgl_application.h"

#include "engine/win/win_registration.h"
#include "engine/xgl/xgl_print_target.h"
#include "engine/xgl/xgl_print_view.h"

#include <fontconfig/fontconfig.h>

#include <cmath>

#include "engine/gool/gool_globals.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_unicode_text.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_command_list.h"
#include "engine/xgl/xgl_element_text.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_path.h"
#include "engine/xgl/xgl_targets.h"
#include "engine/xgl/xgl_text_analysis.h"

namespace xgl {

const char16_t* const last_resort_family = u"DejaVu Sans";
const char16_t* const fallback_default_family = u"DejaVu Sans";

namespace {

application* the_instance = nullptr;

using wslice = tool::slice<char16_t>;

wslice wide(const char16_t* s) { return tool::make_slice(s); }

bool is_exactly(wslice a, const char16_t* b) { return a == wide(b); }

// Calls `item` with each trimmed item of a family list until it answers
// true; answers whether one did.
template <class F> bool each_family(wslice list, const F& item) {
  tool::tokenizer<char16_t> t(list, wide(u",;"));
  wslice token;
  while (t.next(token))
    if (item(tool::trim(token))) return true;
  return false;
}

struct generic_entry {
  const char16_t* name;
  const char16_t* list;
  // The face fontconfig's configuration chooses for the name comes before
  // the list rather than after it.
  bool configured_first;
};
// The families each generic name stands for, by their well-known names:
// fontconfig answers for each whether it is installed, and a face it binds
// to a name as a same-metrics stand-in (Arial, Times New Roman) counts as
// that family, so a page measures as authors made it. Where none of them
// is installed the generic name takes the face fontconfig's configuration
// chooses for it (see generic_replacement). Monospace faces all set text
// in cells of about 0.6 em, so a well-known one buys a page no metrics:
// "monospace" takes the desktop's own monospace face first, as every other
// program on the desktop draws it, its well-known families only where the
// configuration chooses none.
const generic_entry generic_families[] = {
    {u"monospace", u"consolas,courier new", true},
    {u"sans-serif", u"segoe ui,tahoma,arial", false},
    {u"serif", u"times new roman", false},
    {u"cursive", u"vladimir script,freestyle script,serif", false},
    {u"fantasy", u"jokeman,comic sans ms,sans-serif", false},
};

tool::string utf8(wslice s) { return tool::to_utf8(s); }
tool::ustring wide_of(const tool::string& s) {
  return tool::from_utf8(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.c_str()), uint32_t(s.length())));
}

// The family fontconfig chooses for a generic name it configures; empty
// for the other generic names and when it matches nothing.
tool::ustring configured_generic(wslice name) {
  for (const char16_t* g : {u"sans-serif", u"serif", u"monospace"})
    if (tool::equal_ignore_case(name, g)) return wide_of(font_manager::instance()->generic_family(utf8(name)));
  return tool::ustring();
}

const generic_entry* generic_entry_of(wslice name) {
  for (const generic_entry& g : generic_families)
    if (tool::equal_ignore_case(name, g.name)) return &g;
  return nullptr;
}

// What a generic name stands for: its list of well-known families and the
// face fontconfig's configuration chooses for the name, which is
// installed, after the list or, for a name whose entry says so, before it:
// a machine without any of the well-known faces (or their stand-ins) still
// draws serif text in a serif face, not in the last resort.
tool::ustring generic_replacement(wslice name, const char16_t* list) {
  const tool::ustring own(list);
  const tool::ustring chosen = configured_generic(name);
  if (!chosen.length()) return own;
  const generic_entry* g = generic_entry_of(name);
  return g && g->configured_first ? chosen + tool::ustring(u",") + own : own + tool::ustring(u",") + chosen;
}

}  // namespace

const char16_t* generic_family_list(wslice name) {
  const generic_entry* g = generic_entry_of(name);
  return g ? g->list : nullptr;
}

const char16_t* script_fallback_families(wslice language, int script_class, bool serif) {
  switch (script_class) {
    case 2:  // Han
      if (language.starts_with(wide(u"ja")))
        return serif ? u"MS Mincho,MS明朝,!" : u"Meiryo UI,メイリオ UI,Yu Gothic UI,!";
      if (language.ends_with(wide(u"tw")) || language.ends_with(wide(u"hant")))
        return serif ? u"MingLiU,名流,MingLiU-ExtB,名流-ExtB,!"
                     : u"Microsoft JhengHei,微軟正黑體,MingLiU-ExtB,名流-ExtB,!";
      return serif ? u"NSimSun,SimSun-ExtB,!" : u"Microsoft YaHei UI,微软雅黑,SimSun-ExtB,!";
    case 3:  // Kana
      return serif ? u"MS Mincho,MS明朝,!" : u"Meiryo UI,メイリオ UI,Yu Gothic UI,!";
    case 4:  // Arabic
      return serif ? u"Traditional Arabic,Arabic Typesetting,!" : u"Arabic Simplified,!";
    case 5:  // Hebrew
      return serif ? u"Narkisim,!" : u"Miriam,!";
    case 6:  // Hangul
      return serif ? u"Batang,!" : u"Malgun Gothic,!";
    default: return serif ? u"Times New Roman,!" : u"Segoe UI,Arial,!";
  }
}

application* app_instance() {
  tool::mutex_guard g(&gool::application_lock);
  if (!the_instance) {
    the_instance = new (std::nothrow) application();
    // The platform holds the process application by its count.
    if (the_instance) the_instance->add_ref();
  }
  return the_instance;
}

mswin::application* application_factory() { return app_instance(); }

application::application() {
  font_manager::preload();
  // This back end analyses text, so elements of inline content become
  // text blocks whose flows it fills.
  html::tflow::set_text_flow_analyzer(analyze_element_text);
  html::tflow::set_text_range_analyzer(analyze_element_text_range);
  html::set_text_block_setup(&html::text_block::setup_with_content);
}

application::~application() {
  fonts().cache.clear();
  tool::mutex_guard g(&gool::application_lock);
  if (the_instance == this) the_instance = nullptr;
}

application::thread_fonts& application::fonts() {
  thread_local thread_fonts mine;
  return mine;
}

void application::drop_font_caches() {
  fonts().cache.clear();
  fonts().missing_glyphs.clear();
  fonts().memory_faces.clear();
}

// --- fonts ---------------------------------------------------------------------------------------
tool::handle<gool::font> application::create_font(const tool::ustring& family, float size, int weight, bool italic,
                                                  int mode) {
  return tool::handle<gool::font>(make_font(family, size, weight, italic, mode, nullptr).ptr());
}

tool::handle<xgl::font> application::make_font(const tool::ustring& family, float size, int weight, bool italic,
                                               int mode, typeface* face) {
  xgl::font request;
  request.family = family;
  request.size = size;
  request.weight = weight;
  request.italic = italic;
  request.mode = mode;
  tool::handle<xgl::font> f = fonts().cache.lookup(request);
  if (f) prepare_font(f, face);
  return f;
}

namespace {

// The calling thread's face of a font given as bytes: the face made when
// it was given, on that thread, else one of this thread's own made from
// the same bytes (a face is one thread's). Null when the bytes gave none.
tool::handle<typeface> thread_face(const gool::application::memory_font& mf) {
  typeface* registered = static_cast<typeface*>(mf.face.ptr());
  if (!registered || registered->made_here()) return registered;
  auto& faces = application::fonts().memory_faces;
  application::thread_fonts::borrowed_face known;
  if (faces.find(uintptr_t(registered), known)) return known.mine;
  known.registered = registered;
  known.mine = typeface::from_data(mf.data);
  faces[uintptr_t(registered)] = known;
  return known.mine;
}

}  // namespace

bool application::prepare_font(xgl::font* f, typeface* face) {
  if (!f || f->face()) return true;
  tool::handle<typeface> t = face;
  if (!t) {
    memory_font mf;
    if (find_memory_font(f->family, f->weight, f->italic, mf))
      t = thread_face(mf);
    else
      t = font_manager::instance()->match_name(utf8(f->family.chars()), f->weight, f->italic);
  }
  // A memory font without a face measures with the default face; it is
  // prepared again on its next request.
  tool::handle<typeface> measure = t ? t : font_manager::instance()->default_typeface();
  if (t) f->set_face(t);
  xgl::font probe;
  probe.size = f->size;
  probe.set_face(measure);
  font_metrics m;
  if (probe.metrics(m)) {
    f->ex_height = m.x_height;
    // Ascent, descent and line gap rounded each, as the desktop's
    // browsers round them, the gap shared out above and below the glyphs
    // (the odd pixel below). The glyphs' bounding box is no line metric: a
    // face's tallest accented capital, or a math face's tallest operator,
    // would push every line's baseline down.
    const int ascent = int(std::lround(-m.ascent)), descent = int(std::lround(m.descent));
    const int gap = m.leading > 0 ? int(std::lround(m.leading)) : 0;
    f->ascent = ascent + gap / 2;
    f->descent = descent + (gap - gap / 2);
    f->x_height = int(m.x_height + 0.5f);
    f->cap_height = int(m.cap_height + 0.5f);
    f->underline_offset = m.underline_offset;
    f->underline_thickness = m.underline_thickness;
    f->strikeout_offset = m.strikeout_offset;
    f->strikeout_thickness = m.strikeout_thickness;
  }
  return true;
}

tool::ustring application::default_family_name() {
  tool::ustring& known = fonts().default_family;
  if (known.length()) return known;
  tool::handle<typeface> t = font_manager::instance()->default_typeface();
  if (!t) {
    TOOL_REPORT("tf");
    return tool::ustring(fallback_default_family);
  }
  known = wide_of(t->family());
  return known;
}

bool application::is_installed_family(wslice family) {
  return family.length && font_manager::instance()->has_family(utf8(family));
}

tool::ustring application::resolve_font_family(wslice families) {
  tool::ustring found;
  const bool any = each_family(families, [&](wslice item) {
    if (const char16_t* list = generic_family_list(item)) {
      found = resolve_font_family(generic_replacement(item, list).chars());
      return true;
    }
    if (is_exactly(item, u"!")) {
      found = last_resort_family;
      return true;
    }
    if (is_exactly(item, u"system")) {
      found = default_family_name();
      return true;
    }
    if (has_memory_font_family(tool::ustring(item)) || is_installed_family(item) ||
        tool::equal_ignore_case(item, default_family_name().chars())) {
      found = tool::ustring(item);
      return true;
    }
    return false;
  });
  return any ? found : tool::ustring(last_resort_family);
}

void application::get_system_font(const tool::ustring&, tool::ustring& family, float& size, int& weight, bool& italic) {
  thread_fonts& f = fonts();
  if (!f.system_family.length()) {
    // The desktop's interface font: fontconfig's match of its default
    // family at its default size, once the configuration is loaded.
    font_manager::instance();
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    double pt = 0;
    if (FcPatternGetDouble(p, FC_SIZE, 0, &pt) != FcResultMatch || pt <= 0) pt = 10;
    FcPatternDestroy(p);
    f.system_size = float(pt);
    f.system_family = default_family_name();
  }
  family = f.system_family;
  size = f.system_size;
  weight = 400;
  italic = false;
}

bool application::enum_font_families(const family_acceptor& accept, const range_callback& ranges) {
  if (ranges) {
    TOOL_REPORT("false");
    return false;
  }
  font_manager* fm = font_manager::instance();
  const int n = fm->family_count();
  for (int i = 0; i < n; ++i) {
    const tool::ustring name = wide_of(fm->family_name(i));
    if (accept(name.chars())) return true;
  }
  return false;
}

bool application::try_family_list(wslice families, const family_acceptor& accept, wslice language, int script_class,
                                  uint32_t code_point, tool::byte_v serif) {
  // 1: accepted; 0: go on; -1: stop the list and go to the fallback stage.
  int outcome = 0;
  bool answer = false;
  each_family(families, [&](wslice item) {
    if (const char16_t* list = generic_family_list(item)) {
      tool::byte_v inner;
      inner = tool::equal_ignore_case(item, u"serif") ? 1u : 0u;
      answer =
          try_family_list(generic_replacement(item, list).chars(), accept, language, script_class, code_point, inner);
      outcome = 2;
      return true;
    }
    if (item.starts_with(wide(u"system"))) {
      outcome = accept(default_family_name().chars()) ? 1 : -1;
      return true;
    }
    if (is_exactly(item, u"!")) {
      answer = accept(wide(last_resort_family));
      outcome = 2;
      return true;
    }
    if (has_memory_font_family(tool::ustring(item)) && accept(item)) return outcome = 1, true;
    if (is_installed_family(item) && accept(item)) return outcome = 1, true;
    if (tool::equal_ignore_case(item, default_family_name().chars()) && accept(item)) return outcome = 1, true;
    return false;
  });
  if (outcome == 2) return answer;
  if (outcome == 1) return true;
  // The fallback stage.
  const bool serif_set = serif.is_defined() && serif.val(0) != 0;
  tool::byte_v inner_serif;
  inner_serif = serif_set ? 1u : 0u;
  if (try_family_list(wide(script_fallback_families(language, script_class, serif_set)), accept, language, script_class,
                      code_point, inner_serif))
    return true;
  tool::array<tool::ustring> linked;
  if (get_fallback_font_list(language, script_class, code_point, linked))
    for (const tool::ustring& name : linked)
      if (accept(name.chars())) return true;
  return enum_font_families(accept);
}

bool application::try_named_families(wslice families, const family_acceptor& accept) {
  return each_family(families, [&](wslice item) {
    if (const char16_t* list = generic_family_list(item))
      return try_named_families(generic_replacement(item, list).chars(), accept);
    if (!item.length || item.starts_with(wide(u"system")) || is_exactly(item, u"!")) return false;
    return (has_memory_font_family(tool::ustring(item)) || is_installed_family(item)) && accept(item);
  });
}

bool application::get_fallback_font(tool::handle<xgl::font>& out, wslice families, const xgl::font& base,
                                    wslice language, int script_class, uint32_t code_point) {
  if (code_point < 0x20) code_point = 0x20;
  const tool::string lang = utf8(language);
  font_manager* fm = font_manager::instance();
  // A search that found nothing is not made again (the whole search: the
  // list's faces, the character's face and the fallback walk).
  const tool::string key = tool::string::format("%u %d %d %s %S", code_point, base.weight, base.italic ? 1 : 0,
                                                lang.c_str(), tool::ustring(families).c_str());
  tool::hash_table<tool::string, bool>& missing_glyphs = fonts().missing_glyphs;
  bool missing = false;
  if (missing_glyphs.find(key, missing)) return false;
  const family_acceptor accept = [&](wslice family) {
    tool::handle<typeface> t = fm->match_family_style(utf8(family), base.weight, base.italic);
    if (family.length && !t) return false;
    out = t ? make_font(wide_of(t->family()), base.size, base.weight, base.italic, base.mode, t)
            : make_font(tool::ustring(), base.size, base.weight, base.italic, base.mode, nullptr);
    if (code_point == 0x20) return true;
    return out && out->has_glyph(code_point);
  };
  // A character the first face lacks is drawn in the next face of the
  // page's own list that has it, before any face chosen for the character
  // alone: "Symbols, Times New Roman" draws the letters the symbol face
  // lacks in the serif face the list names.
  if (try_named_families(families, accept)) return true;
  if (tool::handle<typeface> t = fm->match_style_character(base.weight, base.italic, lang, code_point)) {
    out = make_font(wide_of(t->family()), base.size, base.weight, base.italic, base.mode, t);
    return true;
  }
  if (try_family_list(families, accept, language, script_class, code_point, tool::byte_v())) return true;
  if (missing_glyphs.size() >= max_missing_glyphs) missing_glyphs.clear();
  missing_glyphs[key] = true;
  return false;
}

bool application::get_emoji_font(tool::handle<xgl::font>& out, const xgl::font& base, uint32_t code_point) {
  tool::handle<typeface>& emoji = fonts().emoji_face;
  if (!emoji || !emoji->glyph_of(code_point)) {
    tool::handle<typeface> t = font_manager::instance()->match_colour_character(code_point);
    if (!t) return false;
    emoji = t;
  }
  out = make_font(wide_of(emoji->family()), base.size, base.weight, base.italic, base.mode, emoji);
  return bool(out);
}

bool application::load_memory_font(memory_font& mf) {
  mf.face = typeface::from_data(mf.data).ptr();
  // the new font may have what no font had
  fonts().missing_glyphs.clear();
  return true;
}

// --- factories -------------------------------------------------------------------------------------
tool::handle<gool::path> application::create_path() { return tool::handle<gool::path>(new (std::nothrow) path()); }

tool::handle<gool::graphics> application::create_bitmap_graphics(gool::bitmap* target, argb clear) {
  return create_bitmap_bits_graphics(target, clear);
}

tool::handle<gool::graphics> application::create_compatible_graphics(gool::graphics* context, gool::bitmap* target,
                                                                     bool flag) {
  return xgl::create_bitmap_graphics(context, target, argb::gray());
}

void application::create_command_list(tool::handle<gool::image>& out, gool::sizei size) {
  out = xgl::create_command_list(size);
}

void application::create_command_list_graphics(tool::handle<gool::graphics>& out, gool::image* list, void*) {
  out = xgl::create_command_list_graphics(list);
}

int application::create_image_graphics(tool::handle<gool::graphics>& out, gool::image* img, void* context) {
  if (!img || !img->is_command_list()) {
    TOOL_REPORT("bi->is_command_list()");
    return 0;
  }
  create_command_list_graphics(out, img, context);
  return out ? 1 : 0;
}

tool::handle<gool::image> application::create_image(gool::sizei size) {
  tool::handle<gool::image> out;
  create_command_list(out, size);
  return out;
}

namespace {
int draw_through(tool::handle<gool::graphics> g, const std::function<void(gool::graphics*)>& draw) {
  if (!g || !draw) return 0;
  draw(g);
  return 1;
}
}  // namespace

int application::draw_on_image(gool::image* img, const std::function<void(gool::graphics*)>& draw) {
  tool::handle<gool::graphics> g;
  if (!create_image_graphics(g, img, nullptr)) return 0;
  return draw_through(g, draw);
}

int application::draw_on_bitmap(gool::bitmap* b, const std::function<void(gool::graphics*)>& draw) {
  return draw_through(xgl::create_bitmap_graphics(nullptr, b, argb::gray()), draw);
}

int application::draw_on_pixels(gool::bitmap* b, const std::function<void(gool::graphics*)>& draw) {
  return draw_through(xgl::create_bitmap_bits_graphics(b, argb::gray()), draw);
}

bool application::prints() {
  // The application's first creation reads the back-end switches.
  mswin::app();
  return mswin::gfx_backend_mode == 2 || mswin::gfx_backend_mode == 3;
}

tool::handle<html::view> application::create_print_view(html::view* host) {
  if (!prints()) return nullptr;
  return tool::handle<html::view>(new xgl::print_view(host, this));
}

void application::create_print_target(tool::handle<gool::print_target>& out) {
  out = nullptr;
  if (prints()) out = new printer_print_target;
}

void application::draw_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                                 const gool::tflow::glyph_run& run, gool::geom::point_t<float> origin, gool::argb color,
                                 html::style* st) {
  draw_element_glyph_run(v, gx, flow, run, origin, color, st);
}

}  // namespace xgl
