// The script class "Style" (published as `Element.Style`), the object an
// element's `style` answers (a new one at every read): a view of one
// element's style that stores nothing of its own. Reads go to the element's
// resolved style, writes to its run-time style (its own declarations,
// which start as its "style" attribute and replace it at the first write),
// each write restyling the element.
//
//   getPropertyValue(name)  the resolved value's text ("" for no value or
//                           an unknown name; dashed names only)
//   setProperty(name, value, important)  false for an unknown name, else
//                           true, also when the value does not parse (then
//                           nothing changes); "" removes the property; a
//                           true `important` stores the declaration as
//                           important, so it overrides the style sheets'
//                           important declarations too
//   set({name: value})      every known key (camelCase or dashed), one
//                           restyle; true
//   removeProperty(name)    drops the run-time declaration; answers the
//                           resolved value's text read before
//   removeProperties()      drops the whole run-time style; true
//   cssText                 the run-time declarations as "name: value;"
//                           text; assigning replaces them all (a pending
//                           "style" attribute included) and restyles
//   colorOf(name)           a Graphics.Color, or undefined for no colour
//   pixelsOf(name)          a length in DIPs, or undefined
//   imageOf(name)           the background, foreground or list-style image
//   variables(object)       sets the element's own variables (a text that
//                           parses as a CSS value is stored parsed);
//                           without an object, every variable visible to
//                           the element in a null-prototype object
//   variable(name, value)   one variable set, or read when no value is given
//   setCursor(image, x, y)  a bitmap becomes the run-time "cursor" with its
//                           hot spot; anything else removes it; true
//
// Every key that is a CSS property name after folding camelCase (fontSize
// -> "font-size"; a capital becomes "-" and its small letter) reads and
// writes as an own accessor property; other keys fall through to the
// prototype, and no names are listed. Members of a Style without an
// element (made with `new`) fail with "Element was deleted"; its property
// reads give undefined.
//
// `getComputedStyle(element, pseudo)`: a dvjs::computed_style over the
// element (or its "before", "after" or "marker" pseudo-element; undefined
// when the element has no pseudo-element record), handed to scripts as an
// Asset object (xasset.h) and read at every access. Its passport, class
// "computed_style", has the one method `getPropertyValue(name)` (the text)
// and an item getter that answers every CSS property name, camelCase or
// dashed, with its typed value; other names read undefined, and nothing can
// be written. Sixteen box properties are measured on the layout in DIPs
// ("width", "height", "min-width", "min-height", the margins and paddings,
// "left", "top", "right", "bottom"); the others come from the resolved
// style. It holds the view and element weakly: once either is gone every
// value is undefined.
#pragma once

#include "engine/html/base/html_asset.h"
#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xjs_handles.h"

namespace html {
class document;
class view;
}  // namespace html

namespace dvjs {

class xcontext;

// Registers "Style" and defines `Element.Style`.
void init_style(JSContext* ctx);

// A CSS value read from text as the document's style sheets read one (one
// value, or an array of several); false when the text is no CSS value.
bool parse_css_value_text(html::document* d, tool::slice<char16_t> text, tool::value& out);

// A new Style object over the element; null for no element.
JSValue style_object_of(JSContext* ctx, html::element* e);

// Applies an object's properties to the element's run-time style, as the
// Style member `set` does.
void apply_style_object(xcontext& c, html::element* e, const hvalue& declarations);

// A CSS property name with every ASCII capital written as "-" and its
// small letter.
tool::string dashed_name(tool::slice<char> key);

class computed_style : public dravin::om::asset<computed_style> {
 public:
  computed_style(html::view* v, html::element* e);
  ~computed_style() override;

  // The value of a known property name (a key with "-" is taken as it
  // stands, any other folded from camelCase); false for anything else,
  // integer keys included.
  bool get_property(const tool::value& key, tool::value& out);
  // The text of get_property's value; "" when not found.
  tool::ustring get_property_value(const tool::value& key);

  // True for "org.dravin.computed-style" (then, with `out`, one more
  // reference and the asset stored there).
  bool asset_get_interface(const char* name, void** out) override;
  // The one passport of the class; its names are the asking thread's atoms.
  const dravin::om::passport* asset_get_passport() override;

  tool::weak_handle<html::view> view;
  tool::weak_handle<html::element> element;
};

// getComputedStyle's native: undefined without an element, or for a
// non-empty pseudo-element text when the element has no pseudo-element
// record; otherwise a value holding a new computed style over the
// context's view.
tool::value make_computed_style(xcontext& c, html::element* e, JSValueConst pseudo);

// The native of the global `getComputedStyle(element, pseudo)`: the
// element through the element conversion (null and undefined: none).
JSValue get_computed_style_function(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv);

}  // namespace dvjs
