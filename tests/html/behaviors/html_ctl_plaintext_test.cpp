// The "plaintext" editor in a laid-out headless view: the line model that
// loads and script writes make, the bytes saves write (and what a failed or
// refused save leaves), typing, breaks, pastes and Backspace with their undo
// and redo, the script's line interface and named calls, and loads from a
// loopback HTTP peer.
#include "engine/html/behaviors/editors/html_ctl_plaintext.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <dirent.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/http/http_connection.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_until.h"
#include "tests/support/view_painting.h"

namespace {

using html::bookmark;
using html::element;
using html::behavior::plaintext_ctl;
using html::behavior::save_outcome;

// Gives UTF-8, so expected strings with characters beyond ASCII are written as bytes, such as
// \xC3\xA9. Both helpers pass through c_str(), so a NUL would end the text early.
std::string narrow(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }
tool::ustring wide(const std::string& s) { return tool::ustring(tool::string(s.c_str())); }

// Opened in binary mode so that CR LF reaches the comparison unchanged. A file that cannot be
// opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every test starts with the editor "pt" of plaintext.html, reached both as an element and as its
// behavior. The usual course is load, place the caret, edit through keys, commands or direct
// calls, and compare lines(). The helpers paint after each change, so that the next step works on
// a current layout.
class PlainText : public test::painted_page<400, 460> {
 public:
  void SetUp() override {
    // The names, styles and behavior are registered before the page opens, since the editor is
    // attached while the document loads.
    html::names_and_styles_init(true);
    html::behavior::init_plaintext_behavior();
    // What the host grants trusted documents.
    features = tool::runtime_features;
    // The feature flags are global to the process. The former value is kept in features, and
    // TearDown puts it back so that file access does not leak into other tests; gtest runs
    // TearDown even when an assertion here fails.
    tool::runtime_features |= tool::RUNTIME_FILE_IO;
    ASSERT_TRUE(open("plaintext.html"));
    pt_el = el("pt");
    pt = dynamic_cast<plaintext_ctl*>(pt_el->behaviors.ptr());
    ASSERT_NE(pt, nullptr);
  }
  void TearDown() override {
    tool::runtime_features = features;
    painted_page::TearDown();
  }
  plaintext_ctl* editor(const char* id) { return dynamic_cast<plaintext_ctl*>(el(id)->behaviors.ptr()); }
  // Each line's text; a line without a text node shows as "<none>". Every
  // line must hold one node at most.
  std::vector<std::string> lines(element* e = nullptr) {
    e = e ? e : pt_el;
    std::vector<std::string> out;
    // Walks child elements only, so text lying directly under the editor would not show up as a
    // line.
    for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
      html::text* t = plaintext_ctl::text_of_line(c);
      // EXPECT is used because the ASSERT macros need a function that returns void. A broken line
      // is reported and the walk goes on.
      EXPECT_EQ(c->tag.val(), int(html::tag::T_TEXT));
      EXPECT_LE(c->children.size(), 1) << "a line holds one text node";
      out.push_back(t ? narrow(t->get_text()) : std::string("<none>"));
    }
    return out;
  }
  void load(const std::string& text) {
    // The old lines must go first, since load_text adds its lines after the children already
    // there.
    pt_el->remove_children(nullptr);
    pt->load_text(*v, pt_el, wide(text).chars());
    paint();
  }
  // The caret as (line, linear position).
  std::pair<int, int> caret() {
    const bookmark c = pt->caret();
    if (!c.valid()) return {-1, -1};
    // A bookmark can sit on the line element itself or on the text node inside it, and both are
    // brought back to the line element. Its index is then the number of element siblings before
    // it.
    element* line = c.node->is_element() ? static_cast<element*>(c.node.ptr()) : c.node->parent_element();
    int i = 0;
    for (element* s = line->prev_element_sibling(); s; s = s->prev_element_sibling()) ++i;
    return {i, c.linear_pos()};
  }
  void place(int line, int pos) {
    // Needs a line that holds a text node, since children[0] is read unchecked. An empty line made
    // by load has one; a bare line element does not.
    html::node* t = pt_el->child_element(line)->children[0];
    // The second bookmark is left empty, so this gives a plain caret and no selected range.
    pt->select(v.ptr(), bookmark(t, pos, false), bookmark());
  }
  bool exec(const char16_t* name, const tool::value& p = tool::value()) {
    // The result is kept before painting and tells whether the command was carried out; for
    // example, edit:undo with an empty history gives false.
    const bool r = html::exec_command(v.ptr(), pt_el, pt_el, tool::ustring(name), p);
    paint();
    return r;
  }
  bool key(uint32_t code) {
    // Keys go to the focused element, so focus is set each time.
    v->set_focus_element(pt_el, 0, false);
    const bool r = v->on_key(0, code, 0, tool::int_v());
    paint();
    return r;
  }
  bool chars(const char16_t* s) {
    v->set_focus_element(pt_el, 0, false);
    bool all = true;
    // The call stands to the left of && so that every character is sent even after one was
    // refused. Painting waits until the last of them.
    for (; *s; ++s) all = v->on_key(2, *s, 0, tool::int_v()) && all;
    paint();
    return all;
  }
  tool::value call(const char* name, std::vector<tool::value> args) {
    tool::value result;
    // True means only that the editor knows the method name. Whether the action worked is in the
    // result: a failed saveDocument still passes here and returns a message.
    EXPECT_TRUE(pt->call_method(*v, pt_el, name, args.data(), int(args.size()), result)) << name;
    return result;
  }

