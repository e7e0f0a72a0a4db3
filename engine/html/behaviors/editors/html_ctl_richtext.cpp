#include "engine/html/behaviors/editors/html_ctl_richtext.h"

#include <mutex>

#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image_writer.h"
#include "engine/html/behaviors/editing/html_breaks.h"
#include "engine/html/behaviors/editing/html_delete_chars.h"
#include "engine/html/behaviors/editing/html_edit_events.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_normalize_document.h"
#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "engine/html/behaviors/editing/html_paste_html.h"
#include "engine/html/behaviors/editing/html_typed_text.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/editors/html_richtext_blocks.h"
#include "engine/html/behaviors/editors/html_script_transaction.h"
#include "engine/html/behaviors/editors/html_spell_suggestions.h"
#include "engine/html/behaviors/frames/html_content_style.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

class richtext_ctl_factory : public ctl_factory {
 public:
  richtext_ctl_factory() : ctl_factory("richtext") {}
  ctl* create(element*) override { return new richtext_ctl; }
};

richtext_ctl_factory* the_factory = nullptr;

constexpr uint32_t CARET_TIMER = 0, SPELL_TIMER = spell_check_timer_id;
constexpr char16_t SELECTION_CARET_MARK = 0x86, SELECTION_ANCHOR_MARK = 0x87;

// The Ctrl shortcuts and the commands they send.
struct shortcut {
  uint32_t key;
  const char16_t* command;
};
const shortcut shortcuts[] = {
    {'B', u"format:toggle-span:b|strong"},
    {'I', u"format:toggle-span:i|em"},
    {'U', u"format:toggle-span:u"},
    {'E', u"format:toggle-span:del|s|strike"},
    {'D', u"format:toggle-span:code"},
    {KEY_NUMPAD_0, u"format:morph-block:p"},
    {KEY_NUMPAD_0 + 1, u"format:morph-block:h1"},
    {KEY_NUMPAD_0 + 2, u"format:morph-block:h2"},
    {KEY_NUMPAD_0 + 3, u"format:morph-block:h3"},
    {KEY_NUMPAD_0 + 4, u"format:morph-block:h4"},
    {KEY_NUMPAD_0 + 5, u"format:morph-block:h5"},
    {KEY_NUMPAD_0 + 6, u"format:morph-block:h6"},
    {KEY_NUMPAD_0 + 7, u"format:morph-block:div"},
    {KEY_NUMPAD_9, u"format:toggle-pre"},
    {KEY_NUMPAD_DECIMAL, u"format:toggle-list:ol"},
    {KEY_NUMPAD_DIVIDE, u"format:toggle-list:dl"},
    {KEY_NUMPAD_MULTIPLY, u"format:toggle-list:ul"},
    {KEY_NUMPAD_SUBTRACT, u"format:unindent"},
    {KEY_NUMPAD_ADD, u"format:indent"},
};

bool matches(const tool::ustring& name, const char16_t* pattern) {
  const tool::slice<char16_t> p = tool::make_slice(pattern);
  if (p.length && p[p.length - 1] == u'*') return name.chars().starts_with(p(0, p.length - 1));
  return name.chars() == p;
}

// The command's argument: what follows its last ':'.
tool::ustring argument_of(const tool::ustring& name) {
  const tool::slice<char16_t> s = name.chars();
  int i = int(s.length) - 1;
  while (i >= 0 && s[i] != u':') --i;
  return tool::ustring(s(i + 1, s.length));
}

// The tags of an argument: names separated by '|', empty ones skipped.
tool::array<tag_id> tags_of(const tool::ustring& arg) {
  tool::array<tag_id> out;
  const tool::slice<char16_t> s = arg.chars();
  uint32_t start = 0;
  for (uint32_t i = 0; i <= s.length; ++i) {
    if (i < s.length && s[i] != u'|') continue;
    if (i > start) out.push(tag_id(tag::symbol_of(tool::string(s(start, i)), true)));
    start = i + 1;
  }
  return out;
}

// The attribute list a command parameter gives: a map, a [name, value]
// pair, or a bare name.
span_attributes attributes_of(const tool::value& p) {
  span_attributes out;
  auto add = [&](const tool::ustring& name, const tool::ustring* value) {
    if (!name.length()) return;
    span_attribute a;
    a.name = symbol_v(gool::symbol_of(tool::string(name).chars()).val());
    if (value)
      a.value = *value;
    else
      a.has_value = false;
    out.push(a);
  };
  if (p.is_map()) {
    const tool::function_value* m = p.get_map();
    for (int i = 0; m && i < m->params.size(); ++i) {
      const tool::ustring val = m->params.value(i).to_string();
      add(m->params.key(i).to_string(), &val);
    }
  } else if (p.is_array() && p.get_array() && p.get_array()->elements.size() == 2) {
    const tool::ustring val = p.get_array()->elements[1].to_string();
    add(p.get_array()->elements[0].to_string(), &val);
  } else if (p.is_string()) {
    add(p.get_string(), nullptr);
  }
  return out;
}

template <class T> tool::slice<T> slice_of(const tool::array<T>& a) { return tool::slice<T>(a.head(), a.size()); }

tool::slice<uint8_t> bytes_of(const tool::string& s) {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(s.chars().start), s.length());
}

}  // namespace

tool::spell_checker_factory* editor_spell_checker_factory() {
  static tool::handle<tool::spell_checker_factory> factory = tool::system_spell_checker_factory();
  return factory.ptr();
}

void init_richtext_behavior() {
  the_factory = new richtext_ctl_factory;
  ctl_factory::add(the_factory);
}

richtext_history::richtext_history(richtext_ctl& owner) : undo_stack(nullptr, owner), editor_(owner) {}

void richtext_history::cancel_composition(view* v) { editor_.cancel_composition(v); }

richtext_ctl::richtext_ctl() : history(*this) {}

richtext_ctl::~richtext_ctl() { history.clear(); }

tool::string richtext_ctl::get_behavior_name() const { return tool::string("richtext"); }

const dravin::om::passport* richtext_ctl::asset_get_passport() {
  static dravin::om::passport p{};
  static vom_method_def_t methods[1];
  static std::once_flag built;
  std::call_once(built, [] {
    methods[0] = {nullptr, dravin::om::atom_of("update"), 2, &passport_update};
    p.name = dravin::om::atom_of("richtext");
    p.methods = methods;
    p.n_methods = 1;
  });
  return &p;
}

