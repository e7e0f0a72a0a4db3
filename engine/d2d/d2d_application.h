// d2d::application: the process's application object when the Direct2D
// back end is in use ("dravin-gfx=d2d", mode 3, or "dravin-gfx=d2d-warp",
// mode 2). The platform's application factory asks for it through the
// Direct2D slot (mswin::set_application_factories); when it cannot be
// made the slot answers null and the process keeps the vector back end.
//
// Besides mswin::application it keeps what the back end needs
// process-wide:
// - the Direct2D factory (with its 1.1 and version-2 faces, either empty
//   on a system without them), the DirectWrite factory and the system font
//   collection, made at creation;
// - the Direct3D 11, Direct2D and composition devices, made on first
//   request and kept (a failed request leaves the field empty and the next
//   one tries again);
// - the font cache and the family and fallback machinery
//   (d2d_application_fonts.cpp), and the memory font loader of the fonts
//   given as bytes (d2d_font_loader.h).
// d2d::application_plus is the same with the DirectWrite 4 factory; it is
// made whenever the system offers that factory.
//
// Devices: in mode 3 the hardware device is tried first; when it fails,
// WARP is tried and the mode becomes 2 for the rest of the process, so
// everything made later sees the software mode. In mode 2 the hardware
// device is never tried. The Direct2D device is made through the version-2
// factory, or through the 1.1 factory on a system without version 2.
//
// Fonts (all under the application lock, gool::application_lock, which is
// re-entrant: the fallback search makes fonts, which sets them up):
// - family lists are CSS-style ("," or ";" separated, trimmed); generic
//   families (ignoring case) stand for fixed lists of Debian families;
//   items matching "system*" (case-sensitive) mean the system message
//   font's family; "!" ends a fallback list with the last resort (the
//   system font, then any installed family with the character, then the
//   base font);
// - resolution walks a list to the first memory font or installed family
//   and answers the system font's family when nothing matches;
// - the fallback search walks the list, the generic and per-script lists
//   (by script class and language tag, case-sensitive) with a glyph test,
//   except for code point 0 and from the third nested walk on.
//
// One instance per process, used on the UI thread; the font cache takes no
// lock.
#pragma once

#include <functional>

#include "engine/d2d/d2d_font.h"
#include "engine/d2d/d2d_font_loader.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_handle_pool.h"
#include "engine/win/win_application.h"
#include "platform/d2d/pl_dwrite.h"

struct ID2D1Factory;
struct ID2D1Factory1;
struct ID2D1Factory2;
struct ID2D1Device;
struct IDCompositionDesktopDevice;
struct D2D1_FACTORY_OPTIONS;
struct IDXGISwapChain;

namespace d2d {

class window;
class dx_window;

// Accepts a family name offered by a family enumeration; the enumeration
// goes on while it answers true.
using family_acceptor = std::function<bool(tool::slice<char16_t>)>;
// The range callback of a family enumeration (first and last code point).
using range_callback = std::function<void(uint32_t, uint32_t)>;

// The per-script fallback list of a script class (tool::char_script_class)
// by language tag (case-sensitive: "ja..." Japanese, "...tw" and "...hant"
// traditional Chinese) and serif flag; each ends in "!".
tool::slice<char16_t> script_fallback_families(int script_class, tool::slice<char16_t> language, bool serif);
// The replacement of a generic family name (ignoring case) in family
// resolution, or in the fallback search; an empty slice for other names.
tool::slice<char16_t> generic_resolution_list(tool::slice<char16_t> name);
tool::slice<char16_t> generic_fallback_list(tool::slice<char16_t> name);

class application : public mswin::application {
  TOOL_CLASS_ID("application", mswin::application)

 public:
  // The two factory functions the creation binds (the system's through the
  // delay-bound proxies; tests give their own).
  struct factory_functions {
    HRESULT (*dwrite_create)(DWRITE_FACTORY_TYPE, REFGUID, IUnknown**) = nullptr;
    HRESULT (*d2d_create)(D2D1_FACTORY_TYPE, REFGUID, const D2D1_FACTORY_OPTIONS*, void**) = nullptr;
  };

  application();
  ~application() override;

  // A new application (an application_plus when DirectWrite 4 is
  // offered), or null when a factory function is missing or the
  // DirectWrite factory, the system collection or the Direct2D factory
  // cannot be had. Called by the platform's factory under the application
  // lock.
  static tool::handle<application> create();
  static tool::handle<application> create_with(const factory_functions& fns);

