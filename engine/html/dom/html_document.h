// html::document: the root element of one loaded page, and the owner of
// what belongs to the page rather than to one element: its URL and base
// URL, its style bag, its image and cursor caches, its image maps, its id
// index, the entities and URL aliases its markup declared, the archives
// mounted into its URL space, its script context and the link to the view
// that shows it.
//
// A view holds one root document; a frame element holds a further document
// whose parent is that frame element, so documents nest. A few components
// make private documents of their own (the document of the built-in style
// sheet, the script Document constructor, the editors, the clipboard
// reader).
//
// Lifecycle: made by the view (or the frame behavior, or a private user),
// bound to its view with set_view before it is attached anywhere, filled by
// the parser, and let go of with release_context (caches emptied, the tree
// kept) before its last handle goes.
//
// Threads: a document belongs to the thread of its view; its members are
// not locked.
#pragma once

#include <cstdint>

#include "engine/gool/gool_cursor.h"
#include "engine/html/base/html_script.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_frame_census.h"
#include "engine/html/dom/html_page_rule.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_svg_root.h"
#include "engine/html/resources/html_image_map.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/tl_handle_pool.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_memory_account.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_zip.h"

namespace gool {
class application;
}

namespace html {

class view;

class document : public block_vertical {
  TOOL_CLASS_ID("document", block_vertical)

 public:
  // A document of the URL whose root element has the tag (HTML, or SVG for
  // an html::svg_document).
  document(const tool::string& url, tag_id t);
  // The copy that clone makes: the same URL, view and media variables,
  // shared image records, image maps and entities, copies of the
  // attributes and children; fresh caches, no script context.
  document(const document& src);
  ~document() override;
  document& operator=(const document&) = delete;

  // --- kind --------------------------------------------------------------------------------
  int node_type() const override { return NODE_DOCUMENT; }
  bool is_document() const override { return true; }
  // "Document(tag#id.class)".
  tool::string to_string() const override;
  // A root document is connected; one in a frame as any node.
  bool is_connected() const override;
  html::view* get_view() const override;

  // --- binding and identity ----------------------------------------------------------------
  // Binds a document without a parent to a view (or to none).
  virtual void set_view(html::view* v);
  // The parent element carries "sandbox".
  virtual bool is_sandboxed() const;
  virtual void set_url(const tool::url& u) { url = u; }
  virtual const tool::url& get_url() const { return url; }
  // base_url when one was set, else url.
  virtual const tool::url& get_base_url() const { return base_url.src.length() ? base_url : url; }
  virtual void set_base_url(const tool::url& u) { base_url = u; }
  // A BODY child with 65 or more child nodes.
  virtual bool has_large_body() const;
  virtual doc_style_bag& get_style_bag() { return styles; }
  // Replaces the document's styles by the sheet in `text` (its rules and
  // named sets are dropped first), read from `url` or, when that is empty,
  // from the document's URL (html_style_parser.cpp).
  void set_styles(tool::slice<char16_t> text, const tool::string& url);
  // No parent, and the view is alive.
  virtual bool is_view_root() const;
  // No parent, and made by code rather than by the parser.
  virtual bool is_synthetic_root() const;

