/*
 * Turns shell icons, icon handles and .ico bytes into bitmaps, and images back into DIB sections
 * and icon handles. Where the source has alpha of its own, its pixels are taken as they are;
 * otherwise picture and mask are drawn into two DIBs and alpha_from_mask joins them. The platform
 * layer decodes icon pictures through a function set here, so the list's constructor and the
 * directory reader install it before anything else. Returned HBITMAP and HICON handles pass to the
 * caller.
 */
#include "engine/gool/gool_icon.h"

#include <cstring>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_image_transformation.h"
#include "engine/tool/tl_endian.h"
#include "platform/file/pl_file.h"

namespace gool {

namespace {

// Tells a PNG from an icon DIB by its first eight bytes. `out` is written only after both checks
// have passed, so a false result leaves it as it was.
bool decode_for_platform(const BYTE* data, DWORD size, platform::icon_image& out) {
  static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const tool::slice<uint8_t> bytes(data, size);
  pixel_budget budget;
  tool::handle<bitmap> b;
  int bits = 32;
  if (size >= 8 && std::memcmp(data, png_signature, 8) == 0) {
    b = decode_png(bytes, budget);
  } else {
    b = decode_icon_dib(bytes, budget);
    // The bit count sits at byte 14 of a BITMAPINFOHEADER and takes two bytes, hence the test for
    // 16. A PNG keeps the 32 set above.
    if (size >= 16) bits = tool::get_le16(data + 14);
  }
  if (!b) return false;
  const bitmap::pixel_view v = b->pixels();
  if (!v.ptr) return false;
  out.width = v.size.x;
  out.height = v.size.y;
  out.color_bits = bits;
  out.pixels.resize(size_t(v.size.x) * size_t(v.size.y));
  // A premultiplied argb is the word 0xAARRGGBB in memory.
  std::memcpy(out.pixels.data(), v.ptr, out.pixels.size() * 4);
  return true;
}

// Alpha 255 - the mask's red byte for every colour pixel (the mask is black
// where the picture is opaque).
void alpha_from_mask(dib32& color, dib32& mask) {
  // One index walks both DIBs, so they must have the same size. Mask red 0 gives 255 - 0 = 255,
  // opaque; 255 gives 0, transparent.
  const size_t n = size_t(color.width()) * size_t(color.height());
  for (size_t i = 0; i < n; ++i) color.pixels()[i].a = uint8_t(255 - mask.pixels()[i].r);
}

// The icon as a bitmap: the 32-bit colour bitmap read as it is, or the
// picture and mask drawn and joined.
tool::handle<bitmap> icon_pixels(HICON icon, HBITMAP color_bitmap, sizei size, bool with_alpha) {
  if (with_alpha) {
    dib32 d(size.x, size.y);
    if (!d.pixels()) return nullptr;
    BITMAPINFO info = d.info();
    // GetDIBits returns the number of rows it copied; anything short of the full height counts as
    // failure, so a partly filled picture is not returned.
    if (GetDIBits(GetDC(nullptr), color_bitmap, 0, UINT(size.y), d.pixels(), &info, DIB_RGB_COLORS) != size.y)
      return nullptr;
    return bitmap::make_bitmap_from_dib(d, true);
  }
  dib32 mask(size.x, size.y), color(size.x, size.y);
  if (!mask.pixels() || !color.pixels()) return nullptr;
  // The mask starts white, so pixels that the mask drawing leaves alone end up with alpha 0 rather
  // than opaque.
  mask.fill_ff();
  if (!DrawIconEx(mask.dc(), 0, 0, icon, size.x, size.y, 0, nullptr, DI_MASK) ||
      !DrawIconEx(color.dc(), 0, 0, icon, size.x, size.y, 0, nullptr, DI_IMAGE))
    return nullptr;
  alpha_from_mask(color, mask);
  return bitmap::make_bitmap_from_dib(color, true);
}

// The colour and mask bitmaps of an icon, deleted on every way out.
struct icon_parts {
  // GetIconInfo hands out copies of the bitmaps that the caller must delete. Zeroing the record
  // first means that a failed call leaves null handles and the destructor has nothing to do.
  ICONINFO info{};
  bool ok;
  explicit icon_parts(HICON icon) : ok(GetIconInfo(icon, &info) != FALSE) {}
  ~icon_parts() {
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
};

// A 32-bit top-down DIB section of the size with the version-5 header.
HBITMAP v5_dib(sizei size, void** bits) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof(BITMAPV5HEADER);
  h.bV5Width = size.x;
  // The negative height makes the first row in memory the top one, the order in which the callers
  // write their pixels. The memory behind `bits` belongs to the section and goes with it.
  h.bV5Height = -size.y;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  return CreateDIBSection(GetDC(nullptr), reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

void install_icon_decoder() { platform::set_icon_image_decoder(&decode_for_platform); }

// --- the file icon list ---------------------------------------------------------------------
namespace icon {

file_icon_list::file_icon_list(int size_code) {
  // Comes before the list is requested, so the decoder is in place for whatever pictures the
  // platform layer has to load.
  install_icon_decoder();
  void* list = nullptr;
  const HRESULT hr = SHGetImageList(size_code, IID_IImageList, &list);
  if (!TOOL_ASSERT(SUCCEEDED(hr))) return;
  _list = static_cast<IImageList*>(list);
}

file_icon_list::~file_icon_list() {
  // Gives back the reference that SHGetImageList returned; _list is null when that call failed.
  if (_list) _list->Release();
}

tool::handle<bitmap> file_icon_list::create(const tool::ustring& name, uint32_t real_file) {
  if (!_list) return nullptr;
  // Held to the end, so the shell query and the drawing from the shared list run for one caller at
  // a time.
  tool::mutex_guard g(&_lock);
  // POSIX paths are asked as they are: no separator is rewritten.
  const tool::ustring& path = name;
  UINT flags = SHGFI_SYSICONINDEX | (real_file ? 0 : SHGFI_USEFILEATTRIBUTES);
  const bool is_dot = path == u".", is_dotdot = path == u"..";
  DWORD attributes;
  if (path.length() && path[0] == u'/')
    attributes = GetFileAttributesW(path.c_str());
  else if (is_dot)
    attributes = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;
  else if (is_dotdot)
    attributes = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DEVICE;
  else
    attributes = FILE_ATTRIBUTE_NORMAL;
  // Only the GetFileAttributesW branch can give this value. A missing "/a/b.txt" is then asked as
  // a normal file by its name, even when real_file is set.
  if (attributes == INVALID_FILE_ATTRIBUTES) {  // a path that does not exist
    flags |= SHGFI_USEFILEATTRIBUTES;
    attributes = is_dot ? FILE_ATTRIBUTE_DIRECTORY : is_dotdot ? FILE_ATTRIBUTE_DEVICE : FILE_ATTRIBUTE_NORMAL;
  }
  SHFILEINFOW info{};
  // The index refers to the system image list, whose sizes share one numbering, so it can be used
  // with _list whatever size code that was opened with.
  if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof(info), flags)) return nullptr;
  sizei size(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CXSMICON));
  HIMAGELIST list = reinterpret_cast<HIMAGELIST>(_list);
  // Replaces the small-icon metric with the list's own icon size, which the DIBs must have to hold
  // the whole icon.
  ImageList_GetIconSize(list, &size.x, &size.y);
  tool::handle<bitmap> b = bitmap_from_image_list(size, list, info.iIcon);
  if (b) b->name = tool::string(path);
  return b;
}

}  // namespace icon

// --- conversions -----------------------------------------------------------------------------
tool::handle<bitmap> bitmap_from_image_list(sizei size, HIMAGELIST list, int index) {
  dib32 mask(size.x, size.y), color(size.x, size.y);
  if (!mask.pixels() || !color.pixels()) return nullptr;
  mask.fill_ff();
  ImageList_DrawEx(list, index, mask.dc(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK);
  if (!ImageList_DrawEx(list, index, color.dc(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL)) return nullptr;
  bool any_alpha = false;
  // Stops at the first pixel with alpha. A single one of alpha 1 is enough to keep the picture's
  // own alpha; if all are 0 the icon would be invisible, so the mask supplies it.
  for (size_t i = 0, n = size_t(size.x) * size_t(size.y); i < n && !any_alpha; ++i) any_alpha = color.pixels()[i].a;
  if (!any_alpha) alpha_from_mask(color, mask);
  return bitmap::make_bitmap_from_dib(color, true);
}

// `hotspot` is set as soon as the icon's record is read, so it may have changed even when the
// result is null. An icon without a colour bitmap fails at GetObjectW.
tool::handle<bitmap> bitmap_from_icon(HICON icon, pointi& hotspot) {
  icon_parts parts(icon);
  if (!parts.ok) return nullptr;
  hotspot = pointi(int(parts.info.xHotspot), int(parts.info.yHotspot));
  BITMAP bm{};
  if (!GetObjectW(parts.info.hbmColor, sizeof(bm), &bm)) return nullptr;
  return icon_pixels(icon, parts.info.hbmColor, sizei(bm.bmWidth, bm.bmHeight), bm.bmBitsPixel == 32);
}

tool::handle<bitmap> bitmap_from_icon_directory(sizei largest, sizei exact, tool::slice<uint8_t> bytes) {
  install_icon_decoder();
  icon_directory dir;
  if (!read_icon_directory(bytes, dir)) return nullptr;
  // For icons the directory's hot-spot words are the planes and the bit
  // count.
  const icon_entry* best = nullptr;
  // Both pointers point into dir.entries, so `dir` must stay alive and unchanged until the last
  // use of `best`.
  const icon_entry* match = nullptr;
  sizei chosen;
  for (const icon_entry& e : dir.entries) {
    if (e.width <= largest.x && e.height <= largest.y && e.width >= chosen.x && e.height >= chosen.y) {
      chosen = sizei(e.width, e.height);
      if (!best || e.hot_y >= best->hot_y) best = &e;
    }
    if (e.width == exact.x && e.height == exact.y && (!match || e.hot_y >= match->hot_y)) match = &e;
  }
  // Reached when nothing fits `largest`. With largest 16x16, exact 48x48 and a lone 48x48 entry,
  // `best` stays null in the loop and `match` supplies the entry and the size.
  if (!best) {
    best = match;
    if (best) chosen = sizei(best->width, best->height);
  }
  if (!best) return nullptr;
  HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(bytes.start + best->offset), best->size, TRUE, 0x30000,
                                        chosen.x, chosen.y, LR_DEFAULTCOLOR);
  if (!icon) return nullptr;
  tool::handle<bitmap> b;
  {
    icon_parts parts(icon);
    // For an icon hot_y is the bit count, so 32 has the colour bitmap read directly, and lower
    // depths take their alpha from the mask.
    if (parts.ok) b = icon_pixels(icon, parts.info.hbmColor, chosen, best->hot_y == 32);
  }
  // The icon was created here and the bitmap has its pixels by now, so it is destroyed whether or
  // not the reading worked.
  DestroyIcon(icon);
  return b;
}

HBITMAP dib_from_image(image* img) {
  if (!img) return nullptr;
  tool::handle<bitmap> src;
  if (img->is_bitmap() && static_cast<bitmap*>(img)->has_pixels()) {
    src = static_cast<bitmap*>(img);
  } else {
    src = new bitmap(img->dimension(), true, true);
    application* a = app();
    // The image keeps its transparency: the graphics starts transparent.
    tool::handle<graphics> gfx = a ? a->create_bitmap_graphics(src, argb::transparent()) : nullptr;
    // gfx lives only in this block, so it is released, and its drawing finished, before the pixels
    // are read below.
    if (gfx) gfx->draw_image_at_point(img, pointf(0, 0), 255);
  }
  const bitmap::pixel_view v = src->pixels();
  if (!v.ptr) return nullptr;
  void* bits = nullptr;
  HBITMAP dib = v5_dib(v.size, &bits);
  if (!dib) return nullptr;
  // One copy is enough because 32-bit rows have no padding: a width of 3 gives 12 bytes, already a
  // multiple of the 4 that DIB rows are aligned to.
  std::memcpy(bits, v.ptr, size_t(v.size.x) * size_t(v.size.y) * sizeof(argb));
  return dib;
}

tool::handle<bitmap> bitmap_from_image(image* img, sizei size) {
  // The product is taken in 64 bits, since 65536 x 65536 would not fit in 32. The limit is
  // 67,108,864 pixels, so 8192 x 8192 just passes.
  if (!img || size.x <= 0 || size.y <= 0 || int64_t(size.x) * size.y > 0x4000000) return nullptr;
  tool::handle<bitmap> out = new bitmap(size, true, true);
  if (!out->has_pixels()) return nullptr;
  application* a = app();
  tool::handle<graphics> gfx = a ? a->create_bitmap_graphics(out, argb::transparent()) : nullptr;
  if (!gfx) return nullptr;
  // An image without a size of its own (a bare vector picture) is drawn
  // as if it had the target's.
  const sizei own = img->dimension();
  const recti src(own.x > 0 && own.y > 0 ? own : size);
  img->draw(gfx, recti(size), src, 255);
  gfx = nullptr;  // the drawing reaches the pixels when the graphics goes
  return out;
}

HICON icon_from_bitmap(bitmap* b, int x, int y) {
  if (!b) return nullptr;
  const bitmap::pixel_view v = b->pixels();
  if (!v.ptr) return nullptr;
  void* bits = nullptr;
  HBITMAP color = v5_dib(v.size, &bits);
  if (!color) return nullptr;
  HBITMAP mask = CreateBitmap(v.size.x, v.size.y, 1, 1, nullptr);
  argb* out = static_cast<argb*>(bits);
  // Icon colour bitmaps hold straight alpha while the bitmap stores premultiplied pixels: alpha
  // 128 with red 64 becomes red of about 128. Without this, soft edges would turn dark.
  for (size_t i = 0, n = size_t(v.size.x) * size_t(v.size.y); i < n; ++i) out[i] = unpremultiplied(v.ptr[i]);
  // FALSE makes it a cursor-type record, the kind for which the system uses the given hot spot.
  ICONINFO info{FALSE, DWORD(x), DWORD(y), mask, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are deleted here whether it succeeded or not.
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

}  // namespace gool