bool richtext_ctl::has_focus(element* e) const {
  return e && (e->has_state(ui_state(STATE_FOCUS)) || e->has_state(ui_state(STATE_OWNS_FOCUS)));
}

// --- attach, content -----------------------------------------------------------------------------

bool richtext_ctl::attach(view& v, element* e) {
  e->set_state(&v, ui_state(STATE_CONTENT_EDITABLE));
  const bool answer = htmlarea_ctl::attach(v, e);
  history.set_owner(e);
  document* holder = e->get_document();
  if (!holder) return false;
  const tool::string src(e->attributes.get(symbol_v(ATTR_SRC)));
  const tool::string url = resolve_url(src.chars(), holder->get_url().src.chars());
  if (url.length()) {
    tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
    rq->dst = e;
    rq->doc = holder;
    pending_request = rq;
    if (v.request_data(rq) && !rq->consumed) e->on_data_arrived(&v, rq);
  } else {
    bookmark p;
    ensure_content(v, p);
  }
  schedule_spell_check(v);
  return answer;
}

void richtext_ctl::detach(view& v, element* e) {
  e->clear_state(&v, ui_state(STATE_CONTENT_EDITABLE));
  v.kill_element_timer(e, CARET_TIMER, 0, 1);
  v.kill_element_timer(e, SPELL_TIMER, 0, 1);
  htmlarea_ctl::detach(v, e);
}

bool richtext_ctl::on_data_request(view& v, element* e, request* rq) {
  if (!element_) return false;
  if (rq->data_type == REQUEST_DOCUMENT && rq->dst.ptr() == element_.ptr()) pending_request = rq;
  v.add_request_consumer(e, rq);
  return false;
}

bool richtext_ctl::on_data_arrived(view& v, element* e, request* rq) {
  if (!element_) return false;
  v.bind_request(rq, e);
  if (rq->data_type != REQUEST_DOCUMENT || rq->consumed || rq != pending_request.ptr()) return false;
  rq->consumed = true;
  pending_request = nullptr;
  const tool::string url = rq->content_url.length() ? rq->content_url : rq->url;
  load_content(v, e, url, tool::slice<uint8_t>(rq->data), rq->charset);
  return false;
}

bool richtext_ctl::load_content(view& v, element* e, const tool::string& url, tool::slice<uint8_t> data,
                                const tool::string& encoding) {
  const tool::handle<richtext_ctl> self(this);
  const tool::handle<element> hold(e);
  element* focus = v.get_focus_element();
  const bool focus_inside = focus && (focus == e || focus->is_inside(e, false));
  pending_request = nullptr;
  select(&v, bookmark(), bookmark());
  body = nullptr;
  e->remove_children(&v);
  tool::handle<document> d = new document(url.length() ? url : tool::string("about:blank"), tag_id(tag::T_HTML));
  d->run_scripts = false;
  d->bind_script_classes = false;
  d->media_vars = this;
  const tool::ustring dir = e->attributes.get(symbol_v(ATTR_DIR));
  if (dir.length()) d->attributes.set(symbol_v(ATTR_DIR), dir);
  d->set_view(&v);
  e->append_child(d, &v);
  add_content_style(v, d, content_style_url(e));
  v.notify_document_created(d);
  // The document's own style and link elements apply nothing: only the
  // engine's sheets and the content style do.
  d->styles_enabled = false;
  bookmark caret_mark, anchor_mark;
  v.parse_document_bytes(d, data, encoding.length() ? encoding : tool::string("utf-8"), &caret_mark, &anchor_mark);
  d->styles_enabled = true;
  normalize_document(&v, e);
  body = find_first(&v, d, tool::make_slice(u"body"), false, false);
  if (!e->is_styled()) e->used_style(&v);
  v.notify_document_ready(d, false);
  d->loaded = 1;
  e->ensure_layout(&v);
  d->ensure_layout(&v);
  v.refresh(e, true);
  if (d->pending_requests.val() == 0) v.notify_document_complete(d);
  body = find_first(&v, d, tool::make_slice(u"body"), false, false);
  if (!body) {
    // Empty data leave the document without elements: the body to edit
    // is made here.
    body = new element(tag_id(tag::T_BODY));
    d->append_child(body, &v);
  }
  bookmark p;
  ensure_content(v, p);
  if (caret_mark.valid() && anchor_mark.valid())
    select(&v, caret_mark, anchor_mark);
  else if (caret_mark.valid() || anchor_mark.valid())
    select(&v, caret_mark.valid() ? caret_mark : anchor_mark, bookmark());
  else
    select(&v, p, bookmark());
  if (focus_inside) v.set_focus_element(e, 0, false);
  schedule_spell_check(v);
  return true;
}

tool::ustring richtext_ctl::content_markup() {
  if (!element_) return tool::ustring();
  element* first = element_->first_element_child();
  const tool::array<uint8_t> bytes = view::content_markup(first && first->is_document() ? first : element_.ptr());
  return tool::from_utf8(tool::slice<uint8_t>(bytes.head(), bytes.size()));
}

bool richtext_ctl::ensure_content(view& v, bookmark& p) {
  if (!element_) return false;
  element_->set_state(&v, ui_state(STATE_CONTENT_EDITABLE));
  element* r = root();
  // Empty texts (what a parse of empty data leaves) hold no caret place.
  bool only_empty_texts = r->children.size() > 0;
  for (const tool::handle<node>& c : r->children)
    only_empty_texts = only_empty_texts && c->is_text() && !static_cast<html::text*>(c.ptr())->length();
  if (only_empty_texts) r->remove_children(&v);
  if (r->children.size()) {
    if (!p.valid()) move_caret_in(&v, r, p, STEP_FIRST, gool::geom::point_t<int>());
    return false;
  }
  tool::handle<element> t = new element(tag_id(tag::T_TEXT));
  t->set_state(ui_state(STATE_CONTENT_EDITABLE | STATE_SYNTHETIC));
  r->append_child(t, &v);
  r->ensure_layout(&v);
  t->ensure_layout(&v);
  p = bookmark(t, 0, false);
  return true;
}

// --- values --------------------------------------------------------------------------------------

bool richtext_ctl::get_value(view& v, element* e, tool::value& out) {
  out = tool::value(content_markup());
  return true;
}