  // --- element operations the document answers itself ---------------------------------------
  tool::handle<node> clone() const override;
  // The text of the first TITLE inside HEAD, else the element's rule.
  bool get_accessible_name(html::view* v, tool::ustring& out) override;
  // A vertical block over the document's content; the document keeps its
  // class.
  //
  // Its layout children cut from its own child nodes: each run of nodes
  // that are not block-level elements becomes one synthetic TEXT element
  // standing for them (a blank run is dropped), each block-level element is
  // a child of its own. Content that is one run only, blank or empty
  // included, still makes one TEXT element (over no nodes when blank), so
  // an empty document has one layout child. The view's laying_out_document is
  // this document meanwhile.
  void create_layout(html::view* v) override;
  // The block's layout children, then the out-of-flow roots that are still
  // this document's, the last added first; the others leave the list.
  void collect_layout_children(tool::array<tool::handle<element>>& out) const override;
  // Offers to that list (its root element and the out-of-flow roots).
  bool spellcheck_layout_children(html::view* v, tool::spell_checker* checker, spell_walk& walk,
                                  const element* from) override;
  // Keeps the layout record and resets it in place.
  void drop_layout(html::view* v) override;
  // The document is the origin of its own space; its place in the view is
  // where it is shown (its stored position, summed up its layout parents
  // for a document inside a frame), and the view's matrix starts there.
  gool::geom::point_t<int> document_pos(html::view* v) const override;
  gool::geom::point_t<int> view_pos(html::view* v) const override;
  void view_transform(html::view* v, gool::affine_mtx& m) const override;
  // Lays the document out for the view at the size: its styles resolved
  // and its layout made; for a non-empty size it is placed at the origin
  // and laid out to that width, then that height.
  // The view's laying_out_document and sizing_document are this document for
  // the pass and come back as they were on every exit.
  void layout_in_view(html::view* v, gool::geom::size_t<int> size);
  // Keeps `e` among the out-of-flow roots, at index_outside in this
  // document; an element without a parent takes the document as its
  // parent and owner. Adding a root twice lists it once.
  void add_out_of_flow_root(element* e);
  // Closes the view's open popups, then adds the root.
  void show_out_of_flow_root(html::view* v, element* e);
  // Cuts the laid-out content into pages `page_height` high from its top:
  // each page [y, y + page_height - 1] (inclusive) is offered to the layout
  // children in order (page numbers from 1); when one of them places
  // content and asks for the break higher up, the page ends where the
  // break starts and the next page begins there. At most max_pages ranges;
  // none made (empty content, or a page height below 1, which makes no
  // progress) gives the one range [0, page_height - 1]. Answers the number
  // of ranges. The cut runs in one go; html_document_pagination.h runs the
  // same cut a few pages at a time.
  static constexpr int max_pages = 1000;
  int paginate(html::view* v, int page_height, tool::array<gool::geom::range_t<int>>& ranges);
  // Images and style sheets drop the renderings they cache.
  virtual void drop_cached_renderings();
  // Empties the caches and lets go of the script context; keeps the tree.
  void release_context(void* reason) override;

  // --- media, debug and ids ------------------------------------------------------------------
  // The document's own media variables first; then, unless it is a copy,
  // its view's.
  bool lookup_media_var(const tool::string& name, tool::value& out);
  // This document's media counter plus those of the documents above it.
  int32_t media_generation_total() const;
  void media_changed() { ++media_generation; }
  bool is_debug_mode() const;
  // The element whose id was set last owns the id.
  void register_id(element* e, const tool::ustring& id);

  // --- style sheets ------------------------------------------------------------------------------
  // A STYLE element, or a LINK element of rel "stylesheet", the parser has
  // closed (with its sequential id and line): its sheet is taken - its
  // text, or the one its URL names - unless the document takes no styles.
  virtual void process_style_element(element* e);
  // Loads and parses the sheet of a URL for a named style set (id "z");
  // false when it is there already, cannot be loaded, or styles are off.
  virtual bool load_style_sheet(const tool::string& url);
  // Takes the sheet of a STYLE or LINK element: true when taken, or
  // skipped because its "forlang" excludes the element's language; false
  // when nothing was taken.
  virtual bool add_style_sheet(element* e, tool::slice<char16_t> text);
  // A style-sheet request answered later.
  virtual void on_style_arrived(html::view* v, html::request* rq);
  // The named style set of the document's bag, else of the master bag;
  // "none" names no set.
  html::style_bag* find_style_set(const tool::string& name);
  // Whether the bag has a sheet of that URL (or inline key).
  static bool has_style_sheet(const html::style_bag& bag, const tool::string& url);

