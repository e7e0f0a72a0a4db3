#include "engine/tool/tl_process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "engine/tool/tl_sigpipe_guard.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

// The libuv callbacks, with access to the process's members.
struct process_callbacks {
  static process* of(const void* handle) {
    return static_cast<process*>(static_cast<const uv_handle_t*>(handle)->data);
  }
  static process::output& output_of(process* p, uv_stream_t* s) {
    return reinterpret_cast<uv_pipe_t*>(s) == &p->_stdout.pipe ? p->_stdout : p->_stderr;
  }
  static void on_alloc(uv_handle_t* h, size_t suggested, uv_buf_t* buf) {
    process* p = of(h);
    process::output& out = output_of(p, reinterpret_cast<uv_stream_t*>(h));
    out.buffer.size(int(tool::min<size_t>(suggested, 0x10000)));
    *buf = uv_buf_init(reinterpret_cast<char*>(out.buffer.head()), unsigned(out.buffer.size()));
  }
  static void on_read(uv_stream_t* s, ssize_t n, const uv_buf_t* buf) {
    process* p = of(s);
    process::output& out = output_of(p, s);
    if (n > 0) {
      p->deliver(out, slice<unsigned char>(out.buffer.head(), uint32_t(tool::min<ssize_t>(n, out.buffer.size()))),
                 false);
    } else if (n < 0) {
      out.ended = true;
      uv_read_stop(s);
      p->deliver(out, slice<unsigned char>(), true);
    }
    out.buffer.clear();
  }
  static void on_exit(uv_process_t* h, int64_t exit_status, int term_signal) {
    process* p = of(h);
    p->_status = int32_t(uint32_t(uint64_t(exit_status)));
    // What the child wrote before it ended is in the pipes already: read it
    // to the end before they close.
    p->drain_after_exit(p->_stdout);
    p->drain_after_exit(p->_stderr);
    p->close_all();
  }
  static void on_written(uv_write_t* req, int status) {
    process* p = static_cast<process*>(req->data);
    p->_stdin_bytes.clear();
    p->on_stdin_written(status);
  }
  static void on_closed(uv_handle_t* h) { of(h)->closed_one(); }
};

process::process(async::dispatch* owner) : entity(owner) {
  tool::clear(&_process);
  tool::clear(&_options);
  tool::clear(&_stdio);
  tool::clear(&_stdout.pipe);
  tool::clear(&_stderr.pipe);
  tool::clear(&_stdin);
  tool::clear(&_stdin_request);
  uv_disable_stdio_inheritance();
}

process::~process() { TOOL_ASSERT(is_dead()); }

bool process::is_active() {
  auto active = [](void* h) {
    return static_cast<uv_handle_t*>(h)->data && uv_is_active(static_cast<uv_handle_t*>(h));
  };
  return active(&_process) || active(&_stdout.pipe) || active(&_stderr.pipe) || active(&_stdin);
}