  // Both pointers are plain and belong to the open page. A test that replaces the page has to
  // fetch them again before using any helper.
  element* pt_el = nullptr;
  plaintext_ctl* pt = nullptr;
  uint32_t features = 0;
};

// CR, LF and CR LF each count as one break, and a CR directly before an LF is taken together with
// it. In "a\r\r\nb" the first CR therefore stands alone and the second joins the LF: two breaks,
// three lines. Since n breaks make n + 1 lines, even empty text gives one line.
TEST_F(PlainText, LoadingCutsTextIntoLines) {
  struct row {
    const char* why;
    std::string text;
    std::vector<std::string> lines;
  } rows[] = {
      {"empty text", "", {""}},
      {"a final LF opens a last line", "a\n", {"a", ""}},
      {"CR LF is one break", "ab\r\ncd", {"ab", "cd"}},
      {"CR, CR LF: two breaks", "a\r\r\nb", {"a", "", "b"}},
      {"a lone CR at the end", "x\r", {"x", ""}},
      {"lone LF and CR", "1\n2\r3", {"1", "2", "3"}},
  };
  for (const row& r : rows) {
    load(r.text);
    EXPECT_EQ(lines(), r.lines) << r.why;
    // Loading is not an edit that can be undone.
    EXPECT_EQ(pt->undo_count(), 0) << r.why;
  }
  // A line past the cap continues on the next lines.
  load(std::string(50000, 'q'));
  // The cap is 24000 characters a line, so 50000 are cut into 24000, 24000 and 2000, with no
  // character lost.
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].size(), 24000u);
  EXPECT_EQ(got[1].size(), 24000u);
  EXPECT_EQ(got[2].size(), 2000u);
}

TEST_F(PlainText, AttachShapesTheContent) {
  // A value is loaded after the children there are; blank content becomes
  // one empty line; an empty element too.
  EXPECT_EQ(lines(el("valued")), (std::vector<std::string>{"kept", "one", "two"}));
  EXPECT_EQ(lines(el("blank")), (std::vector<std::string>{""}));
  EXPECT_EQ(lines(pt_el), (std::vector<std::string>{""}));
  EXPECT_TRUE(pt_el->has_state(html::ui_state(html::STATE_CONTENT_EDITABLE)));
  EXPECT_EQ(pt->get_ctl_type(), html::CTL_PLAINTEXT);
  // The two kinds differ here: the editable editor gives no content root, the read-only one gives
  // its own element.
  EXPECT_EQ(pt->get_content_root(pt_el), nullptr);
  element* ro = el("readonly");
  EXPECT_EQ(editor("readonly")->get_content_root(ro), ro);
}

