/*
 * Reads style fields that are not plain scalars back as style values. Each converter writes into
 * the value the caller passes and returns that same reference, so calls can be chained. A missing
 * source leaves the result undefined. Keywords come from a table here or from the flow keyword
 * table, while shadows, transforms and gradients build their own form.
 */
#include "engine/html/style/html_style_value_converters.h"

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/style/html_shadow_values.h"

namespace html {

namespace {

// The keywords of the stock cursors 0-15, by index.
const char* const stock_cursor_names[16] = {
    "default",  "text", "wait", "crosshair", "uparrow", "nw-resize", "ne-resize", "w-resize",
    "n-resize", "move", "no",   "starting",  "help",    "pointer",   "drag-copy", "drag-move",
};

tool::value url_value(const tool::string& url) { return tool::value(url, tool::value::string_url); }

}  // namespace

tool::value& cursor_to_value(const gool::cursor* c, tool::value& out) {
  out.clear();
  if (!c) return out;
  // The cast makes one test cover both ends: an index of -1 becomes 4294967295 and goes on to the
  // URL branch.
  if (uint32_t(c->stock_index) < 16u)
    out = tool::value(stock_cursor_names[c->stock_index]);
  else if (c->url.length())
    out = url_value(c->url);
  return out;
}

tool::value& image_to_value(const image_ref& img, tool::value& out) {
  out.clear();
  if (!img.is_empty()) out = url_value(img.rec->url);
  return out;
}

tool::value& flow_to_value(const flow_v& flow, tool::value& out) {
  out.clear();
  if (flow.code.is_undefined()) return out;
  if (flow.params) {
    out = tool::value::make_function(flow.params->name);
    out.get_function()->params = flow.params->params;
    return out;
  }
  enum_v<kw::flow> code;
  // The field is a bare integer. Copying it into the integer base of the typed enum ties it to the
  // flow keyword table, which to_value needs to find the word.
  static_cast<tool::int_v&>(code) = flow.code;
  return out = code.to_value();
}

tool::value& aspect_to_value(const handler_list_v& aspect, tool::value& out) {
  out.clear();
  if (!aspect.items) return out;
  out = tool::value::make_array(0);
  for (const handler_list::item& h : aspect.items->items) {
    const tool::value pair[2] = {tool::value(h.name.chars()), url_value(h.url)};
    out.push(tool::value::make_array(tool::slice<tool::value>(pair, 2)));
  }
  return out;
}

tool::value& shadow_list_to_value(const shadow_def* head, tool::value& out) {
  out = head ? shadow_to_value(head) : tool::value();
  return out;
}

tool::value& transforms_to_value(const transforms* list, tool::value& out) {
  if (!list) {
    out.clear();
    return out;
  }
  return list->to_value(out);
}

tool::value& gradient_to_value(const gradient* g, tool::value& out) {
  out = g ? g->to_value() : tool::value();
  return out;
}

}  // namespace html
