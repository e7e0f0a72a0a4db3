// xgl::application: the process's graphics application when the vector back
// end is in use (the default); its platform side (loop, arguments,
// start-up registrations) is mswin::application. Besides what
// gool::application offers it
// keeps the font cache, resolves CSS-style family lists to one installed
// family, finds fallback fonts for characters the requested fonts lack,
// loads fonts given as bytes and makes paths and graphics over bitmaps.
//
// Fonts come from fontconfig through xgl::font_manager. A family list is
// split at "," and ";" and its items trimmed; generic families (compared
// ignoring case) stand for fixed lists of well-known families (sans-serif:
// "segoe ui,tahoma,arial"), each looked up in fontconfig, where a face the
// configuration binds to a name as a same-metrics stand-in counts as that
// family, then for the face fontconfig chooses for the generic name; "!"
// stands for the last-resort family, which covers the most scripts. The
// per-script fallback lists name well-known families too.
//
// One instance per process (app_instance); what it keeps of fonts is each
// thread's own (application::fonts).
#pragma once

#include <functional>

#include "engine/tool/tl_handle_pool.h"
#include "engine/tool/tl_hash.h"
#include "engine/win/win_application.h"
#include "engine/xgl/xgl_font.h"
#include "engine/xgl/xgl_font_manager.h"

namespace xgl {

// The family that "!" and a failed resolution answer.
extern const char16_t* const last_resort_family;
// The family the default face answers when fontconfig has none.
extern const char16_t* const fallback_default_family;

// Accepts a family name offered by a family-list walk; a walk stops at the
// first family accepted.
using family_acceptor = std::function<bool(tool::slice<char16_t>)>;
// The range callback of a family enumeration (first and last code point).
using range_callback = std::function<void(uint32_t, uint32_t)>;

// The fixed fallback list of a script class (tool::char_script_class), by
// language tag (compared case-sensitively) and serif flag; each ends in
// "!".
const char16_t* script_fallback_families(tool::slice<char16_t> language, int script_class, bool serif);
// The replacement list of a generic family name (ignoring case); null for
// any other name.
const char16_t* generic_family_list(tool::slice<char16_t> name);

class application : public mswin::application {
 public:
  application();
  ~application() override;

  // --- fonts ---------------------------------------------------------------------------------
  // make_font with no typeface.
  tool::handle<gool::font> create_font(const tool::ustring& family, float size, int weight, bool italic,
                                       int mode) override;
  // The cached font of the request, prepared with the typeface the first
  // time that identity is prepared.
  tool::handle<xgl::font> make_font(const tool::ustring& family, float size, int weight, bool italic, int mode,
                                    typeface* face);
  // Gives an unprepared font its typeface (the given one; else the nearest
  // memory font of its family; else fontconfig's match of the name) and its
  // rounded metrics. True.
  bool prepare_font(xgl::font* f, typeface* face);
  bool setup_font(xgl::font* f) { return prepare_font(f, nullptr); }
  void release_font_resources() {}
  void drop_font_caches() override;

  // One family of the list (see the header note); the last-resort family
  // when none resolves.
  tool::ustring resolve_font_family(tool::slice<char16_t> families) override;
  // A font of the base font's style that has the code point: fontconfig's
  // choice first, else the walk of the family list and the fallback
  // stages. `out` is the last candidate made, also on false. A search that
  // found nothing is remembered (for the families, language, style and
  // code point; at most max_missing_glyphs of them, then forgotten all at
  // once, and whenever a font is added): text of characters no font has,
  // such as random bytes decoded, would otherwise walk every installed
  // family for each of its runs at every layout.
  bool get_fallback_font(tool::handle<xgl::font>& out, tool::slice<char16_t> families, const xgl::font& base,
                         tool::slice<char16_t> language, int script_class, uint32_t code_point);
  static constexpr int max_missing_glyphs = 4096;
  // A font of the base font's size and style that draws the code point in
  // colour (an emoji face, as fontconfig orders them); false when no
  // colour face has it. The face last found is asked first.
  bool get_emoji_font(tool::handle<xgl::font>& out, const xgl::font& base, uint32_t code_point);
  // The calling thread's searches remembered as failed.
  int missing_glyph_count() const { return fonts().missing_glyphs.size(); }
  // The families the system links for the language and the character
  // (mswin::application::get_fallback_font_families).
  virtual bool get_fallback_font_list(tool::slice<char16_t> language, int script_class, uint32_t code_point,
                                      tool::array<tool::ustring>& out) {
    return code_point && get_fallback_font_families(language, script_class, code_point, out);
  }
  // Every name yields the message font, computed once.
  void get_system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight,
                       bool& italic) override;
  // Offers the installed families in order; true at the first accepted.
  // A range callback is not taken (reported; false).
  bool enum_font_families(const family_acceptor& accept, const range_callback& ranges = nullptr);
  // The walk of a family list with the fallback stages after it.
  bool try_family_list(tool::slice<char16_t> families, const family_acceptor& accept, tool::slice<char16_t> language,
                       int script_class, uint32_t code_point, tool::byte_v serif);
  // The walk of the families a list names, a generic name through the
  // families it stands for, with no fallback stage: true at the first
  // accepted.
  bool try_named_families(tool::slice<char16_t> families, const family_acceptor& accept);
  // The family of the default face, computed once.
  tool::ustring default_family_name();
  bool is_installed_family(tool::slice<char16_t> family);
  bool load_memory_font(memory_font& mf) override;

