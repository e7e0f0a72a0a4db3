// tool::process: a child program run through libuv, with its standard
// input, output and error connected to pipes.
//
// The child's output arrives as text at on_stdout and on_stderr (decoded
// from UTF-8; a character whose bytes straddle two reads is delivered whole
// with the later one), text for its input goes in with send, and the end
// arrives at on_terminated - after everything the child wrote before it
// exited has been delivered. The callbacks are empty virtual operations for
// a subclass to override.
//
// A process is an entity of the asynchronous dispatcher (tl_async_io.h): its
// libuv callbacks run in the owning thread's drain. No shell is involved:
// the program is looked up on the PATH and gets its arguments as they are.
// The child inherits the host's environment and working folder, but never
// the host's own standard handles.
#pragma once

#include <uv.h>

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

class process : public async::entity {
 public:
  explicit process(async::dispatch* owner);
  ~process() override;

  // Kills the running child (signal 9); its exit then closes the pipes.
  void stop() override { kill(); }
  // Any of the four handles is still active.
  bool is_active() override;
  // All four handles have closed.
  bool is_dead() override { return _open_handles == 0; }

  // Text the child wrote to its standard output / standard error.
  virtual void on_stdout(slice<char16_t> text) {}
  virtual void on_stderr(slice<char16_t> text) {}
  // A write to the child's standard input completed: 0, or a negative
  // libuv code.
  virtual void on_stdin_written(int32_t status) {}
  // The child has ended (or could not start) and its handles are closing:
  // the exit status, or the negative libuv code of a failed start.
  virtual void on_terminated(int32_t status) {}

  // Starts `program` with `arguments`; `detached` makes the child the leader
  // of a process group of its own. False when the program cannot be started
  // (on_terminated has then received libuv's code) or the calling thread has
  // no dispatcher.
  bool start(const ustring& program, slice<ustring> arguments, bool detached);
  // Writes the text, as UTF-8, to the child's standard input. False while a
  // previous write is in flight, and when the write cannot start (its bytes
  // are dropped, so later writes work); completion arrives at
  // on_stdin_written.
  bool send(slice<char16_t> text);
  // Closes the handles (once) and reports on_terminated; answers whether
  // anything is still active.
  bool close_all();
  // Kills the child with signal 9; false when nothing is running.
  bool kill();

  // The exit status, or the negative libuv code of a failed start.
  int32_t status() const { return _status; }

 private:
  friend struct process_callbacks;

  // One of the two output pipes with the bytes of a character cut off at
  // the end of the last read.
  struct output {
    uv_pipe_t pipe;
    array<unsigned char> buffer;
    array<unsigned char> pending;
    bool ended = false;  // end of stream or a read error
    bool started = false;
    bool delivered = false;  // some text went out already
  };
  void deliver(output& out, slice<unsigned char> bytes, bool last);
  void drain_after_exit(output& out);
  void closed_one() { --_open_handles; }

  uv_process_t _process;
  uv_process_options_t _options;
  uv_stdio_container_t _stdio[3];
  array<string> _argument_texts;
  array<char*> _argv;
  output _stdout;
  output _stderr;
  uv_pipe_t _stdin;
  uv_write_t _stdin_request;
  int32_t _open_handles = 0;
  bool _closing = false;
  bool _spawned = false;
  int32_t _status = 0;
  array<unsigned char> _stdin_bytes;
};

}  // namespace tool
