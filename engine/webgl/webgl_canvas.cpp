#include "engine/webgl/webgl_canvas.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_script.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xcontext.h"
#include "platform/base/pl_thread.h"

namespace html::behavior {

namespace {

class webgl_ctl_factory : public ctl_factory {
 public:
  webgl_ctl_factory() : ctl_factory("webgl") {}
  ctl* create(element*) override { return new webgl::WebGL(); }
};

ctl_factory* webgl_factory = nullptr;

}  // namespace

void init_webgl() {
  webgl_factory = new webgl_ctl_factory();
  ctl_factory::add(webgl_factory);
}

}  // namespace html::behavior

namespace webgl {

namespace {

// The marker a result holds while its command is outstanding; no command
// answers it.
constexpr uint32_t pending_units = 0xAFED;
tool::value pending_marker() { return tool::value::make_raw(tool::value::t_null, pending_units, 0); }

bool is_pending(const tool::value& v) { return v.type() == tool::value::t_null && v.units() == pending_units; }

bool empty_size(gool::geom::size_t<int> s) { return s.x <= 0 || s.y <= 0; }

// The element timer that asks whether a lost context can be restored.
constexpr uint32_t restore_timer_id = 0x574C5253;

}  // namespace

tool::value error_value(const char* text) { return tool::value::make_string(text); }

WebGL::GLRenderTarget::~GLRenderTarget() {
  texture = nullptr;
  renderbuffer = nullptr;
  framebuffer = nullptr;
}

WebGL::WebGL() : html::ctl(0x70), _queue(new deletion_queue()) {
  const dravin::om::passport* p = asset_get_passport();
  for (uint32_t i = 0; i < p->n_methods; ++i) _members[p->methods[i].name] = member_entry{i, true};
  for (uint32_t i = 0; i < p->n_properties; ++i) _members.emplace(p->properties[i].name, member_entry{i, false});
}

WebGL::~WebGL() {
  // a canvas never attached, or one whose detach did not run, still owns
  // its thread; the last reference may be the thread's own
  if (gl_thread.joinable() && gl_thread.get_id() == std::this_thread::get_id()) {
    gl_thread.detach();
  } else if (gl_thread.joinable()) {
    if (_lost) {
      release_thread();
    } else {
      stop_gl_thread();
      gl_thread.join();
    }
  }
}

tool::string WebGL::get_behavior_name() const { return tool::string("webgl"); }

gool::geom::size_t<int> WebGL::content_size() const {
  html::element* e = element.ptr();
  if (!e || !e->ldata) return gool::geom::size_t<int>();
  return e->ldata->dim;
}

gool::geom::size_t<int> WebGL::box_size(html::view& v, html::element* e) const {
  gool::geom::size_t<int> box = content_size();
  if (empty_size(box) && e) {
    const gool::geom::size_t<int> container = v.get_client_size();
    box = gool::geom::size_t<int>(e->used_width(&v, container), e->used_height(&v, container));
  }
  return box;
}

bool WebGL::refuse_attach(html::view& v, const char* why) {
  const tool::ustring text(tool::string::format("WebGL is not available: %s.\n", why));
  v.debug_output(html::DEBUG_MARKUP, 1, text.chars());
  return false;
}

bool WebGL::attach(html::view& v, html::element* e) {
  gool::gl_host* h = v.get_gl_host();
  tool::string why;
  if (!h) return refuse_attach(v, "the window's graphics back end makes no GL contexts");
  if (!h->available(&why)) return refuse_attach(v, why.c_str());
  view = &v;
  element = e;
  int w = 0, ht = 0;
  if (e->get_attr_or_style(tool::make_slice("width"), w)) {
    size.x = w;
    auto_size = false;
  } else {
    size.x = 300;
    auto_size = true;
  }
  if (e->get_attr_or_style(tool::make_slice("height"), ht)) {
    size.y = ht;
    auto_size = false;
  } else {
    size.y = 150;
    auto_size = true;
  }
  const gool::geom::size_t<int> box = box_size(v, e);
  if (empty_size(size)) size = box;
  if (empty_size(size)) size = gool::geom::size_t<int>(300, 150);
  host = h;
  _budget = document_budget::of(e->get_document());
  if (!_budget) _budget = new document_budget();
  if (!make_context(v)) return false;
  return html::ctl::attach(v, e);
}

bool WebGL::make_context(html::view& v) {
  gool::gl_host* h = host;
  tool::string why;
  gl_context = host->create_shared_context();
  if (!gl_context) {
    host = nullptr;
    if (h->available(&why)) why = "the GL driver made no context";
    return refuse_attach(v, why.c_str());
  }
  _queue->memory.set_budget(uint64_t(html::options().webgl_memory_mib.load()) << 20);
  _queue->budget = _budget;
  _source_bound = uint64_t(html::options().webgl_shader_source_kib.load()) << 10;
  _command_ms = html::options().webgl_command_ms.load();
  if (!start_gl_thread()) {
    host->delete_shared_context(gl_context);
    gl_context = nullptr;
    host = nullptr;
    return refuse_attach(v, "the system refused the GL thread");
  }
  // GLEW needs the context current: the thread initialises it first
  if (_glew != GLEW_OK && _glew != GLEW_ERROR_NO_GLX_DISPLAY) {
    stop_gl_thread();
    gl_thread.join();
    host->delete_shared_context(gl_context);
    gl_context = nullptr;
    host = nullptr;
    if (_glew < 0) return refuse_attach(v, "the OpenGL libraries (libGL.so.1, libGLEW.so.2.2) could not be loaded");
    return refuse_attach(v, tool::string::format("GLEW could not set up OpenGL (glewInit answered %d)", _glew).c_str());
  }
  return true;
}

void WebGL::detach(html::view& v, html::element* e) {
  v.kill_element_timer(e, restore_timer_id, 0, html::INTERNAL_TIMER);
  _restorable = false;
  if (_lost && gl_thread.joinable()) {
    release_thread();
  } else if (gool::gl_host* h = v.get_gl_host(); h && gl_thread.joinable()) {
    stop_gl_thread();
    gl_thread.join();
    h->delete_shared_context(gl_context);
    gl_context = nullptr;
  }
  _script_object.clear();
  html::ctl::detach(v, e);
}

uint64_t WebGL::script_object(dvjs::xcontext& c) {
  if (_script_object.is_void()) {
    JSValue obj = dvjs::asset_to_js(c, as_asset());
    if (!JS_IsObject(obj)) {
      JS_FreeValue(c, obj);
      return html::script_value::void_word;
    }
    _script_object.set(uint64_t(obj));
  }
  return _script_object.word();
}

bool WebGL::get_context(html::view&, html::element* e, tool::slice<char> type, html::script_value& out) {
  if (type != tool::make_slice("webgl") && type != tool::make_slice("webgl2")) return false;
  html::document* d = e ? e->get_document() : nullptr;
  if (!d || !d->script_context.get()) return false;
  dvjs::xcontext c(d);
  const uint64_t word = script_object(c);
  if (word == html::script_value::void_word) return false;
  out.set(uint64_t(JS_DupValue(c, JSValue(word))));
  return true;
}

void WebGL::release_thread() {
  std::lock_guard<std::mutex> g(_exit_lock);
  if (_thread_ended) {
    gl_thread.join();
    if (host && gl_context) host->delete_shared_context(gl_context);
  } else {
    // the driver still runs the abandoned command: the thread ends alone
    // once it returns, deleting its objects and its context itself
    _orphaned = true;
    gl_thread.detach();
  }
  gl_context = nullptr;
}

void WebGL::lose_context(uint32_t waited_ms) {
  {
    // a command inside script memory ends its access first
    std::lock_guard<std::mutex> g(client_lock);
    _abandoned = true;
  }
  _thread_live = false;
  _lost = true;
  _lost_told = false;
  _restorable = _budget && _budget->count_loss();
  {
    std::lock_guard<std::mutex> g(command_lock);
    result = tool::value();
  }
  if (html::view* v = view.ptr()) {
    const tool::ustring text(
        tool::string::format("WebGL context lost: a GL command held the window %u ms, past the %u ms one may take.\n",
                             waited_ms, _command_ms));
    v->debug_output(html::DEBUG_MARKUP, 1, text.chars());
    tool::handle<WebGL> self(this);
    v->post_functor([self] { self->send_lost_event(); });
  }
}

void WebGL::send_lost_event() {
  html::view* v = view.ptr();
  html::element* e = element.ptr();
  if (!v || !e || !_lost) return;
  const tool::handle<html::element> hold(e);
  html::event_behavior lost(e, tool::ustring(u"webglcontextlost").chars());
  lost.cancelable = true;
  lost.set_bubbles(false);
  v->send_event(lost);
  // the page asks for its context back by preventing the default
  if (lost.is_default_prevented() && _restorable && element.ptr() == e)
    v->set_element_timer(e, 100, restore_timer_id, 0, html::INTERNAL_TIMER);
}

bool WebGL::on_timer(html::view& v, html::element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  if (timer_id != restore_timer_id || id_high != 0 || timer_kind != html::INTERNAL_TIMER || e != element.ptr())
    return false;
  return !try_restore(v);
}

bool WebGL::try_restore(html::view& v) {
  if (!_lost || !_restorable) return true;
  {
    std::lock_guard<std::mutex> g(_exit_lock);
    if (!_thread_ended) return false;
  }
  release_thread();
  // nothing of the old context stays: its objects belong to its queue,
  // which no longer converts them
  render_target = nullptr;
  previous_target = nullptr;
  bound_framebuffer = nullptr;
  bound_renderbuffer = nullptr;
  bound_texture = nullptr;
  framebuffer_target = renderbuffer_target = texture_target = 0;
  unpack_flip_y = unpack_premultiply_alpha = false;
  _recorded.clear();
  _shader_extensions = 0;
  _shader_logs.clear();
  _program_logs.clear();
  _commands = 0;
  _queue = new deletion_queue();
  _abandoned = false;
  _thread_ended = _orphaned = false;
  running = false;
  command = nullptr;
  _restorable = false;
  gool::gl_host* h = v.get_gl_host();
  if (!h || h != host) return true;
  if (!make_context(v)) return true;
  _lost = false;
  html::element* e = element.ptr();
  if (!e) return true;
  const tool::handle<html::element> hold(e);
  html::event_behavior restored(e, tool::ustring(u"webglcontextrestored").chars());
  restored.set_bubbles(false);
  v.send_event(restored);
  if (html::element* el = element.ptr()) el->refresh(&v);
  return true;
}

bool WebGL::invoke_drawing_callback(html::view& v, html::element* e, const drawing_callback& callback) {
  html::document* d = e ? e->get_document() : nullptr;
  if (!d || !d->script_context.get()) return false;
  dvjs::xcontext c(d);
  const uint64_t word = script_object(c);
  if (word != html::script_value::void_word && callback(word))
    if (html::element* el = element.ptr()) el->refresh(&v);
  return true;
}

bool WebGL::get_width_attr(html::view&, html::element*, float& out) {
  out = float(size.x);
  return true;
}

bool WebGL::set_width_attr(html::view&, html::element*, float w) {
  auto_size = false;
  resize(gool::geom::size_t<int>(int(w), size.y));
  return true;
}

bool WebGL::get_height_attr(html::view&, html::element*, float& out) {
  out = float(size.y);
  return true;
}

bool WebGL::set_height_attr(html::view&, html::element*, float h) {
  auto_size = false;
  resize(gool::geom::size_t<int>(size.x, int(h)));
  return true;
}

void WebGL::on_size(html::view&, html::element*) {
  if (auto_size) resize(content_size());
}

bool WebGL::get_intrinsic_width(html::view& v, html::element*, int& out) {
  out = int(v.to_pixels(float(size.x), 0).x);
  return true;
}

bool WebGL::get_intrinsic_height(html::view& v, html::element*, int& out) {
  out = int(v.to_pixels(0, float(size.y)).y);
  return true;
}

bool WebGL::is_focusable(const html::element* e) const {
  return e && !e->attributes.exists(html::symbol_v(html::ATTR_DISABLED));
}

void WebGL::resize(gool::geom::size_t<int> s) { size = empty_size(s) ? gool::geom::size_t<int>(300, 150) : s; }

bool WebGL::find_member(uint64_t name, uint32_t& index, bool& is_method) const {
  auto it = _members.find(name);
  if (it == _members.end()) return false;
  index = it->second.index;
  is_method = it->second.is_method;
  return true;
}

// --- the handover ------------------------------------------------------------------------------

void WebGL::run_on_gl_thread(command_fn c) {
  if (!_thread_live) {
    result = tool::value();
    return;
  }
  // measured before the lock: measuring may lay the element out
  html::view* v = view.ptr();
  const gool::geom::size_t<int> box = v ? box_size(*v, element.ptr()) : content_size();
  {
    std::unique_lock<std::mutex> g(command_lock);
    result = pending_marker();
    command = std::move(c);
    _posted_box = box;
  }
  command_signal.notify_one();
  const auto started = std::chrono::steady_clock::now();
  bool answered = true;
  {
    std::unique_lock<std::mutex> g(command_lock);
    const auto done = [this] { return !is_pending(result); };
    if (_command_ms)
      answered = command_signal.wait_for(g, std::chrono::milliseconds(_command_ms), done);
    else
      command_signal.wait(g, done);
  }
  if (!answered) {
    lose_context(uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
    return;
  }
  if (repaint_requested) {
    html::element* e = element.ptr();
    if (v && e) {
      v->refresh_area(e, gool::geom::rect_t<int>());
      repaint_requested = false;
    }
  }
}

tool::value WebGL::run(command_fn c) {
  run_on_gl_thread(std::move(c));
  // taken, not copied: a result holding the canvas (an extension's
  // methods) must not keep it alive from inside
  tool::value r = result;
  result = tool::value();
  return r;
}

bool WebGL::start_gl_thread() {
  {
    std::lock_guard<std::mutex> g(command_lock);
    result = pending_marker();
  }
  if (!platform::start_thread(gl_thread, [this] { gl_thread_main(this); })) {
    result = tool::value();
    return false;
  }
  _thread_live = true;
  // the first exchange: the thread makes the context current and
  // initialises GLEW before it takes commands
  std::unique_lock<std::mutex> g(command_lock);
  command_signal.wait(g, [this] { return !is_pending(result); });
  _glew = result.get_int(-1);
  result = tool::value();
  return true;
}

tool::value WebGL::stop_gl_thread() {
  if (!_thread_live) return tool::value();
  tool::value r = run([this] {
    running = false;
    return tool::value(true);
  });
  _thread_live = false;
  return r;
}

void WebGL::gl_thread_main(WebGL* self) {
  tool::handle<WebGL> hold(self);
  // what the thread lets go of itself when the canvas leaves it to end
  // alone: the canvas forgets its context then, and its host may go
  gool::gl_host* const own_host = self->host;
  void* const own_context = self->gl_context;
  const std::shared_ptr<gool::gl_host_life> host_life = own_host->life();
  self->host->make_current(self->gl_context);
  self->_queue->set_owner(std::this_thread::get_id());
  const int glew = glew_init();
  if (glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) self->_limits.read();
  {
    std::lock_guard<std::mutex> g(self->command_lock);
    self->running = true;
    self->result = tool::value(glew);
  }
  self->command_signal.notify_one();
  while (hold && self->running) {
    // the command runs outside the lock: the UI thread may stop waiting
    command_fn run;
    {
      std::unique_lock<std::mutex> g(self->command_lock);
      self->command_signal.wait(g, [self] { return bool(self->command); });
      run = std::move(self->command);
      self->command = nullptr;
    }
    self->ensure_render_target();
    self->_queue->drain();
    self->drop_gl_errors();
    ++self->_commands;
    tool::value r;
    try {
      r = run();
    } catch (const std::exception& e) {
      r = error_value(e.what());
    } catch (...) {
      r = error_value("GL command failed");
    }
    self->record_gl_errors();
    if (is_pending(r)) r = tool::value();
    // an abandoned command's value reaches no one, and the thread touches
    // GL no more: its context is lost
    if (self->_abandoned) break;
    {
      std::lock_guard<std::mutex> g(self->command_lock);
      // moved, not copied: a copy left here would let go of what it holds
      // (an extension object's methods hold the canvas) on this thread,
      // after the UI thread went on
      self->result = std::move(r);
    }
    self->command_signal.notify_one();
  }
  std::lock_guard<std::mutex> g(self->_exit_lock);
  if (!self->_orphaned) {
    // what the script still holds is deleted with the context
    self->_queue->close();
    self->host->make_current(nullptr);
  } else {
    // left to end alone: the objects and the context go now, through the
    // host while it stands (when the host went first, the context stays
    // with the process)
    host_life->while_standing([&] {
      self->_queue->close();
      own_host->make_current(nullptr);
      own_host->delete_shared_context(own_context);
    });
  }
  self->_thread_ended = true;
}

client_memory::client_memory(WebGL* g) {
  // the work before this command (a draw that runs for seconds) ends
  // before script memory is touched, not while the UI thread waits on it
  gl_api().Finish();
  _hold = std::unique_lock<std::mutex>(g->client_lock);
  _open = !g->abandoned();
}

tool::value gl_error_value(GLenum_t e) {
  switch (e) {
    case GL_NO_ERROR: return tool::value();
    case GL_INVALID_ENUM: return error_value("GL_INVALID_ENUM");
    case GL_INVALID_VALUE: return error_value("GL_INVALID_VALUE");
    case GL_INVALID_OPERATION: return error_value("GL_INVALID_OPERATION");
    case GL_STACK_OVERFLOW: return error_value("GL_STACK_OVERFLOW");
    case GL_STACK_UNDERFLOW: return error_value("GL_STACK_UNDERFLOW");
    case GL_OUT_OF_MEMORY: return error_value("GL_OUT_OF_MEMORY");
    case GL_INVALID_FRAMEBUFFER_OPERATION: return error_value("GL_INVALID_FRAMEBUFFER_OPERATION");
    default: {
      char text[48];
      snprintf(text, sizeof text, "unknown GL error %x", unsigned(e));
      return error_value(text);
    }
  }
}

tool::value WebGL::check_gl_error() { return gl_error_value(gl_api().GetError()); }

namespace {

// GL keeps one flag per error code: a few reads empty it.
constexpr int error_reads = 16;

}  // namespace

void WebGL::drop_gl_errors() {
  gl_functions& gl = gl_api();
  for (int i = 0; i < error_reads && gl.GetError() != GL_NO_ERROR; ++i) {
  }
}

void WebGL::record_gl_errors() {
  gl_functions& gl = gl_api();
  for (int i = 0; i < error_reads; ++i) {
    const GLenum e = gl.GetError();
    if (e == GL_NO_ERROR) return;
    bool known = false;
    for (uint32_t r : _recorded) known = known || r == e;
    if (!known) _recorded.push(e);
  }
}

// --- the drawing buffer ------------------------------------------------------------------------

gool::geom::size_t<int> WebGL::drawing_size(gool::geom::size_t<int> s) const {
  // one factor for both sides keeps the proportions: the larger side within
  // the limits, then colour and depth (4 bytes a pixel each) within a
  // quarter of the budget
  const double side = _limits.max_drawing_side(), w = s.x, h = s.y;
  double f = 1;
  if (w > side) f = side / w;
  if (h * f > side) f = side / h;
  const double cap = double(_queue->memory.budget()) / 4, bytes = w * f * h * f * 8;
  if (bytes > cap) f *= std::sqrt(cap / bytes);
  const int64_t fw = int64_t(w * f), fh = int64_t(h * f);
  return gool::geom::size_t<int>(int(fw > 0 ? fw : 1), int(fh > 0 ? fh : 1));
}

bool WebGL::ensure_render_target() {
  if (render_target && render_target->requested == size) return true;
  // an empty box (no layout yet) keeps the canvas's size
  if (auto_size && !empty_size(_posted_box)) {
    size = _posted_box;
    if (render_target && render_target->requested == size) return true;
  }
  if (empty_size(size)) return false;
  gl_functions& gl = gl_api();
  if (!gl.GenFramebuffers || !gl.FramebufferTexture) return false;
  const gool::geom::size_t<int> made = drawing_size(size);
  tool::handle<WebGLFramebuffer> fb(new WebGLFramebuffer(_queue, 0));
  GLuint name = 0;
  gl.GenFramebuffers(1, &name);
  fb->name = int32_t(name);
  gl.BindFramebuffer(GL_FRAMEBUFFER, name);

  tool::handle<WebGLTexture> tex(new WebGLTexture(_queue, 0));
  gl.GenTextures(1, &name);
  tex->name = int32_t(name);
  gl.BindTexture(GL_TEXTURE_2D, name);
  {
    // the storage starts zeroed: an upload of zeros from client memory, with
    // the unpack state the script may have changed set aside
    GLint unpack_buffer = 0, row_length = 0, skip_rows = 0, skip_pixels = 0, alignment = 4;
    gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
    gl.GetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    gl.GetIntegerv(GL_UNPACK_SKIP_ROWS, &skip_rows);
    gl.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &skip_pixels);
    gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    if (unpack_buffer) gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // calloc's pages are zero without being touched
    void* zeros = calloc(size_t(made.x) * size_t(made.y), 4);
    if (zeros) gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, made.x, made.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
    free(zeros);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (unpack_buffer) gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpack_buffer));
  }

  tool::handle<WebGLRenderbuffer> rb(new WebGLRenderbuffer(_queue, 0));
  gl.GenRenderbuffers(1, &name);
  rb->name = int32_t(name);
  gl.BindRenderbuffer(GL_RENDERBUFFER, name);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, made.x, made.y);

  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, GLuint(rb->name));
  gl.FramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLuint(tex->name), 0);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;

  const uint64_t plane = uint64_t(made.x) * uint64_t(made.y) * 4;
  _queue->memory.hold(object_kind::texture, uint32_t(tex->name), 0, plane);
  _queue->memory.hold(object_kind::renderbuffer, uint32_t(rb->name), 0, plane);
  tool::handle<GLRenderTarget> t(new GLRenderTarget());
  t->size = made;
  t->requested = size;
  t->framebuffer = fb;
  t->texture = tex;
  t->renderbuffer = rb;
  if (render_target && render_target->drawn) previous_target = render_target;
  // GL gives a context the size of the surface it is first made current
  // on as its viewport; the canvas's context has no surface, and its first
  // drawing buffer stands for it (later sizes leave the viewport alone, as
  // a window's do)
  if (!render_target) gl.Viewport(0, 0, made.x, made.y);
  render_target = t;

  if (framebuffer_target == GL_FRAMEBUFFER && bound_framebuffer)
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(bound_framebuffer->name));
  if (texture_target == GL_TEXTURE_2D) gl.BindTexture(GL_TEXTURE_2D, bound_texture ? GLuint(bound_texture->name) : 0);
  if (renderbuffer_target == GL_RENDERBUFFER)
    gl.BindRenderbuffer(GL_RENDERBUFFER, bound_renderbuffer ? GLuint(bound_renderbuffer->name) : 0);
  return true;
}

