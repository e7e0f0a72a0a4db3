// The elements a document makes for the tooltips the view shows.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

element* document::create_tooltip(html::view* v, const tool::ustring& text, int kind, element* owner) {
  tool::handle<element> tip;
  if (kind == TOOLTIP_BY_ID) {
    tip = element::find_by_id(text.chars(), false, true);
  } else if (kind >= TOOLTIP_TEXT && kind <= TOOLTIP_OWNER_TEXT) {
    if (kind != TOOLTIP_HTML && !owner) {
      TOOL_REPORT("b");
      return nullptr;
    }
    // A popup of the document outside its tree, hanging off the owner.
    tip = new element(tag_id(tag::T_POPUP));
    out_of_flow_roots.push(tip);
    tip->set_index(index_outside);
    tip->parent = owner ? owner : static_cast<element*>(this);
    if (kind == TOOLTIP_TEXT) {
      tip->append_child(new html::text(text.chars()), nullptr);
    } else if (kind == TOOLTIP_HTML) {
      if (v) v->set_element_html(tip, text.chars(), replace_content);
    } else {
      tool::array<char16_t> own;
      owner->append_text_run(own, true);
      tip->append_child(new html::text(tool::slice<char16_t>(own)), nullptr);
    }
  }
  if (tip) tip->attributes.set(ATTR_ROLE, tool::ustring(u"tooltip"));
  return tip;
}

}  // namespace html
