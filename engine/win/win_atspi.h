// What the parts of the desktop accessibility bridge share (the bridge
// itself is win_atspi_bridge.h): the objects a client names by path, the
// roles and states they show, and the interfaces each part answers.
//
// An object is the application (the root path), a top-level window
// ("w" and its native window's number), an element or a text node (the
// node's unique id without its sign). Nothing is kept per object beyond
// the watch records of win_atspi_events.cpp (and the actions clients asked
// for, until the step after the bus's dispatch runs them): every answer
// reads the tree at the moment of the call, under the view's lock, on the
// UI thread.
//
// The tree is the one the platform's other accessibility clients see
// (html::element::collect_accessible_children and find_layout_parent), the
// same for every document whatever its trust: what a user can read and
// operate does not depend on what the page may do. Nothing a client sends
// reaches a script: actions, values and text edits take the paths keys
// take (the behaviors' click method, their key-driven operations and the
// editing commands), so the document hears them as it hears the keyboard.
#pragma once

#include <cstdint>
#include <string>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "platform/dbus/pl_dbus.h"

namespace mswin {
class window;
}

namespace mswin::atspi {

// The protocol's roles (the subset the engine's elements take).
enum role : uint32_t {
  ROLE_INVALID = 0,
  ROLE_ALERT = 2,
  ROLE_CALENDAR = 5,
  ROLE_CHECK_BOX = 7,
  ROLE_CHECK_MENU_ITEM = 8,
  ROLE_COMBO_BOX = 11,
  ROLE_DATE_EDITOR = 12,
  ROLE_DIALOG = 16,
  ROLE_FRAME = 23,
  ROLE_IMAGE = 27,
  ROLE_INTERNAL_FRAME = 28,
  ROLE_LABEL = 29,
  ROLE_LIST = 31,
  ROLE_LIST_ITEM = 32,
  ROLE_MENU = 33,
  ROLE_MENU_BAR = 34,
  ROLE_MENU_ITEM = 35,
  ROLE_PAGE_TAB = 37,
  ROLE_PAGE_TAB_LIST = 38,
  ROLE_PANEL = 39,
  ROLE_PASSWORD_TEXT = 40,
  ROLE_PROGRESS_BAR = 42,
  ROLE_PUSH_BUTTON = 43,
  ROLE_RADIO_BUTTON = 44,
  ROLE_RADIO_MENU_ITEM = 45,
  ROLE_SCROLL_BAR = 48,
  ROLE_SCROLL_PANE = 49,
  ROLE_SEPARATOR = 50,
  ROLE_SLIDER = 51,
  ROLE_SPIN_BUTTON = 52,
  ROLE_STATUS_BAR = 54,
  ROLE_TABLE = 55,
  ROLE_TABLE_CELL = 56,
  ROLE_TABLE_COLUMN_HEADER = 57,
  ROLE_TABLE_ROW_HEADER = 58,
  ROLE_TERMINAL = 60,
  ROLE_TEXT = 61,
  ROLE_TOGGLE_BUTTON = 62,
  ROLE_TOOL_BAR = 63,
  ROLE_TOOL_TIP = 64,
  ROLE_TREE = 65,
  ROLE_TREE_TABLE = 66,
  ROLE_WINDOW = 69,
  ROLE_PARAGRAPH = 73,
  ROLE_APPLICATION = 75,
  ROLE_EMBEDDED = 78,
  ROLE_ENTRY = 79,
  ROLE_CAPTION = 81,
  ROLE_DOCUMENT_FRAME = 82,
  ROLE_SECTION = 85,
  ROLE_HEADING = 83,
  ROLE_FORM = 87,
  ROLE_LINK = 88,
  ROLE_TABLE_ROW = 90,
  ROLE_TREE_ITEM = 91,
  ROLE_COMMENT = 97,
  ROLE_DOCUMENT_WEB = 95,
  ROLE_LIST_BOX = 98,
  ROLE_GROUPING = 99,
  ROLE_NOTIFICATION = 101,
  ROLE_TITLE_BAR = 104,
  ROLE_ARTICLE = 109,
  ROLE_LANDMARK = 110,
  ROLE_LOG = 111,
  ROLE_MARQUEE = 112,
  ROLE_MATH = 113,
  ROLE_TIMER = 115,
  ROLE_STATIC = 116,
  ROLE_DESCRIPTION_TERM = 122,
  ROLE_DESCRIPTION_VALUE = 123,
};

// The protocol's state numbers (bits of a 64-bit set).
enum state : uint32_t {
  ST_ACTIVE = 1,
  ST_BUSY = 3,
  ST_CHECKED = 4,
  ST_COLLAPSED = 5,
  ST_DEFUNCT = 6,
  ST_EDITABLE = 7,
  ST_ENABLED = 8,
  ST_EXPANDABLE = 9,
  ST_EXPANDED = 10,
  ST_FOCUSABLE = 11,
  ST_FOCUSED = 12,
  ST_HORIZONTAL = 14,
  ST_MODAL = 16,
  ST_MULTI_LINE = 17,
  ST_MULTISELECTABLE = 18,
  ST_PRESSED = 20,
  ST_RESIZABLE = 21,
  ST_SELECTABLE = 22,
  ST_SELECTED = 23,
  ST_SENSITIVE = 24,
  ST_SHOWING = 25,
  ST_SINGLE_LINE = 26,
  ST_VERTICAL = 29,
  ST_VISIBLE = 30,
  ST_INDETERMINATE = 32,
  ST_REQUIRED = 33,
  ST_INVALID_ENTRY = 36,
  ST_SELECTABLE_TEXT = 38,
  ST_VISITED = 40,
  ST_CHECKABLE = 41,
  ST_HAS_POPUP = 42,
  ST_READ_ONLY = 43,
};
inline constexpr uint64_t bit(state s) { return uint64_t(1) << uint32_t(s); }

// Relation types.
enum relation : uint32_t {
  RELATION_LABEL_FOR = 1,
  RELATION_LABELLED_BY = 2,
  RELATION_MEMBER_OF = 5,
  RELATION_NODE_CHILD_OF = 7,
  RELATION_NODE_PARENT_OF = 8,
  RELATION_EMBEDS = 13,
  RELATION_EMBEDDED_BY = 14,
};

// Coordinate kinds of the component and text calls.
enum coord_kind : uint32_t { COORDS_SCREEN = 0, COORDS_WINDOW = 1, COORDS_PARENT = 2 };

extern const char* const ROOT_PATH;  // "/org/a11y/atspi/accessible/root"
extern const char* const NULL_PATH;  // "/org/a11y/atspi/null"

// A node held weakly: an element itself, a text node through its parent
// element and its id.
struct node_ref {
  tool::weak_handle<html::element> el;
  int32_t uid = 0;
  node_ref() = default;
  explicit node_ref(html::node* n);
  // The node while it lives (and a text is still its parent's child).
  html::node* get() const;
  // Whether get() answers the live node n, without a scan of a parent's
  // children for a text.
  bool is(const html::node* n) const;
};

// What a path names. A hyperlink is the Hyperlink of an element that
// stands in a text (a link, or a child object of a document's text), at a
// path of its own ("h" and the element's number): clients keep a
// hyperlink apart from the object it leads to, which its GetObject gives.
enum class kind { none, application, window, element, text, hyperlink };

struct object {
  kind k = kind::none;
  tool::handle<mswin::window> win;  // the window; for nodes the window of their view
  tool::handle<html::element> el;   // an element's element; a text node's parent
  tool::handle<html::text> tx;      // a text node
  html::view* v = nullptr;          // the node's view (null for the application)

