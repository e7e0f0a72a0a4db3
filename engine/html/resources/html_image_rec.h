// The document's image cache as style values and elements see it:
// html::image_rec, a shared record of one URL (the image once it is known),
// and html::image_ref, what they hold instead of an image: the record of
// the URL as written and, for a URL with a "#" fragment, the record of the
// whole resource the fragment is a part of.
//
// A record is born unrequested (state undefined, no image), is requested on
// its first load (state 1), and holds an image once a vector image is made,
// the data arrive and decode, its base provides the part, or a script puts
// one. Records live while a handle holds them: the document's cache and
// every reference.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class document;
class view;

class image_rec : public tool::resource {
 public:
  image_rec() = default;
  explicit image_rec(const tool::string& u) : url(u) {}
  ~image_rec() override = default;

  // Undefined until the record is first loaded; 1 from then on.
  tool::byte_v state;
  tool::handle<gool::image> img;
  // The key: the absolute URL, the path text of a vector image, or the URL
  // of an image a script put.
  tool::string url;
};

struct image_ref {
  tool::handle<image_rec> rec;
  tool::handle<image_rec> base;

  image_ref() = default;
  image_ref(image_rec* r, image_rec* b) : rec(r), base(b) {}

  // No record, or the shared record that stands for "no image".
  bool is_empty() const;
  // Makes the image available if it can, starting a request when it must:
  // true while the image is still to come (the caller shows the element
  // busy), false when it is there or will never come.
  bool load(view* v, document* d);
  // Stores an image in the record (which must be there) and marks it
  // requested.
  void set_image(gool::image* img);
  void reset() {
    rec = nullptr;
    base = nullptr;
  }
  gool::image* image() const { return rec ? rec->img.ptr() : nullptr; }
};

// The reference that stands for no image: (the shared empty record, null).
const image_ref& null_image_ref();

} // namespace html