bool richtext_ctl::get_text(view& v, element* e, tool::ustring& out) {
  tool::array<char16_t> buf;
  for (const tool::handle<node>& c : e->children) c->append_text(buf, true);
  out = tool::ustring(buf.head(), buf.size());
  return true;
}

bool richtext_ctl::set_value(view& v, element* e, const tool::value& val) {
  const tool::string bytes = tool::to_utf8(val.to_string().chars());
  return set_html(v, e, bytes_of(bytes));
}

bool richtext_ctl::replace_content(view& v, element* e, const std::function<void()>& fill) {
  element* focus = v.get_focus_element();
  const bool focus_inside = focus && (focus == e || focus->is_inside(e, false));
  cancel_composition(&v);
  select(&v, bookmark(), bookmark());
  body = nullptr;
  e->remove_children(&v);
  reset_undo();
  fill();
  set_modified(v, false);
  bookmark p;
  ensure_content(v, p);
  select(&v, p, bookmark());
  if (focus_inside) v.set_focus_element(e, 0, false);
  return true;
}

bool richtext_ctl::set_html(view& v, element* e, tool::slice<uint8_t> markup) {
  return replace_content(v, e, [&] {
    if (markup.length) {
      document* d = e->get_document();
      v.set_element_html(e, tool::slice<unsigned char>(markup.start, markup.length), insert_mode::replace_content,
                         d ? d->get_url().src : tool::string());
      schedule_spell_check(v);
    }
  });
}

