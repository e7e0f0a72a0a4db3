#include "engine/html/layout/html_block_image.h"

#include <cmath>

#include "engine/html/dom/html_selection_ctx.h"

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_object_picture.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_layout.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_digest.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

constexpr int no_picture_size = 16;

bool depends_on_content(const length_v& l) { return l.is_keyword(LK_MIN_CONTENT) || l.is_keyword(LK_MAX_CONTENT); }

// The element's size follows its content: an intrinsic keyword in a width
// or a height, or a height left to the content.
bool has_intrinsic_size(const style& s) {
  return depends_on_content(s.width) || depends_on_content(s.min_width) || depends_on_content(s.max_width) ||
         s.height.is_undefined() || s.height.is_keyword(LK_AUTO) || depends_on_content(s.height) ||
         depends_on_content(s.min_height) || depends_on_content(s.max_height);
}

// A length that resolves without a box: neither relative to one (nor a
// share) nor a keyword, a bare number, a step or an expression; no bounds.
bool boxless(const length_v& l) {
  if (l.min_unit != unit_type::undefined || l.max_unit != unit_type::undefined || !l.is_definite()) return false;
  return l.unit != unit_type::keyword && l.unit != unit_type::number && l.unit != unit_type::size_step &&
         l.unit != unit_type::expression;
}

bool whole_box(const length_v& l) {
  static const length_v all(100.0, unit_type::pr);
  return l.unit == all.unit && l.value == all.value;
}

// The size in device pixels the element draws its picture at, when its
// style fixes it before layout: both sides fixed lengths and the picture
// stretched over the content box (as the default styles draw it); empty
// when the size is not known yet.
gool::sizei drawn_size(view* v, element* e) {
  const style& s = used_style_of(v, e);
  if (!boxless(s.width) || !boxless(s.height) || !whole_box(s.foreground.width) || !whole_box(s.foreground.height))
    return gool::sizei();
  const gool::sizei d(pixels(v, e, s.width).width(), pixels(v, e, s.height).height());
  return d.x > 0 && d.y > 0 ? d : gool::sizei();
}

void post(view* v, element* e, uint32_t code) {
  if (!v) return;
  event_behavior evt(e, e, code, 0);
  v->post_event(evt, true);
}

bool is_object(const element* e) { return e->tag.val() == tag::T_OBJECT; }

}  // namespace

symbol_v block_image::source_attribute(const element* e) {
  return is_object(e) ? object_data_attribute() : symbol_v(ATTR_SRC);
}

element* block_image::setup(view* v, element* e) {
  element* r = setup_layout<block_image, flow_image, layout_data>(e);
  if (r->layout_type() == flow_image) static_cast<block_image*>(r)->update_source(v);
  return r;
}

block_image::layout_data& block_image::image_data() const {
  static layout_data none;
  if (ldata && ldata->is_of_type(layout_data::class_id())) return *static_cast<layout_data*>(ldata.ptr());
  return none;
}

tool::string block_image::absolute_source_url(const tool::url& base, const tool::string& src) {
  tool::url u;
  if (!u.parse(src.chars()) || u.is_absolute()) return src;
  u.resolve(base);
  return u.compose();
}

