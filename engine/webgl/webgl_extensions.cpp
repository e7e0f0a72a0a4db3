/*
 * Answers the script's questions about extensions: which ones the driver names, and what object
 * stands for a WebGL extension. The object comes from a table built once per process, not from the
 * driver's list, so a name can yield an object whether or not the driver lists it. A lookup turns
 * each table entry's properties into map items: numbers, functions that do nothing, or functions
 * that pass their arguments on to a canvas method. getExtension also adds the extension's flag to
 * _shader_extensions, which stays set for later calls.
 */
#include "engine/webgl/webgl_extensions.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_script.h"
#include "engine/webgl/webgl_shader_source.h"

namespace webgl {

// A null text counts as an empty one and gives an array of no items. "a  b " gives three pieces:
// "a", an empty one for the second blank, and "b"; the last blank ends "b" and leaves nothing for
// the loop.
tool::value split_extensions(const char* text) {
  tool::value r = tool::value::make_array(0);
  const char* rest = text ? text : "";
  while (*rest) {
    const char* blank = strchr(rest, ' ');
    const size_t n = blank ? size_t(blank - rest) : strlen(rest);
    r.push(tool::value(tool::utf8_to_ustring(tool::slice<char>(rest, uint32_t(n)))));
    // The extra 1 steps over the blank; without it the next round would find the same blank at
    // offset 0 and push empty pieces forever. With no blank left, n alone lands on the terminator
    // and ends the loop, where n + 1 would read past the text.
    rest += blank ? n + 1 : n;
  }
  return r;
}

namespace {

// What a property of an extension object is.
enum class member : uint8_t {
  // The one kind whose property carries a number; the kinds below all become functions.
  constant,
  // A function that answers undefined. It is told apart from the forwarding kinds so that it needs
  // no reference to the canvas.
  no_op,
  draw_arrays_instanced,
  draw_elements_instanced,
  attrib_divisor,
  create_vertex_array,
  delete_vertex_array,
  is_vertex_array,
  bind_vertex_array,
  draw_buffers,
};

// One item of an extension object. The value counts only for a constant; method() sets it to 0 and
// nothing reads it. A new kind that forwards needs its own case in forwarding(), or its function
// answers undefined.
struct property {
  std::string name;
  int32_t value;
  member kind;
};

// The name is a pointer to a string literal, so it outlives the table. An empty property list is
// valid: such an extension still gets an object, just one without items, which a script can tell
// from undefined.
struct extension {
  const char* name;
  std::vector<property> properties;
};

property constant(std::string name, int32_t v) { return property{std::move(name), v, member::constant}; }
property method(std::string name, member m) { return property{std::move(name), 0, m}; }

// Lists too long to write out are assembled first, then copied into the table by the return
// statement, so they must be complete before it.
std::vector<extension> make_table() {
  std::vector<property> astc{method("getSupportedProfiles", member::no_op)};
  // The order matters: a block's position is added to a base value to get its constant. Moving or
  // inserting a size shifts the constants of those after it.
  const char* blocks[] = {"4x4", "5x4",  "5x5",  "6x5",  "6x6",   "8x5",   "8x6",
                          "8x8", "10x5", "10x6", "10x8", "10x10", "12x10", "12x12"};
  // Position 0 (4x4) gives 0x93B0, position 1 (5x4) gives 0x93B1 and position 13 (12x12) gives
  // 0x93BD. The bound 14 has to match the length of blocks.
  for (int i = 0; i < 14; ++i)
    astc.push_back(constant(std::string("COMPRESSED_RGBA_ASTC_") + blocks[i] + "_KHR", 0x93B0 + i));
  // The sRGB formats use the same order from another base: 12x12 is 0x93D0 + 13 = 0x93DD.
  for (int i = 0; i < 14; ++i)
    astc.push_back(constant(std::string("COMPRESSED_SRGB8_ALPHA8_ASTC_") + blocks[i] + "_KHR", 0x93D0 + i));
  std::vector<property> draw_buffers;
  // The name and the value grow together: i = 15 gives COLOR_ATTACHMENT15_WEBGL with 0x8CEF, and
  // in the loop below DRAW_BUFFER15_WEBGL with 0x8834.
  for (int i = 0; i < 16; ++i)
    draw_buffers.push_back(constant("COLOR_ATTACHMENT" + std::to_string(i) + "_WEBGL", 0x8CE0 + i));
  for (int i = 0; i < 16; ++i)
    draw_buffers.push_back(constant("DRAW_BUFFER" + std::to_string(i) + "_WEBGL", 0x8825 + i));
  draw_buffers.push_back(constant("MAX_COLOR_ATTACHMENTS_WEBGL", 0x8CDF));
  draw_buffers.push_back(constant("MAX_DRAW_BUFFERS_WEBGL", 0x8824));
  draw_buffers.push_back(method("drawBuffersWEBGL", member::draw_buffers));
  std::vector<property> timer{
      constant("QUERY_COUNTER_BITS_EXT", 0x8864), constant("CURRENT_QUERY_EXT", 0x8865),
      constant("QUERY_RESULT_EXT", 0x8866),       constant("QUERY_RESULT_AVAILABLE_EXT", 0x8867),
      constant("TIME_ELAPSED_EXT", 0x88BF),       constant("TIMESTAMP_EXT", 0x8E28),
      constant("GPU_DISJOINT_EXT", 0x8FBB)};
  // The query methods are present so that a script can call them, but createQueryEXT, like the
  // others, answers undefined and measures nothing.
  for (const char* m : {"createQueryEXT", "deleteQueryEXT", "isQueryEXT", "beginQueryEXT", "endQueryEXT",
                        "queryCounterEXT", "getQueryEXT", "getQueryObjectEXT"})
    timer.push_back(method(m, member::no_op));
  return {
      {"ANGLE_instanced_arrays",
       {constant("VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE", 0x88FE),
        method("drawArraysInstancedANGLE", member::draw_arrays_instanced),
        method("drawElementsInstancedANGLE", member::draw_elements_instanced),
        method("vertexAttribDivisorANGLE", member::attrib_divisor)}},
      {"EXT_blend_minmax", {constant("MIN_EXT", 0x8007), constant("MAX_EXT", 0x8008)}},
      {"EXT_color_buffer_float", {}},
      {"EXT_color_buffer_half_float",
       {constant("RGBA16F_EXT", 0x881A), constant("RGB16F_EXT", 0x881B),
        constant("FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE_EXT", 0x8211), constant("UNSIGNED_NORMALIZED_EXT", 0x8C17)}},
      {"EXT_disjoint_timer_query", timer},
      {"EXT_frag_depth", {}},
      {"EXT_sRGB",
       {constant("SRGB_EXT", 0x8C40), constant("SRGB_ALPHA_EXT", 0x8C42), constant("SRGB8_ALPHA8_EXT", 0x8C43),
        constant("FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING_EXT", 0x8210)}},
      {"EXT_shader_texture_lod", {}},
      {"EXT_texture_filter_anisotropic",
       {constant("MAX_TEXTURE_MAX_ANISOTROPY_EXT", 0x84FF), constant("TEXTURE_MAX_ANISOTROPY_EXT", 0x84FE)}},
      {"OES_element_index_uint", {}},
      {"OES_standard_derivatives", {constant("FRAGMENT_SHADER_DERIVATIVE_HINT_OES", 0x8B8B)}},
      {"OES_texture_float", {}},
      {"OES_texture_float_linear", {}},
      {"OES_texture_half_float", {constant("HALF_FLOAT_OES", 0x8D61)}},
      {"OES_texture_half_float_linear", {}},
      {"OES_vertex_array_object",
       {constant("VERTEX_ARRAY_BINDING_OES", 0x85B5), method("createVertexArrayOES", member::create_vertex_array),
        method("deleteVertexArrayOES", member::delete_vertex_array),
        method("isVertexArrayOES", member::is_vertex_array), method("bindVertexArrayOES", member::bind_vertex_array)}},
      {"WEBGL_color_buffer_float",
       {constant("RGBA32F_EXT", 0x8814), constant("RGB32F_EXT", 0x8815),
        constant("FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE_EXT", 0x8211), constant("UNSIGNED_NORMALIZED_EXT", 0x8C17)}},
      {"WEBGL_compressed_texture_astc", astc},
      {"WEBGL_compressed_texture_atc",
       {constant("COMPRESSED_RGB_ATC_WEBGL", 0x8C92), constant("COMPRESSED_RGBA_ATC_EXPLICIT_ALPHA_WEBGL", 0x8C93),
        constant("COMPRESSED_RGBA_ATC_INTERPOLATED_ALPHA_WEBGL", 0x87EE)}},
      {"WEBGL_compressed_texture_etc",
       {constant("COMPRESSED_R11_EAC", 0x9270), constant("COMPRESSED_SIGNED_R11_EAC", 0x9271),
        constant("COMPRESSED_RG11_EAC", 0x9272), constant("COMPRESSED_SIGNED_RG11_EAC", 0x9273),
        constant("COMPRESSED_RGB8_ETC2", 0x9274), constant("COMPRESSED_RGBA8_ETC2_EAC", 0x9278),
        constant("COMPRESSED_SRGB8_ETC2", 0x9275), constant("COMPRESSED_SRGB8_ALPHA8_ETC2_EAC", 0x9279),
        constant("COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2", 0x9276),
        constant("COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2", 0x9277)}},
      {"WEBGL_compressed_texture_etc1", {constant("COMPRESSED_RGB_ETC1_WEBGL", 0x8D64)}},
      {"WEBGL_compressed_texture_pvrtc",
       {constant("COMPRESSED_RGB_PVRTC_4BPPV1_IMG", 0x8C00), constant("COMPRESSED_RGBA_PVRTC_4BPPV1_IMG", 0x8C02),
        constant("COMPRESSED_RGB_PVRTC_2BPPV1_IMG", 0x8C01), constant("COMPRESSED_RGBA_PVRTC_2BPPV1_IMG", 0x8C03)}},
      {"WEBGL_compressed_texture_s3tc",
       {constant("COMPRESSED_RGB_S3TC_DXT1_EXT", 0x83F0), constant("COMPRESSED_RGBA_S3TC_DXT1_EXT", 0x83F1),
        constant("COMPRESSED_RGBA_S3TC_DXT3_EXT", 0x83F2), constant("COMPRESSED_RGBA_S3TC_DXT5_EXT", 0x83F3)}},
      {"WEBGL_compressed_texture_s3tc_srgb",
       {constant("COMPRESSED_SRGB_S3TC_DXT1_EXT", 0x8C4C), constant("COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT", 0x8C4D),
        constant("COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT", 0x8C4E),
        constant("COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT", 0x8C4F)}},
      {"WEBGL_debug_renderer_info",
       {constant("UNMASKED_VENDOR_WEBGL", 0x9245), constant("UNMASKED_RENDERER_WEBGL", 0x9246)}},
      {"WEBGL_debug_shaders", {method("getTranslatedShaderSource", member::no_op)}},
      {"WEBGL_depth_texture", {constant("UNSIGNED_INT_24_8_WEBGL", 0x84FA)}},
      {"WEBGL_draw_buffers", draw_buffers},
      {"WEBGL_lose_context", {method("loseContext", member::no_op), method("restoreContext", member::no_op)}},
  };
}

// The first call builds the table, and the language makes that initialisation happen once even if
// threads race for it. Later calls share the same constant table, so references to its entries
// stay valid while the process runs normally.
const std::vector<extension>& table() {
  static const std::vector<extension> t = make_table();
  return t;
}

// The forwarding callable of a method: the arguments the call passed,
// missing ones as the adapter's defaults (0, null, undefined, no list).
tool::value forwarding(member m, const tool::handle<WebGL>& g) {
  // The lambda copies both the kind and the handle, so the function works on its own after the
  // extension object is gone.
  return tool::native_function::make([m, g](uint32_t argc, const tool::value* argv) -> tool::value {
    const arguments a(*g, argc, argv);
    switch (m) {
      case member::draw_arrays_instanced: return g->drawArraysInstanced(a.u(0), a.i(1), a.u(2), a.u(3));
      // The fourth argument, the byte offset into the index buffer, is read as 64 bits, while the
      // counts and enums around it are read as 32-bit values.
      case member::draw_elements_instanced: return g->drawElementsInstanced(a.u(0), a.u(1), a.u(2), a.i64(3), a.u(4));
      case member::attrib_divisor: return g->vertexAttribDivisor(a.u(0), a.u(1));
      case member::create_vertex_array: return g->createVertexArray();
      case member::delete_vertex_array: return g->deleteVertexArray(a.object<WebGLVertexArrayObject>(0));
      // Passes the value on unconverted, unlike delete and bind, which ask for a vertex array
      // object.
      case member::is_vertex_array: return g->isVertexArray(a.any(0));
      case member::bind_vertex_array: return g->bindVertexArray(a.object<WebGLVertexArrayObject>(0));
      case member::draw_buffers: return g->drawBuffers(unsigned_list_of(a.any(0)));
      // Reached by no current caller: extension_object deals with constants and no-ops itself
      // before it comes here.
      default: return tool::value();
    }
  });
}

}  // namespace

tool::value extension_object(WebGL* g, const tool::string& name) {
  for (const extension& e : table()) {
    // Lengths are compared first, so memcmp stays inside both strings and a prefix does not match:
    // OES_texture_float (17 bytes) is passed over when the script asks for
    // OES_texture_float_linear (24 bytes).
    if (strlen(e.name) != size_t(name.length()) || memcmp(e.name, name.c_str(), size_t(name.length())) != 0) continue;
    tool::value r = tool::value::make_map();
    // A temporary strong reference that each forwarding function copies. It goes away on return,
    // so an object made of constants and no-ops alone does not keep the canvas alive.
    const tool::handle<WebGL> hold(g);
    for (const property& p : e.properties) {
      tool::value v;
      if (p.kind == member::constant)
        v = tool::value(int(p.value));
      else if (p.kind == member::no_op)
        v = tool::native_function::make([](uint32_t, const tool::value*) { return tool::value(); });
      else
        v = forwarding(p.kind, hold);
      r.set_item(tool::value(tool::utf8_to_ustring(tool::make_slice(p.name.c_str()))), v);
    }
    return r;
  }
  // Undefined is also the signal getExtension tests to tell an unknown name from an extension
  // without properties.
  return tool::value();
}

tool::value WebGL::getSupportedExtensions() {
  // GL hands out unsigned bytes, hence the cast. If it answers null, the script gets an empty
  // list.
  return run([] { return split_extensions(reinterpret_cast<const char*>(gl_api().GetString(GL_EXTENSIONS))); });
}

tool::value WebGL::getExtension(tool::string name) {
  // The name is captured by value, so the lambda does not depend on the caller's parameter.
  return run([name, this] {
    // The flags are only ever added here, after the table has accepted the name. An unknown name
    // leaves them as they were, and asking twice for the same extension changes nothing.
    tool::value r = extension_object(this, name);
    // a shader extension's #extension line counts from now on
    if (!r.is_undefined()) _shader_extensions |= shader_extension_of(std::string_view(name.c_str(), name.length()));
    return r;
  });
}

}  // namespace webgl
