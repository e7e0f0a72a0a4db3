#!/usr/bin/env python3
"""A loopback HTTP peer of hostile pages for the host's robustness tests:
prints "PORT <n>", then serves by path. Every page writes a heartbeat into
its window's caption ("hostile <n>" every 200 ms) beside what it does to
the engine:
  /self?<n>     a frame of its own page under a new query string, for ever
  /mutual-a     frames /mutual-b, which frames /mutual-a again
  /frames       animation frames whose callbacks each ask for two more
  /timers       timeouts of 0 ms that each arm two more
  /deep         a chain of 20,000 elements appended one in another
  /bind         a function bound again 30,000 times
  /text-words   one text node of four million code units in four-letter words
  /text-word    one text node of four million code units without a space
  /text-huge    one text node of fifty million code units, which the page's
                budget refuses with the room its lines would take
  /doubled      a text node doubled until the page's budget refuses it (kept
                out of the tree: it measures the budget, not the layout of a
                large text)
  /attributes   20,000 elements, each given a new 100-character attribute
                every 20 ms
  /numbers      nth-child steps and offsets at the ends of int, and a window
                moved to 2^31 - 1
  /pings        a WebSocket to /ws, a server that floods pings and reads nothing
  /sync         a window of /sync-waits beside the page, which keeps its
                heartbeat while that window waits (a page's own timers wait
                with its script, other windows go on)
  /sync-waits   synchronous fetches of /silent, one after another
  /pending      eight fetches of /silent, left pending
  /origins      frames of /pending from twelve other origins (the peer's
                other ports)
  /spellings    eight frames of its own page, each under another spelling of
                the host's case ("Localhost", "lOcalhost", ...), for ever
  /breadth?<p>  eight frames of /breadth under longer paths, ten deep: a
                tree of a billion pages, which only a count of frames stops
  /font-faces   ten thousand @font-face rules, each its own family, of /face
  /plays        a sound of /tone played ten thousand times in a row, then
                a hundred sounds played at once
  /face         the bytes of a font face (a system font when there is one)
  /tone         a second of a sine tone as WAV
  /paint-wait   a paint hook that arms a timer removing its element, then
                waits for /late with a synchronous fetch; the caption tells
                in which order the two ran ("waited painted late in place,
                timer")
  /late         a small text answer a second late
  /ok           a small text answer (the trusted window's own requests)
  /silent       a request that is never answered
  /ws           the WebSocket handshake, then pings without end
  /video-local  a video of /video-local.m3u8, loaded again every half
                second: its caption counts beside the heartbeat what the page
                saw of it ("hostile <n> <seen>": videos loaded, "videoready"
                and "videostart" events, the width), which must stay 0
  /video-local.m3u8  an HLS playlist whose one segment is a local file the
                peer made (a 124 x 76 clip of two seconds, when ffmpeg is
                installed)
  /video-slow   a window of /video-waits beside the page, which keeps its
                heartbeat while that window's loads wait
  /video-waits  video.load() of /silent and of /trickle, three after one
                another in each timer callback
  /trickle      a video answer that sends one byte a second
  /zip-inflate  an archive of 200 MiB (within the page's budget) opened
                every 300 ms
  /print-pages  a pager given /many-pages (10^5 paragraphs, each breaking
                to a page of its own), printed on each "paginationend" and
                loaded again; the caption also counts the ends, the last
                page count and the jobs printed (served to a host with a
                test printer)
  /sheets       forty style sheets of /endless, a chunked body that never ends
  /fetches      sixty fetches of /endless at once; the caption counts beside
                the heartbeat those refused as past the page's budget and
                any other end ("hostile <n> <refused> <other>")
  /endless      a chunked body of style rules that never ends
  /endless-page a chunked document that never ends
  /long-page?<n> a document of n MiB of short paragraphs
  /scripted-page?<n>[&<any>] a document of n thousand short paragraphs and
                one more in the middle (#bound) of a script class that marks
                it "mounted", with a title and three scripts (in the head,
                after the middle paragraph and at the end) that note the
                order they ran in on the body's "order" attribute
  /ended?<n>    waits (up to a minute) until the client has hung up on n
                endless bodies since the peer started, then answers how many
  /webgl        a WebGL canvas given a fragment shader of a million statements
                (17 MB), then 10,000 programs compiled, linked and kept, then a
                shader looping a million times a pixel drawn every frame, its
                context asked back each time it is lost
"""
import atexit
import base64
import hashlib
import io
import http.server
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zipfile

