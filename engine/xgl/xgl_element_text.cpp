/*
 * Feeds the text of HTML elements to the back end's text analysis and draws the glyph runs that
 * come of it. For each analysis an element_text_source is made on the stack: analyze_text has it
 * walk the content as runs of text and objects, and asks it for their styles and widths. Drawing
 * is separate: it resolves the style's shadows to pixels and colours and passes them on with the
 * run.
 */
#include "engine/xgl/xgl_element_text.h"

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_hash.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_text_analysis.h"

namespace xgl {

namespace {

// The strictness of a line-break keyword code (html_css_keywords.h):
// auto breaks as normal.
tool::line_break_strictness strictness_of(int code) {
  using S = tool::line_break_strictness;
  switch (html::kw::line_break(code)) {
    case html::kw::line_break::loose: return S::loose;
    case html::kw::line_break::strict: return S::strict;
    case html::kw::line_break::anywhere: return S::anywhere;
    default: return S::normal;
  }
}

// Works in one of two modes, fixed by the constructor: _stretches tells whether _pieces or
// _content is the slice to read, and the other stays empty.
class element_text_source : public text_source {
 public:
  element_text_source(html::view* v, html::element* e, tool::slice<tool::handle<html::node>> content)
      : _view(v), _element(e), _content(content), _language(e->get_lang()) {}
  // A source of stretches of text nodes' text (text_analysis::collect_stretches).
  element_text_source(html::view* v, html::element* e, tool::slice<html::tflow::text_piece> pieces)
      : _view(v), _element(e), _pieces(pieces), _stretches(true), _language(e->get_lang()) {}

  const text_style& paragraph_style() override { return style_for(_element->used_style(_view)); }
  tool::ustring language() override { return _language; }

  void walk(text_collector& out) override {
    _analysis = new html::tflow::text_analysis;
    _analysis->rtl = paragraph_style().rtl;
    if (_stretches)
      _analysis->collect_stretches(_pieces, _language.chars(), _paragraph);
    else
      _analysis->collect_paragraph(_view, _element, _content, _language.chars(), _paragraph);
    const tool::slice<char16_t> paragraph = _paragraph;
    // Runs are followed by their next links, not by array position. The size test covers a
    // paragraph without runs, where index 0 would not exist.
    for (uint32_t i = 0; _analysis->runs.size() && i != html::tflow::text_analysis::none_next;
         i = _analysis->runs[int(i)].next) {
      const gool::tflow::text_run& r = _analysis->runs[int(i)].run;
      // Only an object run whose node is an element goes out as an object. Anything else goes as
      // characters, with the offsets that tie them to their node's text.
      if (r.is_object(paragraph) && r.node && html::tflow::run_node(r)->is_element())
        out.append_object(r.node.ptr());
      else
        out.append_text(r.node.ptr(), r.chars(paragraph), r.node_offset, r.mark, r.source_delta);
    }
    // The collector holds its own copy: this one goes before shaping.
    _analysis = nullptr;
    // Swapping with an empty temporary gives the storage up at the end of the statement; the
    // paragraph slice must not be read after this.
    tool::array<char16_t>().swap(_paragraph);
  }

  bool is_single_empty_text() override {
    return !_stretches && _content.length == 1 && _content[0] && _content[0]->is_text() &&
           static_cast<html::text*>(_content[0].ptr())->length() == 0;
  }

  const text_style& style_of(const gool::tflow::text_run& r) override {
    html::element* e = r.node ? html::tflow::run_element(r) : nullptr;
    // Marked text is shaped in its marks' style (a bold mark, another
    // font).
    if (e && !r.mark.is_empty())
      return style_for(e->mark_style(_view, static_cast<html::node*>(r.mark.node), r.mark.value));
    // A run without a node takes the paragraph element's style.
    return style_for(e ? e->used_style(_view) : _element->used_style(_view));
  }