// Reading joins the lines with CR LF whatever breaks were loaded. Only a single line without text
// counts as empty: "\n" is two empty lines and has the value "\r\n", and one space is content too.
TEST_F(PlainText, ValueAndEmptiness) {
  struct row {
    std::string text;
    std::string value;
    bool empty;
  } rows[] = {
      {"", "", true},
      {"a\n\nc", "a\r\n\r\nc", false},
      {"\n", "\r\n", false},
      {" ", " ", false},
  };
  for (const row& r : rows) {
    load(r.text);
    tool::value out;
    ASSERT_TRUE(pt->get_value(*v, pt_el, out));
    EXPECT_EQ(narrow(out.get_string()), r.value) << r.text;
    bool empty = false;
    ASSERT_TRUE(pt->is_empty(pt_el, empty));
    EXPECT_EQ(empty, r.empty) << r.text;
  }
  // Unlike the attach, set_value replaces what is there: the space from the last row is gone. An
  // undefined value still leaves one empty line to put the caret in.
  ASSERT_TRUE(pt->set_value(*v, pt_el, tool::value(wide("x\r\ny"))));
  EXPECT_EQ(lines(), (std::vector<std::string>{"x", "y"}));
  ASSERT_TRUE(pt->set_value(*v, pt_el, tool::value()));
  EXPECT_EQ(lines(), (std::vector<std::string>{""}));
}

TEST_F(PlainText, SavedBytes) {
  struct row {
    const char* why;
    std::string text;
    bool bare_last_line;  // a line element without a text node at the end
    std::string bytes;
  } rows[] = {
      {"CR LF between lines, none after the last", "a\n\nb", false, "a\r\n\r\nb"},
      {"one empty line is an empty file", "", false, ""},
      {"U+20AC in UTF-8", "\xE2\x82\xAC", false, "\xE2\x82\xAC"},
      {"a final break is kept", "x\r\n", false, "x\r\n"},
      {"a line without text is skipped, the break before it stays", "a", true, "a\r\n"},
  };
  const std::string folder = dravin_test::temp_dir("plaintext_save");
  for (const row& r : rows) {
    load(r.text);
    // Such a line cannot come from load, so it is added by hand. The save writes the break that
    // follows "a" and nothing for the bare line.
    if (r.bare_last_line) pt_el->append_child(new element(html::tag_id(html::tag::T_TEXT)), v.ptr());
    // All rows save to the same path, so each save must also replace the bytes of the one before.
    // The empty file after "a\r\n\r\nb" would show any remains.
    const std::string path = folder + "/out.txt";
    tool::value result = call("saveDocument", {tool::value(wide(path))});
    // The type is checked along with the value because a failure comes back as a string.
    EXPECT_TRUE(result.is_bool() && result.get_bool(false)) << r.why;
    EXPECT_EQ(read_file(path), r.bytes) << r.why;
  }
}

