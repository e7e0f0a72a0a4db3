// What an element does when an image it may show arrives: the style's
// background and foreground images repaint it, and its behaviors hear of
// the URL.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool shows(const image_ref& layer, const tool::string& url) { return layer.rec && layer.rec->url == url; }

}  // namespace

void element::load_content(view* v, const image_ref& ref) {
  if (!ref.rec || ref.rec.ptr() == null_image_ref().rec.ptr() || !ref.rec->url.length()) return;
  const tool::string& url = ref.rec->url;
  // Only a style already resolved can show the image: the arrival resolves
  // none (it reaches every element of the document).
  if (is_styled() && (shows(c_style->background.image, url) || shows(c_style->foreground.image, url)))
    request_update(v, UPDATE_REPAINT);
  if (!behaviors || !v) return;
  // The behaviors see the arrival as a finished image request of the URL
  // that nobody is left to consume.
  tool::handle<request> rq = new request(url, REQUEST_IMAGE);
  rq->consumed = true;
  const tool::handle<element> hold(this);
  for (tool::handle<ctl> b = behaviors.ptr(); b; b = b->next.ptr()) b->on_data_arrived(*v, this, rq);
}

}  // namespace html
