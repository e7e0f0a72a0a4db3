#include "xgl/xgl_element_text.h"

#include <map>

#include "engine/html/html_element.h"
#include "engine/html/html_style_record.h"
#include "engine/html/html_text.h"
#include "engine/html/html_text_analysis.h"
#include "engine/html/html_used_style.h"
#include "engine/html/html_view.h"
#include "xgl/xgl_text_analysis.h"

namespace xgl {

namespace {

class element_text_source : public text_source {
 public:
  element_text_source(html::view* v, html::element* e, tool::slice<tool::handle<html::node>> content)
      : _view(v), _element(e), _content(content), _language(e->get_lang()) {}

  const text_style& paragraph_style() override { return style_for(_element->used_style(_view)); }
  tool::ustring language() override { return _language; }

  void walk(text_collector& out) override {
    _analysis = new html::tflow::text_analysis;
    _analysis->rtl = paragraph_style().rtl;
    _analysis->collect_paragraph(_view, _element, _content, _language.chars(), _paragraph);
    const tool::slice<char16_t> paragraph = _paragraph;
    for (uint32_t i = 0; _analysis->runs.size() && i != html::tflow::text_analysis::none_next;
         i = _analysis->runs[int(i)].next) {
      const gool::tflow::text_run& r = _analysis->runs[int(i)].run;
      if (r.is_object(paragraph) && r.node && html::tflow::run_node(r)->is_element())
        out.append_object(r.node.ptr());
      else
        out.append_text(r.node.ptr(), r.chars(paragraph), r.node_offset);
    }
  }

  bool is_single_empty_text() override {
    return _content.length == 1 && _content[0] && _content[0]->is_text() &&
           static_cast<html::text*>(_content[0].ptr())->length() == 0;
  }

  const text_style& style_of(const gool::tflow::text_run& r) override {
    html::element* e = r.node ? html::tflow::run_element(r) : nullptr;
    return style_for(e ? e->used_style(_view) : _element->used_style(_view));
  }

  float object_width(const gool::tflow::text_run& r) override {
    html::node* n = html::tflow::run_node(r);
    if (!n || !n->is_element()) return 0;
    html::element* e = static_cast<html::element*>(n);
    e->ensure_layout(_view);
    const html::layout_data& d = *e->ldata;
    return float(d.dim.x + d.outer_left() + d.outer_right());
  }

 private:
  const text_style& style_for(html::style* s) {
    text_style& out = _styles[s];
    if (!out.font && s) {
      out.font = static_cast<xgl::font*>(_view->get_font(s));
      out.rtl = html::style_code(s->direction) == 1;
      out.white_space = html::style_code(s->white_space);
      out.families = s->font_family;
    }
    return out;
  }

  html::view* _view;
  html::element* _element;
  tool::slice<tool::handle<html::node>> _content;
  tool::ustring _language;
  tool::handle<html::tflow::text_analysis> _analysis;
  tool::array<char16_t> _paragraph;
  std::map<html::style*, text_style> _styles;
};

} // namespace

void analyze_element_text(html::view* v, html::element* e, html::tflow::text_flow& flow,
                          tool::slice<tool::handle<html::node>> content) {
  element_text_source source(v, e, content);
  flow.clear_records();
  analyze_text(source, flow);
}

} // namespace xgl
