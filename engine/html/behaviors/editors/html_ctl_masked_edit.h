// html::behavior::masked_edit_ctl: the "masked-edit" behavior, a fixed-
// format input made of literal text and editable groups.
//
// The control builds the element's content itself: each group is a SPAN
// child holding exactly its characters (padded to its width), each run of
// literal text a text node between them, so the displayed text is as long
// as the template and style sheets reach groups by the SPAN's "class" and
// its "current" and "invalid" states. The SPANs are the element's only
// child elements: a SPAN's element index is its group's index.
//
// Masks come as a text template (the "mask" attribute or style: "#"
// integer, "0" integer with leading zeros, "@" letters, "_" text, one
// character per position, anything else literal) or as an array of
// literal strings and group descriptions from a script (the date and time
// inputs give theirs so). A template control's value is its displayed
// text (undefined while a group is invalid); an array-mask control's value
// is an array with one item per group.
//
// Editing goes group by group: typing fills the current group and moves
// on when it is full (past the last group the focus moves on), Backspace
// erases, Up/Down/Home/End step the group (offered first to the document
// as step request 20, whose handler may answer the new value), Left/Right
// move between groups; cut, copy and paste take the whole text. Events:
// "statechange" (149, a group selected, reason its index), "input" (4;
// reason 0 typing or stepping, 1 paste, 2 Backspace, 3 cleared),
// "changing" (3, sent before characters are taken; its handler may
// replace them).
//
// Group widths are held to 1..100 and limits saturate to 64 bits, whatever
// a script asks for. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_tvalue.h"

namespace html::behavior {

class masked_edit_ctl : public ctl {
 public:
  enum group_type : int { G_NONE = 0, G_TEXT = 1, G_LETTERS = 2, G_INTEGER = 3, G_LEADING_ZERO = 4, G_ENUM = 5 };
  enum input_reason : int { BY_TYPING = 0, BY_PASTE = 1, BY_BACKSPACE = 2, BY_CLEAR = 3 };
  static constexpr int MAX_WIDTH = 100;

  struct group {
    int start = 0;
    int width = 0;
    int type = G_NONE;
    tool::ustring filter;
    tool::int_v max;
    tool::int_v min;
    tool::array<tool::ustring> items;
    int selected = -1;
    tool::weak_handle<element> span;

    // The SPAN's characters; empty (reported) when the SPAN lost its text.
    tool::ustring text() const;
    void set_text(view& v, element* host, tool::slice<char16_t> t);
    tool::value get_value() const;
    bool set_value(view& v, element* host, const tool::value& val);
    bool accepts(char16_t c) const;
    bool input(view& v, element* host, char16_t c);
    bool erase_last(view& v, element* host);
    bool is_empty() const;
    bool is_full() const;
    void enter(view& v, element* host, char16_t placeholder);
    void leave(view& v, element* host, char16_t placeholder);
    bool normalize(view& v, element* host);
    bool is_valid() const;
    bool step(view& v, element* host, int delta);
    void refresh(view& v, element* host);
    // The limits an integer group steps and clamps within.
    int64_t high() const;
    int64_t low() const { return min.is_defined() ? min.val() : 0; }

   private:
    void put(view& v, element* host, tool::slice<char16_t> t);
  };

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_EDIT; }
  const dravin::om::passport* asset_get_passport() override;
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool get_intrinsic_width(view& v, element* e, int& out) override {
    out = 100;
    return true;
  }
  bool is_focusable(const element* e) const override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool get_text_input_kind(element* e, tool::ustring& out) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  virtual bool always_true() { return true; }
  virtual void get_mask_text(tool::ustring& out, view& v, element* e);
  virtual bool copy(view& v, element* e);
  virtual bool cut(view& v, element* e);
  virtual bool paste(view& v, element* e);
  virtual bool accepts_char_at(element* e, char16_t c, int pos);
  virtual bool insert_char(view& v, element* e, int& index, char16_t c);
  virtual bool step_by_key(view& v, element* e, uint32_t key, bool ctrl, bool shift);
  virtual int always_zero() { return 0; }
  virtual bool notify_input(view& v, element* e, int reason);
  virtual bool notify_changing(view& v, element* e, int reason, tool::array<char16_t>& chars);

  bool apply_mask(view& v, element* e, const tool::value& mask);
  void parse_mask_text(view& v, element* e);
  // A string given as the mask: template and groups are both rebuilt from
  // it, the text shown kept where the new groups take it.
  void apply_mask_text(view& v, element* e, tool::slice<char16_t> text);
  bool assign_text(view& v, element* e, tool::slice<char16_t> text);
  tool::value display_text(element* e);
  bool all_groups_valid(element* e);
  void remeasure(view& v, element* e);
  element* create_group_span(view& v, element* e, int width, tool::slice<char16_t> cls);
  void append_literal(view& v, element* e, tool::slice<char16_t> text);
  int group_at(int pos) const;
  bool valid_group(int i) const { return i >= 0 && i < groups.size(); }

  void select_group(view& v, element* e, int index);
  bool erase_backward(view& v, element* e);
  void clear(view& v, element* e);
  int group_under_pointer(element* e, event_mouse& evt);
  // The script's "value": one item per group.
  tool::value group_values() const;
  bool write_group_values(view* v, element* e, const tool::value& val);
  bool write_mask(view* v, element* e, const tool::value& val);

  element* element_ = nullptr;
  tool::array<group> groups;
  tool::ustring mask_text;
  tool::value mask;
  char16_t placeholder = u' ';
  bool array_mask = false;
  int current = -1;
};

// The number of items of an array or of a script object answering as one;
// -1 for anything else.
int array_like_count(const tool::value& v);
tool::value array_like_item(const tool::value& v, int i);

// Registers "masked-edit".
void init_masked_edit_behavior();

}  // namespace html::behavior
