// The debug peer: the engine runs this module first in every document of a
// window in debug mode. It connects the document to an inspector listening
// on the local pipe "inspector-js" and serves it: console lines, resource
// arrivals and snapshots go out; questions about elements and styles, the
// breakpoint list and the answers at a stop come in.
//
// Every message either way is one BJSON packet [name, needsResponse, data];
// a message that needs a response gets exactly one "resp" back, in the order
// of the requests.
//
// The pipe is a local socket in the user's runtime folder, or in a private
// folder of the user's own under /tmp when there is none; still, the peer
// sends and obeys nothing ("toeval" runs text with the page's rights) until
// the kernel's record of the listener says it runs as this user. A listener
// of another user is refused and the pipe closed. A missing pipe is tried
// again every 2 s (an inspector may start at any time); a refused one, or a
// pipe that cannot be reached for another reason, is said once on the
// debug output and tried again at growing intervals, up to a minute.
//
// The module is compiled before the document's code carries line marks, so
// its own lines never stop at a breakpoint.

import * as sys from "@sys";
import * as debug from "@debug";
import { devicePixels } from "@dravin";

const PIPE_NAME = "inspector-js";
const NAMESPACE = ".debug-peer";
const MAX_LOGS = 500;
const MAX_FILES = 100;
const MAX_CONTENT = 100;

let outbound = null;        // the send step while connected
let pipe = null;
let bjson = null;
const logs = [];            // [subsystem, severity, parts]
const files = [];           // resource records
const awaiting = [];        // callbacks waiting for "resp"
let atBreakpointResponse = null;

let logsPending = false;
let filesPending = false;
let snapshotPending = false;
let writingOut = false;     // our own console writes pass the output handler
let documentGone = false;

// --- sending -------------------------------------------------------------------------------------

function communicationError(e) {
  const text = "Inspector communication error: " + (e && e.message) + "\n" + (e && e.stack || "");
  try {
    Window.this.modal(<alert>{text}</alert>);
  } catch (x) {
    writeOut(3, 2, [text]);
  }
}

// An inspector that closed its end: a write then finds no reader ("broken
// pipe"), and a read finds the connection reset when the inspector closed
// with bytes of ours it never read. Either is the end of the session, not
// a fault to show.
function inspectorWentAway(e) {
  const message = e && e.message;
  return message === "broken pipe" || message === "connection reset by peer";
}

function writeFailed(e) {
  if (inspectorWentAway(e)) return;
  communicationError(e);
}

function write(message) {
  if (!pipe) return;
  let done;
  try {
    done = pipe.write(bjson.pack(message));
  } catch (e) {
    writeFailed(e);
    return;
  }
  if (done && typeof done.then === "function") done.then(undefined, writeFailed);
}

function send(name, data, callback) {
  if (callback) {
    awaiting.push(callback);
    write([name, true, data]);
  } else {
    write([name, false, data]);
  }
}

// A document timer: one pending timer per function (a second call re-arms
// it), so every delayed step is a function of its own that answers no true.
function later(ms, fn) {
  document.timer(ms, fn);
}

function sendLogs() {
  logsPending = false;
  if (!outbound || !logs.length) return;
  outbound("logs", logs.splice(0, logs.length));
}

function sendFiles() {
  filesPending = false;
  if (!outbound || !files.length) return;
  outbound("files", files.slice());
}

function scheduleLogs(ms) {
  if (logsPending) return;
  logsPending = true;
  later(ms, sendLogs);
}

function scheduleFiles(ms) {
  if (filesPending) return;
  filesPending = true;
  later(ms, sendFiles);
}

function scheduleSnapshot(ms) {
  if (snapshotPending) return;
  snapshotPending = true;
  later(ms, sendSnapshot);
}

function sendSnapshot() {
  snapshotPending = false;
  if (!outbound) return;
  const [w, h] = document.state.box("dimension", "border");
  if (!w || !h) return;
  let first = 64, second = 64;
  if (w > h) second *= w / h;
  else first *= h / w;
  const image = new Graphics.Image(document, w, h, first, second);
  outbound("snapshot", image.toBytes("png"));
}

// --- the log step --------------------------------------------------------------------------------

function writeOut(subsystem, severity, values) {
  writingOut = true;
  try {
    console.out(subsystem, severity, values);
  } finally {
    writingOut = false;
  }
}

function logStep(subsystem, severity, values) {
  if (logs.length >= MAX_LOGS) logs.shift();
  logs.push([subsystem, severity, debug.sublimatedPrint(values)]);
  if (outbound) scheduleLogs(32);
  else writeOut(subsystem, severity, values);
  return true;
}

// --- elements ------------------------------------------------------------------------------------

function elementRecord(e) {
  const atts = {};
  for (const name of e.getAttributeNames()) atts[name] = e.getAttribute(name);
  const length = e.childElementCount;
  return {
    uid: debug.getUIDofElement(e),
    tag: e.tag,
    atts,
    length,
    text: length ? null : e.innerText,
  };
}

