// File icons and the conversions between bitmaps and the platform's icon,
// image-list and DIB handles.
//
//   gool::icon::file_icon_list   the shell's icon of a file name or path at
//                                one system image-list size, as bitmaps
//                                cached by name (gool::bitmap_list)
//   bitmap_from_image_list       an image-list icon as a bitmap
//   bitmap_from_icon             an icon or cursor handle as a bitmap
//   bitmap_from_icon_directory   the best image of .ico file bytes
//   dib_from_image               an image as a DIB section (the clipboard)
//   icon_from_bitmap             a bitmap as an icon handle (a cursor-type
//                                record: window and tray icons, cursors)
//
// The platform layer (platform/gdi, platform/shell) keeps the handles and
// the icon theme; the decoding of icon pictures (DIBs with masks, PNG) is
// the engine's own and reaches the layer through the decoder that
// install_icon_decoder installs.
#pragma once

#include "engine/gool/gool_bitmap.h"
#include "platform/shell/pl_shell_icons.h"

namespace gool {

// Hands the platform layer the engine's decoder of icon pictures (icon file
// entries and PNG files). Idempotent; the functions here call it.
void install_icon_decoder();

namespace icon {

class file_icon_list : public bitmap_list {
 public:
  // The system image list of the size code (0 large, 1 small, 2 extra
  // large, 3 system small, 4 jumbo); without it (reported) every create
  // answers null.
  explicit file_icon_list(int size_code);
  ~file_icon_list() override;

  // The icon of a file name or path: a path starting with "/" is asked with
  // its real attributes (unless it does not exist), "." is a folder, ".."
  // a device, any other name a normal file. With `real_file` false the
  // shell uses the attributes alone. The bitmap's name is the path.
  tool::handle<bitmap> create(const tool::ustring& name, uint32_t real_file) override;

  IImageList* image_list() const { return _list; }

 private:
  IImageList* _list = nullptr;
};

}  // namespace icon

// Draws the icon and its mask into two DIBs of the size; an icon without
// any alpha takes it from the mask. Null when it cannot be drawn.
tool::handle<bitmap> bitmap_from_image_list(sizei size, HIMAGELIST list, int index);
// The icon's pixels (its colour bitmap as it is for 32 bits; otherwise the
// picture with alpha from its mask) and its hot spot.
tool::handle<bitmap> bitmap_from_icon(HICON icon, pointi& hotspot);
// The image of .ico bytes that fits `largest` best (the largest size
// within it; among entries of that size the deepest, later entries winning
// ties), else the deepest entry of exactly `exact`; null without either, or
// for bytes that are not a sound icon directory.
tool::handle<bitmap> bitmap_from_icon_directory(sizei largest, sizei exact, tool::slice<uint8_t> bytes);
// A 32-bit top-down DIB section (a version-5 header with BI_BITFIELDS
// masks) of the image's pixels, premultiplied as stored; null for an empty
// image. The caller deletes it.
HBITMAP dib_from_image(image* img);
// The image drawn to fill a transparent bitmap of the size (a bitmap
// scaled, a vector image rendered at that size); null for an empty size,
// one too large to hold, or without the application's drawing back end.
tool::handle<bitmap> bitmap_from_image(image* img, sizei size);
// An icon record (cursor-type) of the bitmap's pixels with the hot spot;
// null for an empty bitmap. The caller destroys it.
HICON icon_from_bitmap(bitmap* b, int x, int y);

}  // namespace gool
