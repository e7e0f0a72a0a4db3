/*
 * Moves data between the system clipboard and the engine's typed items. A reader opens the
 * clipboard, copies what it needs out of a locked block and closes it again, with the block's
 * scope ending before the close. The set_ functions place a format on a clipboard the caller has
 * already opened, while the put_ functions open and close it themselves. get_data and put_data
 * carry whole sets of items through these functions. Conversion hooks for markup and pictures are
 * handed to the platform once, before the clipboard is opened.
 */
#include "engine/html/events/html_clipboard_access.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_image_writer.h"
#include "engine/html/events/html_clipboard_dib.h"
#include "engine/html/events/html_clipboard_format.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "platform/clipboard/pl_clipboard.h"

namespace html::clipboard {

namespace {

// --- the conversions the platform asks of the engine ------------------------------------------------
bool payload_to_markup(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) {
  const tool::array<uint8_t> f = fragment_of_payload(tool::slice<uint8_t>(bytes, uint32_t(length)));
  out.assign(f.head(), f.head() + f.length());
  return true;
}

bool markup_to_payload(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) {
  if (length >= max_payload_bytes) return false;
  tool::array<uint8_t> p;
  make_html_format(tool::slice<uint8_t>(bytes, uint32_t(length)), tool::slice<char>(), p);
  // An empty payload counts as failure, and `out` keeps what it had.
  if (!p.length()) return false;
  out.assign(p.head(), p.head() + p.length());
  return true;
}

bool dib_to_png(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) {
  // The length is cast to 32 bits below; a longer block is refused rather than silently cut.
  if (length > UINT32_MAX) return false;
  tool::handle<gool::bitmap> b = bitmap_of_dib(tool::slice<uint8_t>(bytes, uint32_t(length)));
  if (!b) return false;
  tool::array<uint8_t> png;
  gool::png_writer w(png);
  if (!w.write(b, 0)) return false;
  out.assign(png.head(), png.head() + png.length());
  return true;
}

bool png_to_dib(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) {
  if (length > UINT32_MAX) return false;
  gool::pixel_budget budget;
  tool::handle<gool::bitmap> b = gool::decode_png(tool::slice<uint8_t>(bytes, uint32_t(length)), budget);
  if (!b) return false;
  const tool::array<uint8_t> dib = dib_of_image(b);
  if (!dib.length()) return false;
  out.assign(dib.head(), dib.head() + dib.length());
  return true;
}

void install() {
  // Every entry point may call this freely, from more than one thread too: the hooks are set once
  // for the process.
  static std::once_flag once;
  std::call_once(once, [] {
    platform::clipboard_hooks h;
    h.payload_to_markup = &payload_to_markup;
    h.markup_to_payload = &markup_to_payload;
    h.dib_to_png = &dib_to_png;
    h.png_to_dib = &png_to_dib;
    platform::set_clipboard_hooks(h);
  });
}

// A true answer obliges the caller to call CloseClipboard, as other programs cannot open the
// clipboard until then.
bool open() {
  install();
  return OpenClipboard(nullptr) != FALSE;
}

// The block of a format, locked, with its size; unlocks and closes nothing.
struct locked_block {
  // Belongs to the clipboard: it is unlocked here but must not be freed.
  HANDLE h = nullptr;
  // Null when the format is absent or the lock failed, with `size` then 0; readers test it before
  // touching the block.
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  explicit locked_block(UINT format) : h(GetClipboardData(format)) {
    if (h) bytes = static_cast<const uint8_t*>(GlobalLock(h));
    // GlobalSize can exceed the size asked for at allocation, so text readers look for the zero
    // terminator instead of trusting the size as the text's length.
    if (bytes) size = GlobalSize(h);
  }
  // Has to run while the clipboard is still open, which is why readers keep the block in an inner
  // scope that ends before CloseClipboard.
  ~locked_block() {
    if (bytes) GlobalUnlock(h);
  }
  // A copy would unlock the same block a second time.
  locked_block(const locked_block&) = delete;
  locked_block& operator=(const locked_block&) = delete;
};

// Zero-terminated UTF-16 units at a byte offset of a block, never past its
// end nor beyond `most` units.
tool::ustring units_at(const locked_block& b, size_t offset, size_t most) {
  tool::array<char16_t> units;
  // An odd last byte is left unread: in a block of 5 bytes from offset 0, the units at 0 and 2 are
  // read and byte 4 is dropped. An offset past the end gives an empty string.
  for (size_t at = offset; at + 1 < b.size && size_t(units.length()) < most; at += 2) {
    // Put together from two bytes, low one first, so the offset needs no alignment.
    const char16_t c = char16_t(b.bytes[at] | b.bytes[at + 1] << 8);
    if (!c) break;
    units.push(c);
  }
  return tool::ustring(tool::slice<char16_t>(units));
}

// Control characters but tab, CR and LF as '?'.
void mask_controls(tool::array<char16_t>& text) {
  for (char16_t& c : text.target())
    if (c < 32 && c != 9 && c != 13 && c != 10) c = u'?';
}

HGLOBAL block_of(const void* bytes, size_t length) {
  // SetClipboardData wants movable memory, and it must be unlocked again before it is handed over.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length);
  if (!h) return nullptr;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return nullptr;
  }
  if (length) memcpy(p, bytes, length);
  GlobalUnlock(h);
  return h;
}

void place(UINT format, const void* bytes, size_t length) {
  // Once SetClipboardData succeeds the system owns the block, and freeing it here would destroy
  // clipboard data; only a refused block is still ours to free. A failure is not reported to the
  // caller.
  if (HGLOBAL h = block_of(bytes, length))
    if (!SetClipboardData(format, h)) GlobalFree(h);
}

// The values index the name and id tables in `registered`, so the order here and there must stay
// the same.
enum registered_name { NAME_HTML, NAME_URL, NAME_GROUP_DESCRIPTOR, NAME_CONTENTS, NAME_JSON, NAME_PNG };

// The id of a registered name, asked once for the process.
uint16_t registered(registered_name n) {
  static const char16_t* const names[] = {u"HTML Format",  u"UniformResourceLocatorW", u"FileGroupDescriptorW",
                                          u"FileContents", u"application/json",        u"PNG"};
  static unsigned ids[6] = {};
  // Zero marks an id not obtained yet, so a failed registration is tried again on the next call.
  // Registered ids lie in 0xC000 to 0xFFFF and fit the 16-bit result.
  if (!ids[n]) ids[n] = RegisterClipboardFormatW(names[n]);
  return uint16_t(ids[n]);
}

}  // namespace