  // Releases the system collection, unregisters the memory font loaders,
  // then releases the DirectWrite and Direct2D factories, after the
  // platform's release (which empties the font cache).
  void before_finalize() override;

  // --- devices -------------------------------------------------------------------------------
  ID3D11Device* d3d_device();
  ID2D1Device* d2d_device();
  IDCompositionDesktopDevice* dcomp_device();
  ID2D1Factory2* d2d_factory2_ptr() const { return d2d_factory2.get(); }
  IDWriteFontCollection* system_font_collection() const { return system_fonts.get(); }

  // --- fonts ---------------------------------------------------------------------------------
  // The cached font of the request once it is set up; null when no
  // DirectWrite font can be found for it (it stays cached and is tried
  // again on the next request).
  tool::handle<gool::font> create_font(const tool::ustring& family, float size, int weight, bool italic,
                                       int mode) override;
  tool::handle<d2d::font> make_font(const tool::ustring& family, float size, int weight, bool italic, int mode);
  // Gives the font its DirectWrite font and metrics; true when it has one.
  bool setup_font(d2d::font* f);
  // Drops every cached font's DirectWrite objects and empties the cache.
  void release_font_resources();
  void drop_font_caches() override { release_font_resources(); }
  tool::ustring resolve_font_family(tool::slice<char16_t> families) override;
  // The family of the list for the style and the collection that holds
  // it (the system collection, or a memory font's own); the list
  // unchanged without a system collection.
  tool::ustring find_font_family(tool::slice<char16_t> families, int weight, bool italic,
                                 com::asset<IDWriteFontCollection>& collection);
  // A font of the base font's style for the code point (see the header
  // note); false only when no font could be made.
  bool get_fallback_font(tool::handle<d2d::font>& out, tool::slice<char16_t> families, d2d::font* base,
                         tool::slice<char16_t> language, int script_class, uint32_t code_point);
  bool load_memory_font(memory_font& mf) override;
  void unload_memory_font(memory_font& mf) override;
  // Offers each system family's "en-us" name (families without one are
  // skipped) while the acceptor answers true; with a range callback also
  // the Unicode ranges (at most 1000) of each offered family's regular
  // font. True.
  bool enum_font_families(const family_acceptor& accept, const range_callback& ranges = nullptr);
  // The families the system links for the language and the character
  // (mswin::application::get_fallback_font_families).
  bool get_fallback_font_list(tool::slice<char16_t> language, int script_class, uint32_t code_point,
                              tool::array<tool::ustring>& out) {
    return get_fallback_font_families(language, script_class, code_point, out);
  }
  // Whether the system collection has the family (under the lock).
  bool has_installed_family(tool::slice<char16_t> family);
  // The first system family (in collection order) whose regular font has
  // the character; empty when none has.
  tool::ustring find_family_with_glyph(uint32_t code_point);
  // The family of the system message font, read once per process.
  tool::ustring system_face_name();

  // --- graphics (d2d_application_graphics.cpp) ------------------------------------------------
  // d2d_factory1 when present, else d2d_factory.
  ID2D1Factory* factory_ptr() const;
  // A new path over the application's factory.
  tool::handle<gool::path> create_path() override;
  // Layers run their content filters through the back end's filter graphs.
  bool supports_filters() const override { return true; }
  // A graphics drawing into the bitmap's pixels (d2d::bitmap_bits_graphics;
  // gray keeps the picture under the drawing), done when released; null
  // when none can be made (no factory, a picture past the size bound).
  tool::handle<gool::graphics> create_bitmap_graphics(gool::bitmap* target, gool::argb clear) override;
  // A graphics drawing into the bitmap on a Direct2D context's device
  // (d2d::bitmap_graphics); null for a context of another back end.
  tool::handle<gool::graphics> create_compatible_graphics(gool::graphics* context, gool::bitmap* target,
                                                          bool flag) override;
  // The view's graphics' form of it: null without a view, a Direct2D view
  // graphics or a bitmap, or for a bitmap wider or taller than the view's
  // device allows.
  tool::handle<gool::graphics> draw_on_bitmap(html::view* v, gool::bitmap* b, gool::argb background);
  // Draws onto the bitmap's pixels through a graphics made for it and
  // released at once, so the bitmap holds the drawing when the call
  // returns: 1 when the drawing ran, 0 when no graphics could be made.
  int draw_on_pixels(gool::bitmap* b, const std::function<void(gool::graphics*)>& draw);
  // Images (d2d_application_images.cpp): a recording pass for a command
  // list over the view's graphics (the third argument is not read), null
  // without a view graphics or list or when the pass cannot begin; the
  // view's bitmap graphics of an image, which must be a bitmap (anything
  // else reports "bi->is_bitmap()" and answers null); a new bitmap with
  // alpha whose pixels are made on first use (this back end's off-screen
  // images are bitmaps, not command lists).
  tool::handle<gool::graphics> draw_on_command_list(html::view* v, gool::image* list, void* unused);
  tool::handle<gool::graphics> draw_on_image(html::view* v, gool::image* img, gool::argb background);
  void create_image(tool::handle<gool::image>& out, gool::sizei size);

