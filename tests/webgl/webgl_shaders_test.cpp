// Shaders as pages write them and as attackers write them. The translation
// of WebGL's shading language for a desktop context is checked row by row
// without GL; on Mesa, WebGL 1 sources without a version line (which a
// desktop context reads as GLSL 1.10, where `precision` is a syntax error)
// and WebGL 2 sources of the common forms compile, link and draw the
// pixels they compute, and the bounds (source size, live shaders and
// programs, build time, the time one command may take) refuse with WebGL's
// errors or lose the context, which the page can have restored.
// GLEW first: it must come before any GL header
#include "engine/webgl/webgl_gl_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/html/base/html_engine_options.h"
#include "engine/webgl/webgl_shader_source.h"
#include "tests/webgl/webgl_page.h"

namespace {

using namespace webgl_test;

// --- the translation, without GL ---------------------------------------------------------------

TEST(WebGLShaderSource, TranslatesWhatPagesWriteAndRefusesWhatWebGLForbids) {
  // The text in expected also chooses the check: one that begins "ERROR:" means the source must be
  // refused with exactly that log, and other text is a prefix the translation must begin with.
  struct row {
    const char* source;
    // A set of SHADER_EXT_ bits for the extensions the page has asked for. With 0, `#extension ...
    // : require` is refused, while `: enable` is blanked out and the source still passes.
    uint32_t extensions;
    // the translated text's start, or the refusal's log
    const char* expected;
  };
  // 257 characters is one past the 256 a GLSL ES 1.00 token may have here. The same name passes
  // under #version 300 es, which long_300 shows. These strings must outlive the loop below,
  // because the rows hold their c_str() pointers.
  const std::string long_name(257, 'a');
  const std::string long_source = "void " + long_name + "() {}";
  const std::string long_300 = "#version 300 es\nvoid " + long_name + "() {}";
  // The log quotes the first 64 characters of a token that is too long, not the whole name, so the
  // expected text cuts it the same way.
  const std::string long_log = "ERROR: 0:1: '" + long_name.substr(0, 64) + "' : token is longer than 256 characters\n";
  // The 300 open parentheses stand in a row, so the nesting passes the limit of 256 although the
  // brackets balance and the expression would otherwise be valid.
  const std::string deep = "void main() { float a = " + std::string(300, '(') + "1.0" + std::string(300, ')') + "; }";
  const row rows[] = {
      // no version: GLSL ES 1.00, the page's lines kept
      {"precision mediump float;\nvoid main() {}", 0, "#version 100\n#line 1\nprecision mediump float;\n"},
      {"#version 100\nprecision mediump float;", 0, "#version 100\nprecision mediump float;"},
      {"  \n#version 300 es\nin vec2 p;", 0, "  \n#version 300 es\nin vec2 p;"},
      {"#version 330\nvoid main() {}", 0,
       "ERROR: 0:1: 'version' : WebGL shaders are GLSL ES 1.00 or 3.00 (#version 100 or #version 300 es)\n"},
      // comments become blanks, any character inside them
      {"// caf\xc3\xa9\nvoid main() { /* \xe2\x82\xac\n */ }", 0,
       "#version 100\n#line 1\n        \nvoid main() {       \n    }"},
      {"void main() { float caf\xc3\xa9; }", 0, "ERROR: 0:1: '\\xc3' : character outside GLSL ES's source set\n"},
      {"void main() {}\n/* open", 0, "ERROR: 0:2: '/*' : comment is not closed\n"},
      {"void main() { float s = \"x\"; }", 0, "ERROR: 0:1: '\"' : character outside GLSL ES's source set\n"},
      // reserved names and token lengths
      {"uniform float webgl_x;", 0, "ERROR: 0:1: 'webgl_x' : names beginning webgl_ or _webgl_ are reserved\n"},
      {"\n#define _webgl_y 1.0", 0, "ERROR: 0:2: '_webgl_y' : names beginning webgl_ or _webgl_ are reserved\n"},
      {long_source.c_str(), 0, long_log.c_str()},
      {long_300.c_str(), 0, "#version 300 es\nvoid "},
      {deep.c_str(), 0, "ERROR: 0:1: '(' : nested deeper than 256 levels\n"},
      // the WebGL 1 shader extensions count once the page asked for them
      {"#extension GL_OES_standard_derivatives : require\n", 0,
       "ERROR: 0:1: 'GL_OES_standard_derivatives' : extension is not enabled "
       "(getExtension(\"OES_standard_derivatives\") comes first)\n"},
      {"#extension GL_EXT_frag_depth : enable\nvoid main() {}", 0, "#version 100\n#line 1\n            "},
      {"#extension GL_EXT_frag_depth : enable\n", webgl::SHADER_EXT_FRAG_DEPTH,
       "#version 100\n#line 1\n#extension GL_EXT_frag_depth : enable\n"},
      {"#extension GL_EXT_draw_buffers : require\n", webgl::SHADER_EXT_DRAW_BUFFERS,
       "#version 100\n#line 1\n#extension GL_EXT_draw_buffers : require\n"},
      // GLSL ES 1.00 loops
      {"void main() { for (int i = 0; i < 4; i++) {} for (lowp float f = 1.0; f >= 0.0; f -= 0.5) {} }", 0,
       "#version 100\n#line 1\nvoid main() { for"},
      {"#define N 8\nvoid main() { for (int i = N; i > 0; --i) {} }", 0, "#version 100\n#line 1\n#define N 8\n"},
      {"void main() {\n int i = 0;\n while (i < 3) i++; }", 0,
       "ERROR: 0:3: 'while' : GLSL ES 1.00 shaders in WebGL take only for loops\n"},
      {"void main() { do {} while (false); }", 0,
       "ERROR: 0:1: 'do' : GLSL ES 1.00 shaders in WebGL take only for loops\n"},
      {"uniform int n;\nvoid main() { for (int i = 0; i < n; i++) {} }", 0,
       "ERROR: 0:2: 'n' : a loop bound may not name a uniform, attribute or varying (GLSL ES 1.00 loops)\n"},
      {"void main() { int i; for (i = 0; i < 4; i++) {} }", 0,
       "ERROR: 0:1: 'for' : the loop's index must be declared, compared and stepped in the for statement "
       "(GLSL ES 1.00 loops)\n"},
      {"void main() { for (int i = 0; i < 4; i *= 2) {} }", 0,
       "ERROR: 0:1: 'for' : the loop's index must be declared, compared and stepped in the for statement "
       "(GLSL ES 1.00 loops)\n"},
      // WebGL 2 loops are free
      {"#version 300 es\nuniform int n;\nvoid main() { int i = 0; while (i < n) i++; }", 0, "#version 300 es\n"},
  };
  // The rows share no state, so a new one can go anywhere in the table.
  for (const row& r : rows) {
    // The translation is a plain call that needs no context, so this test has no NEED_GL and also
    // runs where EGL gives none.
    const webgl::translated_shader t = webgl::translate_shader(r.source, r.extensions);
    const std::string expected = r.expected;
    // Searching backwards from position 0 can match only at position 0, so this is a test for a
    // prefix. A translated text that merely contained "ERROR:" further on would not be taken for a
    // refusal.
    if (expected.rfind("ERROR:", 0) == 0) {
      EXPECT_FALSE(t.ok) << r.source;
      // The log is compared whole, with its line number and closing newline, because this is the
      // text getShaderInfoLog hands to the page.
      EXPECT_EQ(t.log, expected) << r.source;
    } else {
      // The log is part of the failure message, so a source refused by mistake says why.
      EXPECT_TRUE(t.ok) << r.source << "\n" << t.log;
      // Only the start is compared, so a row vouches for no more than the text it lists. If the
      // translation is shorter than that, substr gives what there is and the comparison fails
      // instead of throwing.
      EXPECT_EQ(t.text.substr(0, expected.size()), expected) << r.source;
    }
  }
}

// --- common forms on Mesa ----------------------------------------------------------------------

constexpr const char* draw_helpers = R"(
  function built(vs, fs) {
    const p = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error('compile: ' + gl.getShaderInfoLog(s));
      gl.attachShader(p, s);
    }
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error('link: ' + gl.getProgramInfoLog(p));
    gl.useProgram(p);
    return p;
  }
  var kept = [];
  // a quad over the whole buffer at attribute 0, its texture coordinates at 1
  function quad() {
    const b = gl.createBuffer(); kept.push(b);
    gl.bindBuffer(gl.ARRAY_BUFFER, b);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1,-1,0,0, 1,-1,1,0, -1,1,0,1, 1,1,1,1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }
  // the colour at a point of the drawing buffer, as "r,g,b,a"
  function at(x, y) {
    const px = new Uint8Array(4);
    gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
    return Array.from(px).join(',');
  }
  function run(f) { try { return f(); } catch (e) { return e.message; } }
)";

