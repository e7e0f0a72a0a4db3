#include "engine/html/markup/html_tree_builder.h"

#include <cstring>
#include <memory>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/markup/html_markup_reader.h"
#include "engine/html/markup/html_media.h"
#include "engine/html/markup/html_svg_read_bound.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_charsets.h"
#include "engine/tool/tl_ustring.h"

namespace html {

// The builder and its helpers have a namespace of their own, not an
// unnamed one: a document_parse keeps a builder between its slices.
namespace tree_building {

// Texts are kept in nodes of at most this many units.
constexpr int max_text_node = 32767;

bool is_blank(tool::slice<char16_t> text) { return tool::trim(text).length == 0; }

bool is_table_structure(int t) {
  return t == tag::T_TABLE || t == tag::T_TBODY || t == tag::T_THEAD || t == tag::T_TFOOT || t == tag::T_TR;
}

// The content-model rule lists: the tags that end the walk, and the tags
// that the new tag closes.
struct list_rule {
  int stop[4];
  int close[2];
};

const list_rule* list_rule_of(int t) {
  static const list_rule dd_dt = {{tag::T_DL, 0, 0, 0}, {tag::T_DD, tag::T_DT}};
  static const list_rule li = {{tag::T_UL, tag::T_OL, tag::T_MENU, tag::T_DIR}, {tag::T_LI, 0}};
  static const list_rule body = {{tag::T_HTML, 0, 0, 0}, {tag::T_BODY, 0}};
  static const list_rule head = {{tag::T_HTML, 0, 0, 0}, {tag::T_HEAD, 0}};
  switch (t) {
    case tag::T_DD:
    case tag::T_DT: return &dd_dt;
    case tag::T_LI: return &li;
    case tag::T_BODY: return &body;
    case tag::T_HEAD: return &head;
    default: return nullptr;
  }
}

template <size_t N> bool in(const int (&list)[N], int t) {
  for (int x : list)
    if (x && x == t) return true;
  return false;
}

tool::string narrow(const tool::ustring& s) { return tool::to_utf8(s); }

// What a document the engine does not trust may not include: a local file
// or the application's archive.
bool is_local_scheme(const tool::string& scheme) { return scheme == "file" || scheme == "home" || scheme == "this"; }

class tree_builder {
 public:
  tree_builder(document* d, element* r, view* v, istream* s, markup_reader* rd)
      : doc(d), root(r), current(r), view(v), stream(s), reader(rd), start_line(0), depth(0), flattened(false) {
    std::memset(types, -1, sizeof types);
    // Depth counts from the top of the tree, so that markup inserted deep
    // in a document is bounded as a whole.
    for (const element* p = r->parent_element(); p; p = p->parent_element()) ++depth;
  }

  // Takes the reader's attribute pairs over for the element it makes.
  void on_element_start(tag_id t, attribute_bag& attrs, bool empty, bool start_seen, bool end_seen);
  void on_element_end(tag_id t, bool start_seen, bool end_seen);
  void on_text(tool::slice<char16_t> text, tool::int_v start_offset, tool::int_v end_offset);
  void on_comment(tool::slice<char16_t> text);

  // The main loop over the reader's events.
  void run(int event);
  void run_all() {
    int event;
    while (!stopped && reader->next(event)) run(event);
  }

  tool::handle<document> doc;
  tool::handle<element> root;
  tool::handle<element> current;
  tool::array<tool::handle<element>> pending;
  html::view* view;
  istream* stream;
  markup_reader* reader;
  tool::int_v insert_index;
  int32_t start_line;
  bookmark fragment_start;
  bookmark fragment_end;
  // The bound of the SVG being read (html_svg_read_bound.h): an <svg>
  // element while it is open, or, when `svg_bound_outer`, the SVG the
  // whole reading lies in (an SVG document, an insertion into an SVG).
  std::unique_ptr<svg_read_bound> svg_bound;
  bool svg_bound_outer = false;
  // The reading stopped: nothing more of the input is built.
  bool stopped = false;
  // New elements start numbered (html_sliced_load.h).
  bool number_as_built = false;

 private:
  // An element the SVG's bound refused: its own markup (skip) or the rest
  // of the SVG (cut) is read past without building anything.
  void leave_out(tag_id t, svg_read_verdict verdict);
  // Makes `e` a child of `current` and the element that receives what
  // follows, keeping the nesting within bounds.
  void enter(element* e);
  void make_current(element* e);
  void reopen_pending();
  // Keeps the pending stack within max_reopened_inline entries.
  void bound_pending();
  void repair_table(int new_type);
  // Ends the current element when it is of that type.
  void end_open(int type);
  // Ends the current element when its tag is `t`.
  void end_current(int t);
  // Ends the current element when it is an option holding text of its own.
  void end_leaf_option();
  // The end tags HTML lets authors leave out that the table repairs and the
  // list and paragraph rules do not give: an option, an option group, the
  // parts of a ruby annotation, a heading, a link or a button in a link or
  // a button, and the cell, caption or column group a table part ends.
  void close_implied(tag_id t);
  // The nearest open table part (a cell, row, section, caption, column
  // group or table) below `root`, or null.
  element* open_table_part();
  // Ends an open cell or caption of the innermost table (and whatever is
  // open inside it); answers whether it ended one.
  bool end_open_cell_or_caption();
  // A CAPTION whose parent is a table.
  bool is_table_caption(element* e);
  // Whether an element with tag `t` is open below `root` with no cell,
  // caption, table, button or object between it and `current`.
  bool open_in_scope(int t);
  // Whether a ruby is open, as open_in_scope tells.
  bool ruby_in_scope();
  element* make_element(int t, bool synthetic_state);
  // Misnested formatting (an end tag of a formatting element with a block
  // opened inside it): the block leaves the formatting element and takes a
  // copy of it around its content. Answers whether it restructured.
  bool adopt(tag_id t);
  // An element that table structure cannot hold goes before its table and
  // receives what follows until the table's markup goes on (leave_foster):
  // the new element so placed, or null (and nothing made) when the tag
  // stays where it is.
  element* foster(tag_id t);
  void leave_foster();
  // The number of ancestors of `current`, from the top of the tree.
  void recount_depth();
  bool content_model_allows(tag_id t);
  void close_paragraph(tag_id t);
  bool apply_list_rule(tag_id t);
  bool meta_stays(const attribute_bag& attrs);
  void include(const attribute_bag& attrs, bool empty);
  void place_node(node* n);
  void complete(element* e);
  void report_not_allowed(tag_id t);