uint16_t html_format_id() { return registered(NAME_HTML); }
uint16_t url_format_id() { return registered(NAME_URL); }
uint16_t file_group_descriptor_format_id() { return registered(NAME_GROUP_DESCRIPTOR); }
uint16_t file_contents_format_id() { return registered(NAME_CONTENTS); }
uint16_t json_format_id() { return registered(NAME_JSON); }
uint16_t png_format_id() { return registered(NAME_PNG); }

// Folds the system's formats into item kinds and calls `f` for them in clipboard order. The
// clipboard is open during the calls, so `f` must not open or close it; callers that want the data
// collect the kinds first and read afterwards.
void enum_formats(const std::function<bool(item_format)>& f) {
  html_format_id();
  install();
  if (CountClipboardFormats() == 0 || !open()) return;
  uint32_t reported = 0;
  // Zero starts the enumeration, and each format then leads to the next; zero comes back at the
  // end.
  for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
    item_format kind;
    bool every_time = false;
    if (format == CF_TEXT || format == CF_UNICODETEXT)
      kind = FORMAT_TEXT;
    else if (format == CF_BITMAP || format == CF_DIB || format == png_format_id())
      kind = FORMAT_IMAGE;
    else if (format == CF_HDROP)
      kind = FORMAT_FILES;
    else if (format == html_format_id())
      kind = FORMAT_HTML, every_time = true;
    else if (format == url_format_id())
      kind = FORMAT_LINK, every_time = true;
    else
      continue;
    // A kind counts as reported only when `f` answered true. With CF_UNICODETEXT and CF_TEXT both
    // present, a true answer to the first keeps the second from being offered; a false one lets it
    // through.
    if (!every_time && (reported & kind)) continue;
    if (f(kind)) reported |= kind;
  }
  CloseClipboard();
}

uint32_t available_formats() {
  uint32_t mask = 0;
  // Text and a picture on the clipboard give 1 | 32 = 33. A clipboard that is empty or cannot be
  // opened gives 0.
  enum_formats([&](item_format k) {
    mask |= k;
    return true;
  });
  return mask;
}

void empty() {
  if (!open()) return;
  EmptyClipboard();
  CloseClipboard();
}

