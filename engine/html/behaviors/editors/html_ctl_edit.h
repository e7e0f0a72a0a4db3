// html::behavior::edit_ctl and password_ctl: the single-line "edit" and the
// masked "password" inputs, the text area (html_ctl_textarea.h) with one
// text node as their content, a line's height and a width in digits, and
// no line breaks.
//
// The password keeps the real characters in `password_text` (the buffer
// every edit works on) and shows one mask character per code point (the
// "password-char" parameter's first character, else U+25CF). It refuses
// copying and cutting, offers no drag of its selection, spell-checks
// nothing, and reads its value as text only as masks.
#pragma once

#include "engine/html/behaviors/editors/html_ctl_textarea.h"

namespace html::behavior {

class edit_ctl : public textarea_ctl {
 public:
  // The script passport "edit": the text area's members and the read-write
  // property "isStandalone" (the `standalone` flag as a boolean).
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_EDIT; }
  bool attach(view& v, element* e) override;
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool get_intrinsic_height(view& v, element* e, int& out) override;
  bool is_standalone() const override { return standalone; }
  tool::array<char16_t>& reshaped_content(view& v, element* e) override;
  bool is_multiline() const override { return false; }
  bool spellcheck_enabled(view& v) const override;

  bool standalone = false;

 protected:
  // The text node the element shows, reshaped to one node when needed.
  tool::array<char16_t>& shown_buffer(view& v, element* e);
};

class password_ctl : public edit_ctl {
 public:
  ~password_ctl() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_PASSWORD; }
  bool attach(view& v, element* e) override;
  bool get_value_text(view& v, element* e, tool::ustring& out) override;
  tool::array<char16_t>& reshaped_content(view& v, element* e) override;
  tool::slice<char16_t> text_chars() const override {
    return tool::slice<char16_t>(password_text.head(), password_text.size());
  }
  void on_content_changed(view& v, element* e) override;
  // The shown node holds masks, not the edited characters: it is always
  // built again.
  void on_text_edited(view& v, element* e, int, int, int) override { on_content_changed(v, e); }
  bool reveals_text() const override { return false; }
  bool cut_allowed(view& v) const override { return false; }
  bool copy_allowed(view& v) const override { return false; }
  bool cut_to_clipboard(view& v) override;
  bool copy_to_clipboard(view& v) override;
  bool spellcheck_enabled(view& v) const override { return false; }
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  // The mask character of the element.
  char16_t mask_char() const;
  // Shows one mask per code point of the real text.
  void rebuild_masks(view& v, element* e);

  tool::array<char16_t> password_text;
};

// Registers "edit" and "password".
void init_edit();
// Registers the three text inputs: "textarea" (init_textarea), "edit" and
// "password".
void init_text_inputs();

}  // namespace html::behavior
