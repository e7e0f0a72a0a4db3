/*
 * Logs, once per element and bound, that painting simplified or left out some work. The memory is
 * a bit mask in a note attached to the element, or a static mask when there is no element.
 * Reporting tests and sets the bit before it prints; the query only reads it.
 */
#include "engine/html/paint/html_paint_bounds.h"

#include <mutex>

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace html {

namespace {

// The bounds said for an element, one bit each.
class paint_bound_note : public tool::resource_x<paint_bound_note> {
 public:
  uint32_t said = 0;
};

// The cast lets a const element be looked up; paint_bound_said passes `make` as false and allows
// for a null answer.
paint_bound_note* note_of(const element* e, bool make) {
  return holder_of<paint_bound_note>(const_cast<element*>(e), make);
}

struct bound_words {
  const char* what;
  const char* units;
  const char* result;
};

bound_words words_of(paint_bound b) {
  switch (b) {
    case paint_bound::shape_work: return {"its shape's rasterization", "steps", "the shape is left out"};
    case paint_bound::dashes:
      return {"its dashed stroke", "dashes", "the stroke is drawn solid, faded by the dashes' share"};
    case paint_bound::clip_work:
      return {"its clip path's rasterization", "steps", "its bounding rectangle clips instead"};
    case paint_bound::text_shadow_work:
      return {"its text-shadow", "blurred pixels a run of text", "the layers past the bound are left out"};
    case paint_bound::box_shadow_work:
      return {"its box-shadow", "shadow pixels", "the shadows past the bound are left out"};
    case paint_bound::filter_work: return {"its filter", "pixel steps", "the layer is drawn unfiltered"};
  }
  // Each case above returns, so only a value outside the enumerators gets these words.
  return {"its painting", "units", "it is left out"};
}

}  // namespace

bool paint_bound_said(const element* e, paint_bound b) {
  const paint_bound_note* n = e ? note_of(e, false) : nullptr;
  return n && (n->said & (1u << unsigned(b)));
}

void report_paint_bound(element* e, paint_bound b, uint64_t bound) {
  // The enumerator's value is the bit number: dashes is 1, so its mask is 2. The 32-bit mask has
  // room for values 0 to 31.
  const uint32_t bit = 1u << unsigned(b);
  const bound_words w = words_of(b);
  if (!e) {
    static std::mutex lock;
    static uint32_t said = 0;
    // The static mask is shared by the whole process, so the test and the set happen under one
    // lock.
    std::lock_guard<std::mutex> g(lock);
    if (said & bit) return;
    said |= bit;
    debug_printf(DEBUG_STYLES, 1, "painting: %s passes the bound of %llu %s; %s\n", w.what, (unsigned long long)bound,
                 w.units, w.result);
    return;
  }
  paint_bound_note* n = note_of(e, true);
  if (n->said & bit) return;
  n->said |= bit;
  document* d = e->get_document();
  const tool::string url = d ? d->get_url().src : tool::string();
  const bool svg = e->is_svg_child() || e->is_svg_root();
  debug_printf(svg ? DEBUG_MARKUP : DEBUG_STYLES, 1, "%s in %s: %s passes the bound of %llu %s; %s\n",
               e->layout_line("element").c_str(), url.c_str(), w.what, (unsigned long long)bound, w.units, w.result);
}

}  // namespace html
