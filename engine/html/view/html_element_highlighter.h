// html::element_highlighter: the view's highlighter as the view and text
// painting see it. It is a behavior attached to at most one element, the
// one it marks (`target`, null while detached), and a picture that painting
// lays over that element's text. The view makes one with make_highlighter
// on the first highlight request and keeps it for its life
// (view::highlight_element); attaching sets the target, detaching clears
// it, and nothing is marked once the target is gone.
//
// The control itself is behavior::highlighted_ctl (behaviors/
// html_highlighted_ctl.h), which defines make_highlighter; the view and
// painting know it only through this interface.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class image;
}

namespace html {

class element;

class element_highlighter : public ctl {
 public:
  // The picture laid over the marked element; null (reported) when there
  // is none to show.
  virtual gool::image* image() = 0;

  tool::weak_handle<element> target;
};

// A new highlighter, not yet held by anyone.
element_highlighter* make_highlighter();

}  // namespace html