void block_image::update_source(view* v) {
  layout_data& d = image_data();
  if (&d != ldata.ptr()) return;
  document* doc = get_document();
  // 1, 2. The source text: "src" ("data" of an OBJECT), an ICON's type.
  tool::string src;
  if (attributes.exists(source_attribute(this))) {
    const tool::string text = tool::to_utf8(attributes.get(source_attribute(this)).chars());
    src = doc ? resolve_url(text.chars(), doc->get_base_url().src.chars()) : text;
  }
  if (!src.length() && tag.val() == tag::T_ICON && attributes.exists(ATTR_TYPE))
    src = tool::string("icon:") + tool::to_utf8(attributes.get(ATTR_TYPE).chars());
  // 3, 4. The same source again changes nothing; without a document it is
  // only kept.
  if (src == d.source) return;
  d.source = src;
  if (!doc) return;
  // 5, 6. The cache's key.
  tool::string url = absolute_source_url(doc->get_base_url(), src);
  if (!url.length()) {
    if (d.ref.rec) doc->release_image(d.ref);
    d.ref.reset();
    return;
  }
  // 7. The picture of that URL is already here.
  if (gool::image* img = d.ref.image(); img && img->url == url) return;
  // 8. The record of the URL, asked to load. A document that is not
  // trusted never reads local files: such a source fails as a broken one.
  if (d.ref.rec) doc->release_image(d.ref);
  const bool refused = document_trust(doc) == trust::untrusted && is_local_file_url(url.chars());
  d.ref = doc->image_by_url(url);
  const bool requested_now = !d.ref.rec->state.is_defined();
  bool pending = false;
  if (refused) {
    d.ref.rec->state = 1;
  } else {
    pending = d.ref.load(v, doc, drawn_size(v, this));
  }
  // 9. The states while the picture is missing.
  const bool missing = d.ref.image() == nullptr;
  if (missing) set_state(v, STATE_INCOMPLETE);
  if (pending) set_state(v, STATE_BUSY);
  // A request this source made that ended at once (a synchronous loader,
  // a refused source) has arrived or failed already: the element hears of
  // it as of any other arrival.
  if (requested_now && !pending) {
    load_content(v, d.ref);
    return;
  }
  if (missing || pending || !v) return;
  if (has_intrinsic_size(used_style_of(v, this)))
    request_update(v, UPDATE_RESIZE);
  else
    refresh(v);
}

void block_image::load_content(view* v, const image_ref& ref) {
  layout_data& d = image_data();
  if (&d != ldata.ptr() || d.image) return;
  if (!d.ref.rec || d.ref.rec.ptr() != ref.rec.ptr()) return;
  const bool arrived = d.ref.image() != nullptr;
  if (state.intersects(STATE_BUSY | STATE_INCOMPLETE)) {
    if (arrived)
      clear_state(v, STATE_BUSY | STATE_INCOMPLETE);
    else
      clear_state(v, STATE_BUSY);
  }
  if (!v) return;
  // An object whose data are no picture shows its content: its style no
  // longer makes it a picture, and its layout is made again from it, on a
  // later turn, since the request may end while the layout is being made.
  if (!arrived && is_object(this)) {
    tool::handle<element> self(this);
    tool::handle<view> shown(v);
    v->post_function([self, shown]() {
      if (self->get_view() != shown.ptr() || object_shows_picture(self)) return;
      element* container = self->layout_container(true);
      self->drop_layout_tree(shown, true);
      shown->add_to_update(self, UPDATE_RESTYLE);
      shown->add_to_update(container ? container : self.ptr(), UPDATE_RELAYOUT);
    });
  } else {
    request_update(v, has_intrinsic_size(used_style_of(v, this)) ? UPDATE_RESIZE : UPDATE_REPAINT);
  }
  post(v, this, arrived ? EVENT_IMAGE_LOAD : EVENT_IMAGE_ERROR);
}

void block_image::set_image(view* v, gool::image* img) {
  layout_data& d = image_data();
  if (&d != ldata.ptr()) return;
  if (state.intersects(STATE_BUSY | STATE_INCOMPLETE)) clear_state(v, STATE_BUSY | STATE_INCOMPLETE);
  if (v) request_update(v, has_intrinsic_size(used_style_of(v, this)) ? UPDATE_RESIZE : UPDATE_REPAINT);
  d.image = img;
}

gool::image* block_image::get_fore_image(view* v) {
  layout_data& d = image_data();
  if (&d != ldata.ptr()) return element::get_fore_image(v);
  if (d.image) return d.image;
  if (d.ref.is_empty()) update_source(v);
  if (gool::image* img = d.ref.image()) return img;
  return element::get_fore_image(v);
}