TEST_F(PlainText, FailedAndRefusedSavesKeepTheOldFile) {
  const std::string folder = dravin_test::temp_dir("plaintext_fail");
  const std::string path = folder + "/kept.txt";
  std::ofstream(path, std::ios::binary) << "old bytes";
  // The text has to be longer than the four bytes allowed below, or the save would succeed.
  load("new text that does not fit");
  // Writes beyond four bytes fail (EFBIG) while the limit holds.
  struct rlimit was;
  getrlimit(RLIMIT_FSIZE, &was);
  // Going over the file size limit raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored, the write returns an error that the editor can report.
  void (*before)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = was;
  // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process can
  // raise the soft one again.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both ways of saving run under the limit, but their outcomes are compared only after it is
  // lifted, as the limit holds for every file the process writes.
  const save_outcome r = pt->save_to(wide(path), false);
  tool::value named = call("saveDocument", {tool::value(wide(path))});
  // The limit is lifted before the signal handler returns. In the other order, a write in between
  // could end the process.
  setrlimit(RLIMIT_FSIZE, &was);
  signal(SIGXFSZ, before);
  EXPECT_EQ(r, save_outcome::WRITE_FAILED);
  EXPECT_EQ(narrow(named.get_string()), "failed to save document");
  EXPECT_EQ(read_file(path), "old bytes");
  // A folder that does not exist: nothing to open.
  EXPECT_EQ(narrow(call("saveDocument", {tool::value(wide(folder + "/no/such.txt"))}).get_string()),
            "failed to save document");
  // A document not trusted with files may not save.
  v->doc()->trust_level = html::trust::untrusted;
  EXPECT_EQ(pt->save_to(wide(path), false), save_outcome::NOT_ALLOWED);
  tool::value refused = call("saveDocument", {tool::value(wide(path))});
  // Script can tell three outcomes apart: true for a save, a message for a failed write or open,
  // and false for a save that is not allowed.
  EXPECT_TRUE(refused.is_bool() && !refused.get_bool(true));
  EXPECT_EQ(read_file(path), "old bytes");
  // No temporary file is left behind.
  int entries = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* ent = readdir(d)) entries += std::string(ent->d_name) != "." && std::string(ent->d_name) != "..";
    closedir(d);
  }
  // The one entry is kept.txt, so a leftover temporary file would make it two.
  EXPECT_EQ(entries, 1);
}

// Each edit undoes to the lines before and redoes to the lines after.
TEST_F(PlainText, EditsUndoAndRedo) {
  // Each kind names the route an edit takes into the editor: character keys, a key code, clipboard
  // data with or without a position, or an edit command.
  enum kind { TYPE, ENTER, PASTE, BACKSPACE, DROP };
  struct row {
    const char* why;
    std::string before;
    // Where the caret is placed before the edit. The caret expected afterwards is given in the
    // same line and position form.
    int line, pos;
    kind k;
    std::u16string arg;
    std::vector<std::string> after;
    std::pair<int, int> caret;
  } rows[] = {
      {"typing into a line", "ab", 0, 1, TYPE, u"xy", {"axyb"}, {0, 3}},
      {"Enter in the middle splits", "abcd", 0, 2, ENTER, u"", {"ab", "cd"}, {1, 0}},
      {"Enter at the end opens a line below", "ab", 0, 2, ENTER, u"", {"ab", ""}, {1, 0}},
      {"Enter at the start opens a line above", "ab", 0, 0, ENTER, u"", {"", "ab"}, {0, 0}},
      {"a three-line paste", "[]", 0, 1, PASTE, u"1\r\n2\n3", {"[1", "2", "3]"}, {2, 1}},
      {"a paste ending in a break", "ab", 0, 1, PASTE, u"x\n", {"ax", "b"}, {1, 0}},
      {"a paste starting with a break at a line's start", "ab", 0, 0, PASTE, u"\nz", {"", "zab"}, {1, 1}},
      {"Backspace at a line's start joins two", "ab\ncd", 1, 0, BACKSPACE, u"", {"abcd"}, {0, 2}},
      {"a dropped text", "ab", 0, 2, DROP, u"!", {"ab!"}, {0, 3}},
  };
  for (const row& r : rows) {
    load(r.before);
    // Read back from the editor instead of worked out from the text, so the undo is held against
    // the lines as they really were.
    const std::vector<std::string> before = lines();
    place(r.line, r.pos);
    paint();
    switch (r.k) {
      case TYPE: ASSERT_TRUE(chars(r.arg.c_str())) << r.why; break;
      case ENTER: ASSERT_TRUE(key(257)) << r.why; break;
      case PASTE: {
        tool::handle<html::clipboard::data> d = new html::clipboard::data;
        // The text is passed with its length. "1\r\n2\n3" pasted into "[]" at 1 puts its first
        // part after "[" and its last part before "]", giving "[1", "2", "3]" with the caret after
        // the 3.
        d->add(new html::clipboard::text_item(tool::ustring(tool::slice<char16_t>(r.arg.data(), r.arg.size()))));
        // An empty bookmark means the paste goes to the caret; the drop below names its position.
        ASSERT_TRUE(pt->insert_clipboard_data(*v, d, bookmark())) << r.why;
        paint();
        break;
      }
      case BACKSPACE: ASSERT_TRUE(exec(u"edit:delete-prev")) << r.why; break;
      case DROP: {
        tool::handle<html::clipboard::data> d = new html::clipboard::data;
        d->add(new html::clipboard::text_item(tool::ustring(tool::slice<char16_t>(r.arg.data(), r.arg.size()))));
        // The data offers HTML beside the plain text, and the editor must take the text: "no" may
        // not appear in the lines.
        d->add(new html::clipboard::html_item(tool::string("<b>no</b>"), tool::string()));
        const bookmark at = pt->caret();
        ASSERT_TRUE(pt->insert_clipboard_data(*v, d, at)) << r.why;
        paint();
        break;
      }
    }
    EXPECT_EQ(lines(), r.after) << r.why;
    EXPECT_EQ(caret(), r.caret) << r.why;
    EXPECT_TRUE(pt->is_modified()) << r.why;
    // A single undo must take back the whole edit, be it two typed characters or a paste over
    // three lines, and a single redo must bring it all back.
    ASSERT_TRUE(exec(u"edit:undo")) << r.why;
    EXPECT_EQ(lines(), before) << r.why;
    ASSERT_TRUE(exec(u"edit:redo")) << r.why;
    EXPECT_EQ(lines(), r.after) << r.why;
  }
}

