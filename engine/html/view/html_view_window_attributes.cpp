// The root element's window attributes: read into one record and pushed to
// the window through its setters (html_window_attributes.h).
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_attributes.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window_attributes.h"
#include "engine/tool/tl_enum_def.h"

namespace html {

namespace {

symbol_v name_of(const char* name) { return symbol_v(gool::symbol_of(tool::string(name)).id()); }

// Looks only at the element's own attribute list, never at styles. An attribute that is present
// with an empty value still answers true; when it is absent, `out` keeps what it held.
bool own_attribute(element* e, const char* name, tool::ustring& out) {
  const symbol_v sym = name_of(name);
  if (!e->attributes.exists(sym)) return false;
  out = e->attributes.get(sym);
  return true;
}

// The position in the list is the frame type, so the order of the words matters:
// "solid-with-shadow" gives 3. A word that is not listed gives 0, the same as "default".
int frame_type_of(const tool::ustring& t) {
  static const char16_t* const names[] = {u"default", u"transparent", u"solid", u"solid-with-shadow", u"extended"};
  for (int i = 0; i < 5; ++i)
    if (t == names[i]) return i;
  return 0;
}

// Answers in the numbering of frame_type_of. Text that none of the tests match, "true" and the
// empty text included, gives 1, which is "transparent" there.
int custom_frame_type_of(const tool::ustring& t) {
  if (t == u"false" || t == u"none") return 0;
  if (t == u"solid" || t == u"glassy") return 2;
  if (t == u"solid-with-shadow") return 3;
  return 1;
}

// A switch from the attribute (boolean text) or a style variable.
bool read_switch(element* e, const char* name, tool::int_v& out) {
  tool::ustring text;
  // The attribute wins over the style as soon as it is present, whatever its text; a text that
  // does not read as true switches the setting off.
  if (own_attribute(e, name, text)) {
    out = bool_of_text(text.chars()) ? 1 : 0;
    return true;
  }
  tool::byte_v b;
  // With neither source `out` stays undefined, which apply_root_window_attributes takes as "leave
  // the window as it is".
  if (!e->get_attr_or_style(tool::make_slice(name), b) || b.is_undefined()) return false;
  out = b.val() ? 1 : 0;
  return true;
}

void read_length(element* e, const char* name, length_v& out) {
  tool::ustring text;
  // An empty text counts as no attribute, so the length stays undefined.
  if (!own_attribute(e, name, text) || !text.length()) return;
  out.parse(text.chars(), 2);
}

template <class E> void read_keywords(element* e, const char* name, tool::int_v& out) {
  tool::ustring text;
  if (own_attribute(e, name, text)) tool::parse_flags(text.chars(), enum_def_of<E>(), out);
}

// These keywords take their size from the content, so the root has to be measured before pixels()
// is asked for them.
bool is_intrinsic(const length_v& l) {
  return l.is_keyword(LK_AUTO) || l.is_keyword(LK_MIN_CONTENT) || l.is_keyword(LK_MAX_CONTENT);
}

// The limits go to the window in device pixels, the unit its own size
// limits (and the script's minSize and maxSize) are kept in.
sizei limit_of(view* v, element* root, const length_v& w, const length_v& h, sizei base) {
  return sizei(pixels(v, root, w, base).width(), pixels(v, root, h, base).height());
}

}  // namespace

// Fills only the fields the document has something to say about; the others stay undefined, and
// without a document the record is not touched. "custom-frame" is looked at only when
// "window-frame" is given neither as an attribute nor as a style.
void view::read_window_params(window_attributes& out) {
  document* d = doc();
  if (!d) return;
  tool::ustring frame;
  if (d->get_attr_or_style(tool::make_slice("window-frame"), frame))
    out.frame_type = frame_type_of(frame);
  else if (own_attribute(d, "custom-frame", frame))
    out.frame_type = custom_frame_type_of(frame);
  // The spelling "resizeable" is a fallback, read from the attribute alone and only when
  // "window-resizable" gave no answer.
  if (!read_switch(d, "window-resizable", out.resizable)) {
    tool::ustring text;
    if (own_attribute(d, "resizeable", text)) out.resizable = bool_of_text(text.chars()) ? 1 : 0;
  }
  read_switch(d, "window-minimizable", out.minimizable);
  read_switch(d, "window-maximizable", out.maximizable);
  read_keywords<html::blur_behind>(d, "window-blurbehind", out.blur_behind);
  read_length(d, "window-width", out.width);
  read_length(d, "window-height", out.height);
  // Read through a plain int so that the record's field becomes defined only when a value was
  // found.
  int alignment = 0;
  if (d->get_attr_or_style(tool::make_slice("window-alignment"), alignment)) out.alignment = alignment;
  read_keywords<html::window_corners>(d, "window-corners", out.corners);
  read_length(d, "window-min-width", out.min_width);
  read_length(d, "window-min-height", out.min_height);
  read_length(d, "window-max-width", out.max_width);
  read_length(d, "window-max-height", out.max_height);
}

void view::apply_root_window_attributes(element* root) {
  const uint16_t type = get_window_type();
  if (type != WINDOW_FRAME && type != WINDOW_DIALOG && type != WINDOW_TOOL && type != WINDOW_POPUP) return;
  window_attributes a;
  read_window_params(a);
  // Holds back the glass flag and the re-applied geometry until this method returns, so the
  // setters below cause one such update instead of several. If an outer guard is still up, the
  // update waits for that one.
  appearance_guard batch(this);
  if (a.frame_type.is_defined()) set_frame_type(a.frame_type.val());
  if (a.resizable.is_defined()) {
    const bool r = a.resizable.val() != 0;
    set_resizable_flag(r);
    // Both buttons follow the resizable switch unless they have their own: "window-resizable"
    // false alone turns both off, while adding "window-minimizable" true keeps the minimize
    // button. Without a resizable setting each button changes only if it is named.
    set_minimizable(a.minimizable.is_defined() ? a.minimizable.val() != 0 : r);
    set_maximizable(a.maximizable.is_defined() ? a.maximizable.val() != 0 : r);
  } else {
    if (a.minimizable.is_defined()) set_minimizable(a.minimizable.val() != 0);
    if (a.maximizable.is_defined()) set_maximizable(a.maximizable.val() != 0);
  }
  if (a.blur_behind.is_defined()) set_blur_behind(uint32_t(a.blur_behind.val()));
  const sizei work = get_screen_box(recti()).size();
  // A limit is set only when both of its lengths are given; a minimum width without a minimum
  // height has no effect. The same goes for the maximum below.
  if (a.min_width.is_defined() && a.min_height.is_defined())
    set_min_size(limit_of(this, root, a.min_width, a.min_height, work));
  if (a.max_width.is_defined() && a.max_height.is_defined())
    set_max_size(limit_of(this, root, a.max_width, a.max_height, work));
  int w = 0, h = 0;
  bool aligned = true;
  if (a.width.is_defined() && a.height.is_defined() && root) {
    // The order matters here: intrinsic widths first, then the width in pixels, then a layout at
    // that width, because an intrinsic height depends on how the content wraps at the final width.
    if (is_intrinsic(a.width)) root->calc_intrinsic_widths(this);
    w = pixels(this, root, a.width, work).width();
    if (is_intrinsic(a.height)) {
      const layout_pass pass(this);
      root->layout_width(this, w);
    }
    h = pixels(this, root, a.height, work).height();
    if (a.alignment.is_undefined()) {
      // The window keeps its position and only its client area takes the new size. set_window_rect
      // raises placed_explicitly, so it is lowered again afterwards: a size taken from the
      // document does not count as an explicit placement.
      set_window_rect(recti(get_window_position(), sizei(w, h)), true);
      placed_explicitly = false;
      aligned = false;
    }
  }
  if (aligned && a.alignment.is_defined()) {
    view* parent = get_parent();
    const recti area = parent ? parent->get_screen_box(recti()) : get_screen_box(recti());
    recti r(get_window_size());
    // The document's size is for the client area, so the frame margins are added around it. With
    // margins 8, 31, 8, 8 a client area of 400 by 300 becomes (-8, -31) to (408, 308); the
    // position is replaced below.
    if (w) r = client_to_window_rect(recti(0, 0, w, h));
    const int k = a.alignment.val();
    // Negative values align to the parent's window box and positive ones to the screen area: -5
    // puts point 5 of the window on point 5 of the parent, 5 on point 5 of the area. Without a
    // parent both use the area. push_into then keeps the result within the screen area.
    if (k >= -9 && k <= -1) {
      const recti ref = parent ? parent->get_window_box() : area;
      r.set_pos(-k, ref.point_of(-k));
      r.push_into(area);
    } else if (k >= 1 && k <= 9) {
      r.set_pos(k, area.point_of(k));
      r.push_into(area);
    }
    set_window_rect(r, false);
    placed_explicitly = false;
  }
  tool::ustring icon;
  if (own_attribute(root, "window-icon", icon)) load_window_icon(icon.chars());
  // A document styled in slices noted its title as its load walked it.
  const document* styled = root && root->is_document() ? static_cast<document*>(root) : nullptr;
  element* title = styled && styled->styled_in_slices ? styled->title_found.ptr()
                   : root ? find_first(this, root, tool::make_slice(u"head>title"), false, false)
                          : nullptr;
  if (title) set_window_caption(title->get_text());
  if (a.corners.is_defined()) set_corner_preference(a.corners.val());
}

void view::load_window_icon(tool::slice<char16_t> url) {
  document* d = doc();
  if (!d || !url.length) return;
  tool::handle<request> rq(new request(combine_url(d->get_url().src.chars(), url), REQUEST_DATA));
  // The request may finish after the view is gone, so the callback holds the view weakly and takes
  // a counted handle only while it runs.
  tool::weak_handle<view> weak(this);
  // Registered before the request is issued, so that no completion can come before there is a
  // callback. Empty data or an image that does not load leaves the current icon in place.
  add_request_callback(rq, [weak](request* done) {
    tool::handle<view> self(weak);
    if (!self || !done->data.size()) return false;
    const tool::handle<gool::image> img =
        gool::image::load(tool::slice<uint8_t>(done->data.head(), done->data.size()), done->url, nullptr);
    if (img) self->set_window_icon(img);
    return false;
  });
  request_data(rq);
}

}  // namespace html