  // --- the image cache ---------------------------------------------------------------------------
  // The reference for an image URL written in markup or a style: the URL
  // is resolved against the document (and, other than a file path, has its
  // backslashes made slashes), written back into `url`, and looked up in the
  // root document's cache (for a frame's document), then in this one's; a
  // miss makes a record. An empty URL gives the null reference.
  image_ref image_by_url(tool::string& url);
  // The same for a vector image drawn from path text, and from icon text
  // ("x y w h;path", or a built-in icon's name).
  image_ref image_by_path(const tool::string& text);
  image_ref image_by_icon_path(const tool::string& text);
  // The reference for an area of an image map ("image-map(map, item)"),
  // the whole grid for an empty item: cached under "map(item)" once made,
  // the record holding a fragment of the map of that name (one that is not
  // valid for an area the map lacks); the empty reference while the
  // document has no map of that name. A map the document lacks is looked
  // up among the stock styles document's (the master sheet's) maps, the
  // fragment filed in this document's cache.
  image_ref image_map_part(const tool::ustring& map, const tool::ustring& item);
  // The calling thread's document that holds the master style sheet, set
  // by the style layer when it makes one; null before. Not owned: the style
  // layer keeps it.
  static document* stock_styles_doc();
  static void set_stock_styles_doc(document* d);
  // Builds the map an image-map statement declares and files it under its
  // name, replacing an older one; its sources come from the image cache
  // (requested as any image). False, the table unchanged, when the
  // definition is rejected (html::image_map::from_definition).
  virtual bool load_image_map(const image_map_definition& def);
  // Gives a reference back: the cache forgets the record when no one else
  // holds it.
  void release_image(image_ref& ref);
  // A completed image request: the data decode into the URL's record (the
  // records of its fragments get their parts), then the view repaints and
  // the elements hear of it.
  virtual void on_image_data(html::view* v, html::request* rq);
  // A decode handed off the view's thread (html_image_rec.h) is done: the
  // record takes the image (null: the data were no picture), its
  // fragments their parts, and the view and the elements hear of it as for
  // arriving data. View's thread.
  void image_decoded(html::view* v, image_rec* rec, gool::image* img);
  // Records the image (none for a fragment URL) under the URL, with the
  // record of the resource before a "#" made too.
  image_ref add_image_record(const tool::string& url, gool::image* img);
  // The script's images: put under the image's own URL, read back, removed.
  void put_image(html::view* v, gool::image* img);
  gool::image* cached_image(const tool::string& url);
  bool forget_image(const tool::string& url);

  // --- resources ---------------------------------------------------------------------------------
  // Answers a request at once: through the view; without one, "dravin:"
  // resources from the application's built-in resources.
  bool load_now(html::request* rq, html::view* v, bool wait);
  // Serves the cabinet's items under the URL prefix ("/" is added when it
  // lacks one), replacing a cabinet mounted there before.
  void mount_cabinet(const tool::string& url, tool::cabinet* c);
  // The bytes of a URL under a mounted prefix: true when a prefix owns the
  // URL (the bytes may then be empty: the prefix owns its names); the
  // hosting document is asked when none does.
  bool serve_from_cabinets(const tool::string& url, tool::array<uint8_t>& out);
  // Applies the URL aliases: the most recently added prefix that starts the
  // URL is replaced by its text; the URL unchanged without a match.
  tool::string map_url_alias(const tool::string& url) const;
  // The cursor of a URL, with a hot spot for an image; loaded once (a
  // failure is remembered too). Null without a view or URL.
  virtual gool::cursor* get_cursor(const tool::string& url, const gool::geom::point_t<int>* hot_spot);
  // A completed cursor request: the cursor made from its data replaces what
  // is stored under its URL.
  virtual void on_cursor_data(html::request* rq);
  // A request completed: images, style sheets and cursors go to their
  // handlers; the last outstanding one completes the document.
  bool on_data_arrived(html::view* v, html::request* rq) override;
  // A root document shown by a view answers that view's window; any other
  // the element's search.
  iwindow* accept(html::view* v) override;
  // The document that hosts this one (the document of its frame element);
  // null for a root document.
  document* containing_document() const override;