bool process::start(const ustring& program, slice<ustring> arguments, bool detached) {
  if (_open_handles || _closing) return false;  // one child per object
  _argument_texts.clear();
  _argument_texts.push(to_utf8(program));
  for (const ustring& a : arguments) _argument_texts.push(to_utf8(a));
  _argv.clear();
  for (string& s : _argument_texts) _argv.push(const_cast<char*>(s.c_str()));
  _argv.push(nullptr);

  async::dispatch* d = async::dispatch::current();
  if (!d) return false;
  uv_loop_t* loop = d->loop();

  uv_pipe_init(loop, &_stdout.pipe, 0);
  uv_pipe_init(loop, &_stderr.pipe, 0);
  uv_pipe_init(loop, &_stdin, 0);
  _stdout.pipe.data = _stderr.pipe.data = _stdin.data = _process.data = this;
  _open_handles = 4;

  _stdio[0].flags = uv_stdio_flags(UV_CREATE_PIPE | UV_READABLE_PIPE);
  _stdio[0].data.stream = reinterpret_cast<uv_stream_t*>(&_stdin);
  _stdio[1].flags = uv_stdio_flags(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
  _stdio[1].data.stream = reinterpret_cast<uv_stream_t*>(&_stdout.pipe);
  _stdio[2].flags = uv_stdio_flags(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
  _stdio[2].data.stream = reinterpret_cast<uv_stream_t*>(&_stderr.pipe);
  _options.exit_cb = &process_callbacks::on_exit;
  _options.file = _argv[0];
  _options.args = _argv.head();
  _options.env = nullptr;
  _options.cwd = nullptr;
  _options.flags = UV_PROCESS_WINDOWS_HIDE | (detached ? UV_PROCESS_DETACHED : 0);
  _options.stdio_count = 3;
  _options.stdio = _stdio;

  int r = uv_spawn(loop, &_process, &_options);
  if (r >= 0) {
    _spawned = true;
    r = uv_read_start(reinterpret_cast<uv_stream_t*>(&_stdout.pipe), &process_callbacks::on_alloc,
                      &process_callbacks::on_read);
    if (r >= 0)
      r = uv_read_start(reinterpret_cast<uv_stream_t*>(&_stderr.pipe), &process_callbacks::on_alloc,
                        &process_callbacks::on_read);
  }
  if (r < 0) {
    kill();
    _status = r;
    close_all();
    return false;
  }
  _stdout.started = _stderr.started = true;
  return true;
}

bool process::send(slice<char16_t> text) {
  if (_stdin_bytes.size() || !_open_handles || _closing) return false;
  const string utf8 = to_utf8(text);
  _stdin_bytes = slice<unsigned char>(utf8);
  if (!_stdin_bytes.size()) return true;  // nothing to write
  uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(_stdin_bytes.head()), unsigned(_stdin_bytes.size()));
  _stdin_request.data = this;
  // a child that has ended (or closed its input) fails the write with
  // UV_EPIPE at on_stdin_written, not the host with SIGPIPE
  const sigpipe_guard quiet;
  if (uv_write(&_stdin_request, reinterpret_cast<uv_stream_t*>(&_stdin), &buf, 1, &process_callbacks::on_written) < 0) {
    _stdin_bytes.clear();
    return false;
  }
  return true;
}

bool process::kill() {
  if (!_spawned || !_process.data || !uv_is_active(reinterpret_cast<uv_handle_t*>(&_process))) return false;
  return uv_process_kill(&_process, SIGKILL) == 0;
}

bool process::close_all() {
  if (!_closing) {
    _closing = true;
    // Bytes of a character still pending at the end are delivered as they
    // are (the decoder marks them malformed).
    if (_stdout.started && !_stdout.ended) deliver(_stdout, slice<unsigned char>(), true);
    if (_stderr.started && !_stderr.ended) deliver(_stderr, slice<unsigned char>(), true);
    for (void* h : {static_cast<void*>(&_stdout.pipe), static_cast<void*>(&_stderr.pipe), static_cast<void*>(&_stdin),
                    static_cast<void*>(&_process)}) {
      uv_handle_t* handle = static_cast<uv_handle_t*>(h);
      if (handle->data) uv_close(handle, &process_callbacks::on_closed);
    }
  }
  on_terminated(_status);
  return is_active();
}

void process::deliver(output& out, slice<unsigned char> bytes, bool last) {
  if (bytes.length) out.pending.push(bytes.start, bytes.length);
  const slice<unsigned char> all = out.pending;
  const uint32_t n = last ? all.length : utf8_complete_length(all);
  if (!n) return;
  array<char16_t> units;
  utf8_to_utf16(all(0, int(n)), units);
  out.pending.remove(0, int(n));
  slice<char16_t> text = units;
  // A byte-order mark is dropped only at the start of the stream: further
  // on it is a character of the text.
  if (!out.delivered && text.length && text.start[0] == 0xFEFF) text = text(1u);
  if (!text.length) return;
  out.delivered = true;
  if (&out == &_stdout)
    on_stdout(text);
  else
    on_stderr(text);
}

void process::drain_after_exit(output& out) {
  if (!out.started || out.ended || !out.pipe.data) return;
  uv_os_fd_t fd;
  if (uv_fileno(reinterpret_cast<uv_handle_t*>(&out.pipe), &fd) != 0) return;
  unsigned char chunk[0x10000];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      deliver(out, slice<unsigned char>(chunk, uint32_t(n)), false);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // the end of the stream, or nothing more for now (EAGAIN)
  }
  uv_read_stop(reinterpret_cast<uv_stream_t*>(&out.pipe));
}

}  // namespace tool
