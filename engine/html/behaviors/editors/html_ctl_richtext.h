// html::behavior::richtext_ctl: the "richtext" behavior, an HTML editor.
// The element hosts a document of its own, the content document, as its
// child (built from markup, bytes or the "src" URL); the user places the
// caret and selects in it as in the selectable area (htmlarea_ctl), and
// every change is an undoable step of the editor's history
// (html_undo_stack.h) named after the command that made it.
//
// The content document runs no scripts and applies none of its own sheets;
// its styles come from the engine's sheets and the element's
// "content-style" sheet (html_content_style.h: local, archived and data:
// sheets before the document is laid out, network ones when they arrive).
// What the content holds is edited, not followed: a link in it navigates
// nowhere and a form in it submits nothing ("navigate" and "submit" aimed
// inside the element are taken on their way down, before the link's
// document or the form acts), whatever brought them - a load, a paste, a
// drop, a script's markup - and whether or not the editor is read-only.
// A click on a link is still the page's to hear.
// In loaded markup U+0086 and U+0087 are selection marks, not content: the
// caret goes to the first, the anchor to the second.
//
// Keys become commands sent through exec_command ("edit:", "format:",
// "navigate:"), so scripts may take or refuse them first; typed characters
// and an input method's result are inserted as "insert text" steps; the
// text an input method composes stays in the document outside the history
// until the composition ends. A caret beside an element is drawn as a
// marker (html_caret_markers.h) in the shown blink phase only. The
// selection walks hand each element a range or a cell block touches to a
// visitor (html_range_walkers.h). Spelling is checked 400 ms (timer id 6)
// after the last request - attaching, new content, each "input" event -
// with the checker of the content's language, else of the input language,
// while "spellcheck" is not off and the editor is not read-only; the text
// blocks mark misspelled words "misspell". A check takes at most
// spell_check_slice_blocks text blocks, offers the check to at most
// spell_check_slice_visits elements, and goes on from the next one
// spell_check_slice_pause_ms later, so that a long document's check never
// holds the window (a new request starts over, skipping what is checked:
// a block already checked costs its visit only).
// The block, list and indentation
// commands go to html_richtext_blocks.h, as do the breaks and preformatted
// blocks.
//
// Modified: the history's top step is not the one saved (serials never
// reused); each change posts "content-modification" (26). The caret blinks
// on a 500 ms element timer (id 0) while the editor has the focus and the
// selection is collapsed. UI thread only.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/editing/html_pending_spans.h"
#include "engine/html/behaviors/editing/html_range_walkers.h"
#include "engine/html/behaviors/editing/html_span_format.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/behaviors/editors/html_caret_markers.h"
#include "engine/html/behaviors/editors/html_ctl_htmlarea.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_spell_checker.h"

namespace html {
class document;
class request;
namespace clipboard {
class data;
class html_item;
class image_item;
}  // namespace clipboard
}  // namespace html

namespace html::behavior {

class richtext_ctl;

// The editor's history: an input method's composition ends before every
// step, undo and redo.
class richtext_history : public undo_stack {
 public:
  richtext_history(richtext_ctl& owner);
  void cancel_composition(view* v) override;

 private:
  richtext_ctl& editor_;
};

// The blink phases of the caret (caret_state): hidden, shown, shown
// steadily (the focus is only owned).
enum caret_phase : int { CARET_HIDDEN_PHASE = 1, CARET_SHOWN_PHASE = 2, CARET_STEADY_PHASE = 3 };

inline constexpr uint32_t caret_blink_ms = 500;
inline constexpr uint32_t spell_check_delay_ms = 400;
inline constexpr uint32_t spell_check_timer_id = 6;
inline constexpr int spell_check_slice_blocks = 200;
inline constexpr int spell_check_slice_visits = 2000;
inline constexpr uint32_t spell_check_slice_pause_ms = 1;

// The process's spell-checker factory, made on the first request; null
// when the system has no checking service.
tool::spell_checker_factory* editor_spell_checker_factory();

class richtext_ctl : public htmlarea_ctl, public media_var_provider {
 public:
  richtext_ctl();
  ~richtext_ctl() override;

  // The script class "richtext": `update` (html_script_transaction.h).
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_RICHTEXT; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  bool on_data_arrived(view& v, element* e, request* rq) override;
  bool on_data_request(view& v, element* e, request* rq) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_text(view& v, element* e, tool::slice<char16_t> text) override;
  bool get_text(view& v, element* e, tool::ustring& out) override;
  bool set_html(view& v, element* e, tool::slice<uint8_t> markup) override;
  bool is_readonly(const element* e) const override { return ctl::is_readonly(e); }
  bool get_text_input_kind(element* e, tool::ustring& out) override;
  bool is_empty(element* e, bool& empty) override;
  bool refresh_content(view& v, element* e) override;
  element* get_content_root(element* e) override { return nullptr; }
  media_var_table& get_media_vars() override { return media_vars; }

  // event_handler
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_exchange(view& v, element* e, event_exchange& evt) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  // htmlarea_ctl
  bool on_key_down(view& v, element* e, event_key& evt) override;
  bool on_key_char(view& v, element* e, event_key& evt) override;
  bool on_composition_update(view& v, element* e, event_key& evt) override;
  bool on_composition_end(view& v, element* e, event_key& evt) override;
  void show_caret(view& v, bool on) override;