  // --- navigation, commands and keys (html_document_navigation.cpp) -------------------------
  // After the element's own handling: a close request (193) addressed to
  // the document asks the document's behaviors (199) and answers with the
  // result flag when one refused; an unload notice (198) tells them and
  // the document's frames (200), which unload the documents they show;
  // a hyperlink click (128) becomes a "navigate" event (127) with the
  // link's resolved "href" and its "target" (attribute, else style), sent
  // through the view; "navigate" is carried out (navigate); a click (0, 11)
  // on an element with a "command" attribute runs that command; a focus
  // request (34) focuses the target.
  bool on_behavior_event(html::view* v, event_behavior& evt) override;
  // After the element's own handling, a key-down nobody took in a root
  // document closes the view's shown popups, and the arrow, page, Home and
  // End keys scroll the focus element's scrolling ancestors (or the
  // document's) through a scroll event from the keyboard.
  bool on_key(html::view* v, event_key& evt) override;
  // Carries out a "navigate" event's {url, target}: nothing for an empty
  // URL or "#"; a bare fragment scrolls to the first element of that id or
  // name (when there is one); the target "@system" or "system" opens the URL
  // with the desktop's opener, for a trusted document only; other names
  // starting with "_" are left to other handlers; any other target names a
  // FRAME or IFRAME by id or name, looked for in this document and then in
  // each one that hosts it, which gets the URL as its content; without one
  // a root document has its view navigate, a nested one its hosting frame
  // load the URL.
  bool navigate(html::view* v, event_behavior& evt);
  // The element a fragment names: the first of the document with that id
  // or that name; null for none (an empty name names none).
  element* fragment_target(html::view* v, tool::slice<char16_t> name);
  // Navigates to the fragment within the document, as a link to "#name"
  // and an assignment to `location.hash` do: the name becomes the
  // document's fragment (`fragment`, counted by `fragment_changes`) and
  // its element is brought to the top of its scrolling boxes through the
  // update queue (a long list lays out the rows up to it first); with no
  // element, an empty name or "top" (in any case) scrolls the document to
  // its top, and another name scrolls nothing. True when it scrolled.
  bool go_to_fragment(html::view* v, tool::slice<char16_t> name);
  // Makes the name the document's fragment (`fragment`, counted by
  // `fragment_changes`) without scrolling: for a frame, which scrolls its
  // document to an anchor itself.
  void set_fragment(tool::slice<char16_t> name);
  // Hands the URL (a file URL as a path) to the desktop's opener; false,
  // after a diagnostic, for a document that is not trusted.
  bool open_with_system(html::view* v, const tool::string& url);
  // The state of a command: one query (the check phase) from the target,
  // source e. False (result undefined) when nobody answered; true with the
  // integer 2 when a handler refused the command, else with the value the
  // handler left in the event.
  static bool query_command(html::view* v, element* e, element* target, const tool::ustring& name,
                            const tool::value& value, tool::value& result);
  // Closes every shown popup window of the view, the last opened first;
  // with `keep`, the popups that hold it (and so the ones they were opened
  // from) stay.
  static void dismiss_popups(html::view* v, element* keep = nullptr);

  // --- tooltips (html_document_tooltip.cpp) ----------------------------------------------------
  // The element a tooltip for `owner` shows, by kind: 0 the document's
  // element whose id is `text` (none: null); 1 a new POPUP holding `text`
  // as one text node; 2 a new POPUP holding `text` parsed as HTML; 3 a new
  // POPUP holding the owner's own text. A new POPUP is kept in
  // out_of_flow_roots (until the document releases its context) with the
  // owner as its parent and index_outside, in no child list. The result's
  // "role" becomes "tooltip". Any other kind: null. Kinds 1 and 3 need an
  // owner (reported, null, without one).
  enum tooltip_kind : int { TOOLTIP_BY_ID = 0, TOOLTIP_TEXT = 1, TOOLTIP_HTML = 2, TOOLTIP_OWNER_TEXT = 3 };
  element* create_tooltip(html::view* v, const tool::ustring& text, int kind, element* owner);