// Each row draws quad() over the 64x48 buffer and compares bytes worked out from the shader. In
// the textured row the 2x2 texels meet at x = 32 and y = 24, so (2, 2), (60, 2), (2, 44) and (60,
// 44) fall in four different texels. In the derivative row dFdx of gl_FragCoord.x is 1, and 0.5 *
// 255 = 127.5 is stored as 128.
TEST(WebGLShaders, CommonFormsOfWebGL1And2CompileAndDrawTheirPixels) {
  // The macro skips by returning from the function it stands in, so it belongs in the test body
  // itself and before the first use of a context.
  NEED_GL();
  struct row {
    const char* what;
    const char* script;
    const char* expected;
  };
  // quad() feeds attributes 0 and 1, so the locations must agree with it. The textured row calls
  // bindAttribLocation after built() has linked and therefore links again, since a binding takes
  // effect at the next link. The WebGL 2 row fixes them with layout(location). Its uniform block
  // needs no binding call: a block starts at binding point 0, where bindBufferBase puts the
  // buffer.
  const row rows[] = {
      {"a textured quad, WebGL 1 as pages write it (no version line)", R"(
        const p = built('attribute vec2 pos; attribute vec2 uv; varying vec2 v;' +
                        'void main() { v = uv; gl_Position = vec4(pos, 0.0, 1.0); }',
                        'precision mediump float;\n// the texture, sampled\nvarying vec2 v; uniform sampler2D tex;' +
                        'void main() { gl_FragColor = texture2D(tex, v); }');
        gl.bindAttribLocation(p, 0, 'pos'); gl.bindAttribLocation(p, 1, 'uv'); gl.linkProgram(p); gl.useProgram(p);
        const t = gl.createTexture(); kept.push(t);
        gl.bindTexture(gl.TEXTURE_2D, t);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                      new Uint8Array([255,0,0,255, 0,255,0,255, 0,0,255,255, 255,255,255,255]));
        gl.uniform1i(gl.getUniformLocation(p, 'tex'), 0);
        quad();
        return [at(2, 2), at(60, 2), at(2, 44), at(60, 44)].join(' ')
      )",
       "255,0,0,255 0,255,0,255 0,0,255,255 255,255,255,255"},
      {"lighting with varyings and uniforms, a loop of constant bound", R"(
        const p = built('attribute vec2 pos; varying vec3 normal;' +
                        'void main() { normal = vec3(0.0, 0.0, 1.0); gl_Position = vec4(pos, 0.0, 1.0); }',
                        '#define LIGHTS 2\nprecision highp float; varying vec3 normal;' +
                        'uniform vec3 dirs[LIGHTS]; uniform vec3 colour; uniform float ambient;' +
                        'void main() { float lit = ambient;' +
                        '  for (int i = 0; i < LIGHTS; ++i) lit += max(dot(normalize(normal), dirs[i]), 0.0);' +
                        '  gl_FragColor = vec4(colour * lit, 1.0); }');
        gl.uniform3fv(gl.getUniformLocation(p, 'dirs'), [0, 0, 1, 0, 0.6, 0.8]);
        gl.uniform3f(gl.getUniformLocation(p, 'colour'), 0.2, 0.4, 0.1);
        gl.uniform1f(gl.getUniformLocation(p, 'ambient'), 0.2);
        quad();
        return at(30, 20)
      )",
       // (0.2, 0.4, 0.1) * (0.2 + 1 + 0.8)
       "102,204,51,255"},
      {"an extension the page asked for", R"(
        gl.getExtension('OES_standard_derivatives');
        built('attribute vec2 pos; void main() { gl_Position = vec4(pos, 0.0, 1.0); }',
              '#extension GL_OES_standard_derivatives : enable\nprecision mediump float;' +
              'void main() { gl_FragColor = vec4(dFdx(gl_FragCoord.x) * 0.5, dFdy(gl_FragCoord.y), 0.0, 1.0); }');
        quad();
        return at(10, 10)
      )",
       "128,255,0,255"},
      {"WebGL 2: in and out, layout qualifiers, a uniform block", R"(
        const p = built('#version 300 es\nlayout(location = 0) in vec2 pos; layout(location = 1) in vec2 uv;' +
                        'out vec2 v; void main() { v = uv; gl_Position = vec4(pos, 0.0, 1.0); }',
                        '#version 300 es\nprecision highp float; in vec2 v;' +
                        'layout(std140) uniform Material { vec4 base; vec4 scale; };' +
                        'layout(location = 0) out vec4 colour;' +
                        'void main() { int n = 0; while (n < 3) n++; colour = base + scale * float(n) * v.x; }');
        const b = gl.createBuffer(); kept.push(b);
        gl.bindBuffer(gl.UNIFORM_BUFFER, b);
        gl.bufferData(gl.UNIFORM_BUFFER, new Float32Array([0.2, 0.4, 0, 1, 0.1, 0, 0, 0]), gl.STATIC_DRAW);
        gl.bindBufferBase(gl.UNIFORM_BUFFER, 0, b);
        quad();
        // v.x is 0 at the left edge, about 1 at the right
        return at(0, 20) + ' ' + at(63, 20)
      )",
       // r = 0.2 + 0.1 * 3 * v.x, v.x at the pixel centres 0.5 / 64 and 63.5 / 64
       "52,102,0,255 127,102,0,255"},
  };
  // A fresh page for each row keeps bindings, enabled attributes and the `kept` list of one script
  // away from the next.
  for (const row& r : rows) {
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(draw_helpers);
    // The arrow function lets a row use `return` and keeps its constants local. If a compile or
    // link throws, run() turns the message into the result, so the failure shows the log in place
    // of the pixels.
    EXPECT_EQ(pg.eval(std::string("run(() => {") + r.script + "})"), r.expected) << r.what;
  }
}