  float object_width(const gool::tflow::text_run& r) override {
    html::node* n = html::tflow::run_node(r);
    if (!n || !n->is_element()) return 0;
    html::element* e = static_cast<html::element*>(n);
    // The box's sizes are read only after its layout is ensured. The width covers the outer edges
    // too: a dim.x of 100 with 4 on the left and 6 on the right gives 110. A run that stands for
    // no element has width 0.
    e->ensure_layout(_view);
    const html::layout_data& d = *e->ldata;
    return float(d.dim.x + d.outer_left() + d.outer_right());
  }

 private:
  // A style's record, made once; records stay where they are, so the
  // references handed out hold for the whole analysis.
  const text_style& style_for(html::style* s) {
    // The table holds handles and each record is an object of its own, so growing the table moves
    // the handles and leaves the text_style in place.
    tool::handle<style_entry>& kept = _styles[s];
    if (!kept) kept = new style_entry;
    text_style& out = kept->style;
    // The font marks a record as filled. A null style keeps the default record, and a style whose
    // font came back null is filled again on the next request.
    if (!out.font && s) {
      // The cast is unchecked: the view's fonts must be this back end's.
      out.font = static_cast<xgl::font*>(_view->get_font(s));
      out.rtl = html::style_code(s->direction) == 1;
      out.white_space = html::style_code(s->white_space);
      out.line_break = strictness_of(html::style_code(s->line_break));
      out.families = s->font_family;
    }
    return out;
  }

  html::view* _view;
  html::element* _element;
  tool::slice<tool::handle<html::node>> _content;
  tool::slice<html::tflow::text_piece> _pieces;
  bool _stretches = false;
  tool::ustring _language;
  tool::handle<html::tflow::text_analysis> _analysis;
  tool::array<char16_t> _paragraph;
  struct style_entry : tool::resource {
    text_style style;
  };
  tool::hash_table<html::style*, tool::handle<style_entry>> _styles{16};
};

}  // namespace

void analyze_element_text(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> content) {
  element_text_source source(v, e, content);
  // Old records go first, so that none from an earlier analysis remain beside the new ones.
  flow.clear_records();
  analyze_text(source, flow);
}

void analyze_element_text_range(html::view* v, html::element* e, gool::tflow::text_flow_data& out,
                                tool::slice<html::tflow::text_piece> pieces) {
  element_text_source source(v, e, pieces);
  out.clear_records();
  analyze_text(source, out);
}

void draw_element_glyph_run(html::view* v, gool::graphics* gx, html::tflow::text_flow& flow,
                            const gool::tflow::glyph_run& run, gool::geom::point_t<float> origin, gool::argb color,
                            html::style* st) {
  // A graphics or font of another back end, or a null one, makes the cast null and nothing is
  // drawn.
  auto* g = dynamic_cast<graphics*>(gx);
  auto* f = dynamic_cast<xgl::font*>(run.font.ptr());
  if (!g || !f) return;
  tool::array<text_shadow> shadows;
  // A null style means no shadows; the glyphs are still drawn in the colour given.
  const html::shadow_def* first = st ? st->text_shadow.ptr() : nullptr;
  // The shadows' lengths are the piece's element's.
  html::element* e = first ? html::tflow::piece_element(run) : nullptr;
  for (const html::shadow_def* sh = first; sh; sh = sh->next.ptr()) {
    text_shadow t;
    t.dx = html::evaluate_pixels(v, e, sh->offset_x, 0, true);
    t.dy = html::evaluate_pixels(v, e, sh->offset_y, 0, false);
    t.blur = html::evaluate_pixels(v, e, sh->blur, 0, true);
    // A shadow that names no colour, or names the current one, takes the style's text colour, and
    // the caller's colour when the style defines none. A shadow with its own colour ignores both.
    const bool current = sh->color.is_current() || !sh->color.is_defined();
    t.color = current ? (st->color.is_defined() ? st->color.to_argb() : color) : sh->color.to_argb();
    shadows.push(t);
  }
  xgl::draw_glyph_run(*g, flow, *f, run.first_glyph, run.glyph_count, run.is_rtl(), origin.x, origin.y, color,
                      tool::slice<text_shadow>(shadows));
}

}  // namespace xgl