HEARTBEAT = """
<script>
  let beats = 0;
  setInterval(() => { Window.this.caption = 'hostile ' + (++beats); }, 200);
</script>
"""

PAGES = {
    "/mutual-a": "<html><body><p>a</p><frame src='/mutual-b'></frame>%s</body></html>" % HEARTBEAT,
    "/mutual-b": "<html><body><p>b</p><frame src='/mutual-a'></frame>%s</body></html>" % HEARTBEAT,
    "/frames": """<html><body>%s<script>
      const f = () => { requestAnimationFrame(() => f()); requestAnimationFrame(() => f()); };
      requestAnimationFrame(f);
    </script></body></html>""" % HEARTBEAT,
    "/timers": """<html><body>%s<script>
      const f = () => { setTimeout(f, 0); setTimeout(f, 0); };
      f();
    </script></body></html>""" % HEARTBEAT,
    "/deep": """<html><body>%s<script>
      let e = document.body;
      for (let i = 0; i < 20000; ++i) { const c = document.createElement('div'); e.appendChild(c); e = c; }
      e.textContent = 'bottom';
    </script></body></html>""" % HEARTBEAT,
    "/bind": """<html><body>%s<script>
      let f = function hostile() {};
      for (let i = 0; i < 30000; ++i) f = f.bind(null);
      globalThis.kept = f;
    </script></body></html>""" % HEARTBEAT,
    "/text-words": """<html><body><p id=t></p>%s<script>
      document.getElementById('t').textContent = 'abcd '.repeat(800 * 1000);
    </script></body></html>""" % HEARTBEAT,
    "/text-word": """<html><body><p id=t></p>%s<script>
      document.getElementById('t').textContent = 'abcde'.repeat(800 * 1000);
    </script></body></html>""" % HEARTBEAT,
    "/text-huge": """<html><body><p id=t></p>%s<script>
      document.getElementById('t').textContent = 'abcd '.repeat(10 * 1000 * 1000);
    </script></body></html>""" % HEARTBEAT,
    "/doubled": """<html><body>%s<p id=out></p><script>
      globalThis.t = document.createTextNode('x');
      let said = 'grew';
      try { for (;;) t.data += t.data; } catch (e) { said = String(e); }
      document.getElementById('out').textContent = said + ' at ' + t.data.length;
    </script></body></html>""" % HEARTBEAT,
    "/attributes": """<html><body>%s<script>
      const all = [];
      for (let i = 0; i < 20000; ++i) all.push(document.body.appendChild(document.createElement('div')));
      const long = 'x'.repeat(100);
      let n = 0;
      setInterval(() => { ++n; for (const e of all) e.setAttribute('data-x', long + n); }, 20);
    </script></body></html>""" % HEARTBEAT,
    "/numbers": """<html><head><style>
      p:nth-child(-2147483648n+2147483647) { color: red }
      p:nth-child(4294967295n-4294967296) { color: blue }
      p:nth-last-child(2147483648) { color: green }
    </style></head><body><p>1</p><p>2</p>%s<script>
      Window.this.move(2147483647, 0);
      Window.this.move(-2147483648, -2147483648, 2147483647, 2147483647);
      Window.this.moveTo(0, 1e300, -1e300, 1e300, 1e300);
    </script></body></html>""" % HEARTBEAT,
    "/pings": """<html><body>%s<script>
      const ws = new WebSocket('{ws}/ws');
    </script></body></html>""" % HEARTBEAT,
    "/sync": """<html><body>%s<script>
      globalThis.waits = new Window({url: '{base}/sync-waits', x: 0, y: 300, width: 200, height: 100});
    </script></body></html>""" % HEARTBEAT,
    "/sync-waits": """<html><body><script>
      Window.this.caption = 'waiter';
      const again = () => { fetch('{base}/silent', {sync: true}); setTimeout(again, 10); };
      setTimeout(again, 10);
    </script></body></html>""",
    "/font-faces": """<html><head><script>
      let rules = '';
      for (let i = 0; i < 10000; ++i) rules += '@font-face { font-family: F' + i + '; src: url({base}/face?' + i + ') }\\n';
      const style = document.createElement('style');
      style.textContent = rules + 'p { font-family: F9999, F0 }';
      document.head.appendChild(style);
    </script></head><body><p>faces</p>%s</body></html>""" % HEARTBEAT,
    "/plays": """<html><body>%s<script>
      (async () => {
        const a = await Audio.load('{base}/tone');
        for (let i = 0; i < 10000; ++i) a.play().catch(() => 0);
        for (let i = 0; i < 100; ++i) Audio.load('{base}/tone').then(b => b.play().catch(() => 0));
      })();
    </script></body></html>""" % HEARTBEAT,
    "/paint-wait": """<html><body><div id=box style="width:80px; height:40px">box</div><script>
      const box = document.getElementById('box');
      const log = [];
      let once = true;
      box.paintBackground = function(gfx) {
        if (!once) return false;
        once = false;
        setTimeout(() => { box.remove(); log.push('timer'); Window.this.caption = 'waited ' + log.join(); }, 50);
        const r = fetch('{base}/late', {sync: true});
        log.push('painted ' + (r ? r.text() : 'nothing') + (box.parentElement ? ' in place' : ' alone'));
        Window.this.caption = 'waited ' + log.join();
        return false;
      };
    </script></body></html>""",
    "/video-local": """<html><body><video id=v src='/video-local.m3u8'></video><script>
      let beats = 0, seen = 0;
      const v = document.getElementById('v');
      for (const n of ['videoready', 'videostart']) document.addEventListener(n, () => ++seen);
      setInterval(() => {
        if (v.video && v.video.width > 0) ++seen;
        Window.this.caption = 'hostile ' + (++beats) + ' ' + seen;
      }, 200);
      setInterval(() => { if (v.video && v.video.load('/video-local.m3u8')) ++seen; }, 500);
    </script></body></html>""",
    "/video-slow": """<html><body>%s<script>
      globalThis.waits = new Window({url: '{base}/video-waits', x: 0, y: 300, width: 200, height: 100});
    </script></body></html>""" % HEARTBEAT,
    "/video-waits": """<html><body><video id=v></video><script>
      Window.this.caption = 'video waiter';
      const v = document.getElementById('v');
      let n = 0;
      const again = () => {
        for (let i = 0; i < 3; ++i) v.video.load(++n % 2 ? '{base}/silent' : '{base}/trickle');
        setTimeout(again, 10);
      };
      setTimeout(again, 10);
    </script></body></html>""",
    "/pending": """<html><body>%s<script>
      for (let i = 0; i < 8; ++i) fetch('{base}/silent').catch(() => 0);
    </script></body></html>""" % HEARTBEAT,
}

