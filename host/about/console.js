// The about window's log console: console.log, info, warn and error of the
// window's document, and of every document made inside it later, append
// to one list that a log window shows. The window opens with the first
// message and is gone when the user closes it; closing it empties the
// list, and the next message opens a fresh one. At most 128 messages are
// kept.
import { launch, PLATFORM } from "@env";
import * as sys from "@sys";

const KEPT = 128;
const POPUP_ITEMS = 16;

let messages = [];
let counter = 0;
let logWindow = null;
let logView = null;

const styles = CSS.set`
  body { margin: 0; size: *; }
  plaintext { size: *; border: none; }
  var {
    display: inline-block; width: max-content; max-width: 10em;
    overflow-x: hidden; white-space: nowrap; text-overflow: ellipsis;
  }
  var.undefined, var.null { color: #5300eb; }
  var.number, var.string { color: #004dcf; }
  var.bigint { color: #1273de; }
  var.boolean { color: #006b76; }
  text.error { color: #b80000; }
  text.warn { background: #fef3bd; }
  menu.val {
    flow: row(label, var); border-spacing: 4px 2px; width: *;
    overflow-y: scroll-indicator; height: max-content; max-height: 480px;
  }
  menu.val > label { display: block; text-align: right; }
  var.array, var.object, var.function {
    cursor: pointer; background-color: color(button-face);
    padding: 1px 11px 1px 4px; behavior: clickable popup-menu; border-radius: 0.5em;
    background-image: url(stock:chevron-down); background-size: 7dip auto;
    background-repeat: no-repeat; background-position: right 2px center;
  }
  var.function { behavior: clickable; }
`;

// Parenthesised locations as the engine reports them: (url:line) and
// (url(line)), the url beginning with a scheme.
const LOCATION = /\(([A-Za-z0-9_]+:[^()\s]*?)(?::(\d+)|\((\d+)\))\)/g;

function withLocations(text) {
  const out = [];
  let at = 0;
  for (const m of text.matchAll(LOCATION)) {
    if (m.index > at) out.push(text.slice(at, m.index));
    const line = m[2] ?? m[3];
    out.push(
      <a class="location" href={m[1]} lineno={line}>
        {m[0].slice(1, -1)}
      </a>
    );
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}

function constructorName(v) {
  const c = v?.constructor;
  return (c && c.name) || "Object";
}

// One value as a `var` element (a string quoted, as popups show it).
function renderValue(v) {
  switch (typeof v) {
    case "string":
      return <var class="string">"{v}"</var>;
    case "undefined":
      return <var class="undefined">undefined</var>;
    case "number":
      return <var class="number">{String(v)}</var>;
    case "bigint":
      return <var class="bigint">{v.toString()}</var>;
    case "boolean":
      return <var class="boolean">{v ? "true" : "false"}</var>;
    case "function":
      return <var class="function">{(v.name || "") + "()"}</var>;
  }
  if (v === null) return <var class="null">null</var>;
  if (Array.isArray(v)) return <ValueView class="array" value={v}>{constructorName(v) + "[]"}</ValueView>;
  return <ValueView class="object" value={v}>{constructorName(v) + "{}"}</ValueView>;
}

// The popup menu of an array's first items or an object's keys.
function popupOf(v) {
  const rows = [];
  if (Array.isArray(v)) {
    const n = Math.min(v.length, POPUP_ITEMS);
    for (let i = 0; i < n; ++i) rows.push(<label>{i + ":"}</label>, renderValue(v[i]));
    if (v.length > POPUP_ITEMS) rows.push(<label />, <var class="more">{v.length - POPUP_ITEMS + " items more..."}</var>);
  } else {
    for (const key of Object.keys(v)) rows.push(<label>{key + ":"}</label>, renderValue(v[key]));
  }
  return <menu class="context val">{rows}</menu>;
}

// An array or object value: its popup is made when first asked for.
class ValueView extends Element {
  this(props, kids) {
    this.subject = props.value;
    this.kids = kids;
  }
  render() {
    return <var>{this.kids}</var>;
  }
  ["on popuprequest"](evt) {
    // made once, and kept in the value's own document
    let menu = this.$("menu.val");
    if (!menu) {
      menu = Element.create(popupOf(this.subject));
      this.append(menu);
    }
    evt.relatedTarget = menu;
    return true;
  }
}

function renderLine(m) {
  const parts = [];
  m.args.forEach((arg, i) => {
    if (i) parts.push(" ");
    // a message's own strings are its text, with their locations as links
    if (typeof arg === "string") parts.push(...withLocations(arg));
    else parts.push(renderValue(arg));
  });
  return (
    <text class={m.kind} key={m.id}>
      {parts}
    </text>
  );
}

// A location link opens the file through the desktop's opener, and only
// a file that exists and is not a program: a log line's text comes from
// any page shown here.
function openLocation(href) {
  if (!/^file:/i.test(href)) return;
  const path = URL.toPath(href);
  const st = path ? sys.fs.$stat(path) : null;
  if (!st || (st.st_mode & 0xf000) !== 0x8000 || st.st_mode & 0o111) return;
  launch(href);
}

class LogView extends Element {
  this() {
    logView = this;
  }
  render() {
    return <plaintext readonly>{messages.map(renderLine)}</plaintext>;
  }
  // the press below opened the link; the click only must not navigate
  ["on ^click at a[href]"](evt) {
    evt.preventDefault?.();
    return true;
  }
  // The editor under the lines takes the pointer for itself, so a press
  // on a link or a value is found here by where it lies.
  ["on ^mousedown"](evt) {
    if (evt.button !== 1) return false;
    const x = evt.clientX, y = evt.clientY;
    const under = (e) => {
      const b = e.getBoundingClientRect();
      return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
    };
    const d = logWindow?.document;
    if (!d) return false;
    const link = d.$$("plaintext a[href]").find(under);
    if (link) {
      if (PLATFORM !== "Windows") openLocation(link.getAttribute("href"));
      return true;
    }
    const value = d.$$("plaintext var.array, plaintext var.object").find(under);
    if (value) {
      value.click();
      return true;
    }
    return false;
  }
}

function openWindow() {
  logWindow = new Window({
    type: Window.FRAME_WINDOW,
    parent: Window.this,
    caption: "log",
    alignment: 9,
    state: Window.WINDOW_SHOWN,
    html: (
      <html window-width="480px" window-height="600px">
        <body styleset={styles}>
          <LogView />
        </body>
      </html>
    ),
  });
  logWindow.on("closerequest", () => {
    logWindow = null;
    logView = null;
    messages = [];
  });
}

function update() {
  while (messages.length > KEPT) messages.shift();
  if (!logWindow) openWindow();
  // the view lives in the log window's document: it is patched from here
  else logView?.patch(logView.render());
}

function writer(kind) {
  return (...args) => {
    messages.push({ kind, id: ++counter, args });
    update();
  };
}

const hooks = {
  log: writer("log"),
  info: writer("info"),
  warn: writer("warn"),
  error: writer("error"),
};

Object.assign(console, hooks);

// Every document made later inside the window writes to the same log.
document.on("document-created", (evt) => {
  const global = evt.target?.globalThis;
  if (global && global.console && global !== globalThis) Object.assign(global.console, hooks);
});
