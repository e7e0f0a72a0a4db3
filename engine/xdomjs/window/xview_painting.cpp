// The script view's painting hooks and its canvas behavior.
#include "engine/html/dom/html_document.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/graphics/xcanvas.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

// Gives false without entering script when the element is null or has no document, the document
// has no script context, or keeps_element_object(e) is false; otherwise the answer is
// call_paint_hook's.
bool run_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at, JSAtom binding_atoms::*which) {
  html::document* d = e ? e->get_document() : nullptr;
  if (!d || !d->script_context.get() || !keeps_element_object(e)) return false;
  xcontext c(d);
  if (!c.context) return false;
  // `which` is a pointer to member, so the caller picks the hook before a context exists:
  // &binding_atoms::paint_content becomes c.atoms().paint_content here, read from the table of the
  // element's own document's context.
  return call_paint_hook(c, e, gx, at, c.atoms().*which);
}

}  // namespace

bool xview::paint_background_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) {
  return run_hook(gx, e, at, &binding_atoms::paint_background);
}
bool xview::paint_content_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) {
  return run_hook(gx, e, at, &binding_atoms::paint_content);
}
bool xview::paint_foreground_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) {
  return run_hook(gx, e, at, &binding_atoms::paint_foreground);
}
bool xview::paint_outline_hook(gool::graphics* gx, html::element* e, gool::geom::point_t<int> at) {
  return run_hook(gx, e, at, &binding_atoms::paint_outline);
}

tool::handle<html::ctl> xview::create_ext_behavior(html::element* e, tool::slice<char> name) {
  // The name is tested before the base class is asked, so "graphics" yields this canvas whatever
  // the base would make for it.
  if (name == tool::make_slice("graphics")) return tool::handle<html::ctl>(new canvas(this, e));
  return html::view::create_ext_behavior(e, name);
}

}  // namespace dvjs