function elementStack(e) {
  const stack = [];
  for (let n = e; n; n = n === document ? null : debug.nodeParent(n)) stack.unshift(elementRecord(n));
  return stack;
}

function elementOf(uid) {
  return uid ? debug.getElementByUID(uid) : document;
}

function contentOf(uid) {
  const e = elementOf(uid);
  if (!(e instanceof Element)) return [];
  const count = e.childElementCount;
  if (!count) return e.innerText;
  const out = [];
  const nodes = debug.elementNodes(e);
  for (let i = 0; i < nodes.length; ++i) {
    if (out.length >= MAX_CONTENT) {
      out.push(String(count - MAX_CONTENT) + " elements more ...");
      break;
    }
    const n = nodes[i];
    if (n instanceof Element) {
      out.push(elementRecord(n));
    } else {
      const text = String(n.data).trim();
      if (text) out.push(text);
    }
  }
  return out;
}

function detailsOf(uid) {
  const e = elementOf(uid);
  if (!(e instanceof Element)) return null;
  const details = debug.getStyleRulesOfElement(e) || {};
  const states = [];
  const state = e.state;
  for (const name in state) if (state[name] === true) states.push(name);
  details.states = states;
  details.metrics = {
    inner: state.box("xywh", "inner", "window", true),
    padding: state.box("ltrb", "padding", "inner", true),
    border: state.box("ltrb", "border", "padding", true),
    margin: state.box("ltrb", "margin", "border", true),
    content: state.box("intrinsics"),
    dppx: devicePixels(1),
  };
  return details;
}

function evaluate(text) {
  const self = debug.highlightedElement() || document;
  try {
    const result = function () {
      return eval(String(text));
    }.call(self);
    console.log(result);
  } catch (e) {
    console.warn(e && e.message !== undefined ? e.message : String(e));
  }
}

const commands = {
  breakpoints: (list) => {
    debug.setBreakpoints(list);
  },
  atBreakpointResponse: (answer) => {
    atBreakpointResponse = answer;
  },
  contentOf,
  highlightElement: (uid) => {
    debug.highlightElement(uid ? debug.getElementByUID(uid) : null);
  },
  stackOf: (uid) => {
    const e = uid === null || uid === undefined ? document : debug.getElementByUID(uid);
    return e instanceof Element ? elementStack(e) : [];
  },
  detailsOf,
  toeval: (text) => {
    evaluate(text);
  },
  objectElements: (reference) => debug.sublimatedValueElements(reference),
};

// --- breakpoints ---------------------------------------------------------------------------------

function onBreakpoint(fileName, lineNo, callStack) {
  if (!outbound) return 0;
  atBreakpointResponse = null;
  outbound("atBreakpoint", [fileName, lineNo, callStack]);
  document.state.disabled = true;
  while (outbound) {
    // "wait" mode: one step of the message loop, woken by the pipe's reads
    Window.this.doEvent("IO");
    if (!atBreakpointResponse) continue;
    const [operation, data] = atBreakpointResponse;
    atBreakpointResponse = null;
    if (operation === "step") {
      document.state.disabled = false;
      return data;
    }
    if (operation === "variables") outbound("frameVariables", debug.frameVariables(data + 2));
  }
  document.state.disabled = false;
  return 0;
}

// --- the connection ------------------------------------------------------------------------------

// False once the document has gone: its unload was seen, or the engine
// refuses the members of its closed script context.
function documentExists() {
  if (documentGone) return false;
  try {
    debug.highlightedElement();
    return true;
  } catch (e) {
    return false;
  }
}

function wait(ms) {
  return new Promise((resolve) => {
    later(ms, () => {
      resolve();
    });
  });
}

// A connected pipe whose listener runs as this user; null when the attempt
// failed (the caller waits and tries again), with the refusal to say unless
// the pipe is only missing.
async function connectOnce() {
  const p = new sys.Pipe();
  try {
    await p.connect(PIPE_NAME);
  } catch (e) {
    p.close();
    const absent = e && e.message === "no such file or directory";
    return { pipe: null, refusal: absent ? "" : "cannot be reached: " + (e && e.message) };
  }
  // a foreign listener's pipe is closed by the caller, after the refusal
  // is said, so that whoever watches the pipe can read why it closed
  if (!p.peerIsOwnUser()) return { pipe: null, foreign: p, refusal: "belongs to another user; refused" };
  return { pipe: p, refusal: "" };
}

// The pause before the next attempt after a refusal: doubled each time,
// from 2 s up to a minute.
const FIRST_PAUSE_MS = 2000;
const LONGEST_PAUSE_MS = 60000;

