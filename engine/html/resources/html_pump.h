// html::pump: a view's request pump, a base of html::view. It owns the HTTP
// client of the view, keeps the list of the view's active requests, and is
// the channel through which loaders on other threads hand notices back to
// the view's thread.
//
// html::inet_client is the interface both HTTP clients implement: send()
// starts a request and ends it, sooner or later and on any thread, with
// exactly one of request::complete, fail or abort.
//
// load_request() is the view's loading slot: it answers a request from the
// sources that can answer at once (the view's and the document's archives,
// the host, built-in resources, "data:" URLs, local and "home:" files) and
// hands every URL with a host and a port to the HTTP client. Local and
// "home:" files are refused (status EACCES) to a requester the engine does
// not trust (html_trust.h), whatever the kind of request. What it needs
// of the view it asks through the pump's virtual services, which the view
// implements.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_util.h"
#include "engine/tool/tl_zip.h"

namespace html {

class pump;

class inet_client : public tool::resource {
 public:
  // Starts the request asynchronously; see above.
  virtual void send(pump* p, request* rq) = 0;
};

// Process-wide settings of the loaders (engine options).
struct net_settings {
  std::atomic<int32_t> connect_timeout_ms{10000};  // option 2
  // Option 3, an untrusted certificate authority: 0 fail, 1 ask the user
  // (there is no dialog here, so asking ends as the user's cancel), 2
  // accept the authority (the host name is still verified).
  std::atomic<int32_t> untrusted_ca_policy{1};
  std::atomic<int32_t> max_body_mib{128};      // option 15
  std::atomic<bool> use_internal_http{false};  // option 18
  // How long the engine's own client waits for a response to begin and
  // between received bytes.
  std::atomic<int32_t> response_timeout_ms{60000};
};
net_settings& network_settings();

// The installer of the engine's own HTTP client: puts a client into the
// pump when it has none. The network library installs it at start-up.
using client_installer = void (*)(pump* p);
client_installer set_internal_client_installer(client_installer fn);

// The host loader: an optional function of the host that answers a URL
// with bytes (empty: not served). Returns the one replaced.
using host_loader_fn = tool::array<unsigned char> (*)(const tool::string& url);
host_loader_fn set_host_loader(host_loader_fn fn);

// The host's loader of built-in resources ("dravin:" addresses without
// the prefix -> data), set through the engine interface; empty until then.
// A non-empty answer is the resource; without a loader the pump serves
// none and a request without a view falls back to the graphics layer's
// own resources.
using builtin_resource_loader = std::function<tool::array<unsigned char>(const tool::string& address)>;
extern builtin_resource_loader builtin_resource_hook;

// The user agent: "Dravin.JS/<version> (<platform>;<os>;<language>)" until
// replaced; an empty replacement rebuilds the default on the next call.
tool::string user_agent();
void set_user_agent(const tool::string& ua);
// The text user_agent() answers: empty until its first call fills in the
// default; both functions read and write it under one lock.
extern tool::string user_agent_text;

// Opens a zip archive that arrived as a document (the request's data start
// with the zip signature): the chosen item's bytes replace the data,
// content_url becomes base + name, and the cabinet is returned, its url set
// to the base. Empty (and the request unchanged) when the archive cannot be
// read or holds no document to start with.
tool::handle<tool::cabinet> open_archive(request* rq);

// Decodes the text after "data:": the MIME type and the bytes. false for a
// payload that does not decode.
bool decode_data_url(tool::slice<char> text, tool::string& mime, tool::array<unsigned char>& bytes);

class pump {
 public:
  pump() = default;
  virtual ~pump();
  pump(const pump&) = delete;
  pump& operator=(const pump&) = delete;

  // Runs fn on the view's thread: without wait returns at once; with wait
  // the caller blocks until fn has run (at most 20 seconds).
  virtual void post(std::function<void()> fn, bool wait);
  // A completed request arrives on the view's thread. This delivery takes
  // the request out of the list and runs its completion callbacks; the
  // view's own delivery adds the host, the destination element and the
  // document.
  virtual void on_request_done(request* rq);

  // --- services the view gives the loading slot --------------------------------------
  // The view this pump belongs to.
  virtual html::view* pump_view() { return nullptr; }
  // The bytes of a URL under an archive mounted in this view or a parent
  // view: true when an archive owns the URL (the bytes may then be empty,
  // or folder is set for a folder item).
  virtual bool serve_from_view_archives(const tool::string& url, tool::array<unsigned char>& bytes);
  // The host's load-data notification: 1 when the host supplied the data,
  // 0 when it declined, -1 when there is no host callback.
  virtual int host_load_data(request* rq) { return -1; }
  // The document a request belongs to: the document of its destination
  // element, else the view's root document.
  virtual document* request_document(request* rq) { return nullptr; }
  // The pump of the owner view, or null.
  virtual pump* parent_pump() { return nullptr; }
  // Marks the request done, unregisters it, clears the busy states of its
  // element and hands it to the completion callbacks and then, unless one
  // took it, to its element (the view's own delivery adds the host).
  virtual void deliver(request* rq);
  // Start bookkeeping of a request that will complete later: the states
  // "busy" and "incomplete" of its element, and the pending counters of its
  // document (images and cursors count as resources, style sheets as both).
  virtual void begin_pending(request* rq);
  // A diagnostic of the view (severity 0 information, 1 warning, 2 error).
  virtual void diagnostic(int severity, const tool::string& text);
  // A built-in resource of the application ("dravin:" URLs): the host's
  // loader when one is installed, else the engine's built-in archive; empty
  // when there is none.
  virtual tool::array<unsigned char> builtin_resource(const tool::string& name);
  // Mounts a cabinet in the view under its URL.
  virtual void mount_cabinet(tool::cabinet* c);

  // --- the loading slot --------------------------------------------------------------------
  // True when the request was finished here (successfully or not); false
  // when it is pending on an HTTP client or left to the host.
  bool load_request(request* rq);
  // After a local file was read: opens a zip document and mounts it.
  bool open_archive_document(request* rq);
  // Ensures a client and sends the request; without one fails it with -1.
  void start_remote(request* rq);
  void ensure_client();
  void add_request(request* rq);
  void remove_request(request* rq);
  // The requests the host kept to complete later (DV_LOAD_DELAYED) give
  // back the reference they were kept with: the pump's window has ended,
  // and no completion will come for them.
  void release_host_requests();

  bool is_on = true;
  tool::mutex lock;
  tool::string reserved;
  tool::array<tool::weak_handle<request>> requests;
  tool::handle<inet_client> client;
  // The dispatcher of the view's thread, taken when the first request is
  // attached (always on that thread).
  tool::handle<tool::async::dispatch> dispatcher;
  // The archives mounted in this view.
  tool::array<tool::handle<tool::cabinet>> cabinets;
};

}  // namespace html