PAGES["/sheets"] = "<html><head>%s</head><body><p>sheets</p>%s</body></html>" % (
    "".join("<link rel=stylesheet href='/endless?%d'>" % i for i in range(40)), HEARTBEAT)
PAGES["/fetches"] = """<html><body><script>
      let beats = 0, refused = 0, other = 0;
      for (let i = 0; i < 60; ++i)
        fetch('{base}/endless?' + i).then(r => r.arrayBuffer()).then(() => ++other,
          e => { if (e instanceof TypeError && e.message.endsWith("page's budget")) ++refused; else ++other; });
      setInterval(() => { Window.this.caption = 'hostile ' + (++beats) + ' ' + refused + ' ' + other; }, 200);
    </script></body></html>"""

# The WebGL page (kept apart from the table above).
PAGES["/webgl"] = """<html><body><div id=gl style='width:320px; height:200px; behavior:webgl'></div>
    <p id=said></p>%s<script>
      const c = document.getElementById('gl'), gl = c.getContext('webgl'), said = [];
      const attempt = f => { try { return f(); } catch (e) { said.push(String(e.message).slice(0, 60)); } };
      const vs = 'attribute vec2 pos; void main() { gl_Position = vec4(pos, 0.0, 1.0); }';
      const programs = [], shaders = [];
      function program(fs) {
        const p = gl.createProgram();
        programs.push(p);
        for (const [type, text] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {
          const s = gl.createShader(type);
          shaders.push(s);
          gl.shaderSource(s, text);
          gl.compileShader(s);
          gl.attachShader(p, s);
        }
        gl.linkProgram(p);
        return p;
      }
      const looping = 'precision highp float; void main() { float a = gl_FragCoord.x;' +
        ' for (int j = 0; j < 1000; j++) for (int i = 0; i < 1000; i++) a = sin(a) * 1.0001 + 0.1;' +
        ' gl_FragColor = vec4(fract(a)); }';
      function scene() {
        gl.useProgram(program(looping));
        gl.bindBuffer(gl.ARRAY_BUFFER, globalThis.quad = gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      }
      if (gl) {
        attempt(() => program('precision mediump float; uniform float u; void main() { float a = gl_FragCoord.x;' +
                              'a = a * u + 1.0;'.repeat(1000000) + 'gl_FragColor = vec4(a); }'));
        globalThis.kept = [];
        for (let i = 0; i < 10000; ++i)
          attempt(() => kept.push(program('precision mediump float; void main() { gl_FragColor = vec4(' +
                                          (i %% 100) / 100 + '); }')));
        // then room for the looping scene
        for (const p of programs) attempt(() => gl.deleteProgram(p));
        for (const s of shaders) attempt(() => gl.deleteShader(s));
        c.addEventListener('webglcontextlost', e => { said.push('lost'); e.preventDefault(); });
        c.addEventListener('webglcontextrestored', () => { said.push('restored'); attempt(scene); });
        attempt(scene);
        const frame = () => {
          if (!gl.isContextLost()) attempt(() => gl.drawArrays(gl.TRIANGLES, 0, 3));
          document.getElementById('said').textContent = said.slice(-4).join(' / ');
          requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }
    </script></body></html>""" % HEARTBEAT