  // selection_ctx
  gool::argb caret_color(view* v) override;
  // Cells selected as a block are filled with the selection's colour.
  gool::argb element_selection_color(view* v) override { return selection_back_color(v); }
  bool draw_caret(view* v, gool::graphics* gx, const caret_metrics& at) override;
  bool remove_composition(view* v) override { return cancel_composition(v); }
  // A block of table cells: each cell's content, the cells taken by child
  // index row by row; otherwise the range between caret and anchor.
  bool for_each_selected(view* v, const std::function<bool(element*, bool& skip)>& f) override;
  bool collect_matching(view* v, tool::slice<char16_t> selector, tool::array<tool::handle<element>>& out) override;
  element* find_matching(view* v, tool::slice<char16_t> selector) override;

  // editing_ctx
  element* root() override { return body ? body.ptr() : element_.ptr(); }
  bool move_caret(view* v, bookmark& bm, int kind) override;

  // --- the content ---------------------------------------------------------------------------
  // Replaces the content document by one built from the bytes.
  bool load_content(view& v, element* e, const tool::string& url, tool::slice<uint8_t> data,
                    const tool::string& encoding);
  // The content as markup (the content document's, else the element's).
  tool::ustring content_markup();
  // Gives an empty root a first TEXT block; `p` gets the root's first caret
  // position when it is not valid. True when a block was made.
  virtual bool ensure_content(view& v, bookmark& p);

  // --- walks and spelling --------------------------------------------------------------------
  bool each_block_in_range(view& v, const bookmark& s, const bookmark& e, const range_visitor& f, bool through_owners) {
    return behavior::each_block_in_range(&v, walk_bounds(), s, e, f, through_owners);
  }
  bool each_element_in_range(view& v, const bookmark& s, const bookmark& e, const range_visitor& f) {
    return behavior::each_element_in_range(&v, walk_bounds(), s, e, f);
  }
  virtual bool is_spell_checking(view& v) const;
  bool schedule_spell_check(view& v);
  bool check_spelling(view& v);

  // --- history -------------------------------------------------------------------------------
  bool is_modified() const { return history.is_modified(); }
  void set_modified(view& v, bool modified);
  void reset_undo();
  int undo_count() const { return history.undo_count(); }
  int redo_count() const { return history.redo_count(); }
  bool transact(view& v, tool::slice<char16_t> name, const undo_stack::step& body) {
    return history.transact(&v, name, body);
  }

  // --- editing -------------------------------------------------------------------------------
  virtual bool is_rich() const { return true; }
  virtual bool is_plain() const { return false; }
  // "edit:insert-break" over the selection (html_breaks.h).
  virtual bool insert_break(view& v, const bookmark& anchor_at, const bookmark& caret_at);
  virtual bool step_forward(view& v, bookmark& p) { return step(v, p, true); }
  virtual bool step_backward(view& v, bookmark& p) { return step(v, p, false); }
  virtual bool delete_forward(view& v) { return delete_at_caret(v, true); }
  virtual bool delete_backward(view& v) { return delete_at_caret(v, false); }
  virtual bool cut_allowed(view& v) { return element_ && is_editable(element_) && can_copy(v); }
  virtual bool cut(view& v);
  virtual bool can_paste(view& v);
  virtual bool paste(view& v);
  virtual bool paste_text(view& v);
  virtual bool insert_clipboard_data(view& v, clipboard::data* d, const bookmark& at);
  // The text replaces the selection (collapsed at `at` first when valid).
  virtual bool insert_text_at_caret(view& v, tool::slice<char16_t> text, const bookmark& at);
  bool insert_html(view& v, tool::slice<uint8_t> markup, const bookmark& at, const clipboard::html_item* source);
  // "pasteimage" (141) to the position's element first; unhandled, the
  // picture is pasted as an "img" whose source is a data: URL of its PNG.
  virtual bool insert_image(view& v, const clipboard::image_item& img, const bookmark& at);
  bool ime_allowed(element* e) const;
  // The composition: its text removed (not undoable), the caret at its
  // start; false for a read-only editor.
  bool cancel_composition(view* v);
  bool put_composition(view& v, tool::slice<char16_t> text, tool::int_v cursor);
  // Inserts characters into a text outside the history (a composition):
  // the position behind the last one.
  bookmark insert_chars(view& v, const bookmark& at, tool::slice<char16_t> text);
  bool set_drop_mark(view& v, bookmark bm);
  // The span commands' work.
  element* find_span(view& v, tool::slice<tag_id> tags, const span_attributes& atts);
  bool toggle_span(view& v, tool::slice<tag_id> tags, const span_attributes& atts);
  bool apply_span_replacing(view& v, tag_id t, const span_attributes& atts);
  bool remove_span_list(view& v, tool::slice<tag_id> tags, const span_attributes& atts);

  media_var_table media_vars;
  tool::handle<request> pending_request;
  tool::handle<element> body;
  richtext_history history;
  pending_spans pending;
  caret_markers marker_shapes;
  tool::handle<tool::spell_checker> spell_checker;
  // Where the check that ran out of its slice goes on.
  tool::weak_handle<element> spell_resume;

 protected:
  element* content_root() override { return root(); }
  bool step(view& v, bookmark& p, bool forward);
  bool delete_at_caret(view& v, bool forward);
  bool is_collapsed() const { return selection_ctx::caret.valid() && selection_ctx::caret == selection_ctx::anchor; }
  bool has_focus(element* e) const;
  range_bounds walk_bounds() { return range_bounds{element_.ptr(), root()}; }
  // The format commands' state: on (1) or off (0).
  int span_state(view& v, tool::slice<tag_id> tags, const span_attributes& atts);
  // Replaces the content by children made from markup or lines of text.
  bool replace_content(view& v, element* e, const std::function<void()>& fill);
};

void init_richtext_behavior();

}  // namespace html::behavior