// The number changes when the clipboard's content does, so a change can be noticed without opening
// it.
uint32_t sequence_number() { return GetClipboardSequenceNumber(); }

bool get_text(tool::ustring& out) {
  install();
  // Wide text is preferred, and the narrow format is read only when there is none. A true answer
  // means the format was present and the clipboard opened; if the block could not be locked, `out`
  // is as before.
  if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    if (!open()) return false;
    {
      locked_block b(CF_UNICODETEXT);
      if (b.bytes) {
        const tool::ustring t = units_at(b, 0, max_clipboard_text_units);
        tool::array<char16_t> text(t.chars());
        mask_controls(text);
        out = tool::ustring(tool::slice<char16_t>(text));
      }
    }
    CloseClipboard();
    return true;
  }
  if (IsClipboardFormatAvailable(CF_TEXT) && open()) {
    {
      locked_block b(CF_TEXT);
      if (b.bytes) {
        // Narrow text is read as UTF-8, the encoding set_text writes. The count stops at a zero
        // byte, the end of the block or the limit, which here counts bytes.
        size_t n = 0;
        while (n < b.size && n < max_clipboard_text_units && b.bytes[n]) ++n;
        tool::array<char16_t> text(tool::from_utf8(tool::slice<unsigned char>(b.bytes, uint32_t(n))).chars());
        mask_controls(text);
        out = tool::ustring(tool::slice<char16_t>(text));
      }
    }
    CloseClipboard();
    return true;
  }
  return false;
}

// Needs an open clipboard and does not clear it. The text goes out in both the wide and the narrow
// format, for programs that read just one of them.
bool set_text(tool::slice<char16_t> text) {
  std::vector<uint8_t> wide;
  // Two bytes a unit and two for the closing zero unit: "ab" takes 6 bytes.
  wide.reserve(size_t(text.length) * 2 + 2);
  for (char16_t c : text) {
    wide.push_back(uint8_t(c));
    wide.push_back(uint8_t(c >> 8));
  }
  wide.push_back(0);
  wide.push_back(0);
  place(CF_UNICODETEXT, wide.data(), wide.size());
  const tool::string narrow = tool::to_utf8(text);
  // One more byte takes in the terminator that c_str ends with.
  place(CF_TEXT, narrow.c_str(), size_t(narrow.length()) + 1);
  return true;
}

bool put_text(tool::slice<char16_t> text) {
  if (open()) {
    set_text(text);
    CloseClipboard();
  }
  return true;
}

bool get_files(tool::array<tool::ustring>& out) {
  install();
  if (!IsClipboardFormatAvailable(CF_HDROP) || !open()) return false;
  bool read = false;
  {
    locked_block b(CF_HDROP);
    // The block starts with a DROPFILES header of 20 bytes, whose first four bytes, low one first,
    // give the offset of the name list.
    if (b.bytes && b.size >= 20) {
      read = true;
      const size_t first =
          size_t(b.bytes[0]) | size_t(b.bytes[1]) << 8 | size_t(b.bytes[2]) << 16 | size_t(b.bytes[3]) << 24;
      size_t at = first;
      // The offset comes from the block, so it is checked before each read; this also keeps
      // `b.size - at` from wrapping below zero.
      while (at < b.size && out.length() < max_clipboard_files) {
        // The zero unit that closes the list reads as an empty name and ends the loop.
        const tool::ustring name = units_at(b, at, (b.size - at) / 2);
        // a name must end with its zero unit inside the block
        if (name.length() == 0 || at + 2 * size_t(name.length()) + 2 > b.size) break;
        out.push(name);
        // Past the name and its zero unit: "a.txt" has 5 units, so the next name starts 12 bytes
        // on.
        at += 2 * size_t(name.length()) + 2;
      }
    }
  }
  CloseClipboard();
  return read;
}

void set_files(const tool::array<tool::ustring>& paths) {
  std::vector<uint8_t> block(20, 0);
  // The offset of the first name, directly after the header; the other header bytes stay zero but
  // for the wide-name flag.
  block[0] = 20;
  block[16] = 1;  // wide names
  for (const tool::ustring& p : paths) {
    tool::ustring path = p;
    // Other programs expect plain paths in this format, so file URLs are turned back; anything
    // else is written as given.
    if (path.like(u"file://*")) path = tool::url::file_url_to_path(tool::to_utf8(path.chars()).chars());
    for (char16_t c : path.chars()) {
      block.push_back(uint8_t(c));
      block.push_back(uint8_t(c >> 8));
    }
    block.push_back(0);
    block.push_back(0);
  }
  // A second zero unit after the last name closes the list.
  block.push_back(0);
  block.push_back(0);
  place(CF_HDROP, block.data(), block.size());
}