  // --- language, lookup and entities ----------------------------------------------------------
  // The element's rule first; empty, the view's language (theme).
  tool::ustring get_lang() override;
  tool::ustring get_theme() override;
  // The element of that id in this document (not in the documents of its
  // frames), or null. The walk that looks for it remembers every id it
  // passes, so later lookups of those are table lookups.
  element* find_by_id(const tool::ustring& id);
  // Enters every id of the document in the index, the first element of
  // each id in document order, in a table rebuilt with buckets for twice
  // the ids: one walk of the whole document, after which a lookup of any
  // of them is a short scan. Costs a walk of every element; meant for a
  // caller that looks up many ids (an accessibility client following a
  // grid's current cell) and has missed one.
  void index_ids();
  // The element the index holds for the id, without a walk: null when it
  // holds none or one that is gone. The element may have left the
  // document or changed its id since; the caller checks.
  element* indexed_id(const tool::ustring& id) const;
  // The element lost its "id": the cache forgets it.
  void forget_id(element* e, const tool::ustring& id);
  // The BODY (HEAD) child of the document, appended when there is none;
  // null for none while a load in slices holds the document (its markup
  // may make it still).
  element* get_body();
  element* get_head();
  // Keeps the first definition of an entity of the markup.
  void define_entity(const tool::string& name, const tool::ustring& value);
  // An entity of the markup, of the documents of the frames above, or one
  // of the built-ins "platform-cmd-mod" ("Ctrl") and "platform-shift-mod"
  // ("Shift").
  bool resolve_entity(const tool::string& name, tool::ustring& value);
  // A style expression of an element starts evaluating: false when the same
  // pair is being evaluated already (the caller then answers undefined
  // rather than recurse).
  bool enter_evaluation(element* e, const void* expression);
  void leave_evaluation(element* e, const void* expression);
  // A document takes focus when it is enabled and visible up to the
  // ancestor; it needs no tab index, behavior or style for it.
  bool is_focusable(html::view* v, element* ancestor);
  // Sets attributes from a description: a name (set empty), a [name, value]
  // list, or a map or object of names and values. False, and nothing set,
  // for anything else.
  bool apply_attributes(const tool::value& description, attribute_bag& bag);

