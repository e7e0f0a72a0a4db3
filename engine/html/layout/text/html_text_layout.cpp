/*
 * Adapts the text-layout interface to a private text block: text goes into its one child node,
 * class and style go into its attributes, and metrics are read back from its layout record. The
 * metric getters go through prepared(), which measures only when the layout is not valid, so the
 * cost of a change falls on the next question asked. The owner has to be set before the width or
 * height, because without a view those two calls return without remembering the value.
 */
#include "engine/html/layout/text/html_text_layout.h"

#include "engine/gool/gool_graphics.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

text_block_layout::text_block_layout() : element(new text_block(tag_id(tag::T_TEXT))) {}

void text_block_layout::set_text(tool::slice<char16_t> chars) {
  // The old node goes first because get_text looks at the first child alone.
  element->remove_children(nullptr);
  element->append_child(new text(chars), nullptr);
  element->drop_layout(nullptr);
}

tool::slice<char16_t> text_block_layout::get_text() const {
  if (!element->children.size() || !element->children[0]->is_text()) return tool::slice<char16_t>();
  const text* t = static_cast<const text*>(element->children[0].ptr());
  // The slice points into the node's own characters and is no copy, so it must not be kept across
  // set_text, which replaces that node.
  return tool::slice<char16_t>(t->chars.head(), uint32_t(t->chars.size()));
}

void text_block_layout::set_owner(html::element* owner, tool::slice<char16_t> class_text) {
  // An empty class text leaves the present class as it is instead of clearing it.
  if (class_text.length) set_class(class_text);
  element->parent = owner;
  element->owner = owner;
}

void text_block_layout::set_class(tool::slice<char16_t> class_text) {
  element->attributes.set(symbol_v(ATTR_CLASS), tool::ustring(class_text));
}

tool::ustring text_block_layout::get_class() const { return element->attributes.get(symbol_v(ATTR_CLASS)); }

void text_block_layout::rebuild_inline_style() {
  // The list is emptied before the attribute is applied, so that no declaration of the previous
  // attribute text lingers in it. Layout and style are dropped last because both depend on that
  // list.
  element->set_runtime_style(nullptr);
  element->apply_style_attribute(element->get_document());
  element->drop_layout(nullptr);
  element->reset_style();
}

void text_block_layout::set_style(tool::slice<char16_t> css) {
  element->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(css));
  rebuild_inline_style();
}

// Shares the style attribute with set_style, and each call replaces the whole of it: set_style
// with color:red followed by set_font with 12px Arial leaves only font:12px Arial.
void text_block_layout::set_font(tool::slice<char16_t> font) {
  element->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(tool::make_slice(u"font:")) + font);
  rebuild_inline_style();
}

tool::ustring text_block_layout::get_style() const {
  tool::ustring out;
  if (const style_prop_list* list = element->runtime_style()) list->css_text(out);
  return out;
}

tool::ustring text_block_layout::get_font() const {
  const style_prop_list* list = element->runtime_style();
  if (!list) return tool::ustring();
  for (const prop_entry& e : list->normal)
    if (e.id == CSS_FONT) return e.value.to_string();
  return tool::ustring();
}

view* text_block_layout::get_view() const { return element->get_view(); }

void text_block_layout::set_width(float w) {
  view* v = get_view();
  if (!v) return;
  // The fraction is cut off, so 120.9 becomes 120. What the element answers for that width is then
  // set as its height, so a height chosen by the caller has to be set after the width.
  const int content = element->set_width(v, int(w));
  element->set_height(v, content);
}

void text_block_layout::set_height(float h) {
  if (view* v = get_view()) element->set_height(v, int(h));
}

bool text_block_layout::prepare() {
  view* v = get_view();
  if (!v) return false;
  layout_data& d = element->get_flow(v);
  if (!TOOL_ASSERT(d.is_of_type(text_block::layout_data::class_id()))) return false;
  if (!element->has_valid_layout()) element->remeasure(v, false);
  // A flow without lines also answers false, so such an object has zero metrics even with a view.
  // The record is read from the element again, not through d, in case measuring has put another in
  // its place.
  return static_cast<text_block::layout_data&>(*element->ldata).line_count() > 0;
}

