/*
 * Implements the application object that app() returns, with its fonts, layers and ring of live
 * bitmaps. The first application constructed becomes the global one and stays so until it is
 * destroyed. Separate locks split the shared state: application_lock guards the global pointer,
 * memory_fonts_lock the registered fonts and their byte count, and live_list_lock() the bitmap
 * ring. The default font is cached per thread and takes no lock. before_finalize() empties the
 * caches before sh::shutdown(), which pairs with the constructor's sh::init().
 */
#include "engine/gool/gool_application.h"

#include "platform/display/pl_display.h"

#include "engine/gool/gool_globals.h"
#include "engine/gool/gool_icon.h"
#include "engine/gool/gool_resources.h"
#include "engine/tool/shandles/tl_safe_handles.h"

namespace gool {

namespace {

application* the_app = nullptr;

}  // namespace

tool::mutex& live_list_lock() {
  static tool::mutex m;
  return m;
}

// The lock covers only the read of the pointer; it does not keep the application alive for the
// caller.
application* app() {
  tool::mutex_guard g(&application_lock);
  return the_app;
}

application::application() {
  sh::init();
  install_icon_decoder();
  {
    tool::mutex_guard g(&application_lock);
    if (!the_app) the_app = this;
  }
  // Empty, so it links nowhere itself: it is the ring's head.
  anchor_bitmap = new bitmap(sizei(0, 0), false, false);
}

application::~application() {
  {
    tool::mutex_guard g(&application_lock);
    if (the_app == this) the_app = nullptr;
  }
  // The ring's other members stay linked to each other; they unlink
  // themselves when they go.
  tool::mutex_guard g(&live_list_lock());
  if (anchor_bitmap) anchor_bitmap->tool::l2elem<bitmap>::unlink();
}

namespace {

// The calling thread's fallback font and the application it was made by.
struct thread_default_font {
  const application* owner = nullptr;
  tool::handle<font> f;
};
thread_local thread_default_font default_fonts;

}  // namespace

void application::before_finalize() {
  tool::resource::before_finalize();
  // The cache is thread-local, so this reaches the calling thread's entry only.
  if (default_fonts.owner == this) default_fonts = thread_default_font();
  drop_font_caches();
  drop_image_caches();
  sh::shutdown();
}

tool::handle<graphics> application::create_compatible_graphics_for_image(graphics* context, image* img, bool flag) {
  const bool is_bitmap = img && img->is_bitmap();
  // Reported but not fatal: the call goes on with a null bitmap, since the cast below is valid
  // only for a real one.
  if (!is_bitmap) TOOL_REPORT("bmp->is_bitmap()");
  return create_compatible_graphics(context, is_bitmap ? static_cast<bitmap*>(img) : nullptr, flag);
}

tool::array<uint8_t>& application::resource_data(tool::array<uint8_t>& out, const char16_t* name) {
  out.clear();
  out.push(resource(name));
  return out;
}

void application::get_system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight,
                                  bool& italic) {
  system_font(name, family, size, weight, italic);
}

void system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight, bool& italic) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // On failure the outputs keep what the caller put in them, so default_font() sets its values
  // beforehand.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
  const LOGFONTW* f = &metrics.lfMessageFont;
  if (name == u"system-caption")
    f = &metrics.lfCaptionFont;
  else if (name == u"system-menu")
    f = &metrics.lfMenuFont;
  else if (name == u"system-status")
    f = &metrics.lfStatusFont;
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  family = tool::ustring(static_cast<const char16_t*>(f->lfFaceName));
  const int height = f->lfHeight < 0 ? -f->lfHeight : f->lfHeight;
  // Converts pixels to points: a height of -12 at 96 DPI gives 12 * 72 / 96 = 9. The sign of
  // lfHeight only tells character height from cell height, so it is dropped above.
  size = dpi > 0 ? float(height) * 72.0f / float(dpi) : float(height);
  weight = int(f->lfWeight);
  italic = f->lfItalic != 0;
}

// The font belongs to this thread's cache, so a caller that keeps the pointer needs its own
// reference. A null font is not remembered as a result; the next call tries again.
font* application::default_font() {
  thread_default_font& mine = default_fonts;
  if (mine.owner != this) mine = thread_default_font{this, nullptr};
  if (!mine.f) {
    tool::ustring family;
    float size = 0;
    int weight = 400;
    bool italic = false;
    get_system_font(tool::ustring(), family, size, weight, italic);
    mine.f = create_font(family, size, weight, italic, 1);
  }
  return mine.f;
}

