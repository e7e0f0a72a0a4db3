// html::behavior::frame_ctl: the "frame" behavior, which makes its element
// the host of a whole sub-document. The sub-document is the element's only
// child (an html::document, or an html::svg_document for SVG content); the
// frame keeps no pointer of its own to it and finds it through
// current_document every time.
//
// Every kind of content becomes the sub-document through one pipeline,
// load_document: the "src" attribute and every URL load only make a
// document request that the frame claims (on_data_request) and whose data
// then run the pipeline (on_data_arrived); markup and bytes given by a
// script run it at once. Only the most recent document request the frame
// claimed is ever accepted, so of two quick loads only the second shows.
//
// Navigation inside the sub-document (a hyperlink's "navigate" event) goes
// to an anchor of the document (which becomes the document's fragment, so
// that its `location.hash` reads it), to a frame named by the link's target under
// the enclosing "history" (or frame, or the view's root), or to this frame.
// Before it replaces its document or jumps to an anchor the frame sends
// event 153 through the tree: a "history" element that handles it takes the
// outgoing document over (it is then detached, not unloaded) and swaps it
// back later through the native method 254 (exchange_document).
//
// Trust: a sub-document never has more trust than the document holding the
// frame; an untrusted holding document can neither give content a trusted
// URL ("loadHtml", "loadDocument" with data, the "url" setter answer false)
// nor write files ("saveFile", "saveDocument" refuse).
//
// A "content-style" sheet is added to every new sub-document before it is
// reported ready when it is local, archived or built in (read at once);
// a sheet from anywhere else is fetched without waiting and added when it
// arrives.
//
// Nesting: a frame takes no document that would stand more than
// max_frame_nesting documents deep under the view's root (whatever gave
// it), nor one past the frame_census::max_frames frame documents its
// top-level document holds at every depth (html_frame_census.h), and
// loads no URL that is already the page of its holder or of a document
// above it. Pages compare in their standard form (page_form: no fragment,
// the host in lower case, the scheme's default port dropped): so a page
// that frames itself under any spelling of its address, or two pages that
// frame each other, stop at once; pages that frame themselves under ever
// new query strings stop at the depth, and pages of many frames each at
// the count. A refused request fails (status 0) and the frame keeps what
// it showed.
//
// The pager's page boxes derive from this class and call its constructor,
// attach, load_document, on_data_request and on_data_arrived: those keep
// their signatures. UI thread only.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_sliced_load.h"
#include "engine/html/view/html_view_types.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {
class document;
class request;
}  // namespace html

namespace html::behavior {

// The native method through which a history swaps a frame's document.
inline constexpr uint32_t EXCHANGE_DOCUMENT_METHOD = 254;

// The record of the exchange: in, what the frame is to show; out, what it
// showed. `document` may be null (the frame is then emptied).
struct frame_history_params : method_params {
  frame_history_params() { method = EXCHANGE_DOCUMENT_METHOD; }
  tool::handle<html::document> document;
  tool::handle<element> focus;
  gool::geom::point_t<int> scroll_pos;
  gool::geom::size_t<int> frame_size;
};

// How many documents deep frames may nest below the view's root document.
inline constexpr int max_frame_nesting = 10;

// The page a URL names, in the URL standard's form for comparing: the
// fragment dropped and, for a URL with a host, the scheme and host in
// lower case and the scheme's default port left out
// ("HTTP://LocalHost:80/a#b" gives "http://localhost/a"). Any other text
// stands as it is, less its fragment.
tool::string page_form(const tool::string& url);

enum class frame_nesting { allowed, repeats_ancestor, too_deep, too_many };
// Whether a frame in `holder` may take a document of the URL: too deep when
// holder already stands max_frame_nesting frames deep; too many when the
// census holder's frames count in is full, unless the new document takes
// the place of `replaced` (the frame's current document, counted in the
// same census); with `by_url`, also refused when the URL is the page of
// holder or of a document above it. Makes holder's census when holder is
// a top-level document without one.
frame_nesting check_frame_nesting(document* holder, const tool::string& url, bool by_url,
                                  const document* replaced = nullptr);

class frame_ctl : public ctl, public media_var_provider {
 public:
  frame_ctl();
  ~frame_ctl() override;

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_FRAME; }
  // Remembers the element; a "src" is loaded by a task of the view's queue.
  // False for an element without a document.
  bool attach(view& v, element* e) override;
  // Keeps the element; lets go of the requests, which hold documents.
  void detach(view& v, element* e) override;
  bool on_method_call(view& v, element* e, method_params& params) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool on_data_arrived(view& v, element* e, request* rq) override;
  bool on_data_request(view& v, element* e, request* rq) override;
  void on_size(view& v, element* e) override;
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  bool is_focusable(const element* e) const override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  media_var_table& get_media_vars() override { return media_vars; }