  // --- members -----------------------------------------------------------------------------
  bool scripts_enabled;
  bool styles_enabled;
  // Style changes start transitions: off until the view has loaded the
  // document, and again once its script context is released.
  bool transitions_enabled = false;
  // Some element of the document may wait for its first style resolution
  // (html_first_style_wait.h).
  bool first_styles_wait = false;
  // The elements that began to wait since the last catch-up of the whole
  // document, while they are few (html_first_style_wait.cpp): the catch-up
  // then resolves these instead of walking every element. Empty with
  // first_styles_wait set means the list ran over and the walk is needed.
  tool::array<tool::weak_handle<element>> waiting_first_styles;
  bool script_bindings_enabled;
  tool::hash_table<tool::string, tool::handle<tool::cabinet>> cabinets{32};
  tool::pool<tool::string> string_pool{36};
  tool::pool<tool::ustring, tool::ustring_ignore_case> ci_wide_pool{36};
  tool::pool<tool::ustring> wide_pool{36};
  tool::handle_pool<tool::function_value> functions{32};
  doc_style_bag styles{1};
  tool::url url;
  tool::url base_url;
  // The fragment the document was last navigated to (set_fragment), and
  // how many such navigations there were: none leaves the URL's own anchor
  // in force.
  tool::ustring fragment;
  uint32_t fragment_changes = 0;
  tool::handle_pool<tool::eval::conduit> conduits{32};
  // The style expressions being evaluated now: (element, expression).
  tool::array<tool::pair<element*, const void*>> evaluation_stack;
  // Elements of the document outside its child tree (popups, tooltips),
  // each with the document as parent and index -2.
  tool::array<tool::handle<element>> out_of_flow_roots;
  tool::weak_handle<html::view> view;
  // Consulted before the view's media variables; not owned.
  media_var_provider* media_vars;
  int32_t media_generation;
  bool is_copy;
  tool::dictionary<tool::string, tool::handle<image_rec>, 11> images;
  // The decodes of the document's records in flight off the view's thread;
  // each is told when the document goes.
  tool::array<tool::handle<image_decode>> image_decodes;
  // The decoded pixels of the images of the documents this one shows when
  // it is a view's root (made on first use; see image_pixel_account).
  tool::handle<gool::pixel_account> image_pixels;
  // What the WebGL canvases of the document share of their bounds (live
  // shaders and programs, shader build time, lost contexts): made by the
  // first canvas (webgl_budget.h), opaque here.
  tool::handle<tool::resource> webgl_budget;
  tool::hash_table<tool::ustring, tool::handle<image_map>> image_maps{32};
  tool::hash_table<tool::string, tool::handle<gool::cursor>> cursors{32};
  tool::hash_table<tool::string, tool::ustring> entities{32};
  tool::hash_table<tool::ustring, tool::weak_handle<element>> ids{32};
  tool::weak_handle<element> body;
  tool::weak_handle<element> head;
  tool::dictionary<tool::string, tool::string, 11> url_aliases;
  tool::int_v pending_requests;
  tool::int_v pending_style_requests;
  int32_t style_counter;
  tool::byte_v loaded;
  script_context_ref script_context;
  // What the scripts of an untrusted document (with its frames') are
  // charged for of the nodes, text and attributes they make
  // (html_node_budget.h); null for a trusted one, which has no budget.
  tool::handle<tool::memory_account> memory_budget;
  // A top-level document's count of the frame documents it holds at every
  // depth (made when the first is counted), and a frame document's place
  // in its top-level document's count, given back when the document lets
  // go of its context (html_frame_census.h).
  tool::handle<frame_census> census;
  tool::handle<frame_census_place> census_place;
  // What its sheets' @page rules ask of the paper (html_page_rule.h).
  page_rule page_box;
  // Counts the edits of its tree that can change its layout: a node put in
  // or taken out of any child list, a text node's characters, an element's
  // attribute set or removed, its inline style changed. Work over its
  // layout that spans turns (the pager's cut) thus tells the document
  // changed meanwhile. Counted only while some such work watches
  // (tree_edit_watchers is not 0), so that an edit costs nothing more where
  // none does, and not while a tree_edit_pause lives: the watcher's own
  // layout (behaviors that fill their elements as they attach) is no edit
  // of the document it watches.
  uint64_t tree_edits = 0;
  // Counts an edit of `e` (its child list, characters, attributes or inline
  // style) in e's document (see above). Nothing for a node in no document.
  static void note_tree_edit(const node* e);
  // How many watchers need tree_edits counted (UI thread only).
  static int tree_edit_watchers;
  // How many tree_edit_pause scopes are open (UI thread only).
  static int tree_edit_pauses;
  // The @font-face files its sheets have asked for (html_at_rules.h bounds
  // them).
  int32_t font_faces_requested = 0;
  // The document's own font faces (html_font_scope.h): the scope of their
  // registered names, the families its sheets declared, and the graphics
  // application that holds their bytes, set on the first face installed
  // and only by the document itself (a copy shares the scope and the
  // families). The document's end removes its families from it.
  tool::ustring font_scope;
  tool::array<tool::ustring> font_face_families;
  tool::weak_handle<gool::application> font_app;
  // Removes the families whose faces this document installed from their
  // application; nothing for a copy or a document that installed none.
  void release_font_faces();
  // The window runs the document's scripts (on for every document made);
  // scripts_done is 1 once its script elements have run.
  bool run_scripts = true;
  // Whether the script classes and aspects its styles name are bound.
  bool bind_script_classes = true;
  // Whether its parser reads what an INCLUDE names (off for the fragment of
  // a paste, which loads no document); an include not read stays an
  // element.
  bool reads_includes = true;
  tool::int_v scripts_done;
  // A load in slices (html_sliced_load.h) reads and styles the document
  // while its thread goes on. Until it is done the document is held: it
  // lays out as an empty box, so that nothing lays out, draws or hit-tests
  // the part read so far. Once it has styled the document,
  // `styled_in_slices` is set and the two lists hold what its walk found,
  // in document order: the script elements, and the elements whose style
  // names a script class or an aspect; the script host runs the scripts
  // and binds the classes from them rather than walking the whole tree
  // again, then empties them and clears the flag; `title_found` is the
  // first TITLE whose parent is a HEAD, which names the window of a
  // view's document.
  // `loaded_in_slices` stays: the document's long lists collect their
  // later children only as they join the layout (html_block_deferred.h).
  bool held_in_slices = false;
  bool styled_in_slices = false;
  bool loaded_in_slices = false;
  tool::array<tool::handle<element>> scripts_found;
  tool::array<tool::handle<element>> classes_found;
  tool::weak_handle<element> title_found;
  tool::handle<tool::resource> script_host;
  tool::handle<html::request> request;
  bool debug_mode;
  // What the engine trusts the document with (html_trust.h). The
  // constructor takes it from the URL alone (an empty URL is not trusted);
  // whoever makes the document for a request or a script sets it from its
  // maker as well, before the script context is made. A copy keeps its
  // source's.
  trust trust_level;
  // The origin of its content (html_trust.h): the URL's own by the
  // constructor (a new opaque one for a URL with none), set from the maker
  // beside the trust by those who set that; a copy keeps its source's.
  origin_id origin;

