// The script class "WebSocket": a ws:// or wss:// client whose connection
// (http::websocket_connection) raises "open", "message", "error" and
// "close" on its script object's "on" properties.
//
// The native object holds its script object and the creating context from
// construction until "close" has been raised, so an open WebSocket keeps
// working when no script refers to it. Messages sent before "open" are
// held and go out, in order, once the handshake has completed. "close"
// sends a close frame (the script's code and reason when they are valid,
// else 1000) before the connection ends. Runs on the UI thread only.
//
// Every event is a task of the dispatcher (tool::async::dispatch::
// queue_task), raised in the order the connection met it: a burst of
// messages reaches the script one message per turn of the thread's loop,
// with input and paints between, never as one long run. So a failure met
// while the constructor runs is raised after it has returned, and handlers
// set right after "new" hear it. "readyState" follows the events raised:
// 1 from "open", 2 from the script's "close" and while the "close" event
// runs, 3 after it; messages still queued when the script closes are
// dropped. Deliveries
// waiting past max_undelivered (or max_undelivered_bytes) pause reading
// until half of them have run: a peer that sends faster than the handlers
// take is held back by the connection, not kept in memory.
#pragma once

#include <functional>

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

  // "readyState": 0 connecting, 1 open, 2 closing, 3 closed, as the events
  // raised so far tell it.
  int ready_state() const { return script_state; }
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

  static constexpr int max_undelivered = 256;
  static constexpr size_t max_undelivered_bytes = size_t(4) << 20;

  hvalue script_object;
  hcontext context;
  // Messages sent before "open", with their opcodes.
  tool::array<tool::array<unsigned char>> held;
  tool::array<int> held_opcodes;
  // What "readyState" answers.
  int script_state = 0;
  // Events queued and not raised yet, and the bytes of their data.
  int undelivered = 0;
  size_t undelivered_bytes = 0;

 private:
  // Queues the event's task: `step` runs in it, then the reading paused
  // for deliveries piling up resumes once they are down to half.
  void deliver(size_t bytes, std::function<void(websocket*)> step);
};

// Registers "WebSocket" on the context's global object.
void register_websocket_class(JSContext* ctx);

}  // namespace dvjs
