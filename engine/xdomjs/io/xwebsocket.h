// The script class "WebSocket": a ws:// or wss:// client whose connection
// (http::websocket_connection) raises "open", "message", "error" and
// "close" on its script object's "on" properties.
//
// The native object holds its script object and the creating context from
// construction until "close" has been raised, so an open WebSocket keeps
// working when no script refers to it. Messages sent before "open" are
// held and go out, in order, once the handshake has completed. "close"
// sends a close frame (the script's code and reason when they are valid,
// else 1000) before the connection ends. A failure met while the
// constructor runs is raised after it has returned, so that handlers set
// right after "new" hear it. Runs on the UI thread only.
#pragma once

#include "engine/html/events/html_event_target.h"
#include "engine/http/http_websocket.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

class websocket : public http::websocket_connection, public html::event_target {
 public:
  websocket(tool::async::dispatch* d, JSContext* ctx, JSValueConst object);
  ~websocket() override;

  bool get_expando(html::script_context*, html::script_value&) override { return false; }
  bool get_interface(tool::slice<char> name, void** out) override;

  // "readyState": 0 connecting, 1 open, 2 closing, 3 closed.
  int ready_state() const;
  // "bufferedAmount": the bytes of the write in progress.
  uint32_t bytes_being_written() const { return uint32_t(data_to_write.size()); }
  // Sends one text or binary message, or holds it until "open".
  void send_message(tool::array<unsigned char> payload, int opcode);
  // The script's "close": a close frame, then the end of the connection.
  void close_by_script(int code, const tool::string& reason);
  // Lets go of the script object without touching it (its finalizer runs).
  void forget_object();

  void on_open() override;
  void on_text_message(tool::slice<char16_t> text) override;
  void on_binary_message(tool::slice<unsigned char> bytes) override;
  void on_close() override;
  void on_error_message(tool::slice<char> text) override;

  // Raises the event on the script object: "on" + name, with the data.
  void raise(const char16_t* name, const tool::value& data);

  hvalue script_object;
  hcontext context;
  // Messages sent before "open", with their opcodes.
  tool::array<tool::array<unsigned char>> held;
  tool::array<int> held_opcodes;
  // Failures met while the constructor ran, raised after it returned.
  bool constructing = false;
  tool::array<tool::string> deferred_errors;
};

// Registers "WebSocket" on the context's global object.
void register_websocket_class(JSContext* ctx);

}  // namespace dvjs