// Refusal happens in the canvas's own translation, yet the page must see an ordinary failed
// compile: the status is false, the log can be read, and getShaderSource gives the page's text and
// not a translated one.
TEST(WebGLShaders, ARefusedSourceFailsItsCompileWithItsLogAndKeepsItsText) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(draw_helpers);
  // GL counts the closing null in INFO_LOG_LENGTH and SHADER_SOURCE_LENGTH, hence the + 1 on both.
  // Comparing with JavaScript's length works because the text and the log are ASCII, one byte for
  // each character.
  const std::string out = pg.eval(R"(
    const s = gl.createShader(gl.FRAGMENT_SHADER);
    const text = 'precision mediump float;\nuniform float webgl_x;\nvoid main() { gl_FragColor = vec4(webgl_x); }';
    gl.shaderSource(s, text);
    gl.compileShader(s);
    const log = gl.getShaderInfoLog(s);
    [gl.getShaderParameter(s, gl.COMPILE_STATUS), log, gl.getShaderParameter(s, gl.INFO_LOG_LENGTH) === log.length + 1,
     gl.getShaderSource(s) === text, gl.getShaderParameter(s, gl.SHADER_SOURCE_LENGTH) === text.length + 1].join('|')
  )");
  EXPECT_EQ(out, "false|ERROR: 0:2: 'webgl_x' : names beginning webgl_ or _webgl_ are reserved\n|true|true|true");
  // the driver's own log for what the driver refuses, lines counted in the page's text
  EXPECT_NE(pg.eval(R"(
    const d = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(d, 'precision mediump float;\n\nvoid main() { gl_FragColor = vec4(1.0) x; }');
    gl.compileShader(d);
    gl.getShaderInfoLog(d)
  )")
                .find("0:3("),
            std::string::npos);
}