bool richtext_ctl::set_text(view& v, element* e, tool::slice<char16_t> text) {
  return replace_content(v, e, [&] {
    uint32_t start = 0;
    for (uint32_t i = 0; i <= text.length; ++i) {
      const bool at_end = i == text.length;
      if (!at_end && text[i] != u'\r' && text[i] != u'\n') continue;
      if (at_end && start == i && i > 0) break;
      tool::handle<element> line = new element(tag_id(tag::T_TEXT));
      line->append_child(new html::text(text(start, i)), &v);
      e->append_child(line, &v);
      if (!at_end && text[i] == u'\r' && i + 1 < text.length && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    v.add_to_update(e, UPDATE_RELAYOUT);
  });
}

bool richtext_ctl::get_text_input_kind(element* e, tool::ustring& out) {
  if (is_readonly(e)) return false;
  out = tool::ustring(u"text|textMultiLine");
  return true;
}

bool richtext_ctl::is_empty(element* e, bool& empty) {
  element* r = root();
  if (r->children.size() >= 2) {
    empty = false;
  } else if (!r->children.size()) {
    empty = true;
  } else {
    node* only = r->children[0];
    if (only->is_text()) {
      empty = only->is_insignificant();
    } else {
      bool inner = false;
      empty = only->is_element() && static_cast<element*>(only)->children.size() == 0;
      (void)inner;
    }
  }
  return true;
}

// --- history -------------------------------------------------------------------------------------

void richtext_ctl::set_modified(view& v, bool modified) {
  const bool was = is_modified();
  if (modified)
    history.saved_serial = undo_stack::modified_always;
  else
    history.mark_saved();
  if (!history.top_action() && modified) history.mark_saved();
  const bool now = is_modified();
  if (now != was) history.notify_modified(&v, now);
}

void richtext_ctl::reset_undo() {
  history.clear();
  pending.clear();
}

// --- caret -----------------------------------------------------------------------------------------

bool richtext_ctl::step(view& v, bookmark& p, bool forward) {
  element* r = root();
  if (!r || !p.valid()) return false;
  r->ensure_layout(&v);
  bookmark q = p;
  while (q.valid() && q.is_inside(r)) {
    const bookmark q0 = q;
    if (!q.move(&v, forward ? 2 : 3) || !q.is_inside(r) || q == p) return false;
    if (q.is_caret_position(&v) && q != p) {
      p = q;
      return true;
    }
    if (q == q0) return false;
  }
  return false;
}

bool richtext_ctl::move_caret(view* v, bookmark& bm, int kind) {
  if (!v) return false;
  const bool forward = !(kind == CARET_PREV_CHAR || kind == CARET_PREV_STOP);
  bookmark b = bm;
  if (!step(*v, b, forward)) return false;
  if (!b.is_inside(element_)) return false;
  bm = b;
  return true;
}

void richtext_ctl::show_caret(view& v, bool on) {
  if (!element_) return;
  if (on) {
    if (has_focus(element_) && is_editable(element_)) {
      caret_state = CARET_SHOWN_PHASE;
      v.set_element_timer(element_, caret_blink_ms, CARET_TIMER, 0, 1);
    } else {
      caret_state = CARET_HIDDEN_PHASE;
    }
  } else {
    caret_state = tool::int_v();
    v.kill_element_timer(element_, CARET_TIMER, 0, 1);
  }
  refresh_selection(v);
}

bool richtext_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  if (timer_kind != 1 || id_high || !element_) return false;
  if (timer_id == SPELL_TIMER) return check_spelling(v);
  if (timer_id != CARET_TIMER) return false;
  if (!has_focus(e) || !is_collapsed() || !is_editable(e)) {
    caret_state = tool::int_v();
    refresh_selection(v);
    return false;
  }
  if (e->has_state(ui_state(STATE_FOCUS))) {
    if (caret_state.val(0) == CARET_SHOWN_PHASE)
      caret_state = CARET_HIDDEN_PHASE;
    else if (caret_state.val(0) == CARET_HIDDEN_PHASE)
      caret_state = CARET_SHOWN_PHASE;
  } else {
    caret_state = CARET_STEADY_PHASE;
  }
  refresh_selection(v);
  return true;
}

gool::argb richtext_ctl::caret_color(view* v) {
  auto contrast = [](gool::argb c) {
    const int b = (77 * c.r + 151 * c.g + 28 * c.b) / 256;
    if (b < 64 || b > 196) return gool::argb(255 - c.r, 255 - c.g, 255 - c.b, c.a);
    return b < 128 ? gool::argb(255, 255, 255, c.a) : gool::argb(0, 0, 0, c.a);
  };
  auto background_of = [&](element* e) {
    for (; e; e = e->parent_element()) {
      const style& s = used_style_of(v, e);
      if (s.background_color.is_defined()) return s.background_color.to_argb();
    }
    return gool::argb(255, 255, 255, 255);
  };
  element* at = selection_ctx::caret.valid() ? selection_ctx::caret.node->nearest_element() : element_.ptr();
  if (!at) return gool::argb(0, 0, 0, 255);
  const style& s = used_style_of(v, at);
  if (s.text_selection_caret_color.is_defined()) return s.text_selection_caret_color.to_argb();
  gool::argb bg = background_of(at);
  if (bg.a == 0) return gool::argb(0, 0, 0, 255);
  bg.a = 255;
  return contrast(bg);
}

bool richtext_ctl::draw_caret(view* v, gool::graphics* gx, const caret_metrics& at) {
  if (!element_ || !is_editable(element_)) {
    if (caret_state.is_defined() && v) show_caret(*v, false);
    return false;
  }
  const int phase = caret_state.val(0);
  const caret_box_kind kind = caret_box_kind_of(at);
  if (kind != CARET_IN_TEXT) {
    // A caret beside an element shows as a marker, in the shown phase
    // only: it does not stay on while something is dragged over.
    if (phase == CARET_SHOWN_PHASE) marker_shapes.draw(v, gx, at, caret_color(v));
    return true;
  }
  if (!(phase == CARET_SHOWN_PHASE || phase == CARET_STEADY_PHASE || drop_pos.valid())) return true;
  const gool::geom::rect_t<int> r = caret_bar_of(at);
  if (gx && !r.empty()) gx->fill_rect(caret_color(v), r);
  return true;
}

// --- selection walks -----------------------------------------------------------------------------

bool richtext_ctl::for_each_selected(view* v, const std::function<bool(element*, bool& skip)>& f) {
  if (!v || !element_ || !f) return false;
  if (update_kind(v) == SELECTION_CELLS && table) {
    // Cells by child index, as the rows hold them, not through the grid.
    auto nth_element = [](element* parent, int index) -> element* {
      int i = 0;
      for (const tool::handle<node>& c : parent->children)
        if (c->is_element() && i++ == index) return static_cast<element*>(c.ptr());
      return nullptr;
    };
    const tool::handle<element> body_of_table(table.ptr());
    for (int r = rows.first; r <= rows.second; ++r) {
      element* row = nth_element(body_of_table, r);
      if (!row) continue;
      for (int c = columns.first; c <= columns.second; ++c) {
        element* cell = nth_element(row, c);
        if (cell && each_element_in_range(*v, cell->first_position(), cell->last_position(), f)) return true;
      }
    }
    return false;
  }
  return each_element_in_range(*v, selection_ctx::caret, selection_ctx::anchor, f);
}

namespace {

// The nearest element at or above `e` matching the selector, when it lies
// below the editor's element.
element* closest_below(view* v, element* editor, element* e, const selector_list& selector) {
  element* m = find_closest_of(v, e, selector, 0);
  return m && m != editor && m->is_inside(editor, false) ? m : nullptr;
}

}  // namespace

bool richtext_ctl::collect_matching(view* v, tool::slice<char16_t> selector, tool::array<tool::handle<element>>& out) {
  if (!element_) return false;
  const selector_list compiled(selector);
  if (compiled.is_empty()) return false;
  element* editor = element_.ptr();
  for_each_selected(v, [&](element* e, bool&) {
    element* m = closest_below(v, editor, e, compiled);
    bool listed = false;
    for (const tool::handle<element>& x : out) listed = listed || x.ptr() == m;
    if (m && !listed) out.push(m);
    return false;
  });
  return out.size() > 0;
}

element* richtext_ctl::find_matching(view* v, tool::slice<char16_t> selector) {
  if (!element_) return nullptr;
  const selector_list compiled(selector);
  if (compiled.is_empty()) return nullptr;
  element* editor = element_.ptr();
  element* found = nullptr;
  for_each_selected(v, [&](element* e, bool&) {
    found = closest_below(v, editor, e, compiled);
    return found != nullptr;
  });
  return found;
}

// --- spelling ------------------------------------------------------------------------------------

bool richtext_ctl::is_spell_checking(view& v) const {
  if (!element_) return false;
  const tool::ustring s = element_->attributes.get(symbol_v(gool::symbol_of("spellcheck").id()));
  const bool off = s == u"false" || s == u"no" || s == u"off";
  return !off && !element_->has_state(ui_state(STATE_READ_ONLY));
}

bool richtext_ctl::schedule_spell_check(view& v) {
  spell_resume = nullptr;
  if (is_spell_checking(v)) v.set_element_timer(element_, spell_check_delay_ms, SPELL_TIMER, 0, 1);
  return true;
}

bool richtext_ctl::check_spelling(view& v) {
  if (!is_spell_checking(v)) return false;
  if (!spell_checker) {
    tool::spell_checker_factory* factory = editor_spell_checker_factory();
    if (!factory) return false;
    const tool::ustring lang = element_->get_lang();
    spell_checker = factory->create(lang.length() ? lang : v.input_language);
    if (!spell_checker) return false;
  }
  element::spell_walk walk;
  walk.budget = spell_check_slice_blocks;
  walk.visits = spell_check_slice_visits;
  if (element* r = spell_resume.ptr(); r && r->is_descendant_of(element_, false)) walk.resume = r;
  spell_resume = nullptr;
  element_->spellcheck(&v, spell_checker, walk);
  if (walk.stopped_at) {
    spell_resume = walk.stopped_at.ptr();
    v.set_element_timer(element_, spell_check_slice_pause_ms, SPELL_TIMER, 0, 1);
  }
  return false;
}

bool richtext_ctl::refresh_content(view& v, element* e) {
  if (!element_) return false;
  element_->reset_measurement(&v, false);
  v.add_to_update(element_, UPDATE_RELAYOUT);
  v.flush_updates();
  if (!selection_ctx::caret.valid()) return false;
  select(&v, selection_ctx::caret, bookmark());
  return true;
}

bool richtext_ctl::set_drop_mark(view& v, bookmark bm) {
  refresh_selection(v);
  if (bm.valid()) bm.node->clamp_position(bm);
  drop_pos = bm;
  refresh_selection(v);
  return true;
}

// --- editing -------------------------------------------------------------------------------------

bool richtext_ctl::delete_at_caret(view& v, bool forward) {
  if (forward && update_kind(&v) == SELECTION_CELLS) return false;
  bookmark p;
  if (selection_ctx::caret != selection_ctx::anchor && selection_ctx::anchor.valid())
    p = delete_range(&v, history, selection_ctx::caret, selection_ctx::anchor, forward);
  else
    p = delete_char(&v, history, selection_ctx::caret, forward);
  if (!p.valid()) return false;
  select(&v, p, bookmark());
  return true;
}

bool richtext_ctl::insert_break(view& v, const bookmark& anchor_at, const bookmark& caret_at) {
  return behavior::insert_break(&v, history, anchor_at, caret_at);
}

bool richtext_ctl::cut(view& v) {
  if (!copy(v)) return false;
  if (selection_ctx::caret == selection_ctx::anchor) return false;
  const bookmark p = delete_range(&v, history, selection_ctx::caret, selection_ctx::anchor, true);
  if (!p.valid()) return false;
  select(&v, p, bookmark());
  return true;
}

bool richtext_ctl::can_paste(view& v) {
  return selection_ctx::caret.valid() && element_ && is_editable(element_) && (clipboard::available_formats() & 0x23);
}

bool richtext_ctl::paste(view& v) {
  // A picture is read as the bytes offered, never decoded here: its size
  // is measured against the paste bound before anything decodes it.
  tool::handle<clipboard::data> d = clipboard::get_data(-1 & ~int(clipboard::FORMAT_IMAGE));
  if (!d) d = new clipboard::data;
  tool::array<uint8_t> png;
  if (!d->get(clipboard::FORMAT_HTML) && (clipboard::available_formats() & clipboard::FORMAT_IMAGE) &&
      clipboard::get_png(png))
    d->add(new clipboard::image_item(nullptr, png));
  return insert_clipboard_data(v, d, bookmark());
}

bool richtext_ctl::paste_text(view& v) {
  tool::handle<clipboard::data> d = clipboard::get_data(clipboard::FORMAT_TEXT);
  auto* t = d ? d->get_as<clipboard::text_item>(clipboard::FORMAT_TEXT) : nullptr;
  if (!t) return false;
  tool::handle<clipboard::data> only = new clipboard::data;
  only->add(new clipboard::text_item(t->text));
  return insert_clipboard_data(v, only, bookmark());
}

bool richtext_ctl::insert_clipboard_data(view& v, clipboard::data* d, const bookmark& at) {
  if (!d) return false;
  if (auto* h = d->get_as<clipboard::html_item>(clipboard::FORMAT_HTML))
    return paste_fits(v, element_, size_t(h->html.length())) && insert_html(v, bytes_of(h->html), at, h);
  if (auto* img = d->get_as<clipboard::image_item>(clipboard::FORMAT_IMAGE)) return insert_image(v, *img, at);
  if (auto* t = d->get_as<clipboard::text_item>(clipboard::FORMAT_TEXT))
    return paste_fits(v, element_, size_t(t->text.length())) && insert_text_at_caret(v, t->text.chars(), at);
  return false;
}

bool richtext_ctl::insert_image(view& v, const clipboard::image_item& img, const bookmark& at) {
  // The bytes offered, else the picture written as PNG; measured by the
  // size they declare before anything decodes them (html_paste_bound.h).
  tool::array<uint8_t> png = img.png;
  if (!png.size() && img.image) {
    gool::png_writer writer(png);
    writer.write(img.image, 0);
  }
  uint32_t width = 0, height = 0;
  if (!gool::png_size(tool::slice<uint8_t>(png.head(), png.size()), width, height)) return false;
  if (!picture_fits(v, element_, uint64_t(width) * height)) return false;
  // The picture goes in as an "img" of a markup fragment, its bytes in a
  // data: URL, so that it needs nothing outside the document.
  tool::array<char> b64;
  tool::mem_stream_o<char> out(b64);
  tool::base64_encode(tool::slice<unsigned char>(png.head(), png.size()), out);
  // One line: the encoder's line feeds would stand in the attribute.
  tool::array<char> line;
  line.reserve(b64.size());
  for (char c : b64)
    if (c != '\n') line.push(c);
  tool::string url("data:image/png;base64,");
  url += tool::string(line.head(), line.size());
  element* target = at.valid() ? at.node->nearest_element() : element_.ptr();
  if (target) {
    event_behavior evt(target, target, EVENT_PASTE_IMAGE, 0);
    evt.data = tool::value(tool::ustring(url));
    if (v.send_event(evt)) return true;
  }
  if (!element_) return false;
  tool::string markup("\xEF\xBB\xBF<html><body><!--StartFragment--><img src='");
  markup += url.chars();
  markup += tool::make_slice("' /><!--EndFragment--></body></html>");
  return insert_html(v, bytes_of(markup), at, nullptr);
}

bool richtext_ctl::insert_text_at_caret(view& v, tool::slice<char16_t> text, const bookmark& at) {
  if (at.valid()) select(&v, at, bookmark());
  return insert_text_action(&v, history, pending, text);
}

bool richtext_ctl::insert_html(view& v, tool::slice<uint8_t> markup, const bookmark& at,
                               const clipboard::html_item* source) {
  bookmark position = at, caret_at;
  const bool done = transact(v, tool::make_slice(u"insert html"), [&](action& act) {
    return behavior::insert_html(&v, history, act, tool::slice<unsigned char>(markup.start, markup.length), position,
                                 source, &caret_at);
  });
  // The caret goes behind what came in, where it may stand.
  if (done && caret_at.valid() && caret_at.is_inside(root())) select(&v, caret_at, bookmark());
  return done;
}

bool richtext_ctl::ime_allowed(element* e) const {
  return e && !is_readonly(e) && !e->attributes.exists(symbol_v(gool::symbol_of("noime").val()));
}

bool richtext_ctl::cancel_composition(view* v) {
  if (!element_ || is_readonly(element_)) return false;
  if (composition_start.valid() && composition_end.valid()) {
    bookmark s = composition_start, e = composition_end;
    if (e < s) swap(s, e);
    if (s.node->is_text() && s.node == e.node) {
      html::text* t = static_cast<html::text*>(s.node.ptr());
      const int a = tool::limit(s.linear_pos(), 0, t->length()), b = tool::limit(e.linear_pos(), 0, t->length());
      if (b > a) ops::text_remove_chars(v, t, a, b - a);
      s = bookmark(t, a, false);
    }
    selection_ctx::anchor = selection_ctx::caret = s;
    kind = tool::int_v();
    composition_start = composition_end = bookmark();
    clause_start = clause_end = bookmark();
    if (v) {
      v->refresh(element_, false);
      v->flush_updates();
    }
  }
  return true;
}

bookmark richtext_ctl::insert_chars(view& v, const bookmark& at, tool::slice<char16_t> text) {
  if (!at.valid() || !at.node->is_text()) return at;
  html::text* t = static_cast<html::text*>(at.node.ptr());
  const int i = tool::limit(at.linear_pos(), 0, t->length());
  tool::array<char16_t> chars;
  for (char16_t c : text) chars.push(!is_plain() && c == u' ' ? char16_t(0xA0) : c);
  ops::text_insert_chars(&v, t, i, slice_of(chars));
  ops::refresh_text_block(&v, t);
  v.flush_updates();
  return bookmark(t, i + int(text.length) - 1, true);
}

bool richtext_ctl::put_composition(view& v, tool::slice<char16_t> text, tool::int_v cursor) {
  if (!text.length || !selection_ctx::caret.valid()) return false;
  cancel_composition(&v);
  bookmark at = selection_ctx::caret;
  // Composition goes into a text: a caret at element level (an empty
  // paragraph's) gets one there, which the commit's text then fills.
  if (!at.node->is_text()) {
    if (!at.node->is_element()) return false;
    element* holder = static_cast<element*>(at.node.ptr());
    const int index = tool::limit(at.pos.val(0) + (at.after ? 1 : 0), 0, int(holder->children.size()));
    tool::handle<html::text> room = new html::text(tool::slice<char16_t>());
    if (!holder->insert_child(index, room, &v)) return false;
    at = bookmark(room, 0, false);
    selection_ctx::anchor = selection_ctx::caret = at;
  }
  composition_start = composition_end = at;
  composition_end = insert_chars(v, composition_end, text);
  bookmark c = composition_end;
  if (cursor.is_defined()) {
    c = composition_start;
    html::text* t = static_cast<html::text*>(c.node.ptr());
    const int i = tool::limit(composition_start.linear_pos() + cursor.val(), 0, t->length());
    c = bookmark(t, i, false);
  }
  select(&v, c, bookmark());
  return true;
}

// --- spans ---------------------------------------------------------------------------------------

element* richtext_ctl::find_span(view& v, tool::slice<tag_id> tags, const span_attributes& atts) {
  for (const bookmark& b : {selection_ctx::caret, selection_ctx::anchor}) {
    if (!b.valid()) continue;
    element* block = text_block_of(&v, b.node);
    for (element* e = b.node->is_element() ? static_cast<element*>(b.node.ptr()) : b.node->parent_element();
         e && e != block && e != element_.ptr(); e = e->parent_element())
      if (is_matching_span(e, tags, atts)) return e;
  }
  return nullptr;
}

int richtext_ctl::span_state(view& v, tool::slice<tag_id> tags, const span_attributes& atts) {
  const bool found = find_span(v, tags, atts) != nullptr;
  const bool on = found ? !pending.removes_any(tags) : pending.applies_any(tags);
  return on ? 1 : 0;
}

bool richtext_ctl::remove_span_list(view& v, tool::slice<tag_id> tags, const span_attributes& atts) {
  return transact(v, tool::make_slice(u"remove spans"),
                  [&](action& act) { return remove_spans(&v, history, pending, act, tags, atts); });
}

bool richtext_ctl::apply_span_replacing(view& v, tag_id t, const span_attributes& atts) {
  tag_id only[] = {t};
  if (find_span(v, tool::slice<tag_id>(only, 1), span_attributes()))
    remove_span_list(v, tool::slice<tag_id>(only, 1), span_attributes());
  return transact(v, tool::make_slice(u"apply span"),
                  [&](action& act) { return apply_span(&v, history, pending, act, t, atts); });
}

bool richtext_ctl::toggle_span(view& v, tool::slice<tag_id> tags, const span_attributes& atts) {
  if (!tags.length) return false;
  auto apply_first = [&] {
    return transact(v, tool::make_slice(u"apply span"),
                    [&](action& act) { return apply_span(&v, history, pending, act, tags[0], atts); });
  };
  if (is_collapsed()) {
    if (pending.applies_any(tags)) return remove_span_list(v, tags, atts);
    if (pending.removes_any(tags)) return apply_first();
  }
  if (find_span(v, tags, atts)) return remove_span_list(v, tags, atts);
  return apply_first();
}

// --- events --------------------------------------------------------------------------------------

bool richtext_ctl::on_command(view& v, element* e, event_command& evt) {
  if (!element_ || evt.is_sinking()) return false;
  const uint32_t phase = evt.code_word & EVENT_CODE_MASK;
  if (phase != COMMAND_CHECK && phase != COMMAND_EXEC) return false;
  element* t = evt.target;
  if (!t || !(t == element_.ptr() || t->is_inside(element_, false))) return false;
  const bool exec = phase == COMMAND_EXEC;
  const bool editable = is_editable(element_);
  const tool::ustring& c = evt.command;
  auto state = [&](int s) {
    evt.value = tool::value(s);
    return true;
  };
  // Rows 1 and 2: the editor's own caret steps and the collapse rule.
  if (c == tool::make_slice(u"navigate:backward") || c == tool::make_slice(u"navigate:forward")) {
    if (!exec) return htmlarea_ctl::on_command(v, e, evt);
    const bool forward = c == tool::make_slice(u"navigate:forward");
    const bool extend = evt.value.get_bool(false);
    if (selection_ctx::anchor.valid() && selection_ctx::anchor != selection_ctx::caret && !extend) {
      const bool anchor_first = selection_ctx::anchor < selection_ctx::caret;
      select(&v, forward == anchor_first ? selection_ctx::caret : selection_ctx::anchor, bookmark());
      return true;
    }
    bookmark b = selection_ctx::caret;
    if (!(forward ? step_forward(v, b) : step_backward(v, b))) return false;
    select(&v, b, extend ? selection_ctx::anchor : bookmark());
    return true;
  }
  if (c == edit_command::copy()) return exec ? copy(v) : state(can_copy(v) ? 0 : 2);
  if (c == edit_command::cut()) return exec ? cut(v) : state(cut_allowed(v) ? 0 : 2);
  if (c == edit_command::paste_text()) return exec ? can_paste(v) && paste_text(v) : state(can_paste(v) ? 0 : 2);
  if (c == edit_command::paste()) return exec ? can_paste(v) && paste(v) : state(can_paste(v) ? 0 : 2);
  if (c == edit_command::undo()) {
    if (!exec) return state(undo_count() ? 0 : 2) && editable;
    return history.undo(&v);
  }
  if (c == edit_command::redo()) {
    if (!exec) return state(redo_count() ? 0 : 2) && editable;
    return history.redo(&v);
  }
  struct delete_row {
    const tool::ustring& (*name)();
    int step;  // -1: the character or selection at the caret
    bool forward;
  };
  static const delete_row delete_rows[] = {
      {edit_command::delete_word_prev, STEP_WORD_START, false},
      {edit_command::delete_line_start, STEP_LINE_START, false},
      {edit_command::delete_prev, -1, false},
      {edit_command::delete_word_next, STEP_WORD_END, true},
      {edit_command::delete_line_end, STEP_LINE_END, true},
      {edit_command::delete_next, -1, true},
  };
  for (const delete_row& row : delete_rows) {
    if (c != row.name()) continue;
    if (!exec) return editable;
    if (!editable) return false;
    if (row.step >= 0 && !move_caret_by(v, row.step, true)) return false;
    return row.forward ? delete_forward(v) : delete_backward(v);
  }
  if (c == tool::make_slice(u"edit:insert-text")) {
    if (!exec) return editable;
    return editable && insert_text_at_caret(v, evt.value.to_string().chars(), bookmark());
  }
  if (c == tool::make_slice(u"edit:insert-html")) {
    if (!exec) return editable;
    const tool::string bytes = tool::to_utf8(evt.value.to_string().chars());
    return editable && insert_html(v, bytes_of(bytes), bookmark(), nullptr);
  }
  if (matches(c, u"format:apply-span:*") || matches(c, u"format:toggle-span:*")) {
    const tool::array<tag_id> tags = tags_of(argument_of(c));
    if (!tags.size()) return false;
    const span_attributes atts = attributes_of(exec ? evt.value : evt.value);
    if (!exec) return state(span_state(v, slice_of(tags), atts)) && editable;
    if (!editable) return htmlarea_ctl::on_command(v, e, evt);
    return matches(c, u"format:apply-span:*") ? apply_span_replacing(v, tags[0], atts)
                                              : toggle_span(v, slice_of(tags), atts);
  }
  if (matches(c, u"format:remove-span:*")) {
    const tool::ustring arg = argument_of(c);
    tool::array<tag_id> tags;
    if (arg == tool::make_slice(u"*")) {
      static const char* const text_level[] = {"tt",     "i",    "b",    "u",     "strike", "s",    "q",
                                               "del",    "ins",  "big",  "small", "sub",    "sup",  "em",
                                               "strong", "dfn",  "code", "samp",  "kbd",    "var",  "cite",
                                               "br",     "font", "span", "label", "nobr",   "mark", "time"};
      for (const char* n : text_level) tags.push(tag_id(tag::symbol_of(tool::make_slice(n), true)));
    } else {
      tags = tags_of(arg);
    }
    const span_attributes atts = attributes_of(evt.value);
    if (!exec) return state(!is_collapsed() && find_span(v, slice_of(tags), atts) ? 0 : 2) && editable;
    if (!editable) return htmlarea_ctl::on_command(v, e, evt);
    return remove_span_list(v, slice_of(tags), atts);
  }
  bool block_answer = false;
  if (richtext_block_command(v, *this, evt, exec, block_answer)) return block_answer;
  return htmlarea_ctl::on_command(v, e, evt);
}

bool richtext_ctl::on_key_down(view& v, element* e, event_key& evt) {
  if (!element_) return false;
  if (!e->has_state(ui_state(STATE_FOCUS))) return htmlarea_ctl::on_key_down(v, e, evt);
  const uint32_t k = evt.key_code;
  const bool ctrl = evt.key_state & KEY_STATE_CONTROL, shift = evt.key_state & KEY_STATE_SHIFT;
  auto send = [&](const char16_t* name) { return exec_command(&v, e, e, tool::ustring(name), tool::value()); };
  if (k == KEY_ENTER || k == KEY_NUMPAD_ENTER) {
    if (!is_editable(e)) return false;
    return send(shift ? u"edit:insert-soft-break" : ctrl ? u"edit:insert-block-break" : u"edit:insert-break");
  }
  if (k == KEY_TAB) {
    // The focus leaves by the keyboard as it leaves every field: Tab and
    // Shift+Tab walk on (the view's walk), and so do Ctrl+Tab and
    // Ctrl+Shift+Tab, which the view leaves to the page elsewhere. A tab
    // character comes in by pasting.
    if (!ctrl || (evt.key_state & KEY_STATE_ALT)) return false;
    cancel_composition(&v);
    return v.move_focus(shift ? 1 : 0);
  }
  if (ctrl) {
    for (const shortcut& s : shortcuts)
      if (s.key == k) return send(s.command);
    if (k == KEY_SHIFT_LEFT || k == KEY_SHIFT_RIGHT) {
      if (!used_style_of(&v, e).direction.is_defined()) return false;
      set_attribute(&v, e, symbol_v(ATTR_DIR), tool::ustring(k == KEY_SHIFT_LEFT ? u"ltr" : u"rtl"));
      return true;
    }
  }
  return htmlarea_ctl::on_key_down(v, e, evt);
}

bool richtext_ctl::on_key_char(view& v, element* e, event_key& evt) {
  if (!element_ || !is_editable(e)) return false;
  cancel_composition(&v);
  const uint32_t c = evt.key_code;
  if (c < 32 || c == 127) return false;
  // Characters typed with Alt alone are menu keys, not text; those typed
  // with Ctrl and no Alt (Ctrl+NumpadMultiply gives a "*") are shortcuts.
  const uint32_t mods = evt.key_state & 0x3F;
  if (mods == KEY_STATE_ALT || mods == (KEY_STATE_ALT | KEY_STATE_EXTENDED)) return false;
  if ((mods & KEY_STATE_CONTROL) && !(mods & KEY_STATE_ALT)) return false;
  char16_t units[2];
  uint32_t n = 1;
  if (c > 0xFFFF) {
    units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
    units[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  } else {
    units[0] = char16_t(c);
  }
  return insert_text_at_caret(v, tool::slice<char16_t>(units, n), bookmark());
}

bool richtext_ctl::on_composition_update(view& v, element* e, event_key& evt) {
  if (!element_) return false;
  if (!is_editable(e) || !ime_allowed(e)) return true;
  const tool::slice<char16_t> text = evt.composition.chars;
  if (text.length && selection_ctx::anchor != selection_ctx::caret) delete_selection(&v, history);
  const bool had = composition_start.valid();
  cancel_composition(&v);
  if (text.length) {
    const event_int at = evt.composition.cursor;
    if (put_composition(v, text, at.is_defined() ? tool::int_v(at.val()) : tool::int_v()) &&
        evt.composition.range[1] > evt.composition.range[0]) {
      html::text* t = static_cast<html::text*>(composition_start.node.ptr());
      const int base = composition_start.linear_pos();
      clause_start = bookmark(t, tool::limit(base + evt.composition.range[0], 0, t->length()), false);
      clause_end = bookmark(t, tool::limit(base + evt.composition.range[1], 0, t->length()), false);
    }
  }
  // The page hears the text being composed as an "input" that is
  // composing.
  if (had || text.length) {
    event_behavior changed(element_, element_, EVENT_EDIT_CHANGED, CHANGE_COMPOSING);
    v.post_event(changed, true);
  }
  v.refresh(e, false);
  return true;
}

bool richtext_ctl::on_composition_end(view& v, element* e, event_key& evt) {
  if (!element_) return false;
  if (!is_editable(e) || !ime_allowed(e)) return true;
  const tool::ustring text(evt.composition.chars);
  if (selection_ctx::anchor != selection_ctx::caret) delete_selection(&v, history);
  cancel_composition(&v);
  if (text.length()) insert_text_at_caret(v, text.chars(), bookmark());
  v.refresh(e, false);
  return true;
}

bool richtext_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (!element_) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  if (code == FOCUS_REQUEST) {
    if (!selection_ctx::caret.valid()) {
      bookmark b;
      if (move_caret_in(&v, root(), b, STEP_FIRST, gool::geom::point_t<int>())) {
        selection_ctx::caret = selection_ctx::anchor = b;
        kind = tool::int_v();
      }
    }
    // Controls inside the edited content do not take the focus from the
    // editor.
    element* t = evt.target;
    const int type = t ? t->get_control_type() : 0;
    if (t && t != element_.ptr() && t->is_inside(element_, false) &&
        (type == 2 || type == 3 || (type >= 5 && type <= 25))) {
      evt.target = element_.ptr();
      return true;
    }
    return htmlarea_ctl::on_focus(v, e, evt);
  }
  if (code == FOCUS_GOT && evt.target.ptr() == element_.ptr()) {
    show_caret(v, true);
    evt.wants_ime = ime_allowed(e);
  }
  return htmlarea_ctl::on_focus(v, e, evt);
}

bool richtext_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (!element_) return false;
  // A link or a form of the content loads no document (the header): the
  // request is taken before it reaches anything that would act on it.
  if (evt.is_sinking() && !evt.is_handled() &&
      (evt.event_code() == EVENT_NAVIGATE || evt.event_code() == EVENT_FORM_SUBMIT) && evt.target &&
      evt.target->is_inside(e, false))
    return true;
  // The whole word: only a bubbling event that nobody handled yet.
  const uint32_t code = evt.code_word;
  if (code == EVENT_INPUT_LANG_CHANGE) {
    // A language without a dictionary keeps the checker there is.
    tool::spell_checker_factory* factory = editor_spell_checker_factory();
    tool::handle<tool::spell_checker> c = factory ? factory->create(v.input_language) : nullptr;
    if (c) {
      spell_checker = c;
      check_spelling(v);
    }
  } else if (code == EVENT_CONTEXT_MENU_SETUP) {
    prepare_context_menu(v, *this, evt);
  } else if (code == EVENT_MENU_ITEM_CLICK) {
    // A menu's choice comes from the menu's anchor (the source) and names
    // the chosen item as its target.
    if (apply_suggestion(v, *this, evt.target.ptr())) return true;
  } else if (code == EVENT_EDIT_CHANGED) {
    schedule_spell_check(v);
  }
  return htmlarea_ctl::on_behavior_event(v, e, evt);
}