// --- sizes -------------------------------------------------------------------------------------
namespace {

// The picture's size in device pixels, 16 x 16 without one; the size of
// the picture itself when the record holds it decoded smaller.
size picture_pixels(view* v, block_image* e) {
  if (gool::text_layout* alt = e->alt_text(v)) {
    const gool::geom::size_t<float> box = alt->box_size();
    return size(int(std::ceil(alt->max_width())), int(std::ceil(box.y)));
  }
  gool::image* img = e->get_fore_image(v);
  size natural = img ? img->dimension() : size(no_picture_size, no_picture_size);
  const image_rec* rec = e->image_data().ref.rec;
  if (img && rec && rec->img.ptr() == img && !rec->natural.empty()) natural = rec->natural;
  gool::resolution_provider* rp = v;
  if (!rp) return natural;
  const gool::geom::size_t<float> px = rp->to_pixels(float(natural.x), float(natural.y));
  return size(int(px.x), int(px.y));
}

}  // namespace

tool::int_v block_image::get_intrinsic_width(view* v) {
  const size p = picture_pixels(v, this);
  const style& s = used_style_of(v, this);
  if (s.height.is_undefined() || s.height.is_keyword(LK_AUTO)) return p.x;
  // A percentage height of a containing block whose height follows its
  // content is "auto": the picture keeps its own width.
  size base;
  if (s.height.unit == unit_type::pr) {
    element* parent = layout_parent();
    const tool::int_v h = parent ? parent->definite_content_height(v) : tool::int_v(v ? v->get_client_size().y : 0);
    if (!h.is_defined()) return p.x;
    base.y = h._v;
  }
  const int h = pixels(v, this, s.height, base).height();
  return int(int64_t(h) * p.x / tool::max(1, p.y));
}

tool::int_v block_image::get_intrinsic_height(view* v) {
  const size p = picture_pixels(v, this);
  const int w = dim().x;
  if (p.x == w) return p.y;
  return int(int64_t(p.y) * w / tool::max(1, p.x));
}

bool block_image::natural_ratio(view* v, gool::geom::size_t<int>& natural) {
  if (alt_text(v) || !get_fore_image(v) || behavior_width(v).is_defined() || behavior_height(v).is_defined())
    return false;
  natural = picture_pixels(v, this);
  return natural.x > 0 && natural.y > 0;
}

int block_image::layout_width(view* v, int w) {
  // A picture's measures do not follow its width. A record whose content
  // height was let go (a block stack does so when the box's top moves by a
  // fraction of a pixel) is made whole again, or the box would stay
  // incomplete and could not be drawn.
  const html::layout_data& d = *ldata;
  if (!d.dim_min.x.is_defined() || !d.dim_min.y.is_defined() || !d.dim_max.x.is_defined() || !d.dim_max.y.is_defined())
    calc_intrinsic_widths(v);
  ldata->dim.x = w;
  return ldata->dim.y;
}

int block_image::layout_height(view* v, int h) {
  ldata->dim.y = h;
  return ldata->dim.x;
}

// Without a picture (still loading, decoding or one that failed to decode)
// the element measures as the 16 x 16 box it shows: left unmeasured, its
// layout would never be complete and could not be drawn.
void block_image::calc_intrinsic_widths(view* v) {
  const size p = picture_pixels(v, this);
  // A picture takes its width however narrow its container: only one whose
  // width or maximum width is a percentage of the container gives way.
  const layout_values& lv = used_style_of(v, this).layout();
  const bool gives_way = lv.length(layout_values::WIDTH).unit == unit_type::pr ||
                         lv.length(layout_values::MAX_WIDTH).unit == unit_type::pr;
  ldata->dim_min.x = gives_way ? 0 : p.x;
  ldata->dim_min.y = 0;
  ldata->dim_max.x = p.x;
  ldata->dim_max.y = p.y;
}