async function receive() {
  try {
    while (pipe) {
      const data = await pipe.read();
      if (!data) break;
      const messages = [];
      bjson.unpack(data, (m) => {
        messages.push(m);
      });
      for (const message of messages) {
        const [name, needsResponse, payload] = message;
        if (name === "resp") {
          const callback = awaiting.shift();
          if (!callback) throw new Error("a response came with no request waiting for it");
          callback(payload);
          continue;
        }
        const command = commands[name];
        let answer;
        if (command) answer = command(payload);
        else console.log("unknown rq from inspector", name);
        if (needsResponse) write(["resp", false, answer]);
      }
    }
  } catch (e) {
    // the box runs its own message loop, with the pipe kept until it is
    // answered; an inspector that has gone is no one to show it for
    if (!inspectorWentAway(e)) communicationError(e);
  }
  if (pipe) pipe.close();
  pipe = null;
  outbound = null;
  debug.highlightElement(null);
}

// Steps 1 to 5 of the start run at once, so that the document's first lines
// and requests are seen; the rest once the document is parsed.
function main() {
  const saved = { log: console.log, warn: console.warn, error: console.error };
  debug.setResourceArrivalHandler((rs) => {
    const rq = rs.request;
    const mime = String(rs.mimeType || "");
    const url = String(rq.url || "");
    const record = {
      rqType: rq.context,
      rqMethod: rq.method,
      rqUrl: url,
      rsUrl: rs.url,
      rqHeaders: rq.headers,
      rsStatus: rs.status,
      rsHeaders: rs.headers,
      rsMimeType: mime,
      rsData: null,
    };
    if (mime.startsWith("text/") || mime.endsWith("/json") || mime.endsWith("javascript")) record.rsData = rs.text();
    else if (!url.startsWith("file:")) record.rsData = rs.arrayBuffer();
    files.push(record);
    if (files.length > MAX_FILES) files.shift();
    if (outbound) scheduleFiles(1000);
  });
  const previousOutput = debug.setConsoleOutputHandler((subsystem, severity, text) => {
    if (writingOut) return false;
    return logStep(subsystem, severity, [text]);
  });
  console.log = (...values) => logStep(3, 0, values);
  console.warn = (...values) => logStep(3, 1, values);
  console.error = (...values) => logStep(3, 2, values);

  bjson = new BJSON();
  // the connection is tried while the document exists
  document.on("unload" + NAMESPACE, () => {
    documentGone = true;
  });
  document.on("keyup" + NAMESPACE, (event) => {
    if (event.code === "F5") document.dispatchEvent(new Event("reloaddocument", { bubbles: true }), true);
    return false;
  });
  // the root element's attributes are known once the document has parsed,
  // which is before the first timer fires
  later(1, () => {
    if (document.attributes["disable-debug"] === undefined) {
      connect();
      return;
    }
    debug.setResourceArrivalHandler(undefined);
    debug.setConsoleOutputHandler(previousOutput);
    Object.assign(console, saved);
    document.off(NAMESPACE);
  });
}

async function connect() {
  let pause = FIRST_PAUSE_MS;
  let told = "";
  for (;;) {
    const attempt = await connectOnce();
    if (!documentExists()) {
      if (attempt.pipe) attempt.pipe.close();
      if (attempt.foreign) attempt.foreign.close();
      return;
    }
    if (attempt.pipe) {
      pipe = attempt.pipe;
      break;
    }
    if (attempt.refusal) {
      // one line for each new reason, not one for every attempt
      if (attempt.refusal !== told)
        writeOut(3, 1, ["debug peer: the inspector pipe \"" + PIPE_NAME + "\" " + attempt.refusal]);
      told = attempt.refusal;
      if (attempt.foreign) attempt.foreign.close();
      await wait(pause);
      pause = Math.min(pause * 2, LONGEST_PAUSE_MS);
    } else {
      // a missing pipe: an inspector may start at any time (an immediate
      // retry would spin)
      told = "";
      pause = FIRST_PAUSE_MS;
      await wait(FIRST_PAUSE_MS);
    }
    if (!documentExists()) return;
  }

  debug.setBreakpointHandler(onBreakpoint);

  document.on("unload" + NAMESPACE, () => {
    sendLogs();
    debug.setBreakpointHandler(null);
    for (let i = 0; i < 100; ++i) if (!Window.this.doEvent("I/O")) break;
    if (pipe) pipe.close();
    pipe = null;
    outbound = null;
  });
  const snapshotSoon = () => {
    scheduleSnapshot(1000);
  };
  document.on("^contentchange" + NAMESPACE, snapshotSoon);
  document.on("^input" + NAMESPACE, snapshotSoon);
  document.on("^mousedown" + NAMESPACE, (event) => {
    if (!event.ctrlKey || !event.shiftKey || !event.target) return false;
    send("highlighted", elementStack(event.target));
    debug.highlightElement(event.target);
    return true;
  });
  document.on("^mouseup" + NAMESPACE, (event) => event.ctrlKey && event.shiftKey);

  outbound = send;
  send("hello", debug.containerId());
  scheduleLogs(32);
  scheduleSnapshot(1000);
  scheduleFiles(1000);
  receive();
}

if (typeof sys.Pipe === "function") main();
