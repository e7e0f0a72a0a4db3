// html::behavior::output_ctl: the "output" behavior, a read-only display of
// one value. The value comes from the "value" attribute at attach (when it
// is not empty) and from the element's value interface later; the kind
// named by "type" formats it (html_output_formatters.h), and the text
// becomes the element's only child, a single text node. Style sheets learn
// two more things: the "invalid" state (the kind cannot show the value, so
// the placeholder is shown) and the empty attribute "negative" (the number
// shown is below zero); kinds that say nothing of either leave them.
//
// The value is kept exactly as given (a text stays a text); showing the
// text already shown touches neither the tree nor the view's update queue.
// A change of "type", "format", "lang", "timezone" or the placeholder takes
// effect at the next value. UI thread only.
#pragma once

#include "engine/html/behaviors/forms/html_output_formatters.h"
#include "engine/html/dom/html_behavior.h"

namespace html {

// The element's "novalue" attribute when it has one (empty counts), else
// its "placeholder", else the empty text.
tool::ustring get_placeholder_text(const element* e);

}  // namespace html

namespace html::behavior {

// Registers "output".
void output_ctl_init();

class output_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_OUTPUT; }
  bool attach(view& v, element* e) override;
  bool is_focusable(const element* e) const override { return false; }
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  // Makes the text the element's single text node (a node holding it
  // already is left alone).
  bool set_text(view& v, element* e, tool::slice<char16_t> text) override;

  // Formats the value in the kind and shows it, with the two marks.
  void show_value(view& v, element* e, const tool::value& val, tool::slice<char16_t> kind);

  tool::value value;
};

}  // namespace html::behavior