bool richtext_ctl::on_exchange(view& v, element* e, event_exchange& evt) {
  if (!element_ || is_readonly(e)) return false;
  // A report passes the editor twice, sinking and then bubbling: the editor
  // answers on the way up only, so that a drop lands once.
  if (evt.code_word & SINKING) return false;
  const uint32_t code = evt.code_word & EVENT_CODE_MASK;
  switch (code) {
    case EXCHANGE_DRAG_ENTER: return true;
    case EXCHANGE_DRAG_LEAVE: return set_drop_mark(v, bookmark());
    case EXCHANGE_DRAG:
    case EXCHANGE_DROP: {
      element* r = root();
      const bookmark at = r->position_at(&v, evt.pos_view - r->view_position(&v), false);
      const bool from_here = evt.source.ptr() == e;
      const auto range = ordered_range();
      if (from_here && at.valid() && selection_ctx::anchor != selection_ctx::caret && range.first <= at &&
          at < range.second)
        return false;
      if (code == EXCHANGE_DRAG) {
        set_drop_mark(v, at);
        v.refresh(e, false);
        return true;
      }
      if (!(from_here && evt.drag_mode == 2)) select(&v, bookmark(), bookmark());
      insert_clipboard_data(v, evt.data, at);
      v.set_focus_element(e, 1, false);
      set_drop_mark(v, bookmark());
      return true;
    }
    case EXCHANGE_DRAG_ACCEPT: {
      if (evt.data)
        for (const tool::handle<clipboard::item>& it : evt.data->items) {
          const uint32_t f = it->format;
          const bool ok =
              is_plain() ? f == clipboard::FORMAT_TEXT
                         : (f == clipboard::FORMAT_TEXT || f == clipboard::FORMAT_HTML || f == clipboard::FORMAT_IMAGE);
          if (!ok) evt.code_word |= COMMAND_REFUSED;
        }
      return true;
    }
    default: return false;
  }
}

}  // namespace html::behavior