// What a person types: lines with Enter between them, each landing on the
// line the caret moved to.
TEST_F(PlainText, TypingLinesWithEnter) {
  load("");
  // The caret is set this once. From here on, each word lands on the right line only if Enter has
  // moved the caret there.
  place(0, 0);
  ASSERT_TRUE(chars(u"first"));
  ASSERT_TRUE(key(257));
  ASSERT_TRUE(chars(u"second"));
  ASSERT_TRUE(key(257));
  ASSERT_TRUE(chars(u"third"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(caret(), (std::pair<int, int>{2, 5}));
}

// Lines Enter opens hold a text node, so that a save keeps them.
TEST_F(PlainText, LinesEnterOpensAreSaved) {
  load("ab");
  place(0, 2);
  ASSERT_TRUE(key(257));
  ASSERT_TRUE(key(257));
  // Going back to the first line also tries Enter at a line's start, which opens the new line
  // above.
  place(0, 0);
  ASSERT_TRUE(key(257));
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "ab", "", ""}));
  const tool::array<uint8_t> bytes = pt->file_bytes();
  // Four lines have three breaks between them: one before "ab" and two after it. An opened line
  // without a text node would be skipped on saving, and the trailing breaks would not add up.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size())), "\r\nab\r\n\r\n");
}

TEST_F(PlainText, TypingGrowsOneStepAndTheFormatsStayOff) {
  load("");
  place(0, 0);
  ASSERT_TRUE(chars(u"word"));
  // Four characters typed in a row make one undo step, so one undo empties the line.
  EXPECT_EQ(pt->undo_count(), 1);
  ASSERT_TRUE(exec(u"edit:undo"));
  EXPECT_EQ(lines(), (std::vector<std::string>{""}));
  // The block, list and indentation commands are not the plain editor's.
  ASSERT_TRUE(exec(u"edit:redo"));
  // The caret stands inside the word, so a break command that took effect would show as "wo" and
  // "rd".
  place(0, 2);
  for (const char16_t* c : {u"format:toggle-list:ul", u"format:indent", u"format:toggle-pre", u"format:morph-block:h1",
                            u"edit:insert-soft-break", u"edit:insert-block-break"}) {
    // The command's result is left aside; what counts is that the lines do not change.
    exec(c);
    EXPECT_EQ(lines(), (std::vector<std::string>{"word"})) << narrow(tool::ustring(c));
  }
}

