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
//
// Decoded pixels are budgeted: the images the documents of one view decode
// (its root document and the documents of its frames) are charged to one
// account, bounded by gool::decode_limits().max_view_pixels, and hold their
// charge until they go. A picture that does not fit fails to decode as a
// broken one does, and the view's diagnostics say why.
//
// A record asked for by a single element that draws it at a size known
// when it is requested (an IMG whose box is fixed) may hold its picture
// decoded only as large as that (JPEG scales by eighths as it decodes);
// `natural` then keeps the picture's own size, and the record keeps the
// encoded bytes. As soon as anyone else asks for the record, or the element
// draws it larger, the picture is decoded whole from those bytes.
//
// When the view decodes off its thread, no picture is decoded on it: an SVG
// file goes to the decoder installed for it (markup to read into a
// document), every other picture to the raster decoder
// (html_picture_decoder.h); the record is `pending` (busy to its users, no
// image yet) until the result comes back on the view's thread through
// document::image_decoded. A picture kept smaller that must be whole is
// decoded again there too, the smaller one shown meanwhile. A decode in
// flight is an html::image_decode, held by the document, which tells it
// when it goes.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_pixel_account.h"
#include "engine/tool/tl_array.h"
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
  // The size the record's only user so far draws the picture at, when it
  // asked with one (empty: the picture's own size).
  gool::sizei drawn;
  // The picture's own size when `img` was decoded smaller (else empty),
  // and then the encoded bytes, to decode it whole from.
  gool::sizei natural;
  tool::array<uint8_t> encoded;
  // A decode of its data runs off the view's thread.
  bool pending = false;
};

// A decode in flight off the view's thread, for a record of a document.
// Its fields belong to the view's thread; a decoder's worker holds the
// object only to hand it back.
class image_decode : public tool::resource {
 public:
  // The requesting document (not held: it holds the decode) and the
  // record; both null once the document went.
  document* doc = nullptr;
  tool::handle<image_rec> rec;
  void cancel() {
    doc = nullptr;
    rec = nullptr;
  }
  // A decode of the record for the document, filed in its image_decodes.
  static tool::handle<image_decode> start(document* d, image_rec* r);
  // When the result is back: the decode leaves its document's list and is
  // done; true, with the document and the record, when both are still
  // there to take the result.
  bool finish(document*& d, tool::handle<image_rec>& r);
};

// The decoder behind off-thread decoding: answers true when it took the
// data (it then made an image_decode, filed in the document's
// image_decodes, and calls document::image_decoded later), false when the
// data are to be decoded at once. View's thread.
using image_decoder_hook = bool (*)(document* d, view* v, image_rec* rec, tool::slice<uint8_t> data);
void set_image_decoder_hook(image_decoder_hook hook);

struct image_ref {
  tool::handle<image_rec> rec;
  tool::handle<image_rec> base;

  image_ref() = default;
  image_ref(image_rec* r, image_rec* b) : rec(r), base(b) {}

  // No record, or the shared record that stands for "no image".
  bool is_empty() const;
  // Makes the image available if it can, starting a request when it must:
  // true while the image is still to come (the caller shows the element
  // busy), false when it is there or will never come. `drawn`: the size in
  // device pixels the caller draws the picture at, when it knows it; a
  // caller with another size than the record's first user makes the
  // picture whole.
  bool load(view* v, document* d, gool::sizei drawn = gool::sizei());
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

// The account the decoded images of the document are charged to: its
// view's root document's for the document of a frame, else its own (made
// on first use with the limit of gool::decode_limits().max_view_pixels).
gool::pixel_account* image_pixel_account(document* d);

// Decodes image data for the document (gool::image::load), the pixels
// charged to image_pixel_account. A picture the account has no room for
// decodes to null, and a warning naming it goes to the view's diagnostics
// (the debug output without a view). `drawn` and `natural` as in
// gool::decode_options: the size it is drawn at, and, when the picture
// came out smaller, its own size (set empty otherwise).
tool::handle<gool::image> decode_for_document(document* d, view* v, tool::slice<uint8_t> data, const tool::string& url,
                                              gool::sizei drawn = gool::sizei(), gool::sizei* natural = nullptr);

// Says on the view's diagnostics (the debug output without a view) why a
// picture the readers refused was refused, when the answers of its load
// tell: the account had no room for it, or a JPEG had more scans than
// gool::max_jpeg_scans. Nothing for any other refusal.
void say_not_decoded(view* v, const tool::string& url, const gool::decode_options& answers);

}  // namespace html