 private:
  void init_members();
};

// The sequential id of the style sheets of a document's STYLE and LINK
// elements: a text of fixed width whose characters (0x30-0x6F) grow with
// the counter, so that ids are distinct within a document and compare in
// the order of the counter, and every id sorts after the master sheet's
// (" ") and before the "z" of sheets loaded for named sets.
tool::string sequential_id_text(int32_t counter);

// A document whose root is SVG.
class svg_document : public document {
  TOOL_CLASS_ID("svg_document", document)

 public:
  explicit svg_document(const tool::string& url) : document(url, tag_id(tag::T_SVG)) {}
  svg_document(const svg_document& src) : document(src) {}
  tool::handle<node> clone() const override;
  element* enclosing_block() const override { return const_cast<svg_document*>(this); }

  // The document is its own SVG root (html_svg_document.cpp): the record
  // of its attributes, measured as an inline root's, before its content is
  // drawn and in its natural size queries; its element children get their
  // layouts with it.
  void measure(html::view* v);
  tool::int_v get_intrinsic_width(html::view* v) override;
  tool::int_v get_intrinsic_height(html::view* v) override;
  void draw_content(html::view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  element* find_element_at(html::view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) override;
  bool on_attr_changed(html::view* v, symbol_v name) override;
  bool on_attr_removed(html::view* v, symbol_v name) override;
  // As an SVG root's: the children are in no flow (the HTML boxes among
  // them are sized when they are drawn); the content height is the
  // measured height, whatever the width.
  int layout_width(html::view* v, int w) override;
  int layout_height(html::view* v, int h) override;

  // The host's fill and stroke as the document's own colours (drawing the
  // document as an image for that host); nothing when they are already.
  void set_host_colors(html::view* v, gool::argb fill, gool::argb stroke);

  svg_root_data svg_record;
  bool has_host_colors = false;
  gool::argb host_colors[2];
};

// Points the view's current-layout document members at a document for one
// pass (laying_out_document always, sizing_document when `sized`) and puts the
// former values back when the scope ends, on every exit. A null view is
// left alone.
class layout_document_scope {
 public:
  layout_document_scope(html::view* v, document* d, bool sized);
  ~layout_document_scope();
  layout_document_scope(const layout_document_scope&) = delete;
  layout_document_scope& operator=(const layout_document_scope&) = delete;

 private:
  html::view* v_;
  bool sized_;
  tool::handle<document> layout_;
  tool::handle<document> sized_doc_;
};

// Edits made while the scope lives are not counted in any document's
// tree_edits (see document::tree_edits): a watcher opens one around its
// own layout of the document it watches. Scopes nest (UI thread only).
class tree_edit_pause {
 public:
  tree_edit_pause() { ++document::tree_edit_pauses; }
  ~tree_edit_pause() { --document::tree_edit_pauses; }
  tree_edit_pause(const tree_edit_pause&) = delete;
  tree_edit_pause& operator=(const tree_edit_pause&) = delete;
};

}  // namespace html
