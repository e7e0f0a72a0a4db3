#include "engine/html/behaviors/frames/html_content_style.h"

#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

tool::string content_style_url(element* e) {
  tool::ustring text = e->attributes.get(symbol_v(gool::symbol_of(tool::make_slice("content-style")).val()));
  if (!text.length()) e->get_attr_or_style(tool::make_slice("content-style"), text);
  if (!text.length()) return tool::string();
  document* d = e->get_document();
  return html::combine_url(d ? d->get_url().src.chars() : tool::slice<char>(), text.chars());
}

bool content_style_read_at_once(tool::slice<char> url) {
  static constexpr const char data_scheme[] = "data:";
  if (url.length >= 5) {
    bool data = true;
    for (int i = 0; i < 5; ++i) data = data && (url[i] | 0x20) == data_scheme[i];
    if (data) return true;
  }
  return is_trusted_url(url);
}

void add_content_style(view& v, document* d, const tool::string& sheet) {
  if (!sheet.length() || !d) return;
  tool::handle<request> rq = new request(sheet, REQUEST_STYLE);
  rq->sequential_id = sequential_id_text(d->style_counter++);
  rq->dst = d;
  rq->doc = d;
  if (content_style_read_at_once(sheet.chars())) {
    if (!v.request_now(rq, true) || !rq->data.size()) return;
    const tool::ustring text = tool::from_utf8(tool::slice<uint8_t>(rq->data));
    parse_style_sheet_text(rq->sequential_id, text.chars(), d, sheet, tool::slice<char16_t>());
    d->styles.sheets.push(style_bag::sheet{sheet, tool::handle<tool::resource>()});
    return;
  }
  rq->consumed = false;
  if (v.request_data(rq) && rq->data.size()) {
    rq->consumed = true;
    d->on_style_arrived(&v, rq);
  }
}

}  // namespace html::behavior
