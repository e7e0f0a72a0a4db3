// The OpenGL entry points of the WebGL canvas, loaded at first use rather
// than linked, so that a program whose windows never draw with OpenGL never
// loads libGL.
//
// gl_api() loads "libGL.so.1" and "libGLEW.so.2.2" once per process and
// binds the OpenGL 1.1 functions below from the system library (slots
// without their "gl" prefix: `api.Clear` is glClear); `ok` tells whether
// both libraries were found and every 1.1 function bound. Safe to call
// from any thread; the first call loads.
//
// glew_init() runs GLEW's initialisation on the calling thread, which must
// have a current context, and then copies GLEW's function pointers into
// the slots of the later functions; its answer is glewInit's. On an EGL
// context GLEW loads every GL entry point and then answers 4 (it finds no
// GLX display), which the canvas takes as success. A slot GLEW left empty
// stays null, and the methods that need it answer "GL_INVALID_OPERATION"
// without calling it. Calls run under one process-wide lock, as GLEW's pointers
// are process-wide.
#pragma once

#include <GL/glew.h>

// clang-format off
#define WEBGL_GL11_FUNCTIONS(F)                                                                               \
  F(BindTexture) F(Clear) F(ClearColor) F(ClearDepth) F(DeleteTextures) F(DrawArrays) F(DrawElements)       \
  F(Finish) F(Flush) F(GenTextures) F(GetError) F(GetIntegerv) F(GetFloatv) F(IsTexture) F(PixelStorei)     \
  F(ReadPixels) F(TexImage2D) F(Viewport) F(GetString) F(Enable) F(Disable) F(Scissor)                    \
  F(BlendFunc) F(ClearStencil) F(StencilFunc) F(StencilMask) F(StencilOp) F(ColorMask) F(CullFace)          \
  F(DepthFunc) F(DepthMask) F(IsEnabled) F(FrontFace) F(Hint) F(LineWidth) F(PolygonOffset)                 \
  F(GetTexParameteriv) F(TexParameterf) F(TexParameteri) F(TexSubImage2D) F(CopyTexImage2D)                 \
  F(CopyTexSubImage2D) F(GetBooleanv) F(GetTexLevelParameteriv)

#define WEBGL_GLEW_FUNCTIONS(F)                                                                               \
  F(GenFramebuffers) F(BindFramebuffer) F(DeleteFramebuffers) F(CheckFramebufferStatus)                     \
  F(FramebufferRenderbuffer) F(FramebufferTexture) F(GenRenderbuffers) F(BindRenderbuffer)                  \
  F(DeleteRenderbuffers) F(RenderbufferStorage) F(DeleteTransformFeedbacks) F(DeleteVertexArrays)           \
  F(GenBuffers) F(DeleteBuffers) F(IsBuffer) F(BindBuffer) F(BindBufferBase) F(BindBufferRange)             \
  F(BufferData) F(BufferSubData) F(CopyBufferSubData) F(GetBufferSubData) F(GetBufferParameteriv)           \
  F(CreateProgram) F(DeleteProgram) F(IsProgram) F(GetProgramInfoLog) F(GetProgramiv) F(LinkProgram)        \
  F(UseProgram) F(ValidateProgram)                                                                          \
  F(CreateShader) F(DeleteShader) F(IsShader) F(AttachShader) F(CompileShader) F(DetachShader)              \
  F(GetAttachedShaders) F(GetShaderInfoLog) F(GetShaderiv) F(GetShaderSource) F(GetShaderPrecisionFormat)   \
  F(ShaderSource)                                                                                           \
  F(BindAttribLocation) F(EnableVertexAttribArray) F(DisableVertexAttribArray) F(GetActiveAttrib)           \
  F(GetAttribLocation) F(GetVertexAttribiv) F(GetVertexAttribfv) F(GetVertexAttribPointerv)                 \
  F(VertexAttrib1f) F(VertexAttrib2f) F(VertexAttrib3f) F(VertexAttrib4f) F(VertexAttrib1fv)               \
  F(VertexAttrib2fv) F(VertexAttrib3fv) F(VertexAttrib4fv) F(VertexAttribPointer) F(VertexAttribIPointer)   \
  F(GetActiveUniform) F(GetUniformfv) F(GetUniformLocation)                                                 \
  F(Uniform1f) F(Uniform2f) F(Uniform3f) F(Uniform4f) F(Uniform1i) F(Uniform2i) F(Uniform3i) F(Uniform4i)   \
  F(Uniform1fv) F(Uniform2fv) F(Uniform3fv) F(Uniform4fv) F(Uniform1iv) F(Uniform2iv) F(Uniform3iv)         \
  F(Uniform4iv) F(UniformMatrix2fv) F(UniformMatrix3fv) F(UniformMatrix4fv)                                 \
  F(ClearBufferfv) F(ClearBufferiv) F(ClearBufferuiv) F(ClearBufferfi) F(DrawBuffers)                       \
  F(BlendColor) F(BlendEquation) F(BlendEquationSeparate) F(BlendFuncSeparate) F(StencilFuncSeparate)       \
  F(StencilMaskSeparate) F(StencilOpSeparate) F(DepthRangef) F(SampleCoverage) F(ActiveTexture)             \
  F(GenerateMipmap) F(TexImage3D) F(TexStorage2D) F(CompressedTexSubImage2D) F(ClearTexImage)               \
  F(ClearTexSubImage) F(IsFramebuffer) F(BlitFramebuffer) F(FramebufferTexture2D)                          \
  F(FramebufferTextureLayer) F(GetFramebufferAttachmentParameteriv) F(InvalidateFramebuffer)                \
  F(IsRenderbuffer) F(GetRenderbufferParameteriv) F(RenderbufferStorageMultisample) F(GenVertexArrays)      \
  F(IsVertexArray) F(BindVertexArray) F(DrawArraysInstanced) F(DrawElementsInstanced)                      \
  F(VertexAttribDivisor) F(GenTransformFeedbacks) F(IsTransformFeedback) F(BindTransformFeedback)           \
  F(BeginTransformFeedback) F(EndTransformFeedback) F(PauseTransformFeedback) F(ResumeTransformFeedback)    \
  F(TransformFeedbackVaryings) F(GetTransformFeedbackVarying) F(GetInternalformativ) F(ReadnPixels)      \
  F(TexSubImage3D)
// clang-format on

namespace webgl {

struct gl_functions {
#define WEBGL_GL11_SLOT(name) decltype(&::gl##name) name = nullptr;
#define WEBGL_GLEW_SLOT(name) decltype(__glew##name) name = nullptr;
  WEBGL_GL11_FUNCTIONS(WEBGL_GL11_SLOT)
  WEBGL_GLEW_FUNCTIONS(WEBGL_GLEW_SLOT)
#undef WEBGL_GL11_SLOT
#undef WEBGL_GLEW_SLOT
  bool ok = false;
};

gl_functions& gl_api();
// glewInit's answer (GLEW_OK is 0); -1 when the libraries did not load.
int glew_init();

}  // namespace webgl
