// html::behavior::textarea_ctl: the "textarea" behavior, a multi-line plain
// text editor living inside an ordinary element. It draws no text itself:
// the element keeps the text as text nodes, the text flow lays it out and
// paints it; the control owns the editing state (caret and selection
// through its selection_ctx base, the undo records), turns keys, "edit:"
// commands, composition and pointer input into edits, and keeps the
// element's content in the one shape it edits.
//
// Content shape: exactly two text nodes, the content (every character, line
// breaks as "\n") and a node holding one "\n" that lets the caret stand on
// the empty line after a final line break; the trailing node is never part
// of the value. reshaped_content rebuilds the children into that shape
// whenever they are anything else. Positions inside the control are
// bookmarks of the content node; their linear index (pos + after) runs
// 0 .. length.
//
// Every change of the characters is framed by two behavior events on the
// element: "changing" (sent before, a handler may replace inserted text)
// and "input" (posted after, replacing an equal one still queued), both
// carrying the change reason. Refused edits sound the warning beep. Undo
// steps are those of an editor: a run of typing at one place is one step,
// a run of removals another, and a paste, an inserted text or a line break
// a step of its own that nothing typed after it joins; replacing a
// selection is one step with what replaced it. Undone steps wait for redo
// until the next edit.
//
// Caret geometry (caret rectangles, hit tests, moves by visual lines) comes
// from the element's text layout where it offers them; where it does not,
// line moves go by the text's own lines and keep the column in characters.
//
// The single-line "edit" and the masked "password" behaviors
// (html_ctl_edit.h) derive from it. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/tool/tl_array.h"

namespace html {
class text;
class event_key;
class event_command;
}  // namespace html

namespace html::behavior {

// Why the characters changed, as "changing" and "input" carry it.
enum change_reason : int {
  CHANGE_INSERT = 0,       // typed, inserted, pasted or dropped text
  CHANGE_COMPOSITION = 1,  // an input method's commit
  CHANGE_CHAR_REMOVED = 2,
  CHANGE_RANGE_REMOVED = 3,
  CHANGE_UNDO = 4,
  CHANGE_COMPOSING = 5,  // an input method's text being composed (its "input" is composing)
};

// Caret moves (move_caret).
enum caret_move : int {
  MOVE_PREV_CHAR = 0,
  MOVE_NEXT_CHAR = 1,
  MOVE_NEXT_POSITION = 2,
  MOVE_LINE_UP = 4,
  MOVE_LINE_DOWN = 5,
  MOVE_PREV_WORD = 6,
  MOVE_NEXT_WORD = 7,
  MOVE_LINE_START = 8,
  MOVE_LINE_END = 9,
  MOVE_TEXT_START = 10,
  MOVE_TEXT_END = 11,
};

// The element timers: the caret blink and the scheduled spell check.
inline constexpr uint32_t CARET_TIMER_ID = 0;
inline constexpr uint32_t SPELLCHECK_TIMER_ID = 6;
inline constexpr uint32_t CARET_BLINK_MS = 500;
inline constexpr uint32_t SPELLCHECK_DELAY_MS = 400;
// The sound of a refused edit (MB_ICONWARNING).
inline constexpr uint32_t WARNING_BEEP = 0x30;

// The places an array's block holds, live or not.
int chars_capacity(const tool::array<char16_t>& a);
// Zeroes every place of the array's block, live or not, so that no
// character stays in the memory the block gives back.
void wipe_chars(tool::array<char16_t>& a);
// Makes room for `more` characters: when the block is too small they move
// to a larger one (at least twice as large) and the old block is wiped
// first, so that a growth never gives characters back to the allocator.
void grow_wiping(tool::array<char16_t>& a, int more);

class textarea_ctl : public ctl, public selection_ctx {
 public:
  // One undo record: characters inserted or removed at `start`; `end` is
  // the caret after the newest change the record took part in. A sealed
  // record takes no more characters (a paste, a line break, a step that
  // was undone or redone). A record of
  // a control that does not reveal its text (`wiped`) keeps its characters
  // out of freed memory: add() moves them to a larger block itself, wiping
  // the old one, and the record wipes its block when it goes.
  class e_state : public tool::resource {
   public:
    enum op_code : int { INSERT_CHARS = 0, REMOVE_CHARS = 1 };
    ~e_state() override;
    // The characters after the record's own (before them with `in_front`).
    void add(tool::slice<char16_t> chars, bool in_front = false);
    tool::array<char16_t> text;
    bool wiped = false;
    bookmark start;
    bookmark end;
    int op = INSERT_CHARS;
    bool sealed = false;
    tool::handle<e_state> linked;
    tool::handle<e_state> next;
  };

  textarea_ctl() = default;
  ~textarea_ctl() override = default;

