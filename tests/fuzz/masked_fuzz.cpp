// Fuzz target of the masked edit's masks and of the date and time texts.
// The input, read as UTF-8, is lines: the first is a mask, a text template
// or (starting with "[") a JSON array of literals and group descriptions;
// each later line is an action on a masked edit holding that mask, chosen
// by its first character, on a date and a time input, or on the date
// readers:
//   v value   p paste   t typed characters   k keys (U D H E L R B X)
//   m a new mask   d a date text   h a time text   i an ISO date text
// and any other line runs every action with its whole text. After each
// action the edit keeps its shape: one SPAN per group, its text as long as
// its template. Every outcome must be groups, values and diagnostics.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/behaviors/calendar/html_ctl_date.h"
#include "engine/html/behaviors/editors/html_ctl_masked_edit.h"
#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/fuzz_checks.h"
#include "tests/support/fuzz_text.h"

namespace {

using html::behavior::date_ctl;
using html::behavior::masked_edit_ctl;
using html::behavior::time_ctl;

void check(bool ok) {
  if (!ok) std::abort();
}

// The headless view with no updates queued and no diagnostics kept.
class fuzz_view : public html::headless_view {
 public:
  void add_to_update(html::element*, html::update_kind) override {}
  void request_update(html::element*, html::update_kind) override {}
  bool is_debug_mode() override { return false; }
  void output(uint32_t, uint32_t, tool::slice<char16_t>) override {}
};

void setup() {
  dravin_test::fuzz_checks();
  html::names_init(true);
  html::behavior::init_button_behaviors();
  html::behavior::init_date_behaviors();
  html::behavior::init_masked_edit_behavior();
}

template <class T> T* behavior_of(html::element* e) {
  for (html::ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
    if (T* t = dynamic_cast<T*>(b)) return t;
  return nullptr;
}

// One group per SPAN child, the displayed text as long as the template.
void check_shape(masked_edit_ctl* me, html::element* m) {
  check(m->element_count() == me->groups.size());
  tool::array<char16_t> shown;
  for (int i = 0; i < m->children.size(); ++i) m->children[i]->append_text(shown, false);
  check(shown.size() == int(me->mask_text.length()));
  tool::value out;
  me->get_value(*m->get_view(), m, out);
}

void apply_mask(fuzz_view& v, masked_edit_ctl* me, html::element* m, tool::slice<char16_t> text) {
  if (text.length && text[0] == u'[') {
    uint32_t consumed = 0;
    bool ok = false;
    const tool::value mask = tool::xjson::parse_front(text, false, consumed, ok);
    if (ok) me->apply_mask(v, m, mask);
    return;
  }
  me->apply_mask_text(v, m, text);
}

void press(fuzz_view& v, masked_edit_ctl* me, html::element* m, char16_t c) {
  const char* name = nullptr;
  switch (c) {
    case u'U': name = "ArrowUp"; break;
    case u'D': name = "ArrowDown"; break;
    case u'H': name = "Home"; break;
    case u'E': name = "End"; break;
    case u'L': name = "ArrowLeft"; break;
    case u'R': name = "ArrowRight"; break;
    case u'B': name = "Backspace"; break;
    case u'X': name = "Delete"; break;
    default: break;
  }
  if (!name) return;
  html::event_key k(m, html::KEY_DOWN, uint32_t(html::key_code_by_name(tool::make_slice(name))), 0);
  me->on_key(v, m, k);
}

void type(fuzz_view& v, masked_edit_ctl* me, html::element* m, tool::slice<char16_t> text) {
  for (uint32_t i = 0; i < text.length && i < 400; ++i) {
    html::event_key k(m, html::KEY_CHAR, text[i], 0);
    me->on_key(v, m, k);
  }
}

void date_texts(fuzz_view& v, html::element* d, html::element* t, tool::slice<char16_t> text, char16_t which) {
  const tool::string narrow = tool::to_utf8(text);
  const tool::slice<char> n(narrow.c_str(), uint32_t(narrow.length()));
  if (which == u'd' || which == 0) {
    html::behavior::calendar_date cd;
    cd.parse(n);
    if (cd.is_valid()) cd.to_date_time();
    cd.to_text();
    if (date_ctl* dc = behavior_of<date_ctl>(d)) {
      dc->set_value(v, d, tool::value(tool::ustring(text)));
      tool::value out;
      dc->get_value(v, d, out);
    }
  }
  if (which == u'h' || which == 0) {
    html::behavior::time_of_day td;
    td.parse(n);
    if (time_ctl* tc = behavior_of<time_ctl>(t)) {
      tc->set_value(v, t, tool::value(tool::ustring(text)));
      tool::value out;
      tc->get_value(v, t, out);
    }
  }
  if (which == u'i' || which == 0) {
    uint32_t parts = 0;
    const tool::date_time a = tool::date_time::parse_iso(n, parts);
    a.emit_iso(parts);
    tool::date_time::parse_iso(text, parts);
    tool::date_time::parse_zone(n);
    if (date_ctl* dc = behavior_of<date_ctl>(d)) dc->set_value(v, d, tool::value::make_date(a.time(), parts));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  if (size > (64u << 10)) return 0;
  const tool::ustring text = dravin_test::fuzz_text(data, size);
  tool::slice<char16_t> rest = text.chars();

  tool::handle<fuzz_view> v = new fuzz_view;
  static const char markup[] =
      "<html lang=en-GB><body><div id=m style='behavior: masked-edit'></div>"
      "<widget type=date id=d timezone=+14:00></widget><widget type=time id=t></widget></body></html>";
  tool::handle<html::document> doc =
      new html::document(tool::string("file:///fuzz/index.htm"), html::tag_id(html::tag::T_HTML));
  doc->set_view(v);
  {
    html::istream in(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1),
                     tool::ustring(u"file:///fuzz/index.htm"));
    html::parse_document(v, in, doc);
  }
  doc->ensure_subtree_styles(v);
  html::element* m = doc->find_by_id(u"m");
  html::element* d = doc->find_by_id(u"d");
  html::element* t = doc->find_by_id(u"t");
  masked_edit_ctl* me = behavior_of<masked_edit_ctl>(m);
  check(me != nullptr);

  auto line = [&]() {
    const int nl = rest.index_of(u'\n');
    const tool::slice<char16_t> l = nl < 0 ? rest : rest(0, nl);
    rest = nl < 0 ? tool::slice<char16_t>() : rest(nl + 1, int(rest.length));
    return l;
  };
  apply_mask(*v, me, m, line());
  check_shape(me, m);
  for (int actions = 0; rest.length && actions < 64; ++actions) {
    const tool::slice<char16_t> l = line();
    const char16_t kind = l.length ? l[0] : 0;
    const tool::slice<char16_t> arg = l.length ? l(1, int(l.length)) : l;
    switch (kind) {
      case u'v': me->set_value(*v, m, tool::value(tool::ustring(arg))); break;
      case u'p': me->assign_text(*v, m, arg); break;
      case u't': type(*v, me, m, arg); break;
      case u'k':
        for (uint32_t i = 0; i < arg.length && i < 400; ++i) press(*v, me, m, arg[i]);
        break;
      case u'm': apply_mask(*v, me, m, arg); break;
      case u'd':
      case u'h':
      case u'i': date_texts(*v, d, t, arg, kind); break;
      default:
        me->set_value(*v, m, tool::value(tool::ustring(l)));
        me->assign_text(*v, m, l);
        type(*v, me, m, l);
        for (uint32_t i = 0; i < l.length && i < 400; ++i) press(*v, me, m, l[i]);
        date_texts(*v, d, t, l, 0);
        break;
    }
    check_shape(me, m);
  }
  me->all_groups_valid(m);
  me->display_text(m);
  doc->release_context(v);
  doc->set_view(nullptr);
  return 0;
}