  // The layout type of a tag: the registry is asked once per tag and
  // parse (types never change once a tag is defined).
  int type_of(tag_id t) {
    const int id = t.val();
    if (id < 0 || id >= int(sizeof(types))) return tag::type_of(t);
    if (types[id] < 0) types[id] = int8_t(tag::type_of(t));
    return types[id];
  }
  int type_of(const element* e) { return type_of(e->tag); }

  int depth;  // of `current`, counted from the top of the tree
  bool flattened;
  // The element put before its table, and the table part that was
  // current then, which becomes current again when the table goes on.
  tool::handle<element> fostered;
  tool::handle<element> foster_return;
  int8_t types[512];
};

void tree_builder::report_not_allowed(tag_id t) {
  debug_printf(0, 1, "<%s> element is not allowed at (%s(%d))\n", tag::symbol_name(t).c_str(),
               narrow(stream->url).c_str(), stream->line);
}

void tree_builder::make_current(element* e) {
  current = e;
  ++depth;
}

void tree_builder::enter(element* e) {
  if (depth >= max_nesting_depth && current != root) {
    // Deeper markup stays at the limit: the deepest open element is
    // closed first, so the new one becomes its sibling.
    if (!flattened) {
      flattened = true;
      debug_printf(0, 1, "markup nested deeper than %d levels is flattened at (%s(%d))\n", max_nesting_depth,
                   narrow(stream->url).c_str(), stream->line);
    }
    if (svg_bound && !svg_bound_outer && current == svg_bound->root()) svg_bound.reset();
    current = current->parent_element();
    --depth;
  }
  // A document read in slices keeps its children numbered as they come
  // (each new element takes the next number): numbering a long list of
  // them at its first style would take as long as a walk of it.
  if (number_as_built && !e->children.size()) e->flags.bits |= EF_CHILDREN_NUMBERED;
  current->append_new(e);
  if (depth >= max_nesting_depth) return;  // under a root that is itself at the limit
  make_current(e);
}

element* tree_builder::make_element(int t, bool synthetic_state) {
  tool::handle<element> e = new element(tag_id(t));
  if (synthetic_state) e->set_state(STATE_SYNTHETIC);
  enter(e);
  return e;
}

void tree_builder::bound_pending() {
  // Each block start re-opens every pending element, so an unbounded stack
  // would let markup such as "<b><p>" repeated grow the tree with the
  // square of its length: the entries that waited longest go first.
  if (pending.size() > max_reopened_inline) pending.remove(0, pending.size() - max_reopened_inline);
}

void tree_builder::reopen_pending() {
  while (pending.size()) enter(pending.pop()->clone_element(true, false));
}

void tree_builder::end_open(int type) {
  if (type_of(current) == type)
    on_element_end(current->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
}

void tree_builder::end_leaf_option() {
  if (current == root || current->tag.val() != tag::T_OPTION) return;
  // An option that holds its own text is a leaf: what follows is its
  // sibling. One without text yet, or with a caption, is a node of a tree
  // and holds the options that follow.
  bool has_text = false;
  for (const tool::handle<node>& c : current->children) {
    if (c->is_element() && static_cast<element*>(c.ptr())->tag.val() == tag::T_CAPTION) return;
    if (c->is_text() && !c->is_insignificant()) has_text = true;
  }
  if (has_text) end_current(tag::T_OPTION);
}

void tree_builder::end_current(int t) {
  if (current != root && current->tag.val() == t)
    on_element_end(current->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
}

namespace {

// A cell, a caption or a table bounds what a start tag inside it may end:
// a list item or a link open around the table stays open.
bool bounds_scope(int tag_type, int t) {
  return tag_type == tag::TYPE_CELL || tag_type == tag::TYPE_TABLE || t == tag::T_CAPTION || t == tag::T_BUTTON ||
         t == tag::T_OBJECT;
}

// The inline elements open inside a cell, a caption, a table or an object
// end with it: none is re-opened after it.
bool ends_inline_elements(int tag_type, int t) {
  return tag_type == tag::TYPE_CELL || tag_type == tag::TYPE_TABLE || t == tag::T_CAPTION || t == tag::T_OBJECT;
}

bool is_heading(int t) { return t >= tag::T_H1 && t <= tag::T_H6; }

// The formatting elements whose misnesting with blocks is repaired by
// moving the block out of them (adopt).
bool is_formatting(int t) {
  switch (t) {
    case tag::T_A:
    case tag::T_B:
    case tag::T_BIG:
    case tag::T_CODE:
    case tag::T_EM:
    case tag::T_FONT:
    case tag::T_I:
    case tag::T_NOBR:
    case tag::T_S:
    case tag::T_SMALL:
    case tag::T_STRIKE:
    case tag::T_STRONG:
    case tag::T_TT:
    case tag::T_U: return true;
    default: return false;
  }
}

// The tags table structure holds as they are: its own parts, and what
// shows nothing (scripts, style sheets, templates, forms, hidden fields).
bool stays_in_table(int tag_type, int t) {
  if (tag_type == tag::TYPE_TABLE || tag_type == tag::TYPE_ROW_GROUP || tag_type == tag::TYPE_ROW ||
      tag_type == tag::TYPE_CELL || tag_type == tag::TYPE_NONE)
    return true;
  switch (t) {
    case tag::T_CAPTION:
    case tag::T_COLGROUP:
    case tag::T_COL:
    case tag::T_SCRIPT:
    case tag::T_STYLE:
    case tag::T_LINK:
    case tag::T_META:
    case tag::T_TEMPLATE:
    case tag::T_FORM:
    case tag::T_INPUT:
    case tag::T_INCLUDE: return true;
    default: return false;
  }
}

bool is_within(const element* e, const element* ancestor) {
  for (; e; e = e->parent_element())
    if (e == ancestor) return true;
  return false;
}

// The parts of a ruby annotation are tags the registry learns from the
// markup: they are told by name, once their layout type (the builder's
// cached one, read without the registry's lock) says they are such tags.
enum class ruby_part { none, base, text, text_container, parenthesis };

ruby_part ruby_part_of(tag_id t, int type) {
  if (type != 0) return ruby_part::none;
  const tool::string name = tag::symbol_name(t);
  if (name == "rb") return ruby_part::base;
  if (name == "rt") return ruby_part::text;
  if (name == "rtc") return ruby_part::text_container;
  if (name == "rp") return ruby_part::parenthesis;
  return ruby_part::none;
}

}  // namespace

element* tree_builder::open_table_part() {
  for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
    const int ty = type_of(p);
    if (ty == tag::TYPE_CELL || ty == tag::TYPE_ROW || ty == tag::TYPE_ROW_GROUP || ty == tag::TYPE_TABLE ||
        is_table_caption(p) || p->tag.val() == tag::T_COLGROUP)
      return p;
  }
  return nullptr;
}

bool tree_builder::is_table_caption(element* e) {
  // A caption names a table only in one: the controls' captions (of an
  // option, a field) are no table part.
  if (e->tag.val() != tag::T_CAPTION) return false;
  element* p = e->parent_element();
  return p && type_of(p) == tag::TYPE_TABLE;
}

bool tree_builder::end_open_cell_or_caption() {
  element* p = open_table_part();
  if (!p || (type_of(p) != tag::TYPE_CELL && !is_table_caption(p))) return false;
  on_element_end(p->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
  return true;
}

bool tree_builder::open_in_scope(int t) {
  for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
    if (p->tag.val() == t) return true;
    if (bounds_scope(type_of(p), p->tag.val())) return false;
  }
  return false;
}

bool tree_builder::ruby_in_scope() {
  for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
    if (type_of(p) == 0 && tag::symbol_name(p->tag) == "ruby") return true;
    if (bounds_scope(type_of(p), p->tag.val())) return false;
  }
  return false;
}

void tree_builder::close_implied(tag_id t) {
  const int id = t.val();
  const int ty = type_of(t);
  // A column group holds nothing but columns: anything else ends it.
  if (id != tag::T_COL) end_current(tag::T_COLGROUP);
  switch (id) {
    case tag::T_OPTION: end_leaf_option(); return;
    case tag::T_OPTGROUP:
      end_leaf_option();
      end_current(tag::T_OPTGROUP);
      return;
    case tag::T_HR:
      // A separator between the options of a list.
      end_leaf_option();
      end_current(tag::T_OPTGROUP);
      return;
    case tag::T_A:
    case tag::T_BUTTON:
      // A link in a link, a button in a button: the open one ends first.
      if (open_in_scope(id)) {
        report_not_allowed(t);
        on_element_end(t, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
      }
      return;
    default: break;
  }
  if (is_heading(id)) {
    // A heading inside a heading: the open one ends first.
    if (current != root && is_heading(current->tag.val())) {
      report_not_allowed(t);
      on_element_end(current->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
    }
    return;
  }
  if (ty == tag::TYPE_CELL || ty == tag::TYPE_ROW || ty == tag::TYPE_ROW_GROUP || id == tag::T_COL ||
      id == tag::T_COLGROUP) {
    // A table part written in a cell or a caption of the same table ends
    // it (and what is open inside it); the repairs then see the row, the
    // section or the table. A caption is no such part: controls hold
    // captions of their own, in cells too.
    end_open_cell_or_caption();
    return;
  }
  const ruby_part rp = ruby_part_of(t, ty);
  if (rp != ruby_part::none && ruby_in_scope()) {
    // A ruby base or text ends the open base, text or parenthesis; a base
    // or text container ends an open text container as well.
    const bool ends_container = rp == ruby_part::base || rp == ruby_part::text_container;
    while (current != root) {
      const ruby_part open = ruby_part_of(current->tag, type_of(current));
      if (open == ruby_part::none || (open == ruby_part::text_container && !ends_container)) break;
      on_element_end(current->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
    }
  }
}

void tree_builder::repair_table(int new_type) {
  switch (new_type) {
    case tag::TYPE_ROW_GROUP:
      // A section written in a cell, a row or a section (an implied one
      // too) ends them: it is the next section of their table.
      end_open(tag::TYPE_CELL);
      end_open(tag::TYPE_ROW);
      end_open(tag::TYPE_ROW_GROUP);
      if (type_of(current) != tag::TYPE_TABLE) make_element(tag::T_TABLE, false);
      break;
    case tag::TYPE_ROW:
      // A row written in a cell ends the cell (its end tag left out).
      end_open(tag::TYPE_CELL);
      end_open(tag::TYPE_ROW);
      if (type_of(current) != tag::TYPE_ROW_GROUP) make_element(tag::T_TBODY, true);
      break;
    case tag::TYPE_CELL:
      if (type_of(current) == tag::TYPE_CELL)
        on_element_end(current->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
      if (type_of(current) != tag::TYPE_ROW) {
        const int ct = type_of(current);
        if (ct != tag::TYPE_TABLE && ct != tag::TYPE_ROW_GROUP) make_element(tag::T_TABLE, false);
        make_element(tag::T_TR, false);
      }
      break;
    default: break;
  }
}

void tree_builder::close_paragraph(tag_id t) {
  for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
    const int ty = type_of(p);
    if (ty != tag::TYPE_INLINE_BLOCK && ty != tag::TYPE_BLOCK && ty != tag::TYPE_TABLE && ty != tag::TYPE_ROW_GROUP &&
        ty != tag::TYPE_ROW && ty != tag::TYPE_CELL)
      continue;
    if (p->tag.val() == tag::T_P) {
      report_not_allowed(t);
      on_element_end(tag_id(tag::T_P), reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
    }
    return;
  }
}

bool tree_builder::apply_list_rule(tag_id t) {
  const list_rule* rule = list_rule_of(t.val());
  if (!rule) return true;
  for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
    if (in(rule->stop, p->tag.val())) return true;
    // A list item in a table cell starts a list of its own there: the item
    // holding the table stays open.
    if (bounds_scope(type_of(p), p->tag.val())) return true;
    if (in(rule->close, p->tag.val())) {
      report_not_allowed(t);
      on_element_end(p->tag, reader->take_fragment_start_seen(), reader->take_fragment_end_seen());
      return false;
    }
  }
  return true;
}

bool tree_builder::content_model_allows(tag_id t) {
  switch (t.val()) {
    case tag::T_P: close_paragraph(t); return true;
    case tag::T_DD:
    case tag::T_DT:
    case tag::T_LI:
      apply_list_rule(t);
      close_paragraph(t);
      return true;
    case tag::T_BODY:
    case tag::T_HEAD: return apply_list_rule(t);
    case tag::T_TD:
    case tag::T_TH:
    case tag::T_TR:
    case tag::T_TBODY:
    case tag::T_THEAD:
    case tag::T_TFOOT: return true;
    default: {
      const int ty = type_of(t);
      if (ty == tag::TYPE_BLOCK || ty == tag::TYPE_TABLE) close_paragraph(t);
      return true;
    }
  }
}

bool tree_builder::meta_stays(const attribute_bag& attrs) {
  const tool::ustring http_equiv = attrs.get(gool::symbol_of("http-equiv"));
  if (http_equiv.length() && tool::equal_ignore_case(http_equiv.chars(), tool::make_slice(u"content-type"))) {
    tool::string content = narrow(attrs.get(gool::symbol_of("content")));
    content.to_lower();
    tool::string charset("system");
    const int at = content.chars().index_of(tool::make_slice("charset="));
    if (at >= 0) {
      const tool::slice<char> rest = tool::trim(content.chars()(at + 8, content.length()));
      if (rest.length) charset = tool::string(rest);
    }
    stream->set_charset(charset.chars());
    return false;
  }
  const tool::ustring charset = attrs.get(gool::symbol_of("charset"));
  if (charset.length()) {
    stream->set_charset(narrow(charset).chars());
    return false;
  }
  const tool::ustring alias = attrs.get(gool::symbol_of("alias"));
  if (alias.length()) {
    const tool::string href = resolve_url(narrow(attrs.get(ATTR_HREF)).chars(), doc->get_url().src.chars());
    if (href.length()) doc->url_aliases[narrow(alias)] = href;
  }
  return true;
}

void tree_builder::include(const attribute_bag& attrs, bool empty) {
  const tool::string base = narrow(stream->url);
  const tool::string url = resolve_url(narrow(attrs.get(ATTR_SRC)).chars(), base.chars());
  if (url.length() && view && doc->reads_includes) {
    // Neither the document nor the text that includes (an included file
    // includes in its turn) reads a local file or the application's archive
    // unless the engine trusts it.
    const bool untrusted = content_trust(base.chars(), document_trust(doc)) == trust::untrusted;
    if (untrusted && is_local_scheme(url_scheme(url.chars()))) {
      debug_printf(0, 1, "INCLUDE of %s refused: a remote document includes no local resource at (%s(%d))\n",
                   url.c_str(), base.c_str(), stream->line);
    } else if (media_condition_holds(doc, attrs.get(ATTR_MEDIA).chars(), start_line)) {
      tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
      rq->doc = doc;
      if (view->load_data(rq, true) && rq->data.size()) {
        // The content of <include>...</include> is fallback content.
        if (!empty) reader->skip_to_end(tag_id(tag::T_INCLUDE));
        stream->push_include(doc->get_url().src, url, rq->data);
        return;
      }
    }
  }
  if (empty) return;
  tool::handle<element> e = new element(tag_id(tag::T_INCLUDE));
  e->attributes = attrs;
  enter(e);
}

void tree_builder::leave_out(tag_id t, svg_read_verdict verdict) {
  if (verdict == svg_read_verdict::skip) {
    reader->skip_to_end(t);
    return;
  }
  if (svg_bound_outer) {
    // Everything read from here on lies in the SVG.
    stopped = true;
    return;
  }
  // On to the end tag of the root: one SVG end tag for each SVG element
  // open from the current element up to the root, and one for the element
  // just started when it is one.
  element* svg_root = svg_bound->root();
  int open = t.val() == tag::T_SVG ? 1 : 0;
  int steps = 0;
  element* p = current;
  for (; p && p != svg_root; p = p->parent_element()) {
    ++steps;
    if (p->tag.val() == tag::T_SVG) ++open;
  }
  for (++open; open > 0; --open)
    if (!reader->skip_to_end(tag_id(tag::T_SVG)).val()) break;
  if (p == svg_root && svg_root->parent_element()) {
    current = svg_root->parent_element();
    depth -= steps + 1;
  }
  svg_bound.reset();
}

void tree_builder::recount_depth() {
  depth = 0;
  for (const element* p = current; p && p->parent_element(); p = p->parent_element()) ++depth;
}

element* tree_builder::foster(tag_id t) {
  if (current == root || !is_table_structure(current->tag.val()) || stays_in_table(type_of(t), t.val())) return nullptr;
  element* table = current;
  while (table->tag.val() != tag::T_TABLE && table->parent_element() && table != root.ptr() &&
         is_table_structure(table->parent_element()->tag.val()))
    table = table->parent_element();
  element* parent = table->parent_element();
  if (!parent || table == root.ptr() || !is_within(parent, root)) return nullptr;
  report_not_allowed(t);
  const tool::handle<element> e = new element(t);
  parent->number_children();
  parent->insert_child(table->index(), e, nullptr);
  if (!fostered) {
    fostered = e;
    foster_return = current;
  }
  current = e;
  recount_depth();
  return e;
}

void tree_builder::leave_foster() {
  if (!fostered) return;
  if (is_within(current, fostered) || !is_within(current, foster_return)) {
    current = foster_return;
    recount_depth();
  }
  fostered = nullptr;
  foster_return = nullptr;
}

bool tree_builder::adopt(tag_id t) {
  if (!is_formatting(t.val())) return false;
  // The formatting element, and the outermost block opened inside it on the
  // way down to `current`; a cell, a table, a button or an object between
  // keeps the plain rule.
  auto find = [&](element*& formatting, element*& block) {
    formatting = block = nullptr;
    for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
      if (p->tag.val() == t.val()) {
        formatting = p;
        return;
      }
      if (bounds_scope(type_of(p), p->tag.val())) return;
      if (type_of(p) == tag::TYPE_BLOCK) block = p;
    }
  };
  element* formatting = nullptr;
  element* block = nullptr;
  find(formatting, block);
  if (!formatting || !block || !formatting->parent_element()) return false;
  debug_printf(0, 1, "</%s> end tag is misnested at (%s(%d))\n", tag::symbol_name(t).c_str(),
               narrow(stream->url).c_str(), stream->line);
  const tool::handle<element> opened = current;
  // Each round moves the block out (with copies of the inline elements
  // between it and the formatting element around it) to stand after the
  // formatting element, and gives the block's content a copy of the
  // formatting element; what was open inside is then inside the copy.
  for (int round = 0; formatting && block && round < 8; ++round) {
    element* common = formatting->parent_element();
    tool::handle<element> moved = block;
    for (element* p = block->parent_element(); p && p != formatting;) {
      element* next = p->parent_element();
      if (type_of(p) == tag::TYPE_INLINE) {
        tool::handle<element> copy = p->clone_element(true, false);
        moved->detach(true, nullptr);
        copy->append_child(moved, nullptr);
        moved = copy;
      }
      p = next;
    }
    moved->detach(true, nullptr);
    common->number_children();
    common->insert_child(formatting->index() + 1, moved, nullptr);
    tool::handle<element> copy = formatting->clone_element(true, false);
    tool::array<tool::handle<node>> content;
    for (const tool::handle<node>& c : block->children) content.push(c);
    for (const tool::handle<node>& c : content) {
      c->detach(true, nullptr);
      copy->append_child(c, nullptr);
    }
    block->append_child(copy, nullptr);
    current = opened;
    if (current == block) {
      // nothing was open inside the block: the copy ends with the end tag
      recount_depth();
      return true;
    }
    recount_depth();
    find(formatting, block);
  }
  // The formatting element (the last copy) ends as an end tag ends it.
  return false;
}

void tree_builder::on_element_start(tag_id t, attribute_bag& attrs, bool empty, bool start_seen, bool end_seen) {
  if (t.val() == tag::T_INCLUDE) {
    include(attrs, empty);
    return;
  }
  if (svg_bound) {
    const svg_read_verdict verdict = svg_bound->admit(t, attrs, current);
    if (verdict != svg_read_verdict::build) {
      leave_out(t, verdict);
      return;
    }
  }
  if (fostered && stays_in_table(type_of(t), t.val()) && type_of(t) != tag::TYPE_NONE) leave_foster();
  close_implied(t);
  const int ty = type_of(t);
  // Only a fostered tag makes its element here: every other start tag
  // would pay for an element made and dropped.
  if (element* e = foster(t)) {
    e->attributes.swap_pairs(attrs);
    if (start_seen) fragment_start = e->first_position();
    if (end_seen) fragment_end = e->first_position();
    return;
  }
  if (pending.size() && (ty == tag::TYPE_INLINE || ty == tag::TYPE_INLINE_BLOCK))
    reopen_pending();
  else
    repair_table(ty);
  // A caption or a column written after rows is their table's: the open
  // row and section end.
  if (t.val() == tag::T_CAPTION || t.val() == tag::T_COLGROUP || t.val() == tag::T_COL) {
    end_open(tag::TYPE_ROW);
    end_open(tag::TYPE_ROW_GROUP);
  }

  tool::handle<element> e = new element(t);
  // The pairs move over rather than being copied: the reader starts a new
  // list at its next tag.
  e->attributes.swap_pairs(attrs);
  if (t.val() == tag::T_META && !meta_stays(e->attributes)) return;
  if (current == root && insert_index.is_defined()) {
    root->insert_child(insert_index.val(), e, nullptr);
    insert_index = insert_index.val() + 1;
    if (depth < max_nesting_depth) make_current(e);
  } else {
    if (!content_model_allows(t)) return;
    enter(e);
  }
  // An <svg> that holds what follows (not one flattened at the nesting
  // limit) is read under its bound until it closes.
  if (!svg_bound && t.val() == tag::T_SVG && current == e) svg_bound.reset(new svg_read_bound(e));
  if (start_seen) fragment_start = e->first_position();
  if (end_seen) fragment_end = e->first_position();
}

void tree_builder::complete(element* e) {
  switch (e->tag.val()) {
    case tag::T_STYLE:
    case tag::T_LINK:
      if (e->tag.val() == tag::T_LINK && e->attributes.get(ATTR_REL) != tool::ustring(u"stylesheet")) return;
      ++doc->style_counter;
      add_sequential_id(e, sequential_id_text(doc->style_counter));
      add_line_no(e, start_line);
      doc->process_style_element(e);
      break;
    case tag::T_SCRIPT: add_line_no(e, start_line); break;
    case tag::T_TEMPLATE: make_template_content(e); break;
    default: break;
  }
}

void tree_builder::on_element_end(tag_id t, bool start_seen, bool end_seen) {
  if (start_seen) fragment_start = current->last_position();
  if (end_seen) fragment_end = current->last_position();
  if (t.val() == tag::T_INCLUDE) {
    // The end tag closes a fallback INCLUDE element; any other is ignored.
    bool open = false;
    for (element* p = current; p && p != root.ptr() && !open; p = p->parent_element())
      open = p->tag.val() == tag::T_INCLUDE;
    if (!open) return;
  }
  if (fostered && (is_table_structure(t.val()) || type_of(t) == tag::TYPE_CELL || t.val() == tag::T_CAPTION ||
                   t.val() == tag::T_COLGROUP))
    leave_foster();
  // A paragraph end tag with no paragraph open makes an empty paragraph.
  if (t.val() == tag::T_P && !open_in_scope(tag::T_P)) {
    debug_printf(0, 1, "</p> end tag closes no paragraph at (%s(%d))\n", narrow(stream->url).c_str(), stream->line);
    place_node(new element(t));
    return;
  }
  if (adopt(t)) return;
  struct after_end {
    tree_builder* b;
    ~after_end() {
      // The element put before its table has ended: the table goes on.
      if (b->fostered && !is_within(b->current, b->fostered)) b->leave_foster();
    }
  } foster_check{this};
  int steps = 0;
  bool closes_svg = false;
  const int pending_before = pending.size();
  for (element* p = current; p && p != root.ptr(); p = p->parent_element()) {
    ++steps;
    if (svg_bound && !svg_bound_outer && p == svg_bound->root()) closes_svg = true;
    if (ends_inline_elements(type_of(p), p->tag.val()) && pending.size() > pending_before)
      pending.remove(pending_before, pending.size() - pending_before);
    if (p->tag.val() == t.val()) {
      current = p->parent_element();
      depth -= steps;
      if (closes_svg) svg_bound.reset();
      bound_pending();
      if (view) complete(p);
      return;
    }
    if (type_of(p) == tag::TYPE_INLINE) pending.push(p);
  }
  bound_pending();
  for (int i = pending.size() - 1; i >= 0; --i) {
    if (pending[i]->tag.val() == t.val()) {
      pending.remove(i);
      break;
    }
  }
}

void tree_builder::place_node(node* n) {
  if (current == root && insert_index.is_defined()) {
    root->insert_child(insert_index.val(), n, nullptr);
    insert_index = insert_index.val() + 1;
  } else {
    current->append_new(n);
  }
}

void tree_builder::on_text(tool::slice<char16_t> text, tool::int_v start_offset, tool::int_v end_offset) {
  // A column group holds no text: text ends it (and goes before the table).
  if (current != root && current->tag.val() == tag::T_COLGROUP && !is_blank(text)) end_current(tag::T_COLGROUP);
  if (pending.size() && !is_blank(text)) reopen_pending();
  const int ct = current->tag.val();
  if (ct == tag::T_PLAINTEXT || ct == tag::T_TERMINAL) {
    tool::slice<char16_t> rest = text, line;
    bool first = true;
    while (tool::next_line(rest, line)) {
      if (first && is_blank(line)) {
        first = false;
        continue;
      }
      first = false;
      tool::handle<element> wrapper = new element(tag_id(tag::T_TEXT));
      wrapper->append_new(new html::text(line));
      place_node(wrapper);
    }
    return;
  }
  // The line feed right after a PRE start tag is the markup's own line
  // break, no text of the block (as HTML's parser drops it): only the text
  // that comes first in the element loses it, once.
  if (ct == tag::T_PRE && current->children.size() == 0 && text.length && (text[0] == '\n' || text[0] == '\r')) {
    const uint32_t drop = text[0] == '\r' && text.length > 1 && text[1] == '\n' ? 2 : 1;
    text.prune(drop, 0);
    if (start_offset.is_defined()) start_offset = start_offset.val() - int(drop);
    if (end_offset.is_defined()) end_offset = end_offset.val() - int(drop);
    if (!text.length) return;
  }
  if (text.length <= uint32_t(max_text_node)) {
    tool::handle<html::text> t = html::text::make(text);
    if (current == root && insert_index.is_defined()) {
      place_node(t);
    } else if (is_table_structure(ct) && !t->is_insignificant()) {
      // Text does not stay in table structure: it goes before the table.
      element* child = current;
      element* p = current->parent_element();
      while (p && is_table_structure(p->tag.val())) {
        child = p;
        p = p->parent_element();
      }
      if (p) {
        p->number_children();
        p->insert_child(child->index(), t, nullptr);
      } else {
        current->append_new(t);
      }
    } else {
      current->append_new(t);
    }
    const int L = t->length();
    auto clamp = [L](int v) { return v < 0 ? 0 : (v > L - 1 ? (L > 0 ? L - 1 : 0) : v); };
    // A marker behind the text's last unit stands after it, not before.
    if (start_offset.is_defined())
      fragment_start = bookmark(t, clamp(start_offset.val()), start_offset.val() >= L && L > 0);
    if (end_offset.is_defined()) fragment_end = bookmark(t, clamp(end_offset.val()), end_offset.val() >= L);
    return;
  }
  // A long text goes into TEXT elements of at most max_text_node units,
  // each ending after its last '.' when it has one after its first unit,
  // and never between the two halves of a surrogate pair.
  tool::slice<char16_t> rest = text;
  while (rest.length) {
    uint32_t n = rest.length < uint32_t(max_text_node) ? rest.length : uint32_t(max_text_node);
    const int dot = rest(0, int(n)).last_index_of(u'.');
    if (dot > 0 && n < rest.length)
      n = uint32_t(dot) + 1;
    else if (n < rest.length && tool::is_high_surrogate(rest[n - 1]) && tool::is_low_surrogate(rest[n]))
      --n;
    tool::handle<element> wrapper = new element(tag_id(tag::T_TEXT));
    wrapper->append_new(new html::text(rest(0, int(n))));
    place_node(wrapper);
    rest.prune(n, 0);
  }
}

void tree_builder::on_comment(tool::slice<char16_t> text) { place_node(new comment(text)); }

void tree_builder::run(int event) {
  if (stopped) return;
  switch (event) {
    case event_element_start: {
      start_line = reader->get_line();
      const bool s = reader->take_fragment_start_seen();
      const bool e = reader->take_fragment_end_seen();
      on_element_start(reader->get_tag(), reader->get_attributes(), reader->is_empty(), s, e);
      break;
    }
    case event_element_end: {
      const bool s = reader->take_fragment_start_seen();
      const bool e = reader->take_fragment_end_seen();
      on_element_end(reader->get_tag(), s, e);
      break;
    }
    case event_text: {
      const tool::int_v s = reader->take_fragment_start_offset();
      const tool::int_v e = reader->take_fragment_end_offset();
      on_text(reader->get_text(), s, e);
      break;
    }
    case event_comment: on_comment(reader->get_text()); break;
    default: break;
  }
}

// The entity callbacks of both drivers: the document resolves and keeps
// the entities its markup declares.
entity_resolver_fn entity_resolver_of(document* d) {
  return [d](tool::slice<char> name, tool::array<char16_t>& sink) {
    tool::ustring value;
    if (!d->resolve_entity(tool::string(name), value)) return false;
    sink.push(value.chars());
    return true;
  };
}
entity_definer_fn entity_definer_of(document* d) {
  return [d](tool::slice<char> name, tool::slice<char16_t> value) {
    d->define_entity(tool::string(name), tool::ustring(value));
  };
}

markup_reader make_reader(istream& input, document* d) {
  markup_reader r(&input, entity_resolver_of(d), entity_definer_of(d));
  r.untrusted_names = document_trust(d) == trust::untrusted;
  return r;
}

// The reader of a fragment: the thread's spare one started over when
// there is one (scripts insert many small texts one after another, and a
// reader's buffers are worth keeping), a new one inside a parse that
// already holds it. The spare goes back when the parse ends.
class fragment_reader {
 public:
  fragment_reader(istream& input, document* d) : reader_(std::move(spare())) {
    if (reader_)
      reader_->restart(&input, entity_resolver_of(d), entity_definer_of(d));
    else
      reader_.reset(new markup_reader(&input, entity_resolver_of(d), entity_definer_of(d)));
    reader_->untrusted_names = document_trust(d) == trust::untrusted;
  }
  ~fragment_reader() { spare() = std::move(reader_); }
  fragment_reader(const fragment_reader&) = delete;
  fragment_reader& operator=(const fragment_reader&) = delete;

  markup_reader& get() { return *reader_; }

 private:
  static std::unique_ptr<markup_reader>& spare() {
    thread_local std::unique_ptr<markup_reader> kept;
    return kept;
  }
  std::unique_ptr<markup_reader> reader_;
};

}  // namespace tree_building

using tree_building::fragment_reader;
using tree_building::is_blank;
using tree_building::make_reader;
using tree_building::tree_builder;

struct document_parse::state {
  state(view* v, istream& in, document* d, uint32_t svg_max_elements)
      : input(in),
        reader(make_reader(in, d)),
        builder(d, d, v, &in, &reader),
        svg(d->is_svg_root() || d->tag.val() == tag::T_SVG) {
    if (svg) {
      builder.svg_bound.reset(new svg_read_bound(d, svg_max_elements));
      builder.svg_bound_outer = true;
    }
    if (d->loaded_in_slices && !d->children.size()) {
      d->flags.bits |= EF_CHILDREN_NUMBERED;
      builder.number_as_built = true;
    }
  }

  // Before the first content: an <html> (or <svg>) start tag gives the
  // document its attributes, INCLUDE elements are expanded, and blank
  // text, end tags and comments are passed over. True once the event was
  // the first content, which the builder then takes.
  bool in_prologue(int event) {
    switch (event) {
      case event_element_start:
        if (reader.get_tag().val() == (svg ? tag::T_SVG : tag::T_HTML)) {
          has_root = true;
          document* d = builder.doc;
          d->flags.bits &= ~EF_IS_SYNTHETIC;
          d->attributes = reader.get_attributes();
          if (svg) input.set_utf8();
          return false;
        }
        if (reader.get_tag().val() == tag::T_INCLUDE) {
          builder.run(event);
          return false;
        }
        return true;
      case event_text: return !is_blank(reader.get_text());
      default: return false;
    }
  }

  istream& input;
  markup_reader reader;
  tree_builder builder;
  const bool svg;
  bool has_root = false;
  bool prologue = true;
  bool ended = false;
};

document_parse::document_parse(view* v, istream& input, document* d, uint32_t svg_max_elements)
    : s(new state(v, input, d, svg_max_elements)) {}

document_parse::~document_parse() = default;

bool document_parse::step(const parse_slice& slice) {
  state& st = *s;
  const bool timed = slice.deadline != std::chrono::steady_clock::time_point::max();
  int event;
  for (uint32_t n = 1; !st.ended; ++n) {
    if (st.builder.stopped || !st.reader.next(event)) {
      st.ended = true;
      break;
    }
    if (st.prologue && !st.in_prologue(event)) continue;
    st.prologue = false;
    st.builder.run(event);
    if (st.input.document_offset() >= slice.until_offset) break;
    if (timed && (n & 63) == 0 && std::chrono::steady_clock::now() >= slice.deadline) break;
  }
  return st.ended;
}

parse_result document_parse::finish(bookmark* fragment_start, bookmark* fragment_end) {
  parse_result result;
  if (fragment_start && fragment_end) {
    *fragment_start = s->builder.fragment_start;
    *fragment_end = s->builder.fragment_end;
  }
  document* d = s->builder.doc;
  result.has_root = s->has_root;
  if (result.has_root)
    result.nodes.push(tool::handle<node>(d));
  else
    result.nodes = d->children;
  return result;
}

parse_result parse_document(view* v, istream& input, document* d, bookmark* fragment_start, bookmark* fragment_end,
                            uint32_t svg_max_elements) {
  document_parse parse(v, input, d, svg_max_elements);
  parse.step(parse_slice());
  if (v) v->refresh(d, true);
  if (v) v->notify_document_parsed(d);
  return parse.finish(fragment_start, fragment_end);
}

bool insert_markup(view* v, istream& input, document* d, tool::handle<element>& e, int mode, tool::int_v index) {
  if (!TOOL_ASSERT(mode >= replace_content && mode <= insert_after)) return false;
  if (!TOOL_ASSERT(e)) return false;
  element* parent = e->parent_element();
  if (mode >= replace_element && !TOOL_ASSERT(parent)) return false;
  fragment_reader held(input, d);
  markup_reader& reader = held.get();
  element* root = mode >= replace_element ? parent : e.ptr();
  tree_builder b(d, root, v, &input, &reader);
  // Markup inserted into an SVG is bounded as one reading of that SVG.
  for (element* p = root; p; p = p->parent_element())
    if (p->tag.val() == tag::T_SVG || p->is_of_type(svg_document::class_id())) {
      b.svg_bound.reset(new svg_read_bound(p));
      b.svg_bound_outer = true;
      break;
    }
  update_kind kind = UPDATE_RESTYLE;
  if (mode >= replace_element) {
    parent->number_children();
    b.insert_index = mode == insert_after ? e->index() + 1 : e->index();
  }
  switch (mode) {
    case replace_content:
      e->remove_children(v);
      kind = UPDATE_REPOSITION;
      break;
    case insert_at: b.insert_index = index.is_defined() ? index.val() : 0; break;
    case append: b.insert_index = e->children.size(); break;
    case replace_element: kind = UPDATE_REPOSITION; break;
    default: break;
  }
  b.run_all();
  if (v) {
    v->request_update(root, kind);
    v->add_to_update(root, UPDATE_RELAYOUT);
  }
  switch (mode) {
    case insert_at: e = e->first_element_child(); break;
    case append: e = e->last_element_child(); break;
    case replace_element: {
      tool::handle<element> old = e;
      e = old->prev_element_sibling();
      old->detach(false, v);
      break;
    }
    case insert_before: e = e->prev_element_sibling(); break;
    case insert_after: e = e->next_element_sibling(); break;
    default: break;
  }
  return true;
}

bool is_svg_markup(istream& input) {
  markup_scanner scanner(&input);
  bool svg = false;
  for (;;) {
    const int t = scanner.get_token(false);
    if (t == token_pi || t == token_space || t == token_text || t == token_comment) continue;
    if (t == token_tag_start)
      svg = tag::symbol_of(scanner.tag_name(), false).val() == tag::T_SVG;
    else if (t == token_doctype)
      svg = scanner.value().match(u"*svg *");
    break;
  }
  input.rewind();
  return svg;
}

}  // namespace html