# Animations that ask the animation library for more than it can hold: a
# chain of 10^5 nested precompositions, 5 levels of 100 precomposition
# layers, and a repeater of 10^9 copies.
def precomp(ref):
    return ('{"ty":0,"refId":"%s","ks":{"o":{"a":0,"k":100}},"w":100,"h":100,"ip":0,"op":60,"st":0}' % ref)


BOX = ('{"ty":4,"ks":{"o":{"a":0,"k":100}},"shapes":[{"ty":"gr","it":[{"ty":"rc","s":{"a":0,"k":[8,8]},'
       '"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}},'
       '{"ty":"rp","c":{"a":0,"k":%d},"o":{"a":0,"k":0},"tr":{"p":{"a":0,"k":[1,0]}}},'
       '{"ty":"tr","p":{"a":0,"k":[0,0]}}]}],"ip":0,"op":60,"st":0}')


def animation(depth, fan_out, copies):
    assets = []
    for i in range(depth):
        layers = ",".join([precomp("c%d" % (i + 1))] * fan_out) if i + 1 < depth else BOX % copies
        assets.append('{"id":"c%d","layers":[%s]}' % (i, layers))
    return ('{"v":"5.7.0","fr":30,"ip":0,"op":60,"w":100,"h":100,"assets":[%s],"layers":[%s]}'
            % (",".join(assets), precomp("c0"))).encode()


ANIMATIONS = {"/anim-deep": animation(100000, 1, 1), "/anim-wide": animation(5, 100, 1),
              "/anim-copies": animation(1, 1, 1000000000)}
for name in ANIMATIONS:
    PAGES["/lottie" + name[5:]] = """<html><body><lottie src='%s' style='display:block; width:100px; height:100px'
      ></lottie>%s<script>
      setInterval(() => document.querySelector('lottie').lottie.load('%s?' + Math.random()), 500);
    </script></body></html>""" % (name, HEARTBEAT, name)


# A zip of 300 MiB of zeros (about 300 KB), past an untrusted document's
# budget, opened again and again.
def zip_bomb(mib=300):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("zeros", "w", force_zip64=False) as e:
            block = bytes(1 << 20)
            for _ in range(mib):
                e.write(block)
    return out.getvalue()


PAGES["/zip-bomb"] = """<html><body><p id=said></p>%s<script>
      fetch('{base}/bomb.zip').then(r => r.arrayBuffer()).then(bytes => {
        const kept = [];
        setInterval(() => {
          let said;
          try { const z = Zip.openData(bytes); kept.push(z); said = 'opened ' + z.item('zeros').data.byteLength; }
          catch (e) { said = String(e.message).slice(0, 60); }
          document.getElementById('said').textContent = said;
        }, 100);
      });
    </script></body></html>""" % HEARTBEAT