  // --- windows -------------------------------------------------------------------------------
  // The engine windows of this back end (xgl_window.cpp): xgl::window, and
  // its frame and dialog forms.
  mswin::window* create_window_object(const mswin::window_params& p) override;
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& p) override;
  tool::handle<mswin::window> create_dialog_window(const mswin::window_params& p) override;

  // --- printing and text -----------------------------------------------------------------------
  // The vector back end prints only in a process that asked for the
  // printing back end ("dravin-gfx=d2d" or "d2d-warp") and runs this one
  // because the Direct2D application could not be made: print views
  // (xgl::print_view) and print targets that spool each job as a PDF to
  // their printer (xgl::printer_print_target). Otherwise it answers
  // neither.
  static bool prints();
  tool::handle<html::view> create_print_view(html::view* host) override;
  void create_print_target(tool::handle<gool::print_target>& out) override;
  // Draws the piece's glyphs with its font at the origin, the style's text
  // shadows under them in list order (offsets and blur in the piece's
  // element's pixels, a "currentcolor" shadow in the style's colour).
  // Nothing on a graphics or font of another back end.
  void draw_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                      const gool::tflow::glyph_run& run, gool::geom::point_t<float> origin, gool::argb color,
                      html::style* st) override;

  // --- factories -----------------------------------------------------------------------------
  tool::handle<gool::path> create_path() override;
  // Layers run their content filters through the canvas filter graph.
  bool supports_filters() const override { return true; }
  tool::handle<gool::graphics> create_bitmap_graphics(gool::bitmap* target, gool::argb clear) override;
  tool::handle<gool::graphics> create_compatible_graphics(gool::graphics* context, gool::bitmap* target,
                                                          bool flag) override;
  // Command lists (xgl_command_list.h): a new list of the size, null when
  // memory runs out; a recording pass for a list (the third argument is not
  // read); a recording pass for an image, which must be a command list
  // (anything else reports "bi->is_command_list()" and answers 0).
  void create_command_list(tool::handle<gool::image>& out, gool::sizei size);
  void create_command_list_graphics(tool::handle<gool::graphics>& out, gool::image* list, void* unused);
  int create_image_graphics(tool::handle<gool::graphics>& out, gool::image* img, void* context);
  // The same as create_command_list.
  tool::handle<gool::image> create_image(gool::sizei size);
  // One recording pass for the command list, drawn by `draw` and ended
  // before the call returns: 1 when it ran, 0 for an image that is not a
  // command list (reported) or a pass that could not be made.
  int draw_on_image(gool::image* img, const std::function<void(gool::graphics*)>& draw);
  // Drawing onto an engine bitmap through a graphics made for it and
  // released at once, so the bitmap holds the drawing when the call
  // returns: draw_on_bitmap through the recording target (played into the
  // pixels), draw_on_pixels straight on a copy of the pixels. 1 when the
  // drawing ran, 0 when no graphics could be made for the bitmap.
  int draw_on_bitmap(gool::bitmap* b, const std::function<void(gool::graphics*)>& draw);
  int draw_on_pixels(gool::bitmap* b, const std::function<void(gool::graphics*)>& draw);
  int graphics_caps() const { return 1; }
  bool allows_child_windows() const { return true; }
  application* graphics_application() { return this; }
  // The application's capability answers (what callers make of them is
  // theirs).
  bool capability_a() const { return true; }
  bool capability_b() const { return false; }
  bool capability_c() const { return false; }
  bool capability_d() const { return false; }
  bool capability_e() const { return false; }

  // The fonts of the calling thread: a font's faces, glyph images and
  // shaping objects are one thread's, so each thread that lays out or
  // paints text has its own cache (equal requests share one font) and its
  // own answers, made on first use and ended with the thread.
  struct thread_fonts {
    tool::handle_pool<xgl::font> cache{32};
    tool::ustring default_family;
    tool::ustring system_family;
    float system_size = 0;
    tool::hash_table<tool::string, bool> missing_glyphs{512};
    tool::handle<typeface> emoji_face;
    // The thread's own faces of fonts given as bytes on another thread,
    // by the face made there (held, so that its address names no other).
    struct borrowed_face {
      tool::handle<typeface> registered, mine;
    };
    tool::hash_table<uintptr_t, borrowed_face> memory_faces{8};
  };
  static thread_fonts& fonts();
};

// The process's vector application, made on first call under the
// application lock.
application* app_instance();
// The same as the platform's factory of the vector back end
// (mswin::set_application_factories).
mswin::application* application_factory();

}  // namespace xgl