text_block::layout_data* text_block_layout::prepared() {
  if (!prepare()) return nullptr;
  // The static cast rests on the type check prepare has just made.
  return static_cast<text_block::layout_data*>(element->ldata.ptr());
}

gool::geom::size_t<float> text_block_layout::box_size() {
  const text_block::layout_data* d = prepared();
  return d ? gool::geom::size_t<float>(float(d->dim.x), float(d->dim.y)) : gool::geom::size_t<float>();
}

int text_block_layout::line_count() {
  const text_block::layout_data* d = prepared();
  return d ? d->line_count() : 0;
}

gool::text_line_info text_block_layout::line_info(int index) {
  gool::text_line_info out;
  const text_block::layout_data* d = prepared();
  if (!d || index < 0 || index >= d->line_count()) return out;
  const gool::tflow::text_line& l = d->lines[index];
  out.y = l.y;
  out.baseline = l.baseline;
  out.height = l.height;
  // The end is exclusive: a line from 12 to 20 has length 8.
  out.length = int32_t(l.end - l.start);
  out.start = int32_t(l.start);
  return out;
}

float text_block_layout::min_width() {
  const text_block::layout_data* d = prepared();
  return d ? float(d->dim_min.x.val(0)) : 0.0f;
}

float text_block_layout::max_width() {
  const text_block::layout_data* d = prepared();
  return d ? float(d->dim_max.x.val(0)) : 0.0f;
}

float text_block_layout::content_height() {
  const text_block::layout_data* d = prepared();
  return d ? float(d->dim_min.y.val(0)) : 0.0f;
}

float text_block_layout::ascent() {
  const text_block::layout_data* d = prepared();
  return d && d->line_count() ? float(d->lines[0].baseline) : 0.0f;
}

// The colour is kept in the layout record, not in the style, so a record must exist first. If the
// element has none of the text block's type, setup is run and the record looked up again; if there
// is still none, the colour is dropped.
void text_block_layout::set_color(gool::argb c) {
  auto* d = dynamic_cast<text_block::layout_data*>(element->ldata.ptr());
  if (!d) {
    text_block::setup(element.ptr());
    d = dynamic_cast<text_block::layout_data*>(element->ldata.ptr());
  }
  if (d) d->color = gool::color_v(c);
}

void text_block_layout::set_used_style(style* s) {
  element->c_style = s;
  element->cascaded_style = s;
}

style* text_block_layout::used_style() { return element->ensure_style(); }

int text_block_layout::draw(gool::graphics* gx, gool::geom::point_t<float> at, gool::argb color) {
  view* v = get_view();
  if (!v || !gx) return 0;
  prepare();
  // Only a colour with all four channels 0 is passed over, leaving the record's colour as it was;
  // zero alpha with red 255 is still taken.
  if (color.a || color.r || color.g || color.b) set_color(color);
  const gool::graphics::state_guard state(gx);
  // The offset goes into the transform because draw_content takes whole-number points: at 10.5 the
  // half pixel would otherwise be lost. The guard above undoes it on return.
  gx->translate(at.x, at.y);
  element->draw_content(v, gx, gool::geom::point_t<int>(), DRAW_IN_FLOW);
  return 1;
}

tool::handle<gool::text_layout> make_text_layout(tool::slice<char16_t> chars) {
  tool::handle<text_block_layout> t = new text_block_layout();
  t->set_text(chars);
  return t.ptr();
}

tool::handle<gool::text_layout> make_text_layout(view* v, tool::slice<char16_t> chars) {
  tool::handle<gool::text_layout> t = make_text_layout(chars);
  if (v && v->doc()) t->set_owner(v->doc(), tool::slice<char16_t>());
  return t;
}

tool::handle<gool::text_layout> view::create_text_layout(tool::slice<char16_t> chars) {
  return make_text_layout(this, chars);
}

void install_text_layout_factory() {
  gool::text_layout_factory f;
  // Objects from the factory have no owner, so their user must call set_owner before asking for
  // metrics.
  f.make = [](tool::slice<char16_t> chars) { return make_text_layout(chars); };
  gool::set_text_layout_factory(f);
}

}  // namespace html