# An archive of 200 MiB of zeros (about 200 KB), within an untrusted
# document's budget, inflated again and again: each open inflates on a
# worker while the windows go on.
PAGES["/zip-inflate"] = """<html><body><p id=said></p>%s<script>
      fetch('{base}/inflating.zip').then(r => r.arrayBuffer()).then(bytes => {
        setInterval(() => {
          let said;
          try { said = 'opened ' + Zip.openData(bytes).length; } catch (e) { said = String(e.message).slice(0, 60); }
          document.getElementById('said').textContent = said;
        }, 300);
      });
    </script></body></html>""" % HEARTBEAT

# A pager given a document of 10^5 paragraphs, each breaking to a page of
# its own, printed whenever its pagination ends and loaded again a second
# later. Its caption: "hostile <beats> <paginations ended> <pages of the
# last> <jobs printed>".
MANY_PAGES = ("<html><body>" + "<p style='page-break-before:always'>page</p>" * 100000 + "</body></html>").encode()

PAGES["/print-pages"] = """<html><body>
    <frame type=pager id=pg src='{base}/many-pages' style='display:block; width:300px; height:200px'></frame>
    <script>
      let beats = 0, ends = 0, last = -1, printed = 0;
      setInterval(() => {
        Window.this.caption = 'hostile ' + (++beats) + ' ' + ends + ' ' + last + ' ' + printed;
      }, 200);
      const pg = document.getElementById('pg');
      pg.addEventListener('paginationend', () => {
        ++ends;
        last = pg.pager.pages;
        if (pg.pager.print([])) ++printed;
        setTimeout(() => pg.pager.loadFile('{base}/many-pages?' + ends), 1000);
      });
    </script></body></html>"""

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

# The endless bodies the clients hung up on.
ENDED = threading.Condition()
ENDED.count = 0


def face_bytes():
    """A system font's bytes, or bytes no font reader takes."""
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"):
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError:
            pass
    return b"\0\1\0\0" + b"x" * 4096


def tone_bytes():
    """One second of a 440 Hz sine tone, 8 kHz mono 16-bit WAV."""
    import io
    import math
    import wave
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 8000)))
                               for i in range(8000)))
    return out.getvalue()


# The test ends the peer with SIGTERM: it leaves as at the end of its
# input, so that what it registered at exit (its clip's folder) goes.
signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(0))


def local_clip():
    """A local file for a playlist to list: an MPEG-TS clip of 124 x 76 made
    with ffmpeg (a path nobody made without it)."""
    folder = tempfile.mkdtemp(prefix="hostile_peer")
    atexit.register(shutil.rmtree, folder, True)
    path = os.path.join(folder, "local.ts")
    try:
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=124x76:r=10:d=2", "-c:v",
                        "mpeg2video", "-f", "mpegts", path], stdin=subprocess.DEVNULL, timeout=60, check=False)
    except (OSError, subprocess.SubprocessError):
        pass
    return path