// --- the bounds --------------------------------------------------------------------------------

// Engine options for one test, put back after it.
struct option_value {
  // `was` is loaded in the initialiser list, before the body stores the new value. Storing first
  // would save the test's own value and leave it in place for the tests that follow.
  option_value(std::atomic<uint32_t>& o, uint32_t v) : option(o), was(o.load()) { o.store(v); }
  // Declare the guard before the gl_page. Locals go in reverse order, so the page is then both
  // made and destroyed under the changed option.
  ~option_value() { option.store(was); }
  // A reference, because the new value has to reach the engine's own option object. A copy would
  // change nothing the canvas reads.
  std::atomic<uint32_t>& option;
  uint32_t was;
};

// The refusals here are thrown as messages, which run() catches, and none of them loses the
// context: the calls after a refusal go on working on the same page.
TEST(WebGLShaders, SourcesShadersAndProgramsPastTheirBoundsAreRefused) {
  NEED_GL();
  // Small limits make the bound reachable in a few calls. Both are set before the page exists. The
  // local name `shaders` hides the script constant of the same name, which this test does not use.
  const option_value shaders(html::options().webgl_live_shaders, 4), programs(html::options().webgl_live_programs, 2);
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // run() returns undefined for a call that succeeds, and join() writes that as nothing, so the
  // expected text for the sources ends in a bare "|": 262144 bytes were accepted. In the second
  // script `s` already counts as one shader, so three more reach the limit of 4 and the next is
  // refused; deleting one lets a replacement in.
  pg.eval(draw_helpers);
  // 256 KiB by default: one byte more is refused, and the source stays
  EXPECT_EQ(pg.eval(R"(
    var s = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(s, 'void main() {}');
    [run(() => gl.shaderSource(s, ' '.repeat(256 * 1024 + 1))), gl.getShaderSource(s),
     run(() => gl.shaderSource(s, ' '.repeat(256 * 1024)))].join('|')
  )"),
            "GL_INVALID_VALUE: shaderSource: the source is 262145 bytes, above the 262144 a shader may hold|"
            "void main() {}|");
  // live objects: deleting (or dropping the wrapper) gives room back
  EXPECT_EQ(pg.eval(R"(
    var more = [gl.createShader(gl.VERTEX_SHADER), gl.createShader(gl.VERTEX_SHADER), gl.createShader(gl.VERTEX_SHADER)];
    const past = run(() => gl.createShader(gl.VERTEX_SHADER));
    gl.deleteShader(more.pop());
    more.push(gl.createShader(gl.VERTEX_SHADER));
    var ps = [gl.createProgram(), gl.createProgram()];
    [past, run(() => gl.createProgram()), gl.isShader(more[2])].join('|')
  )"),
            "GL_OUT_OF_MEMORY: createShader: the document holds 4 shaders, the most it may (delete some first)|"
            "GL_OUT_OF_MEMORY: createProgram: the document holds 2 programs, the most it may (delete some first)|"
            "true");
}