// Covers the calls script uses to work on whole lines and on selections given as line and position
// pairs. Out-of-range input is clamped in some calls and refused in others.
TEST_F(PlainText, ScriptLineInterface) {
  // removeLine: the count below 1 counts as 1, a negative index removes
  // nothing.
  struct remove_row {
    int index, count;
    std::vector<std::string> after;
  } removes[] = {
      {2, 1, {"0", "1", "3"}}, {2, 0, {"0", "1", "3"}},       {2, -5, {"0", "1", "3"}},
      {1, 2, {"0", "3"}},      {-1, 3, {"0", "1", "2", "3"}}, {2, 100, {"0", "1"}},
  };
  for (const remove_row& r : removes) {
    load("0\n1\n2\n3");
    // True is expected even for index -1, where nothing is removed. A count that runs past the end
    // is cut there: 100 lines from index 2 leaves "0" and "1".
    EXPECT_TRUE(pt->remove_lines(r.index, r.count));
    EXPECT_EQ(lines(), r.after) << r.index << " " << r.count;
  }
  struct insert_row {
    int index;
    tool::value val;
    std::vector<std::string> after;
  } inserts[] = {
      {100, tool::value(wide("x")), {"a", "b", "c", "x"}},
      {-3, tool::value(wide("x")), {"x", "a", "b", "c"}},
      {1, tool::value(wide("x\r\ny")), {"a", "x\r\ny", "b", "c"}},
  };
  for (const insert_row& r : inserts) {
    load("a\nb\nc");
    // The index is clamped to the lines there are, so 100 appends and -3 inserts at the top. A
    // string goes in as one line even with CR LF inside it, whereas loading would cut it in two.
    EXPECT_TRUE(pt->insert_lines(r.index, r.val));
    EXPECT_EQ(lines(), r.after) << r.index;
  }
  load("a\nb\nc");
  tool::value two[2] = {tool::value(wide("p")), tool::value(wide("q"))};
  // An array adds one line for each element, in order, from the given index on.
  EXPECT_TRUE(pt->insert_lines(1, tool::value::make_array(tool::slice<tool::value>(two, 2))));
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "p", "q", "b", "c"}));
  // A number is neither text nor a list of lines, and the call is refused.
  EXPECT_FALSE(pt->insert_lines(0, tool::value(3)));

  // selectRange clamps positions inside the line; a line number equal to
  // the count fails.
  load("hello\nworld");
  EXPECT_TRUE(pt->select_range(0, -1, 0, 1000));
  EXPECT_EQ(narrow(pt->selection_text()), "hello");
  EXPECT_FALSE(pt->select_range(0, 0, 2, 0));
  EXPECT_TRUE(pt->select_range(1, 3, 0, 1));
  EXPECT_EQ(narrow(pt->selection_text()), "ello\r\nwor");
  tool::value start = pt->selection_end_of(pt->anchor()), end = pt->selection_end_of(pt->caret());
  EXPECT_EQ(start.get_array()->elements[0].get_int(), 1);
  EXPECT_EQ(start.get_array()->elements[1].get_int(), 3);
  EXPECT_EQ(end.get_array()->elements[0].get_int(), 0);
  EXPECT_EQ(end.get_array()->elements[1].get_int(), 1);
  EXPECT_TRUE(pt->select_all_lines());
  EXPECT_EQ(narrow(pt->selection_text()), "hello\r\nworld");

  // content: read joins by CR LF; an array write leaves the history empty.
  load("x\r\ny");
  EXPECT_EQ(narrow(pt->content()), "x\r\ny");
  place(0, 1);
  ASSERT_TRUE(chars(u"!"));
  EXPECT_EQ(pt->undo_count(), 1);
  // Writing the content drops the typing step recorded just before, so the undo that follows has
  // nothing to replay.
  pt->set_content(tool::value::make_array(tool::slice<tool::value>(two, 2)));
  EXPECT_EQ(lines(), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(pt->undo_count(), 0);
  EXPECT_FALSE(exec(u"edit:undo"));
  EXPECT_EQ(lines(), (std::vector<std::string>{"p", "q"}));
  // A value that is neither text nor an array leaves no line at all, where set_value with an
  // undefined value leaves one empty line.
  pt->set_content(tool::value(3));
  EXPECT_EQ(lines(), (std::vector<std::string>{}));
}

