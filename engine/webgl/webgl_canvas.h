// The "webgl" behavior: an element turned into a canvas that scripts draw
// into with the WebGL interface, the owner of its GL context and of the GL
// thread every GL call of the canvas runs on.
//
// Attach succeeds in a view that offers a GL host which can make a
// context: the OpenGL back end's (sharing the window context's objects),
// or, for a window drawn any other way, one of a display without a window
// (the frames are read back the same way). The UI thread makes the
// canvas's context, starts the GL thread, which makes it current,
// initialises GLEW and reads the context's limits, and waits for that
// first exchange; no host, no context, or GLEW answering anything but 0 or
// 4 (no GLX display, as on EGL) fails the attach with nothing left
// running, and the debug output says why in words ("WebGL is not
// available: ..."). The canvas's GL memory budget is taken from the engine
// options then. Detach stops and joins the thread and deletes the context.
//
// The handover: a script member packs its converted arguments into one
// command, `run_on_gl_thread` posts it with the canvas's current content
// box size (`box_size`, measured before the lock is taken; the GL thread
// never reads the layout), and waits until the GL
// thread has made sure of the drawing buffer, emptied the deletion queue,
// run the command and stored its value. One command is outstanding at a
// time; the UI thread blocks while it runs. After the thread stopped a
// handover answers undefined at once; a command that throws answers an
// error value with the exception's text. A clear's repaint request turns
// into one refresh of the element after its command; draws request none.
//
// Errors land on the call that caused them: GL errors the canvas's own
// work leaves (the drawing buffer, the deletions, the presentation's
// read-back) are dropped before the command runs; a command's error check
// reports its first error, and whatever else GL holds when the command
// ends is recorded for getError (once per code, as WebGL's error flags),
// never thrown by a later call.
//
// The drawing buffer (`GLRenderTarget`): a framebuffer with an RGBA colour
// texture (zeroed) and a depth renderbuffer of the canvas size, made again
// before the first command after a size change; the script's recorded
// framebuffer, texture and renderbuffer bindings are bound again over it.
// A canvas that follows its content box takes, before the first layout,
// the element's used size instead, and keeps its size while even that is
// empty, so that the first commands always have a buffer.
// The buffer's sides stay within the context's limits and its bytes within
// a quarter of the memory budget (a larger canvas gets a smaller buffer,
// its proportions kept, as drawingBufferWidth and drawingBufferHeight
// tell); its storage counts in the budget.
// A replaced buffer that was drawn stays shown for one more paint. The
// first buffer sets the viewport to its size, as a surface does when a
// context is first made current on it. The
// presentation hands a flush to the GL thread, which reads the chosen
// buffer's colour back (rows turned over, RGBA to BGRA, alpha 255) into the
// buffer's bitmap when a command ran since its last reading; the UI thread
// draws that bitmap into the content box.
//
// Lost contexts: a command that holds the UI thread past the engine
// option `webgl_command_ms` (a draw whose shader loops for seconds, a
// driver building a huge shader) loses the context. The UI thread stops
// waiting, the GL thread is left to finish that command alone and then
// ends without touching GL again, and every later call answers at once
// (undefined; getError CONTEXT_LOST_WEBGL once, isContextLost true; the
// canvas shows nothing). A cancelable "webglcontextlost" goes to the
// element from the idle step; when a listener prevents its default, the
// canvas restores itself once the old thread has ended (a timer asks every
// 100 ms): a new context and thread, nothing of the old state kept, and
// "webglcontextrestored". A document has at most
// document_budget::restore_limit contexts restored. Script memory
// (uploads, readPixels, getBufferSubData) is reached only after the GL
// thread finished the work before it and under `client_lock`, which the
// UI thread takes before it gives up waiting: an abandoned command never
// reads or writes a buffer the script may since have let go.
//
// Shaders: the source a page gives is kept as written (getShaderSource),
// and compileShader compiles its translation (webgl_shader_source.h); a
// refused translation fails the compile with its own log. Sources longer
// than `webgl_shader_source_kib` are refused, and the document's budget
// (webgl_budget.h) bounds live shaders and programs and build time.
//
// Threads: members marked (GL) run only on the GL thread inside a
// command; everything else on the UI thread. Misuse: calling a script
// member from the GL thread deadlocks (the handover waits for itself).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_gl_host.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/tool/tl_value.h"
#include "engine/webgl/webgl_budget.h"
#include "engine/webgl/webgl_limits.h"
#include "engine/webgl/webgl_objects.h"