TEST(WebGLShaders, BuildTimePastTheDocumentsBudgetFailsCompilesAndLinks) {
  NEED_GL();
  // One millisecond is less than a build is expected to need, but a single build may still squeeze
  // through, so the script repeats up to eight more times until one is refused.
  const option_value build(html::options().webgl_build_ms, 1);
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(draw_helpers);
  // the first build takes the whole millisecond and more; the next ones wait
  const std::string out = pg.eval(R"(
    const vs = 'attribute vec2 pos; void main() { gl_Position = vec4(pos, 0.0, 1.0); }';
    const fs = 'precision mediump float; void main() { gl_FragColor = vec4(1.0); }';
    let first = run(() => { built(vs, fs); return 'built'; });
    for (let i = 0; i < 8 && first === 'built'; ++i) first = run(() => { built(vs, fs); return 'built'; });
    const s = gl.createShader(gl.FRAGMENT_SHADER);
    gl.shaderSource(s, fs);
    gl.compileShader(s);
    [first.replace(/^(compile|link): /, '').slice(0, 26), gl.getShaderParameter(s, gl.COMPILE_STATUS),
     gl.getShaderInfoLog(s)].join('|')
  )");
  // The budget can run out at a compile or at a link, so the script strips either prefix and
  // compares 26 characters, which end in "shad". The separate compile afterwards must fail with
  // the full message. It has to fall in the same ten-second span as the builds that used up the
  // time.
  EXPECT_EQ(
      out,
      "ERROR: the document's shad|false|ERROR: the document's shader compiles and program links took their 1 ms of "
      "ten seconds; build again later\n");
}

// A draw of about a second of llvmpipe's time on a small canvas: far past
// a command limit of 100 ms.
const char* slow_draw = R"(
  built('attribute vec2 pos; void main() { gl_Position = vec4(pos, 0.0, 1.0); }',
        'precision highp float; void main() { float a = gl_FragCoord.x;' +
        ' for (int j = 0; j < 2000; j++) for (int i = 0; i < 1000; i++) a = sin(a) * 1.0001 + 0.1;' +
        ' gl_FragColor = vec4(fract(a)); }');
  quad();
  gl.finish();
)";