TEST_F(PlainText, LineEditsOutsideTheHistoryEmptyIt) {
  // Records of lines that moved must never be replayed.
  struct row {
    const char* why;
    // The edits take the fixture as an argument, so the lambdas in the table need no capture.
    std::function<void(PlainText&)> edit;
  } rows[] = {
      {"insertLine", [](PlainText& t) { t.pt->insert_lines(0, tool::value(wide("new"))); }},
      {"removeLine", [](PlainText& t) { t.pt->remove_lines(0, 1); }},
      {"emptyDocument", [](PlainText& t) { t.call("emptyDocument", {}); }},
  };
  for (const row& r : rows) {
    load("ab\ncd");
    place(1, 2);
    ASSERT_TRUE(chars(u"x"));
    ASSERT_EQ(pt->undo_count(), 1) << r.why;
    r.edit(*this);
    EXPECT_EQ(pt->undo_count(), 0) << r.why;
    // The lines after the edit are the reference: undo must leave them exactly as they are.
    const std::vector<std::string> after = lines();
    exec(u"edit:undo");
    EXPECT_EQ(lines(), after) << r.why;
  }
}

TEST_F(PlainText, GetContentAndSetContentRoundTrip) {
  load("first\r\n\r\nthird line");
  // The anchor comes after the caret, which shows that the round trip keeps the direction of the
  // selection.
  EXPECT_TRUE(pt->select_range(2, 3, 0, 2));
  const tool::value got = call("getContent", {});
  // Points into the array held by got, so got has to outlive its use in the setContent call
  // further down.
  tool::array_value* items = got.get_array();
  ASSERT_TRUE(items && items->elements.size() == 3);
  EXPECT_EQ(narrow(items->elements[0].get_string()), "first\r\n\r\nthird line");
  // Offsets count characters of the joined text with CR LF as two. The anchor is at 7 for "first"
  // and its break, 2 for the empty line's break, and 3 within the third line: 12.
  EXPECT_EQ(items->elements[1].get_int(), 7 + 2 + 3);
  EXPECT_EQ(items->elements[2].get_int(), 2);
  call("emptyDocument", {});
  EXPECT_EQ(lines(), (std::vector<std::string>{""}));
  // The same three values are handed back after the editor was emptied, so both the lines and the
  // selection must come from them alone.
  call("setContent", {items->elements[0], items->elements[1], items->elements[2]});
  EXPECT_EQ(lines(), (std::vector<std::string>{"first", "", "third line"}));
  EXPECT_EQ(narrow(pt->selection_text()), "rst\r\n\r\nthi");
  EXPECT_EQ(narrow(pt->selection_end_of(pt->anchor()).get_array()->elements[1].to_string()), "3");
  // Offsets at a line's end and in an empty line.
  call("setContent", {tool::value(wide("ab\r\n\r\ncd")), tool::value(2), tool::value(4)});
  EXPECT_EQ(pt->selection_end_of(pt->anchor()).get_array()->elements[0].get_int(), 0);
  EXPECT_EQ(pt->selection_end_of(pt->anchor()).get_array()->elements[1].get_int(), 2);
  EXPECT_EQ(pt->selection_end_of(pt->caret()).get_array()->elements[0].get_int(), 1);
  EXPECT_EQ(pt->selection_end_of(pt->caret()).get_array()->elements[1].get_int(), 0);
}