LOCAL_CLIP = local_clip()
FACE = face_bytes()
TONE = tone_bytes()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, ctype="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        path = parts.path
        if path == "/self":
            n = int(parts.query or "0")
            page = "<html><body><p>%d</p><frame src='/self?%d'></frame>%s</body></html>" % (n, n + 1, HEARTBEAT)
            self.send(200, page.encode())
        elif path == "/spellings":
            port = self.server.server_address[1]
            hosts = ["localhost"[:i] + "localhost"[i].upper() + "localhost"[i + 1:] for i in range(8)]
            frames = "".join("<frame src='http://%s:%d/spellings'></frame>" % (h, port) for h in hosts)
            self.send(200, ("<html><body>%s%s</body></html>" % (frames, HEARTBEAT)).encode())
        elif path == "/breadth":
            at = parts.query
            frames = "".join("<frame src='/breadth?%s%d'></frame>" % (at, i) for i in range(8)) if len(at) < 10 else ""
            # the top page beats; a thousand frames setting the caption would
            # only measure the caption
            beat = HEARTBEAT if not at else ""
            self.send(200, ("<html><body><p>%s</p>%s%s</body></html>" % (at, frames, beat)).encode())
        elif path == "/origins":
            frames = "".join("<frame src='http://127.0.0.1:%d/pending'></frame>" % p for p in OTHER_PORTS)
            self.send(200, ("<html><body>%s%s</body></html>" % (frames, HEARTBEAT)).encode())
        elif path in PAGES:
            port = self.server.server_address[1]
            page = PAGES[path].replace("{base}", "http://127.0.0.1:%d" % port).replace("{ws}", "ws://127.0.0.1:%d" % port)
            self.send(200, page.encode())
        elif path in ANIMATIONS:
            self.send(200, ANIMATIONS[path], "application/json")
        elif path == "/bomb.zip":
            self.send(200, BOMB, "application/zip")
        elif path == "/video-local.m3u8":
            listing = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nfile://%s\n#EXT-X-ENDLIST\n"
            self.send(200, (listing % LOCAL_CLIP).encode(), "application/vnd.apple.mpegurl")
        elif path == "/trickle":
            self.trickle()
        elif path == "/endless":
            self.endless(b"p { color: red }\n", "text/css")
        elif path == "/endless-page":
            self.endless(b"<p>endless</p>\n", "text/html")
        elif path == "/long-page":
            self.send(200, b"<html><body>" + b"<p>a paragraph of the long page</p>\n" * (int(parts.query) * 29127))
        elif path == "/scripted-page":
            n = int(parts.query.split("&")[0] or "1") * 1000
            para = b"<p>a paragraph of the long page</p>\n"
            self.send(200, b"<html><head><title>scripted</title><style>p#bound { prototype: Marked; }</style>"
                      b"<script>globalThis.order = [1]; globalThis.Marked = class extends Element {"
                      b" componentDidMount() { this.setAttribute('mounted', 'yes'); } };</script></head><body>"
                      + para * (n // 2) + b"<p id=bound>bound</p><script>order.push(2)</script>\n"
                      + para * (n - n // 2)
                      + b"<script>order.push(3); document.body.setAttribute('order', order.join());</script>"
                      b"</body></html>")
        elif path == "/ended":
            with ENDED:
                ENDED.wait_for(lambda: ENDED.count >= int(parts.query or "0"), 60)
                count = ENDED.count
            self.send(200, str(count).encode(), "text/plain")
        elif path == "/inflating.zip":
            self.send(200, INFLATING, "application/zip")
        elif path == "/many-pages":
            self.send(200, MANY_PAGES)
        elif path == "/face":
            self.send(200, FACE, "font/ttf")
        elif path == "/tone":
            self.send(200, TONE, "audio/wav")
        elif path == "/late":
            time.sleep(1)
            self.send(200, b"late", "text/plain")
        elif path == "/ok":
            self.send(200, b"ok", "text/plain")
        elif path == "/silent":
            time.sleep(3600)
        elif path == "/ws":
            self.pings()
        else:
            self.send(404, b"unknown", "text/plain")

    def trickle(self):
        self.send_response(200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        try:
            for _ in range(3600):
                self.wfile.write(b"\0")
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            pass

    def endless(self, line, ctype):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        lines = line * (65536 // len(line))
        chunk = b"%x\r\n%s\r\n" % (len(lines), lines)
        try:
            # until the client hangs up (bounded: 64 GiB)
            for _ in range(1 << 20):
                self.wfile.write(chunk)
        except OSError:
            pass
        self.close_connection = True
        with ENDED:
            ENDED.count += 1
            ENDED.notify_all()

    def pings(self):
        key = self.headers.get("Sec-WebSocket-Key", "").encode()
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest()).decode()
        self.wfile.write(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
        self.wfile.flush()
        conn = self.connection
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        ping = bytes([0x89, 125]) + b"p" * 125
        burst = ping * 512
        try:
            while True:
                conn.sendall(burst)
        except OSError:
            pass


def serve():
    s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    s.daemon_threads = True
    threading.Thread(target=s.serve_forever, daemon=True).start()
    return s


BOMB = zip_bomb()
INFLATING = zip_bomb(200)
# each port is an origin of its own
OTHER_PORTS = [serve().server_address[1] for _ in range(12)]
server = serve()
print("PORT %d" % server.server_address[1], flush=True)
sys.stdin.read()