bool get_link(tool::ustring& url, tool::ustring& caption) {
  // available_formats opens and closes the clipboard itself, so it has to finish before the
  // clipboard is opened here.
  if (!(available_formats() & FORMAT_LINK) || !open()) return false;
  bool had_url = false;
  tool::ustring text;
  {
    locked_block b(url_format_id());
    if (b.bytes) {
      had_url = true;
      text = units_at(b, 0, b.size / 2);
      url = tool::ustring(tool::url::path_to_url(text.chars()));
      // A first choice of caption, replaced below when a file descriptor comes with the link.
      caption = text;
    }
  }
  if (had_url) {
    locked_block g(file_group_descriptor_format_id());
    // the count, then descriptors of 592 bytes; the first one's name at
    // byte 76, at most 260 units
    if (g.bytes && g.size >= 4 + 592) {
      // The name sits at 4 + 72 = 76, and its 260 units of two bytes end at 76 + 520 = 596, which
      // is the size tested above.
      caption = units_at(g, 76, 260);
      if (url.length() == 0) url = tool::ustring(tool::url::path_to_url(caption.chars()));
    }
    // A shortcut's file name loses its extension: "Docs.url" becomes "Docs".
    if (caption.like(u"*.url")) caption = tool::ustring(caption.chars()(0, caption.length() - 4));
    // An empty descriptor name, or one that was just ".url", falls back to the link's own text.
    if (caption.length() == 0) caption = tool::ustring(tool::url::path_to_url(text.chars()));
  }
  CloseClipboard();
  return url.length() && caption.length();
}

bool get_html(tool::array<uint8_t>& out) {
  if (!(available_formats() & FORMAT_HTML) || !open()) return false;
  bool read = false;
  {
    locked_block b(html_format_id());
    if (b.bytes) {
      // The markup ends at its first zero byte or, without one, at the end of the block.
      size_t n = 0;
      while (n < b.size && b.bytes[n]) ++n;
      out.clear();
      out.push(b.bytes, uint32_t(n));
      // The result is zero-terminated, so its length is one more than the markup's; callers that
      // want the markup alone take one off.
      out.push(0);
      read = true;
    }
  }
  CloseClipboard();
  return read;
}

void set_html(tool::slice<uint8_t> payload) {
  std::vector<uint8_t> block(payload.start, payload.start + payload.length);
  // Marks where the payload ends, as the allocated block may be larger than what was asked for.
  block.push_back(0);
  place(html_format_id(), block.data(), block.size());
}

bool get_html_fragment(tool::array<uint8_t>& out, tool::string& url) {
  tool::array<uint8_t> block;
  // After a true answer the block holds at least the added zero byte, so taking one off its length
  // cannot go below zero.
  if (!get_html(block)) return false;
  // the zero byte get_html adds is no part of the payload
  out = fragment_of_payload(tool::slice<uint8_t>(block.head(), uint32_t(block.length() - 1)), &url);
  return true;
}

bool get_text_as_html(tool::array<uint8_t>& out) {
  tool::ustring text;
  if (!get_text(text)) return false;
  // Plain text becomes markup that shows the same characters, so a "<" in it does not start a tag.
  escape_html(text.chars(), out);
  return true;
}

bool get_image(tool::handle<gool::image>& out) {
  install();
  if (IsClipboardFormatAvailable(CF_DIB)) {
    if (!open()) return false;
    {
      locked_block b(CF_DIB);
      if (b.bytes && b.size <= UINT32_MAX)
        if (tool::handle<gool::bitmap> bm = bitmap_of_dib(tool::slice<uint8_t>(b.bytes, uint32_t(b.size))))
          out = bm.ptr();
    }
    CloseClipboard();
    // Success is read from `out` itself, so callers pass an empty handle; one already set would
    // count as a picture read.
    if (out) return true;
  }
  return false;
}