  // --- the behavior -----------------------------------------------------------------------
  // The script passport "textarea" (below; it and call_method are in
  // html_textarea_script.cpp); the name atoms belong to the asking
  // thread's runtime, so they are stored again at each request.
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_TEXTAREA; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool get_intrinsic_height(view& v, element* e, int& out) override;
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool is_focusable(const element* e) const override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_text(view& v, element* e, tool::slice<char16_t> text) override;
  bool get_text(view& v, element* e, tool::ustring& out) override;
  bool get_caret_rect(view& v, element* e, gool::geom::rect_t<int>& out) override;
  bool get_text_input_kind(element* e, tool::ustring& out) override;
  bool is_empty(element* e, bool& empty) override;
  void on_content_reset(view& v, element* e) override;
  tool::ustring get_text_before_selection(view& v, element* e, int count) override;
  tool::ustring get_text_after_selection(view& v, element* e, int count) override;
  tool::ustring get_selected_text(view& v, element* e) override;
  bool delete_surrounding_text(view& v, element* e, int before, int after) override;
  bool set_composition_range(view& v, element* e, int start, int end) override;
  bool select_text_range(view& v, element* e, int start, int end) override;
  bool end_composition(view& v, element* e) override;
  selection_ctx* get_selection_ctx(element* e) override { return this; }

  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  bool on_exchange(view& v, element* e, event_exchange& evt) override;

  // --- the selection context -------------------------------------------------------------
  bool remove_composition(view* v) override;
  bool end_composition(view* v) override;
  gool::argb selection_back_color(view* v) override;
  gool::argb selection_back_color_alt(view* v) override;
  gool::argb selection_text_color(view* v) override;
  gool::argb caret_color(view* v) override;
  bool accepts_node(node* n) override;
  // The caret bar in the caret colour while the caret shows (blinking on)
  // or something is dragged over the field.
  bool draw_caret(view* v, gool::graphics* gx, const caret_metrics& at) override;
  void select(view* v, const bookmark& caret_at, const bookmark& anchor_at) override;
  element* editing_root() override { return element_; }

  // --- the control's own operations ------------------------------------------------------
  virtual bool is_standalone() const { return true; }
  virtual bool ime_allowed(element* e) const;
  html::text* text_node() const;
  // The characters edits work on (the content node's; a password's real
  // ones).
  virtual tool::slice<char16_t> text_chars() const;
  // The content node's characters, after rebuilding the element's children
  // into the content shape when they have another (their text collected,
  // the children replaced, the layout redone).
  virtual tool::array<char16_t>& reshaped_content(view& v, element* e);
  // Called before `more` characters go into `buf` (a buffer reshaped_content
  // gave): a control whose characters must not linger in freed memory (the
  // password) moves them to a larger block itself, wiping the old one.
  virtual void make_room(tool::array<char16_t>& buf, int more) {}
  virtual void on_content_changed(view& v, element* e);
  // `removed` characters at `at` of the content replaced by `inserted`
  // ones (already in the content node): taken into the laid-out text in
  // place where it can be, else as on_content_changed.
  virtual void on_text_edited(view& v, element* e, int at, int removed, int inserted);
  void update_empty_state(view& v, element* e);
  bool caret_visible(view& v, element* e) const;
  virtual bool reveals_text() const { return true; }
  // A typed character (a code point): a pair's two units must both pass
  // the filter.
  bool accept_char(view& v, uint32_t c, bool beep);
  bool filter_text(tool::array<char16_t>& text) const;
  bool move_caret(view& v, int kind, bool extend, bool flag = false);
  bool insert_chars_at(view& v, bookmark& pos, tool::slice<char16_t> chars, bool record_undo);
  bookmark remove_chars_between(view& v, bookmark from, bookmark to, bool record_undo);
  // Types one character (a code point, one or two units).
  bool insert_char(view& v, uint32_t c);
  virtual bool accept_char_at(char16_t c, int pos) { return true; }
  bookmark remove_range(view& v, const bookmark& from, const bookmark& to, int reason);
  bool remove_selection_or_char(view& v, int direction);
  bool insert_text_at(view& v, bookmark pos, tool::slice<char16_t> chars, bool replace_selection);
  bool insert_text(view& v, tool::slice<char16_t> chars);
  bool set_composition(view& v, tool::slice<char16_t> chars, tool::int_v caret_offset);
  // Left or Right in a right-to-left field: the caret goes to the nearest
  // position on its line to that side on screen (selecting up to it when
  // extending; a selection not extended collapses to its end on that
  // side). False at the line's end on that side.
  bool move_caret_on_screen(view& v, element* e, bool rightwards, bool extend);
  // The clause the method converts, units first to last of the composition
  // (none for an empty range).
  void mark_clause(int first, int last);
  virtual bool is_multiline() const { return true; }
  virtual bool cut_to_clipboard(view& v);
  virtual bool cut_allowed(view& v) const;
  virtual bool copy_to_clipboard(view& v);
  virtual bool copy_allowed(view& v) const;
  virtual bool paste_from_clipboard(view& v);
  virtual bool paste_allowed(view& v) const;
  bool select_all(view& v);
  // Drags the selected text out; false when the selection shows no box.
  virtual bool start_drag(view& v, element* e, event_mouse& evt);
  // Takes the newest step back (its linked record too) and keeps it for
  // redo (a control that does not reveal its text keeps none); false when
  // there is none.
  bool undo(view& v);
  bool apply_undo_record(view& v, e_state* record);
  bool can_undo() const { return undo_top != nullptr; }
  // Makes the newest undone step again (the linked record first, as it was
  // made) and gives it back to undo; false when there is none.
  bool redo(view& v);
  bool apply_redo_record(view& v, e_state* record);
  bool can_redo() const { return redo_top != nullptr; }
  bool notify_changed(view& v, int reason);
  bool notify_changing_text(view& v, int reason, tool::array<char16_t>& text);
  bool notify_changing(view& v, int reason);
  bool select_range(view& v, int start, int end);
  virtual bool spellcheck_enabled(view& v) const;
  bool schedule_spellcheck(view& v);
  bool run_spellcheck(view& v);