  // --- windows (d2d_application_windows.cpp) --------------------------------------------------
  // The engine window of a native window the platform makes: d2d::window.
  mswin::window* create_window_object(const mswin::window_params& p) override;
  // Frames and dialogs over d2d::window, or over d2d::window_direct from
  // the composition version code on (frames_use_composition).
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& p) override;
  tool::handle<mswin::window> create_dialog_window(const mswin::window_params& p) override;
  // A window allocated and constructed with no further set-up (no native
  // window yet); null when the allocation fails.
  using mswin::application::create_window;
  tool::handle<window> create_window(const mswin::window_params& p);
  // The same over the host's swap chain, which the window holds.
  tool::handle<dx_window> create_dx_window(const mswin::window_params& p, IDXGISwapChain* chain);
  bool supports_dx_windows() const override { return true; }

  // Draws a placed piece of a text flow with its text shadows
  // (d2d_glyph_run.h).
  void draw_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                      const gool::tflow::glyph_run& run, gool::geom::point_t<float> origin, gool::argb color,
                      html::style* st) override;

  // Printing (d2d_application_print.cpp): a d2d::print_view over the host
  // view, made by this application (the caller takes the reference), and
  // a new d2d::d2d_print_target with every field empty.
  tool::handle<html::view> create_print_view(html::view* host) override;
  void create_print_target(tool::handle<gool::print_target>& out) override;

  // The process application (the platform's).
  mswin::application* graphics_application() { return mswin::app(); }

  // --- capabilities ----------------------------------------------------------------------------
  bool allows_child_windows() const;
  int graphics_caps() const;
  bool capability_a() const { return bool(d2d_factory1); }
  bool capability_b() const { return bool(d2d_factory1); }
  bool capability_c() const { return false; }
  bool capability_d() const { return false; }
  bool capability_e() const { return true; }

  // --- fields --------------------------------------------------------------------------------
  memory_font_loader memory_fonts_loader;
  com::asset<ID2D1Device> d2d_device_;
  com::asset<ID2D1Factory> d2d_factory;
  com::asset<IDWriteFactory> dwrite_factory;
  com::asset<ID2D1Factory1> d2d_factory1;
  com::asset<ID2D1Factory2> d2d_factory2;
  com::asset<ID3D11Device> d3d_device_;
  com::asset<IDCompositionDesktopDevice> dcomp_device_;
  com::asset<IDWriteFontCollection> system_fonts;
  tool::handle_pool<d2d::font> font_cache{32};
};

class application_plus : public application {
 public:
  ~application_plus() override;
  // Colour glyphs too, on a target with the device-context-4 face: the
  // run is translated into runs by colour form, drawn each at its own
  // baseline origin (d2d_glyph_run.h).
  void draw_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                      const gool::tflow::glyph_run& run, gool::geom::point_t<float> origin, gool::argb color,
                      html::style* st) override;
  com::asset<IDWriteFactory4> dwrite_factory4;
};

// The process application as a Direct2D one; reported ("is_of_type") and
// null when the process runs another back end.
application* app();
// d2d_factory1 when present, else d2d_factory.
ID2D1Factory* factory();
IDWriteFactory* dwrite_factory();
IDWriteFontCollection* system_font_collection();
// The platform's Direct2D slot: the process's application made through
// application::create (null when it cannot be made).
mswin::application* application_factory();

}  // namespace d2d
