/*
 * Holds one process-wide factory record that creation reads at each call; drawing bypasses it and
 * goes to the text object itself.
 */
#include "engine/gool/gool_text_layout.h"

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_graphics.h"

namespace gool {

namespace {

text_layout_factory& factory() {
  // Built on first use, so even another file's static initialiser can install a factory.
  static text_layout_factory f;
  return f;
}

}  // namespace

// Installing a default record makes creation answer null again.
void set_text_layout_factory(const text_layout_factory& f) { factory() = f; }

const text_layout_factory& installed_text_layout_factory() { return factory(); }

tool::handle<text_layout> application::create_text_layout(tool::slice<char16_t> text) {
  const text_layout_factory& f = factory();
  return f.make ? f.make(text) : tool::handle<text_layout>();
}

int graphics::draw_text_layout(text_layout* t, pointf at, argb color) { return t ? t->draw(this, at, color) : 0; }

}  // namespace gool