  explicit operator bool() const { return k != kind::none; }
  html::node* node() const;
  bool operator==(const object& o) const;
};

// --- the bridge's registry (win_atspi_bridge.cpp) -------------------------------------------------
// The path of an object; the node is remembered so that its path resolves
// while it lives.
std::string path_of(const object& o);
// The same path written into `out` (PATH_CHARS at least), its length
// returned: an answer that names every object makes no string per path.
constexpr int PATH_CHARS = 64;
size_t write_path(const object& o, char* out);
object resolve(const std::string& path);
// The object of a node (an element or a significant text), null for any
// other node or a node outside every window.
object object_of(html::node* n);
object window_object(mswin::window* w);
object application_object();
// The top-level windows in the order they were made.
tool::array<tool::handle<mswin::window>> top_windows();
// This connection's unique name, and the desktop's reference from the
// registry.
const std::string& own_name();
// Writes a reference (so) to the object; a null object is the null path.
void write_ref(platform::dbus::writer& w, const object& o);
// The hyperlink of an element (kind::hyperlink), and the element a
// hyperlink leads to (an element's own: itself).
object hyperlink_of(const object& o);
object anchor_of(const object& hyperlink);
// A reference to an element or text node by its id alone: the path the
// node had, for one that is gone or left its window (a removal's child).
void write_node_ref(platform::dbus::writer& w, int32_t uid);
// Sends a signal of the event interfaces: member, detail, two numbers and
// a variant written by `value` (an empty string when null).
void emit(const object& source, const char* interface, const char* member, const char* detail, int32_t d1, int32_t d2,
          void (*value)(platform::dbus::writer&, const void*) = nullptr, const void* data = nullptr);
// Whether a connection is up and the caller is on the bridge's thread
// (events are worth making).
bool connected();
// Whether the caller is on the bridge's thread: the first thread whose
// step finds a top-level window of its own. The bridge reads documents,
// which are their threads' alone, so only that thread's windows are on the
// bus and only its notes count.
bool on_owner();
// Sends a call and waits at most `ms` for its reply, answering the calls
// that come meanwhile (the registry may ask about the very objects the
// call concerns); empty on a time-out, without a connection, or while
// another call is awaited. The reply may be an error.
platform::dbus::message_ref call_answering(const platform::dbus::message_ref& call, int ms);
// The application's name (its program file), its id as the registry set
// it, and the desktop's reference.
const tool::string& application_name();
int32_t& application_id();
void write_desktop_ref(platform::dbus::writer& w);
void write_desktop_ref(platform::dbus::body_writer& w);

// --- objects (win_atspi_objects.cpp) -----------------------------------------------------------------
uint32_t role_of(const object& o);
// A menu's item: plain, a check item or a radio item (each selected while
// it is current, each chosen as the keys choose it).
inline bool is_menu_item_role(uint32_t r) {
  return r == ROLE_MENU_ITEM || r == ROLE_CHECK_MENU_ITEM || r == ROLE_RADIO_MENU_ITEM;
}
// The key binding of an element's first action, as the desktop's toolkits
// give it ("<mnemonic>;<path>;<accelerator>", the accelerator in their
// notation: "<Control>n"): from its "accesskey", else from the KBD it
// shows (a menu's item "New entry" with "Ctrl+N" beside it). Empty
// without one.
std::string key_binding_of(const object& o);
const char* role_name(uint32_t r);
tool::ustring name_of(const object& o);
tool::ustring description_of(const object& o);
uint64_t states_of(const object& o);
object parent_of(const object& o);
tool::array<object> children_of(const object& o);
// The same list, shared, not copied: a client asking a list of 10,000
// options its child count, a child or a child's place pays for the list
// once after each change of a tree, not once per question. It stays as it
// is; the next change of a tree makes a new one.
struct children_list : public tool::resource_x<children_list> {
  tool::array<object> list;
  // Each list made has a serial of its own: a list of the same serial is
  // the same list, unchanged (a table's, kept while its structure stays).
  const uint64_t serial = ++made;
  static inline uint64_t made = 0;
};
tool::handle<children_list> shared_children_of(const object& o);
int index_in_parent(const object& o);
// Screen rectangle; empty when not shown.
gool::geom::rect_t<int> extents_of(const object& o);
// A row of a long list that waits out of the layout (html_block_deferred.h)
// has no box yet: it is laid out, with every row before it, as script
// geometry lays it out, so that a magnifier or a reader's review finds it
// where it will show (its extents, its characters' and its lines). A
// no-op for anything laid out.
void lay_out_waiting(const object& o);
// The element at a screen point inside the object (the object itself when
// no deeper one is there), null outside it.
object object_at(const object& o, gool::geom::point_t<int> screen);
// Every object of every window, as the cache interface gives them: the
// object, the application, the parent, the index in it, the child count,
// the interfaces, name, role, description and states (what is sent is
// what the events then compare with).
void write_items(platform::dbus::body_writer& w);
// Its signature.
extern const char* const ITEMS_SIGNATURE;
// Counts the tree's changes (note_tree_changed): what is made of the tree
// may be kept while it stays the same.
uint64_t& tree_generation();
// Live regions: an element whose changes a reader announces without the
// focus there ("aria-live" polite or assertive, or a role that is live:
// status and log polite, alert assertive). The politeness of an element
// itself (empty when it is no live region), and the live region an element
// stands in (itself included; null outside one).
const char16_t* live_politeness(const html::element* e);
html::element* live_region_of(html::element* e);
// A client read the object's value (the cache answer, the Value's
// property): a change of it is told from then on, whoever made it.
void note_value_read(const object& o, double value);
// A client met a live region (the cache answer): what it holds now is
// what its changes are told against.
void note_live_read(const object& o);
// The object's attributes as clients read them (its tag, level, id,
// WAI-ARIA role, live region, sort order, place in a set), by name.
void attributes_of(const object& o, tool::array<tool::string>& names, tool::array<tool::string>& values);
// The interfaces an object answers, by the protocol's names (into `out`,
// emptied first, so that a caller asking for every object reuses one list).
tool::array<const char*> interfaces_of(const object& o);
void interfaces_into(const object& o, tool::array<const char*>& out);
// The element's control type (CTL_NONE without a view).
int control_type(const object& o);
// The symbol of an attribute name given as a literal, made once per name.
gool::symbol name_symbol(const char* name);
// Collapsed white space, trimmed.
tool::ustring clean_text(const tool::ustring& s);
tool::string utf8(const tool::ustring& s);
tool::ustring utf16(const std::string& s);

// A reply is written by the part that knows the interface; each answers
// true when it took the call (a reply or an error is queued), false for
// an interface or member it does not know.
using reply_fn = bool (*)(const object& o, const char* member, const platform::dbus::message_ref& call,
                          platform::dbus::message_ref& reply);
bool answer_accessible(const object& o, const char* member, const platform::dbus::message_ref& call,
                       platform::dbus::message_ref& reply);
bool answer_component(const object& o, const char* member, const platform::dbus::message_ref& call,
                      platform::dbus::message_ref& reply);
bool answer_action(const object& o, const char* member, const platform::dbus::message_ref& call,
                   platform::dbus::message_ref& reply);
bool answer_value(const object& o, const char* member, const platform::dbus::message_ref& call,
                  platform::dbus::message_ref& reply);
bool answer_selection(const object& o, const char* member, const platform::dbus::message_ref& call,
                      platform::dbus::message_ref& reply);
bool answer_table(const object& o, const char* member, const platform::dbus::message_ref& call,
                  platform::dbus::message_ref& reply);
bool answer_table_cell(const object& o, const char* member, const platform::dbus::message_ref& call,
                       platform::dbus::message_ref& reply);
bool answer_text(const object& o, const char* member, const platform::dbus::message_ref& call,
                 platform::dbus::message_ref& reply);
bool answer_editable_text(const object& o, const char* member, const platform::dbus::message_ref& call,
                          platform::dbus::message_ref& reply);
// Properties: writes one property of the interface as a variant (opened
// with the property's signature); false, writing nothing, when the
// interface has no such property.
bool property_of(const object& o, const char* interface, const char* name, platform::dbus::writer& w);
// The property names of an interface, for GetAll.
tool::array<const char*> property_names(const char* interface);
// A property set (the Value's current value, the application's id); false
// when it is read-only or unknown.
bool set_property(const object& o, const char* interface, const char* name, platform::dbus::reader& value);

// --- the watch records (win_atspi_events.cpp) ------------------------------------------------------
// What a client was told, so that a change of it is sent as an event:
// the states, the name and the children of an object.
void note_states_read(const object& o, uint64_t states);
void note_name_read(const object& o, const tool::ustring& name);
void note_children_read(const object& o, const tool::array<object>& children);
// The same for a shared list: a list told already (its serial) is not
// copied again.
void note_children_read(const object& o, const tool::handle<children_list>& children);
// The three at once (one record to find), as the cache answer tells them.
void note_read(const object& o, const tool::ustring& name, uint64_t states, const tool::array<object>& children);
// A client is about to edit the object's text: its characters and caret
// are what the next text events compare with.
void note_text_read(const object& o);
// Tells the focus when the object a reader follows as it changed (the
// focused element, what it presents as current, an open menu's item, no
// object while no window is active).
void update_focus();
// Whether the node is the one clients were told has the focus.
bool has_focus(html::node* n);
// Whether a document has loaded: its content is there and nothing it asked
// for is outstanding. A document that has not is busy.
bool is_loaded(html::document* d);

// --- a date's or time's fields (win_atspi_controls.cpp) -----------------------------------------------
// The fields of a date or time input are its caption's groups (one SPAN
// each): the date or time an element is a field of (null for any other
// element), the fields of a date or time, and the field the keys edit now
// (null while none is current).
html::element* field_owner(html::view* v, html::element* e);
tool::array<object> fields_of(const object& o);
html::element* current_field(html::view* v, html::element* owner);

// --- the parts' queries -------------------------------------------------------------------------
bool has_actions(const object& o);
// Whether the element is the list of the drop-down it stands in, and that
// list while the drop-down is closed.
bool is_dropdown_list(html::view* v, html::element* e);
bool is_closed_list(html::view* v, html::element* e);
// Trees: a list whose options nest (the "tree", "tree-view" and
// "tree-checkmarks" behaviors). A node's caption stands for its node in
// the engine (the keys make it current, its state is the node's
// choice); the bridge shows the node alone, named by its caption.
bool is_tree_list(html::view* v, html::element* e);
// The tree an option stands in (null outside one).
html::element* tree_of(html::view* v, html::element* option);
// The caption that stands for a tree's node, null for any other element.
html::element* node_caption(html::view* v, html::element* option);
// The node a caption stands for (null for any other element).
html::element* captioned_node(html::view* v, html::element* e);
// A tree item's depth (1 at the top) and its place among its sibling
// options (1 on), with their count; false outside a tree.
bool tree_position(html::view* v, html::element* option, int& level, int& index, int& count);
// Virtual lists: a list over a data set too large to hold, whose records
// are the few it holds now. Whether the element is one; a record's place
// in the whole data set (1 on) with the set's size (false for any other
// element); and the record a reader is on: the first wholly in view, the
// last once the list shows the data set's end.
bool is_virtual_list(html::element* e);
bool record_position(html::element* record, int64_t& index, int64_t& count);
html::element* current_record(html::view* v, html::element* list);
bool has_value(const object& o);
bool has_selection(const object& o);
bool is_table(const object& o);
// A cell of a table's body (not of its head), which tells its place.
bool is_table_cell(const object& o);
// A table's objects are its caption and its cells, head first, in
// document order, as the desktop's tables show them: the child index of a
// cell is its index in the table, so a reader finds its row and column
// from it. The table a cell of its rows stands in (null for any other
// element), and the children of a table.
html::element* table_of_cell(html::view* v, html::element* e);
// The table's children and a child's index among them. Both are kept
// with the table's shape (its grid, and each cell's place and index by
// its id) until something inside the table changes its structure, which
// note_table_changed tells: a key in a grid of a million cells looks up
// the cells it reaches, it walks none.
tool::handle<children_list> table_children(const object& table);
int index_in_table(const object& table, const object& child);
// Something at `e` may have changed the structure of the tables at or
// above it: children came or went, or an element's display changed.
void note_table_changed(html::element* e);
// The count of the changes of structure noted so far (the bridge's
// note_structure_changed): what is kept of a document's structure is
// good while it stays the same.
uint64_t& structure_changes();
bool has_text(const object& o);
bool is_editable_text(const object& o);
// A terminal: its screen's rows are its text, its cursor the caret.
bool is_terminal(const object& o);
bool is_terminal_element(html::element* e);
// The text nodes of a Text object's characters, each with its span
// (characters), in order.
struct text_piece {
  tool::handle<html::text> node;
  int start = 0, end = 0;
};
tool::array<text_piece> text_pieces(const object& o);
// Whether an element's text is a document's, as browsers give it (the
// document and its content: what is no text control, no control of one
// line and no picture): its own runs of text with white space collapsed
// as shown, and one embedded object character (U+FFFC) for each child
// object that is not a run of text. A reader walks a page through these
// characters, each a Hyperlink to its object.
bool is_document_text(const object& o);
// The child objects a document's text holds, each with its character's
// offset (characters), in order; none for any other object.
struct embedded_object {
  tool::handle<html::element> child;
  int at = 0;
};
tool::array<embedded_object> embedded_objects(const object& o);
// An inline element of text alone (a B, a SPAN of text): its parent's
// document text holds its characters as its own, not as an object's.
bool stands_as_text(const object& o);

// --- links (win_atspi_links.cpp) ------------------------------------------------------------------
// A link inside a text object and its span there (characters).
struct link_span {
  tool::handle<html::element> link;
  int start = 0, end = 0;
};
bool is_link(const object& o);
bool has_hypertext(const object& o);
tool::array<link_span> links_of(const object& o);
bool answer_hypertext(const object& o, const char* member, const platform::dbus::message_ref& call,
                      platform::dbus::message_ref& reply);
bool answer_hyperlink(const object& o, const char* member, const platform::dbus::message_ref& call,
                      platform::dbus::message_ref& reply);
bool property_of_hyperlink(const object& o, const char* name, platform::dbus::writer& w);

// --- documents (win_atspi_document.cpp) ------------------------------------------------------------
// A window's document: its address, type, title and language (Document),
// and the objects of a kind below it (Collection's GetMatches).
bool answer_document(const object& o, const char* member, const platform::dbus::message_ref& call,
                     platform::dbus::message_ref& reply);
bool answer_collection(const object& o, const char* member, const platform::dbus::message_ref& call,
                       platform::dbus::message_ref& reply);
// The number value of a Value object (0 without one).
double current_value(const object& o);
// The whole text of a Text object and its caret (characters), for the
// change events; the caret is -1 without one.
tool::ustring text_of(const object& o);
int caret_of(const object& o);
// The selected run of a Text object (characters); 0, 0 without one.
void text_selection(const object& o, int& start, int& end);

}  // namespace mswin::atspi