bool application::add_memory_font(const tool::ustring& family, int weight, bool italic, tool::slice<uint8_t> bytes) {
  tool::mutex_guard g(&memory_fonts_lock);
  tool::handle<memory_font_family> fam;
  if (!memory_fonts.find(family, fam)) {
    fam = new memory_font_family();
    memory_fonts[family] = fam;
  }
  // A font already registered with the same weight and slant counts as success, and the new bytes
  // are ignored.
  for (const memory_font& f : fam->fonts)
    if (f.weight == weight && f.italic == italic) return true;
  // Subtracting from the limit avoids the overflow that adding the two sizes could give. A refusal
  // here or below can leave a new family with no fonts, so has_memory_font_family() checks the
  // count too.
  if (bytes.length > max_memory_font_bytes - memory_font_bytes) return false;
  memory_font mf;
  mf.weight = weight;
  mf.italic = italic;
  mf.data.push(bytes);
  if (!load_memory_font(mf)) return false;
  fam->fonts.push(mf);
  memory_font_bytes += bytes.length;
  return true;
}

void application::remove_memory_font_family(const tool::ustring& family) {
  tool::mutex_guard g(&memory_fonts_lock);
  tool::handle<memory_font_family> fam;
  if (!memory_fonts.find(family, fam)) return;
  if (fam) {
    for (memory_font& f : fam->fonts) {
      // The total is unsigned, so the subtraction stops at zero instead of wrapping.
      memory_font_bytes -= f.data.size() < memory_font_bytes ? size_t(f.data.size()) : memory_font_bytes;
      unload_memory_font(f);
    }
    fam->fonts.clear();
  }
  memory_fonts.remove(family);
}

bool application::has_memory_font_family(const tool::ustring& family) {
  tool::mutex_guard g(&memory_fonts_lock);
  tool::handle<memory_font_family> fam;
  return memory_fonts.find(family, fam) && fam && fam->fonts.size() > 0;
}

bool application::find_memory_font(const tool::ustring& family, int weight, bool italic, memory_font& out) {
  tool::mutex_guard g(&memory_fonts_lock);
  tool::handle<memory_font_family> fam;
  if (!memory_fonts.find(family, fam) || !fam) return false;
  int best = -1;
  int best_distance = 0;
  for (int i = 0; i < fam->fonts.size(); ++i) {
    const memory_font& f = fam->fonts[i];
    // The slant penalty outweighs ordinary weight differences: for upright 700, an upright 400
    // scores 300 and beats an italic 700 at 10000. On a tie the font added first wins.
    const int d = (f.italic != italic ? 10000 : 0) + (f.weight > weight ? f.weight - weight : weight - f.weight);
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  if (best < 0) return false;
  out = fam->fonts[best];
  return true;
}

tool::handle<image> application::create_layer_image(sizei size) {
  if (size.x <= 0 || size.y <= 0) return nullptr;
  tool::handle<bitmap> b;
  create_bitmap(b, size);
  return b.ptr();
}

tool::handle<graphics> application::create_layer_graphics(image* layer, argb clear) {
  // The cast below is valid only for a bitmap, so other images get no graphics.
  if (!layer || !layer->is_bitmap()) return nullptr;
  return create_bitmap_graphics(static_cast<bitmap*>(layer), clear);
}

tool::handle<bitmap>& application::create_bitmap(tool::handle<bitmap>& out, sizei size) {
  out = new bitmap(size, true, false);
  return out;
}

tool::slice<uint8_t> application::resource(const char16_t* name) { return builtin_resource(name); }

void application::drop_image_caches() {
  // Walked under the ring's lock, so no bitmap can leave the ring meanwhile
  // (a bitmap unlinks itself first thing when it goes). The lock is
  // recursive: cached copies released here unlink themselves on this thread.
  tool::mutex_guard g(&live_list_lock());
  if (!anchor_bitmap) return;
  // The walk ends when it comes back to the anchor, which is not visited itself.
  tool::l2elem<bitmap>* head = anchor_bitmap.ptr();
  for (tool::l2elem<bitmap>* p = head->next; p != head;) {
    tool::l2elem<bitmap>* following = p->next;
    static_cast<bitmap*>(p)->release_device_data();
    p = following;
  }
}

}  // namespace gool