  // Forgets the element (the behavior stays alive for whoever holds it).
  virtual void forget_element(view& v, element* e);
  // The "content-style" URL (attribute, else style) resolved against the
  // holding document; empty when there is none.
  virtual tool::string content_style_url(element* e);
  // Whether the frame keeps a document just parsed into it, before its
  // style and layout; a refused one is unloaded and leaves the frame empty
  // (the load answers false). Every document is kept here.
  virtual bool takes_document(view& v, element* e, document* d) { return true; }

  // Requests the "src" attribute's document; true also for an empty "src".
  bool load_src(view& v);
  // The pipeline: a new sub-document of the URL from the bytes. False for
  // empty bytes or a refused close (nothing changes) and for an empty parse
  // result (the empty document is then installed).
  bool load_document(view& v, element* e, const tool::string& url, tool::slice<uint8_t> data,
                     const tool::string& encoding);
  // Unloads a document that leaves for good: "beforeunload", then
  // "unload" ("close"), each sent without bubbling to the document and,
  // while a frame element still shows it, to that element; false for null.
  bool unload_document(view& v, document* d);
  document* current_document(view& v, element* e) const;
  // Merges a map (or object) into the media variables, first emptied when
  // `reset`; then apply_media_vars(refresh = apply).
  void set_media_vars(view& v, element* e, const tool::value& map, bool reset, bool apply);
  void apply_media_vars(view& v, element* e, bool refresh);
  // The method 254: swaps the sub-document with the record's.
  bool exchange_document(view& v, element* e, frame_history_params& params);
  // Where frames named by a target are looked for: the nearest "history",
  // else the nearest "frame" (both from the element itself), else the
  // view's root document.
  element* search_root(view& v, element* e);

  // --- the script interface (also the passport's members) --------------------------------------
  // False for a view-less frame, or an untrusted holding document giving
  // the content a trusted URL.
  bool load_html(view& v, const tool::value& html, const tool::ustring& url);
  bool load_file(view& v, const tool::ustring& url);
  bool load_empty(view& v);
  // EF BB BF and the sub-document's markup.
  tool::array<uint8_t> save_bytes();
  // True, or the error "file I/O error"; false for an untrusted holder.
  tool::value save_file(const tool::ustring& path);
  tool::ustring url() const;
  bool set_url(const tool::ustring& text);
  tool::value media_vars_map() const;

  element* frame_element() const { return frame_element_.ptr(); }

  bool debug_mode = false;
  tool::handle<request> pending_request;
  tool::handle<request> source_request;
  // The document being read in slices (html_sliced_load.h), while it is.
  tool::handle<sliced_load> loading;

 protected:
  // The holding document of the frame element; null without one.
  document* holding_document() const;
  // The holder may not give content a trusted URL it has not itself.
  bool may_use_url(const tool::string& url) const;
  bool may_write_files() const;

 private:
  bool replace_document(view& v, element* e, const tool::string& url, tool::slice<uint8_t> data,
                        const tool::string& encoding);
  // The pipeline after the parse (whole, or in slices): the document kept
  // or refused, its content style, the ready and parsed notices, its
  // layout and its complete and load events.
  bool take_parsed_document(view& v, element* e, document* d, bool focus_inside, bool sliced);
  // Cancels the load in slices, if one runs: its document stays as far as
  // it was read.
  void stop_loading();
  void apply_content_style(view& v, element* e, document* d);
  bool navigate(view& v, element* e, document* current, event_behavior& evt);

  media_var_table media_vars;
  tool::weak_handle<element> frame_element_;
};

// The registered names of the family's factories.
tool::string frame_behavior_name();
tool::string history_behavior_name();
tool::string frame_set_behavior_name();
tool::string form_behavior_name();
tool::string style_bag_behavior_name();
// Hands a document request to the view; data answered at once go to the
// request's destination element (through its behaviors first), or, for a
// request without one, become the view's document.
void send_document_request(view& v, request* rq);
// Whether the element carries a behavior of the registered name.
bool has_behavior_named(const element* e, const tool::string& name);

// Registers "frame", "history", "frame-set", "form" and "style-bag", in
// that order, each kept in a global of its file.
void init_frame_behaviors();

}  // namespace html::behavior