TEST(WebGLShaders, ACommandPastItsTimeLosesTheContextWhichThePageHasRestored) {
  NEED_GL();
  // The limit is a tenth of what the draw is expected to take, so a slower or somewhat faster
  // machine still passes it clearly.
  const option_value limit(html::options().webgl_command_ms, 100);
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(draw_helpers);
  pg.v->script_handlers = true;
  // Under WebGL's rules a lost context comes back only if the webglcontextlost handler calls
  // preventDefault(). Without that call the waiting loop below would run to its end and "restored"
  // would not appear.
  pg.eval(R"(
    var events = [];
    c.addEventListener('webglcontextlost', e => { events.push('lost'); e.preventDefault(); });
    c.addEventListener('webglcontextrestored', () => events.push('restored'));
  )");
  // about a second of llvmpipe's time on this canvas: far past 100 ms
  const auto started = std::chrono::steady_clock::now();
  // After the loss getError gives 37442, CONTEXT_LOST_WEBGL, once and then 0. createBuffer gives
  // null, which join() writes as an empty field, and getParameter gives undefined. The calls
  // return these values without throwing, so a page's frame code keeps running.
  EXPECT_EQ(pg.eval(std::string(slow_draw) + R"(
    [gl.isContextLost(), gl.getError(), gl.getError(), gl.createBuffer(), String(gl.getParameter(gl.VERSION))].join('|')
  )"),
            "true|37442|0||undefined");
  // The bound lies between the 100 ms limit and the second the draw needs, so staying below it
  // shows that the script got control back while the draw was still going.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900)) << "the wait was not cut";
  EXPECT_NE(pg.diagnostics().find("WebGL context lost: a GL command held the window"), std::string::npos);
  // The loss is known to the script at once, but its event waits in the view's tasks and reaches
  // the listener when they run.
  pg.v->run_tasks();
  EXPECT_EQ(pg.eval("events.join()"), "lost");
  // restored once the abandoned draw has ended
  for (int i = 0; i < 400 && pg.eval("events.join()") == "lost"; ++i) {
    // Two clocks have to move. The real sleep lets the abandoned draw finish on its thread, and
    // advancing the view's own clock lets timed work in the view fall due. With 400 rounds of 50
    // ms the wait ends after about 20 seconds of sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pg.v->clock->advance(100);
    pg.v->pump();
  }
  EXPECT_EQ(pg.eval("events.join()"), "lost,restored");
  // a new context: the old objects are gone, new ones draw
  EXPECT_EQ(pg.eval(R"(
    kept = [];
    gl.clearColor(0, 1, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    [gl.isContextLost(), gl.getError(), at(5, 5)].join('|')
  )"),
            "false|0|0,255,0,255");
}

// A lost context whose canvas goes while its command still runs: the
// thread left to end alone deletes its context itself once the command
// returns.
TEST(WebGLShaders, ACanvasGoneWhileItsLostCommandRunsLeavesNoContextBehind) {
  NEED_GL();
  // This stands outside the inner block, so the limit remains in force while the page is destroyed
  // and during the wait for the thread.
  const option_value limit(html::options().webgl_command_ms, 100);
  counting_host& host = counting_gl();
  // The counting host is one object for the whole process and its counters are not reset, so the
  // test compares differences from these starting values.
  const int made = host.made, deleted = host.deleted;
  {
    // Kind -4 selects the raster back end with the counting host, the one kind whose contexts are
    // counted.
    gl_page pg("style='width:64px; height:48px'", -4);
    ASSERT_TRUE(pg.attached);
    pg.eval(draw_helpers);
    EXPECT_EQ(pg.eval(std::string(slow_draw) + "gl.isContextLost()"), "true");
    // the page goes with the draw still running
  }
  // Exactly one context was made: losing it did not create a replacement, since nothing here asked
  // for a restore.
  EXPECT_EQ(host.made - made, 1);
  // The deletion happens on the abandoned thread at a moment the test cannot know, so it polls the
  // atomic counter. The 30 seconds are an upper bound for slow machines, and the loop leaves as
  // soon as the count rises.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (host.deleted - deleted < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Equality also catches a context deleted twice, which a test for "at least one" would let pass.
  EXPECT_EQ(host.deleted - deleted, 1) << "the abandoned thread let go of its context";
}

}  // namespace