void WebGL::read_back(GLRenderTarget* t) {
  if (!t || !t->framebuffer || t->read_at == _commands) return;
  gl_functions& gl = gl_api();
  const int w = t->size.x, h = t->size.y;
  if (!t->image || t->image->dimension() != t->size) t->image = new gool::bitmap(t->size, false, true);
  GLint read_fb = 0, pack_buffer = 0, alignment = 4, row_length = 0, skip_rows = 0, skip_pixels = 0;
  gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
  gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
  gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  gl.GetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
  gl.GetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
  gl.GetIntegerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(t->framebuffer->name));
  if (pack_buffer) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_PACK_SKIP_ROWS, 0);
  gl.PixelStorei(GL_PACK_SKIP_PIXELS, 0);
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  gl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, row_length);
  gl.PixelStorei(GL_PACK_SKIP_ROWS, skip_rows);
  gl.PixelStorei(GL_PACK_SKIP_PIXELS, skip_pixels);
  if (pack_buffer) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pack_buffer));
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fb));
  // GL rows run bottom up; the shown image is opaque
  tool::writable_slice<uint8_t> out = t->image->get_blob();
  if (out.length < rgba.size()) return;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = &rgba[size_t(h - 1 - y) * size_t(w) * 4];
    uint8_t* dst = out.start + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, src += 4, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 255;
    }
  }
  t->read_at = _commands;
}

WebGL::GLRenderTarget* WebGL::shown_target() const {
  if (render_target && render_target->drawn) return render_target;
  if (previous_target && previous_target->drawn) return previous_target;
  return render_target;
}

bool WebGL::draw_content(html::view*, html::element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  // a lost context shows nothing (its buffers may still be the abandoned
  // command's)
  if (_lost) return false;
  tool::handle<GLRenderTarget> chosen(shown_target());
  if (!chosen) return false;
  previous_target = render_target;
  run_on_gl_thread([this, chosen] {
    if (_abandoned) return tool::value();
    // the flush is no script work: the next paint reads only after one,
    // and what GL says of it is no script's error
    --_commands;
    gl_api().Flush();
    read_back(chosen);
    drop_gl_errors();
    return tool::value();
  });
  if (_lost || !gx || !chosen->image) return false;
  const gool::geom::size_t<int> box = e && e->ldata ? e->ldata->dim : chosen->size;
  gx->draw_image_blended(chosen->image, gool::rectf(float(at.x), float(at.y), float(at.x + box.x), float(at.y + box.y)),
                         gool::recti(0, 0, chosen->size.x, chosen->size.y), 255);
  return false;
}

}  // namespace webgl