namespace dvjs {
class xcontext;
}

namespace html::behavior {
// Registers the factory of "webgl".
void init_webgl();
}  // namespace html::behavior

namespace webgl {

using GLenum_t = unsigned int;
class arguments;

class WebGL : public html::ctl {
 public:
  // One drawing buffer.
  class GLRenderTarget : public tool::resource {
   public:
    ~GLRenderTarget() override;
    // The buffer's size, and the canvas size it was made for.
    gool::geom::size_t<int> size, requested;
    bool drawn = false;
    tool::handle<WebGLFramebuffer> framebuffer;
    tool::handle<WebGLTexture> texture;
    tool::handle<WebGLRenderbuffer> renderbuffer;
    // The colour read back for painting, and the command count it was read at.
    tool::handle<gool::bitmap> image;
    uint64_t read_at = 0;
  };
  using command_fn = std::function<tool::value()>;

  WebGL();
  ~WebGL() override;

  // --- the behavior ---------------------------------------------------------------------------
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return html::CTL_IMAGE; }
  bool attach(html::view& v, html::element* e) override;
  void detach(html::view& v, html::element* e) override;
  bool get_context(html::view& v, html::element* e, tool::slice<char> type, html::script_value& out) override;
  bool invoke_drawing_callback(html::view& v, html::element* e, const drawing_callback& callback) override;
  bool get_width_attr(html::view& v, html::element* e, float& width) override;
  bool set_width_attr(html::view& v, html::element* e, float width) override;
  bool get_height_attr(html::view& v, html::element* e, float& height) override;
  bool set_height_attr(html::view& v, html::element* e, float height) override;
  void on_size(html::view& v, html::element* e) override;
  bool get_intrinsic_width(html::view& v, html::element* e, int& out) override;
  bool get_intrinsic_height(html::view& v, html::element* e, int& out) override;
  bool draw_content(html::view* v, html::element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool is_focusable(const html::element* e) const override;
  bool on_timer(html::view& v, html::element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;

  void resize(gool::geom::size_t<int> s);
  // The buffer the next paint shows: the current one when drawn, else the
  // previous one when drawn, else the current one (null before the first).
  GLRenderTarget* shown_target() const;
  bool find_member(uint64_t name, uint32_t& index, bool& is_method) const;

  // --- the GL thread --------------------------------------------------------------------------
  void run_on_gl_thread(command_fn command);
  // run_on_gl_thread and its result, which the canvas then lets go of.
  tool::value run(command_fn command);
  // Starts the GL thread and takes its first answer; false when the
  // system refused the thread (the canvas then has no context).
  bool start_gl_thread();
  tool::value stop_gl_thread();
  // (GL) The GL error check: one glGetError as undefined or an error value.
  tool::value check_gl_error();
  // (GL) The limits of the canvas's context (read when the thread started)
  // and the account of its GL memory.
  const context_limits& limits() const { return _limits; }
  memory_account& memory() const { return _queue->memory; }
  // (GL) Makes sure a drawing buffer of the canvas size exists.
  bool ensure_render_target();
  bool thread_running() const { return _thread_live; }
  deletion_queue* objects() const { return _queue.ptr(); }
  // Whether the context was lost (UI thread).
  bool context_lost() const { return _lost; }
  // (GL) Whether the UI thread gave up waiting for the running command.
  bool abandoned() const { return _abandoned.load(); }
  // The document's shared bounds (null before attach).
  document_budget* budget() const { return _budget.ptr(); }

  // --- the script members of the built groups -------------------------------------------------
  // Clearing and drawing.
  tool::value clear(uint32_t mask);
  tool::value clearColor(float r, float g, float b, float a);
  tool::value clearDepth(float d);
  tool::value clearBufferfv(uint32_t buffer, int32_t drawbuffer, tool::array<float> values);
  tool::value clearBufferiv(uint32_t buffer, int32_t drawbuffer, tool::array<int32_t> values);
  tool::value clearBufferuiv(uint32_t buffer, int32_t drawbuffer, tool::array<uint32_t> values);
  tool::value clearBufferfi(uint32_t buffer, int32_t drawbuffer, float depth, int32_t stencil);
  tool::value drawArrays(uint32_t mode, int32_t first, uint32_t count);
  tool::value drawElements(uint32_t mode, uint32_t count, uint32_t type, int64_t offset);
  tool::value drawBuffers(tool::array<uint32_t> buffers);
  tool::value finish();
  tool::value flush();
  // Buffers.
  tool::value createBuffer();
  tool::value deleteBuffer(WebGLBuffer* b);
  tool::value isBuffer(const tool::value& v);
  tool::value bindBuffer(uint32_t target, WebGLBuffer* b);
  tool::value bindBufferBase(uint32_t target, uint32_t index, WebGLBuffer* b);
  tool::value bindBufferRange(uint32_t target, uint32_t index, WebGLBuffer* b, int64_t offset, int64_t size);
  tool::value bufferData(uint32_t target, const tool::value& size_or_data, const tool::value& usage,
                         const tool::value& src_offset, const tool::value& length);
  tool::value bufferSubData(uint32_t target, uint32_t offset, const tool::value& data);
  tool::value copyBufferSubData(uint32_t read_target, uint32_t write_target, int64_t read_offset, int64_t write_offset,
                                int64_t size);
  tool::value getBufferSubData(uint32_t target, int64_t src_offset, const tool::value& dst,
                               const tool::value& dst_offset, const tool::value& length);
  tool::value getBufferParameter(uint32_t target, uint32_t pname);
  // Programs.
  tool::value createProgram();
  tool::value deleteProgram(WebGLProgram* p);
  tool::value isProgram(const tool::value& v);
  tool::value getProgramInfoLog(WebGLProgram* p);
  tool::value getProgramParameter(WebGLProgram* p, uint32_t pname);
  tool::value linkProgram(WebGLProgram* p);
  tool::value useProgram(WebGLProgram* p);
  tool::value validateProgram(WebGLProgram* p);
  // Shaders.
  tool::value deleteShader(WebGLShader* s);
  tool::value createShader(uint32_t type);
  tool::value isShader(const tool::value& v);
  tool::value attachShader(WebGLProgram* p, WebGLShader* s);
  tool::value compileShader(WebGLShader* s);
  tool::value detachShader(WebGLProgram* p, WebGLShader* s);
  tool::value getAttachedShaders(WebGLProgram* p);
  tool::value getShaderInfoLog(WebGLShader* s);
  tool::value getShaderParameter(WebGLShader* s, uint32_t pname);
  tool::value getShaderSource(WebGLShader* s);
  tool::value getShaderPrecisionFormat(uint32_t shader_type, uint32_t precision_type);
  tool::value shaderSource(WebGLShader* s, tool::string source);
  // Vertex attributes.
  tool::value bindAttribLocation(WebGLProgram* p, uint32_t index, tool::string name);
  tool::value enableVertexAttribArray(uint32_t index);
  tool::value disableVertexAttribArray(uint32_t index);
  tool::value getActiveAttrib(WebGLProgram* p, uint32_t index);
  tool::value getAttribLocation(WebGLProgram* p, tool::string name);
  tool::value getVertexAttrib(uint32_t index, uint32_t pname);
  tool::value getVertexAttribOffset(uint32_t index, uint32_t pname);
  // N components (1 to 4) of vertexAttrib1f .. vertexAttrib4f.
  tool::value vertexAttribNf(int n, uint32_t index, float x, float y, float z, float w);
  tool::value vertexAttribNfv(int n, uint32_t index, tool::array<float> values);
  tool::value vertexAttribPointer(uint32_t index, uint32_t size, uint32_t type, bool normalized, uint32_t stride,
                                  int64_t offset);
  tool::value vertexAttribIPointer(uint32_t index, uint32_t size, uint32_t type, uint32_t stride, int64_t offset);
  // Uniforms.
  tool::value getActiveUniform(WebGLProgram* p, uint32_t index);
  tool::value getUniform(WebGLProgram* p, WebGLUniformLocation* l);
  tool::value getUniformLocation(WebGLProgram* p, tool::string name);
  tool::value uniformNf(int n, WebGLUniformLocation* l, float x, float y, float z, float w);
  tool::value uniformNi(int n, WebGLUniformLocation* l, int32_t x, int32_t y, int32_t z, int32_t w);
  tool::value uniformNfv(int n, WebGLUniformLocation* l, tool::array<float> values);
  tool::value uniformNiv(int n, WebGLUniformLocation* l, tool::array<int32_t> values);
  tool::value uniformMatrixNfv(int n, WebGLUniformLocation* l, bool transpose, tool::array<float> values);
  // Rasterization and fragment state.
  tool::value colorMask(bool r, bool g, bool b, bool a);
  tool::value cullFace(uint32_t mode);
  tool::value depthFunc(uint32_t func);
  tool::value depthMask(bool flag);
  tool::value depthRange(float z_near, float z_far);
  tool::value enable(uint32_t cap);
  tool::value disable(uint32_t cap);
  tool::value isEnabled(uint32_t cap);
  tool::value frontFace(uint32_t mode);
  tool::value hint(uint32_t target, uint32_t mode);
  tool::value lineWidth(float width);
  tool::value pixelStorei(uint32_t pname, int32_t param);
  tool::value polygonOffset(float factor, float units);
  tool::value sampleCoverage(float value, bool invert);
  tool::value scissor(int32_t x, int32_t y, uint32_t width, uint32_t height);
  tool::value viewport(int32_t x, int32_t y, uint32_t width, uint32_t height);
  tool::value drawingBufferWidth();
  tool::value drawingBufferHeight();
  // Blending and stencil.
  tool::value blendColor(float r, float g, float b, float a);
  tool::value blendEquation(uint32_t mode);
  tool::value blendEquationSeparate(uint32_t rgb, uint32_t alpha);
  tool::value blendFunc(uint32_t sfactor, uint32_t dfactor);
  tool::value blendFuncSeparate(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha);
  tool::value clearStencil(uint32_t s);
  tool::value stencilFunc(uint32_t func, int32_t ref, uint32_t mask);
  tool::value stencilFuncSeparate(uint32_t face, uint32_t func, int32_t ref, uint32_t mask);
  tool::value stencilMask(uint32_t mask);
  tool::value stencilMaskSeparate(uint32_t face, uint32_t mask);
  tool::value stencilOp(uint32_t fail, uint32_t zfail, uint32_t zpass);
  tool::value stencilOpSeparate(uint32_t face, uint32_t fail, uint32_t zfail, uint32_t zpass);
  // Texture objects and parameters.
  tool::value createTexture();
  tool::value deleteTexture(WebGLTexture* t);
  tool::value isTexture(const tool::value& v);
  tool::value bindTexture(uint32_t target, WebGLTexture* t);
  tool::value activeTexture(uint32_t unit);
  tool::value generateMipmap(uint32_t target);
  tool::value getTexParameter(uint32_t target, uint32_t pname);
  tool::value texParameterf(uint32_t target, uint32_t pname, float param);
  tool::value texParameteri(uint32_t target, uint32_t pname, int32_t param);
  // Texture image upload (argument lists as the script passed them).
  tool::value texImage2D(uint32_t argc, const tool::value* argv);
  tool::value texImage3D(const arguments& a);
  tool::value texSubImage2D(const arguments& a);
  tool::value compressedTexSubImage2D(const arguments& a);
  tool::value texStorage2D(uint32_t target, int32_t levels, uint32_t internalformat, uint32_t width, uint32_t height);
  tool::value copyTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t x, int32_t y,
                             uint32_t width, uint32_t height, int32_t border);
  tool::value copyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x, int32_t y,
                                uint32_t width, uint32_t height);
  // The converted pixel buffer of a bitmap: tightly packed RGBA rows, turned
  // over and un-premultiplied as the unpack flags say.
  tool::array<uint8_t> bitmap_pixels(gool::bitmap* b) const;
  // Vertex arrays and instancing.
  tool::value createVertexArray();
  tool::value deleteVertexArray(WebGLVertexArrayObject* o);
  tool::value isVertexArray(const tool::value& v);
  tool::value bindVertexArray(WebGLVertexArrayObject* o);
  tool::value drawArraysInstanced(uint32_t mode, int32_t first, uint32_t count, uint32_t instances);
  tool::value drawElementsInstanced(uint32_t mode, uint32_t count, uint32_t type, int64_t offset, uint32_t instances);
  tool::value vertexAttribDivisor(uint32_t index, uint32_t divisor);
  // Framebuffers.
  tool::value createFramebuffer();
  tool::value deleteFramebuffer(WebGLFramebuffer* f);
  tool::value invalidateFramebuffer(uint32_t target, tool::array<uint32_t> attachments);
  tool::value isFramebuffer(const tool::value& v);
  tool::value bindFramebuffer(uint32_t target, WebGLFramebuffer* f);
  tool::value blitFramebuffer(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t dx0, uint32_t dy0,
                              uint32_t dx1, uint32_t dy1, uint32_t mask, uint32_t filter);
  tool::value checkFramebufferStatus(uint32_t target);
  tool::value framebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t rb_target, WebGLRenderbuffer* r);
  tool::value framebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t tex_target, WebGLTexture* t,
                                   int32_t level);
  tool::value framebufferTextureLayer(uint32_t target, uint32_t attachment, WebGLTexture* t, int32_t level,
                                      int32_t layer);
  tool::value getFramebufferAttachmentParameter(uint32_t target, uint32_t attachment, uint32_t pname);
  // Renderbuffers.
  tool::value createRenderbuffer();
  tool::value deleteRenderbuffer(WebGLRenderbuffer* r);
  tool::value isRenderbuffer(const tool::value& v);
  tool::value bindRenderbuffer(uint32_t target, WebGLRenderbuffer* r);
  tool::value getRenderbufferParameter(uint32_t target, uint32_t pname);
  tool::value renderbufferStorage(uint32_t target, uint32_t internalformat, uint32_t width, uint32_t height);
  tool::value renderbufferStorageMultisample(uint32_t target, uint32_t samples, uint32_t internalformat, uint32_t width,
                                             uint32_t height);
  // Transform feedback.
  tool::value createTransformFeedback();
  tool::value deleteTransformFeedback(WebGLTransformFeedback* f);
  tool::value isTransformFeedback(const tool::value& v);
  tool::value bindTransformFeedback(uint32_t target, WebGLTransformFeedback* f);
  tool::value beginTransformFeedback(uint32_t mode);
  tool::value endTransformFeedback();
  tool::value pauseTransformFeedback();
  tool::value resumeTransformFeedback();
  tool::value transformFeedbackVaryings(WebGLProgram* p, tool::array<tool::string> varyings, uint32_t mode);
  tool::value getTransformFeedbackVarying(WebGLProgram* p, uint32_t index);
  // State queries and read-back.
  tool::value getError();
  tool::value getParameter(uint32_t pname);
  tool::value getInternalformatParameter(uint32_t target, uint32_t internalformat, uint32_t pname);
  tool::value getContextAttributes();
  tool::value isContextLost();
  tool::value readPixels(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                         const tool::value& pixels);
  // Extensions.
  tool::value getSupportedExtensions();
  tool::value getExtension(tool::string name);

  // --- state (Parts' names) -------------------------------------------------------------------
  tool::weak_handle<html::element> element;
  tool::weak_handle<html::view> view;
  gool::gl_host* host = nullptr;
  void* gl_context = nullptr;
  tool::handle<GLRenderTarget> render_target;
  tool::handle<GLRenderTarget> previous_target;
  gool::geom::size_t<int> size;
  bool auto_size = false;
  bool unpack_flip_y = false;
  bool unpack_premultiply_alpha = false;
  bool repaint_requested = false;
  bool running = false;
  std::thread gl_thread;
  std::mutex command_lock;
  std::condition_variable command_signal;
  command_fn command;
  tool::value result;
  uint32_t framebuffer_target = 0;
  tool::handle<WebGLFramebuffer> bound_framebuffer;
  uint32_t renderbuffer_target = 0;
  tool::handle<WebGLRenderbuffer> bound_renderbuffer;
  uint32_t texture_target = 0;
  tool::handle<WebGLTexture> bound_texture;
  // Held while a command reaches script memory (see client_memory).
  std::mutex client_lock;

 private:
  struct member_entry {
    uint32_t index;
    bool is_method;
  };
  static void gl_thread_main(WebGL* self);
  // (GL) Reads the target's colour into its bitmap when a command ran since.
  void read_back(GLRenderTarget* t);
  // (GL) Drops the errors GL holds (the canvas's own work made them), or
  // records them for getError (a command's left-overs).
  void drop_gl_errors();
  void record_gl_errors();
  // (GL) The size of a drawing buffer for the canvas size.
  gool::geom::size_t<int> drawing_size(gool::geom::size_t<int> s) const;
  // Refuses an attach: the debug output says why.
  bool refuse_attach(html::view& v, const char* why);
  gool::geom::size_t<int> content_size() const;
  // The content box, or, before the element was laid out, its used size in
  // the view (so that commands run at a page's "ready" get a buffer of the
  // size the canvas will have).
  gool::geom::size_t<int> box_size(html::view& v, html::element* e) const;
  // The script object every context name answers (made on first use; the
  // void word when the script host could not make it).
  uint64_t script_object(dvjs::xcontext& c);

  std::unordered_map<uint64_t, member_entry> _members;
  // The script object getContext answers, made once so that every name
  // gives the same object; dropped at detach (it holds the canvas).
  html::script_value _script_object;
  tool::handle<deletion_queue> _queue;
  // The UI side's view of the thread: set at start, cleared at stop.
  bool _thread_live = false;
  // The content box size posted with the command (the GL thread's copy).
  gool::geom::size_t<int> _posted_box;
  uint64_t _commands = 0;
  int _glew = -1;
  context_limits _limits;
  // Error codes recorded for getError, each once.
  tool::array<uint32_t> _recorded;

  // --- shaders (GL) ---
  // The shader extensions the page asked for (webgl_shader_source.h).
  uint32_t _shader_extensions = 0;
  // The logs of compiles and links the canvas refused, by GL name.
  std::unordered_map<uint32_t, std::string> _shader_logs, _program_logs;
  uint64_t _source_bound = 0;

  // --- lost contexts ---
  // (UI) Makes the context and starts its thread; false with the debug
  // output's reason.
  bool make_context(html::view& v);
  // (UI) The command ran past its time: the context is lost.
  void lose_context(uint32_t waited_ms);
  // (UI) The lost event, from the idle step, and the restoring timer.
  void send_lost_event();
  bool try_restore(html::view& v);
  // (UI) Lets the GL thread go: joined when it has ended (its context
  // deleted), else left to end alone: once its command returns it deletes
  // its objects and its context itself, through the host while the host
  // stands (gool::gl_host_life), and ends.
  void release_thread();
  tool::handle<document_budget> _budget;
  bool _lost = false, _lost_told = false, _restorable = false;
  std::atomic<bool> _abandoned{false};
  // Guarded by _exit_lock: the thread ended; it must not touch the host.
  std::mutex _exit_lock;
  bool _thread_ended = false, _orphaned = false;
  uint32_t _command_ms = 0;
};

// (GL) The script memory of one command: after the work before it is
// finished, held under the canvas's client_lock; false (reach nothing)
// once the UI thread gave the command up.
class client_memory {
 public:
  explicit client_memory(WebGL* g);
  explicit operator bool() const { return _open; }

 private:
  std::unique_lock<std::mutex> _hold;
  bool _open = false;
};

// The error value of a text (a string with the error units).
tool::value error_value(const char* text);
// The error check's value for a GL error code: undefined for GL_NO_ERROR,
// else the error value naming it.
tool::value gl_error_value(GLenum_t code);

}  // namespace webgl