bool get_png(tool::array<uint8_t>& out) {
  install();
  // PNG bytes are preferred and passed on as they are, without decoding. An empty or oversized
  // block falls through to the bitmap below.
  if (IsClipboardFormatAvailable(png_format_id())) {
    if (!open()) return false;
    bool read = false;
    {
      locked_block b(png_format_id());
      if (b.bytes && b.size && b.size <= UINT32_MAX) {
        out.clear();
        out.push(b.bytes, uint32_t(b.size));
        read = true;
      }
    }
    CloseClipboard();
    if (read) return true;
  }
  // The clipboard is closed again by now, which lets get_image open it for itself.
  tool::handle<gool::image> img;
  if (!get_image(img)) return false;
  tool::array<uint8_t> png;
  gool::png_writer w(png);
  if (!w.write(img, 0)) return false;
  out = png;
  return true;
}

void set_image(gool::image* img) {
  const tool::array<uint8_t> dib = dib_of_image(img);
  // Nothing is placed for an image that gives no bitmap bytes. The clipboard must be open already.
  if (dib.length()) place(CF_DIB, dib.head(), size_t(dib.length()));
}

void put_image(gool::image* img) {
  if (!open()) return;
  set_image(img);
  CloseClipboard();
}

// `mask` is a union of item_format bits. The kinds are listed first because each reader below
// opens the clipboard itself, which has to wait until the enumeration has closed it.
tool::handle<data> get_data(int mask) {
  tool::array<item_format> kinds;
  enum_formats([&](item_format k) {
    if (uint32_t(mask) & k) kinds.push(k);
    return true;
  });
  tool::handle<data> d = new data();
  // Runs against the clipboard's order, so the kind listed last becomes the first item of the set:
  // text followed by HTML gives the HTML item first.
  for (int i = kinds.length() - 1; i >= 0; --i) {
    switch (kinds[i]) {
      case FORMAT_TEXT: {
        tool::ustring t;
        get_text(t);
        d->add(new text_item(t));
        break;
      }
      case FORMAT_HTML: {
        tool::array<uint8_t> bytes;
        get_html(bytes);
        d->add(make_html_item(bytes));
        break;
      }
      case FORMAT_LINK: {
        tool::ustring url, caption;
        get_link(url, caption);
        d->add(new link_item(caption, url));
        break;
      }
      case FORMAT_FILES: {
        tool::array<tool::ustring> paths;
        // Files and pictures that cannot be read add no item.
        if (!get_files(paths)) break;
        tool::handle<file_item> f = new file_item();
        // A file item holds URLs while the clipboard holds paths; set_files converts the other
        // way.
        for (const tool::ustring& p : paths) f->urls.push(tool::ustring(tool::url::path_to_url(p.chars())));
        d->add(f);
        break;
      }
      case FORMAT_IMAGE: {
        tool::handle<gool::image> img;
        if (get_image(img) && img->is_valid()) d->add(new image_item(img, tool::array<uint8_t>()));
        break;
      }
      default: break;
    }
  }
  return d;
}

bool put_data(const data* d) {
  // Clears the old content and closes the clipboard again, so it comes before the open that the
  // set_ calls below rely on. Clearing once, up front, lets the formats placed afterwards stand
  // side by side.
  empty();
  open();
  int placed = 0;
  if (d) {
    for (const tool::handle<item>& it : d->items) {
      switch (it->format) {
        case FORMAT_TEXT: set_text(static_cast<text_item*>(it.ptr())->text.chars()); break;
        case FORMAT_HTML: {
          const html_item* h = static_cast<html_item*>(it.ptr());
          const tool::slice<uint8_t> bytes(reinterpret_cast<const uint8_t*>(h->html.c_str()), h->html.length());
          html_format_header header;
          // Markup that already carries the format's header is placed unchanged, which avoids a
          // second header around it.
          if (parse_html_format(bytes, header)) {
            set_html(bytes);
          } else {
            // Bare markup: other programs read only a payload with its header.
            tool::array<uint8_t> payload;
            make_html_format(bytes, h->url.chars(), payload);
            // This `continue` belongs to the item loop, not the switch, so an item that gives no
            // payload is not counted.
            if (!payload.length()) continue;
            set_html(payload);
          }
          break;
        }
        case FORMAT_FILES: {
          set_files(static_cast<file_item*>(it.ptr())->urls);
          break;
        }
        case FORMAT_IMAGE: set_image(static_cast<image_item*>(it.ptr())->image); break;
        // Links, JSON and other kinds are not placed. A set of a text and a link counts 1 and
        // answers true; a link alone counts 0 and answers false, with the clipboard already
        // emptied.
        default: continue;
      }
      ++placed;
    }
  }
  CloseClipboard();
  return placed > 0;
}

}  // namespace html::clipboard