gool::text_layout* block_image::alt_text(view* v) {
  layout_data& d = image_data();
  if (&d != ldata.ptr() || d.image || tag.val() != tag::T_IMG) return nullptr;
  // Failed: a source was asked for, nothing arrived, nothing is pending.
  if (!d.ref.rec || d.ref.image() || !state.intersects(STATE_INCOMPLETE) || state.intersects(STATE_BUSY))
    return nullptr;
  const tool::ustring* text = attributes.value_of(symbol_v(ATTR_ALT));
  if (!text || !text->length()) return nullptr;
  if (!d.alt || d.alt->get_text() != text->chars()) {
    d.alt = make_text_layout(text->chars());
    d.alt->set_owner(this, tool::slice<char16_t>());
    d.alt->set_style(tool::ustring(u"white-space: nowrap").chars());
  }
  if (!d.alt->prepare()) return nullptr;
  return d.alt;
}

void block_image::draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) {
  if (gool::text_layout* alt = alt_text(v)) {
    alt->draw(gx, gool::geom::point_t<float>(float(at.x), float(at.y)), gool::argb::transparent());
    return;
  }
  // A picture decoded for a smaller box than the element has now is made
  // whole first.
  layout_data& d = image_data();
  if (&d == ldata.ptr() && !d.image && d.ref.rec && !d.ref.rec->natural.empty())
    if (gool::image* img = d.ref.image(); img && (dim().x > img->dimension().x || dim().y > img->dimension().y))
      d.ref.load(v, get_document());
  element::draw_foreground(v, gx, at);
}

void block_image::draw_foreground(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!v || !gx || !is_block_level(v)) return;
  selection_ctx* sel = v->current_selection();
  if (!sel || sel->update_kind(v) != SELECTION_TEXT || !sel->covers_element(v, this)) return;
  const gool::geom::rect_t<int> box = box_pos_in(v, 0);
  gx->fill_rect(sel->selection_back_color_alt(v), box + at);
}

// --- the source and the value -------------------------------------------------------------------
bool block_image::on_attr_changed(view* v, symbol_v name) {
  if (name.val() != source_attribute(this).val()) return false;
  document* doc = get_document();
  if (!doc) return true;
  layout_data& d = image_data();
  d.image = nullptr;
  if (d.ref.rec) doc->release_image(d.ref);
  d.source = tool::string();
  if (view* dv = v ? v : doc->get_view()) update_source(dv);
  return true;
}

void block_image::on_leave_view(view* v) {
  layout_data& d = image_data();
  document* doc = get_document();
  if (&d != ldata.ptr() || !doc) return;
  if (d.ref.rec) doc->release_image(d.ref);
  d.image = nullptr;
  d.source = tool::string();
}

bool block_image::on_attr_removed(view* v, symbol_v name) {
  if (name.val() != source_attribute(this).val()) return false;
  document* doc = get_document();
  layout_data& d = image_data();
  if (!doc || !d.source.length()) return true;
  if (d.ref.rec) doc->release_image(d.ref);
  d.image = nullptr;
  d.source = tool::string();
  if (view* dv = v ? v : doc->get_view()) clear_state(dv, STATE_BUSY | STATE_INCOMPLETE);
  return true;
}

bool block_image::set_value(view* v, const tool::value& val, bool) {
  switch (val.type()) {
    case tool::value::t_bytes: {
      const tool::array<unsigned char> bytes = val.get_bytes();
      const tool::slice<uint8_t> data(bytes.head(), uint32_t(bytes.size()));
      const tool::string url =
          tool::string::format("temp:%s", tool::md5_hex(tool::md5_of(data.start, data.length)).c_str());
      tool::handle<gool::image> img = decode_for_document(get_document(), v, data, url);
      if (!img) return false;
      set_image(v, img);
      return true;
    }
    case tool::value::t_string: set_attr(this, source_attribute(this), val.get_string(), v); return true;
    case tool::value::t_resource: {
      tool::resource* r = val.get_resource();
      if (!r || !r->is_of_type(gool::image::class_id())) return false;
      set_image(v, static_cast<gool::image*>(r));
      return true;
    }
    case tool::value::t_null: set_image(v, nullptr); return true;
    default: return false;
  }
}

bool block_image::get_value(view* v, tool::value& out, bool) {
  out = tool::value();
  if (gool::image* img = get_fore_image(v)) out.set_resource(img);
  return true;
}

}  // namespace html