  // Places the caret (collapsing the selection unless `extend`); false for
  // a bookmark outside the element.
  bool place_caret(view& v, bookmark bm, bool extend);
  void after_caret_move(view& v);
  void scroll_caret_into_view(view& v);
  // After an edit: the caret brought into sight through the boxes and the
  // document around the focused field (a caret placed by other means
  // leaves them where they are, a smooth scroll of the focus included).
  void reveal_caret(view& v);
  void set_caret_blink(view& v, bool on);
  void refresh(view& v);
  // The "filter" and "maxlength" parameters (a CAPTION reads its parent's);
  // a missing or non-positive "maxlength" sets no limit.
  tool::ustring filter_attribute() const;
  int max_length() const;
  // The ordered ends of the selection as linear indices.
  int selection_start() const;
  int selection_end() const;
  // A bookmark of the content node at a linear index (clamped).
  bookmark position_at_index(int index) const;
  int index_of(const bookmark& bm) const;
  void warning_beep(view& v);

  element* element_ = nullptr;
  tool::byte_v drag_candidate;
  // A left-button press captured the pointer for the control and its
  // release has not come yet.
  bool captured = false;
  // The steps to undo, newest first, and those undone, the last undone
  // first (linked by `next`).
  tool::handle<e_state> undo_top;
  tool::handle<e_state> redo_top;
  bool empty = false;
  // The column (in characters) that moves by the text's own lines keep.
  tool::int_v line_column;

 protected:
  // Opens an undo group: when exactly two records are pushed inside it,
  // they become one step (the newer linked to the older).
  class undo_group {
   public:
    explicit undo_group(textarea_ctl& c) : ctl_(c), top(c.undo_top) {}
    ~undo_group();

   private:
    textarea_ctl& ctl_;
    tool::handle<e_state> top;
  };
  // `typed`: one character typed, which may join a run of typing.
  void record_insert(const bookmark& at, tool::slice<char16_t> chars, bool typed);
  void record_remove(const bookmark& from, const bookmark& to, tool::slice<char16_t> chars);
  // The text model's own move of a linear index; false when it cannot move.
  bool move_index(int kind, int& index, bool extend);
  bool handle_key_down(view& v, element* e, event_key& evt);
  bool is_editable_now() const;
  bool composing = false;
  // Set while insert_char puts its character in.
  bool typing = false;
  // An edit was notified and the caret has not been placed since.
  bool edited = false;
};

// The members every text input's passport shares, in table order: the
// methods "selectAll", "selectRange" (start, end; a missing or undefined end
// counts as -1, which clears the selection), "removeText", "insertText" and
// "appendText", each answering a boolean, and the read-only properties
// "selectionStart", "selectionEnd" and "selectionText". A member reached
// through an asset of another behavior, or of a text area whose element has
// left its view, answers false (methods) or undefined (properties); a
// runtime error of a member becomes its result as an error string.
inline constexpr uint32_t TEXT_PASSPORT_METHODS = 5;
inline constexpr uint32_t TEXT_PASSPORT_PROPERTIES = 3;
void text_passport_members(vom_method_def_t* methods, vom_property_def_t* properties);
// The text area behind an object-model asset, or null.
textarea_ctl* textarea_of_asset(vom_asset_t* a);

// Registers "textarea" (init_text_inputs, html_ctl_edit.h, registers it
// with the single-line inputs).
void init_textarea();

}  // namespace html::behavior