// A headless view whose data requests for http URLs go through the pump,
// as a window's do.
class pumping_view : public html::headless_view {
 public:
  using headless_view::headless_view;
  bool request_data(html::request* rq) override {
    // Other URLs, such as the fixture page itself, keep the headless view's own way of loading.
    // For http the request is started and false is returned, as its data arrives only later
    // through the pump.
    if (!rq->url.chars().starts_with(tool::make_slice("http:"))) return headless_view::request_data(rq);
    rq->attach(this);
    load_request(rq);
    return false;
  }
};

TEST_F(PlainText, LoadsFromALoopbackPeer) {
  // Static, so the peer is started once in the process and its port is reused if the test runs
  // again.
  static dravin_test::child peer;
  static const int port =
      dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("fetch_peer.py")});
  ASSERT_GT(port, 0) << "python3 could not start the peer";
  http::set_use_internal_client(true);
  // The page opened by SetUp is closed while v still holds its view. From here until they are
  // fetched again below, pt_el and pt must not be used.
  test::close_view_page(v.ptr());
  tool::handle<pumping_view> pv = new pumping_view(html::sizei(400, 460));
  pv->set_app(xgl::app_instance());
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  // The fixture folder is found from the source directory in the environment, or from the working
  // directory when that is not set.
  pv->fixture_folder = wide(std::string(src ? src : ".") + "/tests/html/data/view_pages");
  ASSERT_TRUE(pv->load_file("plaintext.html"));
  // The inherited helpers work through v, so the new view has to take its place before paint and
  // el are called.
  v = pv;
  paint();
  pt_el = el("pt");
  pt = dynamic_cast<plaintext_ctl*>(pt_el->behaviors.ptr());
  ASSERT_NE(pt, nullptr);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Done, then the posted delivery has run.
  auto settle = [&](html::request* rq) {
    // The done flag can be set before the text reaches the editor, so the loop runs on for a while
    // to let the delivery happen. The result is false if the request never finished.
    const bool done = dravin_test::run_until(tool::async::dispatch::current(), [&] { return rq->done.load() != 0; });
    dravin_test::run_for(tool::async::dispatch::current(), 100);
    return done;
  };
  // 200: the text becomes the lines (é decoded from UTF-8).
  load("old");
  ASSERT_TRUE(pt->start_load(v.ptr(), wide(base + "/text"), false));
  // The request is held by a handle of its own, because pending_request moves on with the next
  // load.
  tool::handle<html::request> ok = pt->pending_request;
  ASSERT_TRUE(ok);
  ASSERT_TRUE(settle(ok));
  EXPECT_EQ(lines(), (std::vector<std::string>{"h\xC3\xA9llo"}));
  // 404: the lines stay.
  load("old");
  ASSERT_TRUE(pt->start_load(v.ptr(), wide(base + "/missing"), false));
  tool::handle<html::request> missing = pt->pending_request;
  ASSERT_TRUE(settle(missing));
  EXPECT_EQ(lines(), (std::vector<std::string>{"old"}));
  // A load superseded before its data came is ignored.
  load("old");
  // The slow request is started first and replaced while still open. Waiting for the newer one,
  // then for the slow one, brings the late answer in after the lines are set, and they must not
  // change.
  ASSERT_TRUE(pt->start_load(v.ptr(), wide(base + "/slow"), false));
  tool::handle<html::request> slow = pt->pending_request;
  ASSERT_TRUE(call("loadDocument", {tool::value(wide(base + "/json"))}).get_bool(false));
  tool::handle<html::request> latest = pt->pending_request;
  ASSERT_TRUE(settle(latest));
  EXPECT_EQ(lines(), (std::vector<std::string>{"{\"a\": [1, 2], \"b\": \"c\"}"}));
  ASSERT_TRUE(settle(slow));
  EXPECT_EQ(lines(), (std::vector<std::string>{"{\"a\": [1, 2], \"b\": \"c\"}"}));
}

}  // namespace
