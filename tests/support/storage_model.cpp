/*
 * Drives a seeded random workload against a real storage on a memory disk and against a plain
 * script model, and throws when the two differ. The work is done in script text; the C++ side
 * lends it native functions that open the disk, tell its length, hash long strings and log
 * transactions. These find their disk through a per-thread pointer, so a host has to be installed,
 * and still alive, whenever the script calls them. A logged transaction keeps the length of the
 * disk's log before and after it, from which states_at works out what a crash at a given event may
 * leave.
 */
#include "tests/support/storage_model.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/jsengine/storage/js_storage.h"
#include "engine/jsengine/storage/js_storage_record.h"

namespace storage_test {

namespace {

// The engine hands a native function only a context and its arguments, so this pointer is the way
// from there to the disk, the budgets and the transaction list. Being thread_local, it keeps tests
// on different threads apart, while the contexts of one thread share the host installed last. The
// functions use it without testing it, so it must be set before runModel or crashWorkload is
// called.
thread_local model_host* host = nullptr;

// Values are made in pairs, the model's and the store's: containers are built twice, primitives
// are shared, and random numbers are drawn once for both, so a seed replays the same steps on each
// side. pickNode walks both graphs in parallel, and children fails where their kinds or sizes
// part. transaction keeps a fixed order: __begin with the new state, the storage call, __acked,
// then the clone into committed, so a call that throws leaves committed as it was. Evaluating the
// text calls no native function, but its top-level const and let allow that only once per context.
const char* const script = R"js(
'use strict';
globalThis.Thing = class Thing {};

// An index of the model: its entries [key, object] in the index's order.
class ModelIndex {
  constructor(type, unique) {
    this.type = type;
    this.unique = unique;
    this.entries = [];
  }
}

const keyValue = k => (k instanceof Date ? k.getTime() : k);
const compareKeys = (a, b) => {
  const x = keyValue(a), y = keyValue(b);
  return x < y ? -1 : x > y ? 1 : 0;
};
const sameKey = k => (k instanceof Date ? new Date(k.getTime()) : k);

// What Index.set and Index.delete do, on the model.
function modelSet(ix, key, obj, replace) {
  const e = ix.entries;
  let i = 0;
  while (i < e.length && compareKeys(e[i][0], key) < 0) ++i;
  if (ix.unique && i < e.length && compareKeys(e[i][0], key) === 0) {
    if (!replace) return false;
    e[i][1] = obj;
    return true;
  }
  e.splice(i, 0, [key, obj]);
  return true;
}
function modelDelete(ix, key, obj) {
  const e = ix.entries;
  for (let i = 0; i < e.length; ++i) {
    if (compareKeys(e[i][0], key) === 0 && (obj === undefined || e[i][1] === obj)) {
      e.splice(i, 1);
      return true;
    }
  }
  return false;
}

const isIndex = v => Object.prototype.toString.call(v) === '[object Storage.Index]';
const isContainer = v => v !== null && typeof v === 'object' && !(v instanceof Date) && !(v instanceof ArrayBuffer);
const kindOf = (v, model) =>
  (model ? v instanceof ModelIndex : isIndex(v)) ? 'index' : Array.isArray(v) ? 'array' : 'object';
const indexObjects = (v, model) => (model ? v.entries.map(e => e[1]) : [...v]);

// The text of a graph: every value, each object, array or index once (in
// the order of a walk from the root), later visits by number, long strings
// by length and hash.
function dump(root, model) {
  const seen = new Map(), out = [];
  const walk = v => {
    if (v === null || v === undefined) return void out.push(v === null ? 'N' : 'U');
    switch (typeof v) {
      case 'number': return void out.push(Object.is(v, -0) ? 'n-0' : 'n' + v);
      case 'string': return void out.push(v.length <= 24 ? 's' + JSON.stringify(v) : 's' + v.length + '#' + __hash(v));
      case 'boolean': return void out.push(v ? 'T' : 'F');
      case 'bigint': return void out.push('L' + v);
    }
    if (v instanceof Date) return void out.push('D' + v.getTime());
    if (v instanceof ArrayBuffer) return void out.push('B' + Array.from(new Uint8Array(v)).join('.'));
    if (seen.has(v)) return void out.push('@' + seen.get(v));
    seen.set(v, seen.size);
    const kind = kindOf(v, model);
    if (kind === 'index') {
      out.push('I' + v.type + (v.unique ? '!' : '*') + '[');
      for (const o of indexObjects(v, model)) walk(o), out.push(',');
      out.push(']');
    } else if (kind === 'array') {
      out.push('[');
      for (let i = 0; i < v.length; ++i) walk(v[i]), out.push(',');
      out.push(']');
    } else {
      out.push(Object.getPrototypeOf(v) === Thing.prototype ? 'Thing{' : '{');
      for (const k of Object.keys(v)) out.push(JSON.stringify(k) + ':'), walk(v[k]), out.push(',');
      out.push('}');
    }
  };
  walk(root);
  return out.join('');
}

// A copy of a model graph, sharing as the original shares.
function clone(root) {
  const map = new Map();
  const copy = v => {
    if (v instanceof Date) return new Date(v.getTime());
    if (v instanceof ArrayBuffer) return v.slice(0);
    if (!isContainer(v)) return v;
    if (map.has(v)) return map.get(v);
    let c;
    if (v instanceof ModelIndex) {
      c = new ModelIndex(v.type, v.unique);
      map.set(v, c);
      c.entries = v.entries.map(([k, o]) => [sameKey(k), copy(o)]);
    } else if (Array.isArray(v)) {
      c = [];
      map.set(v, c);
      for (const x of v) c.push(copy(x));
    } else {
      c = Object.create(Object.getPrototypeOf(v));
      map.set(v, c);
      for (const k of Object.keys(v)) c[k] = copy(v[k]);
    }
    return c;
  };
  return copy(root);
}

// --- the workload's state ---

let rand, seed, stepNo, trace, nextId, recording;
let s, model, committed;

function start(n) {
  seed = n;
  let a = n >>> 0;
  rand = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  stepNo = 0;
  trace = [];
  nextId = 1;
  recording = false;
  model = committed = null;
}
const pick = a => a[Math.floor(rand() * a.length)];
// An integer of the engine's integer kind (an integer index takes no other).
const int = (lo, hi) => (lo + Math.floor(rand() * (hi - lo + 1))) | 0;

function around(a, b) {
  let i = 0;
  while (i < a.length && a[i] === b[i]) ++i;
  const from = Math.max(0, i - 60);
  return 'at ' + i + ' of ' + a.length + ' (' + b.length + '):\n  ' + a.slice(from, i + 60) + '\nwhere the model has\n  ' +
         b.slice(from, i + 60);
}
function fail(message) {
  const e = new Error('seed ' + seed + ', step ' + stepNo + ': ' + message + '\nthe steps before: ' + trace.join('; '));
  e.model = true;
  throw e;
}
function note(text) {
  trace.push(stepNo + ' ' + text);
  if (trace.length > 16) trace.shift();
}

// --- transactions ---

function open(writable) {
  const st = __open(writable);
  st.registerClass(Thing);
  if (st.root) __holdLittle(st.root);
  return st;
}
// A transaction that makes the model's state the committed one.
function transaction(run) {
  if (recording) __begin(dump(model, true));
  const r = run();
  if (recording) __acked();
  committed = clone(model);
  return r;
}
function check(where) {
  const got = dump(s.root, false), want = dump(committed, true);
  if (got !== want) fail('after ' + where + ' the store differs ' + around(got, want));
}
function commit() {
  transaction(() => s.commit());
  return 'commit';
}
function closeAndReopen() {
  transaction(() => s.close());
  s = open(true);
  check('a reopen');
  return 'close, reopen';
}
function rollback() {
  s.close({save: false});
  model = clone(committed);
  s = open(true);
  check('a close without saving');
  return 'close without saving, reopen';
}
function compact() {
  const size = transaction(() => s.compact());
  if (size !== __fileLength() || size % 4096 !== 0) fail('compact() answered ' + size + ' for a file of ' + __fileLength());
  return 'compact';
}
function readOnlyReopen() {
  transaction(() => s.close());
  s = open(false);
  check('a read-only open');
  s.close();
  s = open(true);
  check('a reopen');
  return 'read-only reopen';
}

// --- values: [the model's, the store's] ---

const keys = ['a', 'b', 'c', 'd', 'name', 'x y', '7', 'ünï', 'long key ' + 'k'.repeat(40)];
const letters = 'abcdefgh';

function primitive() {
  const r = rand();
  if (r < 0.3) return int(-1000, 1000);
  if (r < 0.45) return int(-1000, 1000) + 0.25;
  if (r < 0.75) return 'v' + int(0, 99999).toString(36);
  if (r < 0.82) return pick(['', '\u0001x', '\u0000', '\u0002yz', 'é€😀', '-0']);
  if (r < 0.9) return pick([true, false, null]);
  return BigInt(int(-1e6, 1e6)) * 1000003n;
}
function newObject(depth, proto) {
  const m = Object.create(proto), t = Object.create(proto);
  m.id = t.id = nextId++;
  for (let n = int(0, 3); n > 0; --n) {
    const k = pick(keys), [a, b] = makeValue(depth + 1);
    m[k] = a;
    t[k] = b;
  }
  return [m, t];
}
function newArray(depth, n) {
  const m = [], t = [];
  for (let i = 0; i < n; ++i) {
    // A long array holds mostly primitives.
    const [a, b] = n > 16 && rand() < 0.95 ? (v => [v, v])(primitive()) : makeValue(depth + 1);
    m.push(a);
    t.push(b);
  }
  return [m, t];
}
function newIndex(depth) {
  const type = pick(['integer', 'long', 'float', 'date', 'string']), unique = rand() < 0.5;
  const m = new ModelIndex(type, unique), t = s.createIndex(type, unique);
  for (let n = int(0, 4); n > 0; --n) indexSet(m, t, depth + 1);
  return [m, t];
}
function makeValue(depth) {
  const r = rand();
  if (r < 0.4 || depth > 3) {
    const v = primitive();
    return [v, v];
  }
  if (r < 0.44) {
    const v = pick(letters).repeat(int(3000, 40000)) + nextId++;
    return [v, v];
  }
  if (r < 0.47) {
    const t = 1.5e12 + int(0, 1e6) * 1000;
    return [new Date(t), new Date(t)];
  }
  if (r < 0.49) {
    const bytes = Array.from({length: int(0, 6)}, () => int(0, 255));
    return [new Uint8Array(bytes).buffer, new Uint8Array(bytes).buffer];
  }
  if (r < 0.64) return newObject(depth, Object.prototype);
  if (r < 0.67) return newObject(depth, Thing.prototype);
  if (r < 0.77) return newArray(depth, int(0, 6));
  if (r < 0.785) return newArray(depth, int(257, 700));
  if (r < 0.805) return newIndex(depth);
  return model === null ? newObject(depth, Object.prototype) : pickNode();
}

// --- walks: [the model's, the store's] at the same place ---

function children(m, t) {
  const kind = kindOf(m, true);
  if (!isContainer(t) || kindOf(t, false) !== kind) fail('the store holds ' + String(t) + ' where the model has a ' + kind);
  const out = [];
  if (kind === 'index') {
    const a = indexObjects(m, true), b = indexObjects(t, false);
    if (a.length !== b.length) fail('an index holds ' + b.length + ' objects where the model holds ' + a.length);
    for (let i = 0; i < a.length; ++i) out.push([a[i], b[i]]);
  } else if (kind === 'array') {
    if (m.length !== t.length) fail('an array has ' + t.length + ' elements where the model has ' + m.length);
    for (let i = 0; i < m.length; ++i) if (isContainer(m[i])) out.push([m[i], t[i]]);
  } else {
    for (const k of Object.keys(m)) if (isContainer(m[k])) out.push([m[k], t[k]]);
  }
  return out;
}
function pickNode() {
  let pair = [model, s.root];
  for (let depth = 0; depth < 8 && rand() < 0.7; ++depth) {
    const kids = children(pair[0], pair[1]);
    if (!kids.length) break;
    pair = pick(kids);
  }
  return pair;
}
function pickOf(kind) {
  if (model === null) return null;
  for (let i = 0; i < 10; ++i) {
    const p = pickNode();
    if (kindOf(p[0], true) === kind) return p;
  }
  return null;
}
function plainObject(depth) {
  const p = rand() < 0.4 ? pickOf('object') : null;
  return p || newObject(depth, Object.prototype);
}

// --- the steps ---

function indexSet(m, t, depth) {
  const k = makeKey(m.type), o = plainObject(depth), replace = m.unique && rand() < 0.5;
  const a = modelSet(m, k, o[0], replace), b = t.set(sameKey(k), o[1], replace);
  if (a !== b) fail('Index.set answered ' + b + ' where the model answers ' + a);
  return 'index set ' + String(k) + (replace ? ' replacing' : '');
}
function makeKey(type) {
  const n = int(-20, 20);
  switch (type) {
    case 'integer': return n;
    case 'long': return BigInt(n) * 10000000000n;
    case 'float': return n + 0.5;
    case 'date': return new Date(1.6e12 + n * 86400000);
    default: return 'k' + (n + 20) + (n % 3 ? '' : '-'.repeat(int(0, 300)));
  }
}
function indexStep(m, t) {
  const r = rand();
  if (r < 0.55) return indexSet(m, t, 1);
  if (r < 0.95) {
    let k, om, ot;
    if (m.entries.length && rand() < 0.8) {
      const i = int(0, m.entries.length - 1);
      k = m.entries[i][0];
      if (!m.unique || rand() < 0.5) {
        om = m.entries[i][1];
        ot = indexObjects(t, false)[i];
      }
    } else {
      k = makeKey(m.type);
      if (!m.unique) [om, ot] = plainObject(1);
    }
    const a = modelDelete(m, k, om), b = t.delete(sameKey(k), ot);
    if (a !== b) fail('Index.delete answered ' + b + ' where the model answers ' + a);
    return 'index delete ' + String(k);
  }
  m.entries = [];
  t.clear();
  return 'index clear';
}
const sortKey = x =>
  isContainer(x) ? (typeof x.id === 'number' ? 'o' + String(x.id).padStart(9, '0') : 'c') : typeof x + ':' + String(x);
const bySortKey = (x, y) => {
  const a = sortKey(x), b = sortKey(y);
  return a < b ? -1 : a > b ? 1 : 0;
};
function values(n, depth) {
  const out = [[], []];
  for (let i = 0; i < n; ++i) {
    const [a, b] = makeValue(depth);
    out[0].push(a);
    out[1].push(b);
  }
  return out;
}
function arrayStep(m, t) {
  const n = m.length, r = rand(), i = n ? int(0, n - 1) : 0, j = n ? int(0, n - 1) : 0;
  if (n && r < 0.2) {
    const [a, b] = makeValue(1);
    m[i] = a;
    t[i] = b;
    return 'a[' + i + '] = a value';
  }
  if (n && r < 0.28) {
    m[i] = m[j];
    t[i] = t[j];
    return 'a[' + i + '] = a[' + j + ']';
  }
  if (n && r < 0.32) {
    [m[i], m[j]] = [m[j], m[i]];
    [t[i], t[j]] = [t[j], t[i]];
    return 'swap a[' + i + '] and a[' + j + ']';
  }
  if (n && r < 0.35 && typeof m[i] === 'number') {
    m[i]++;
    t[i]++;
    return 'a[' + i + ']++';
  }
  if (n && r < 0.37) {
    const [a, b] = makeValue(2);
    for (m[i] of [0, a]);
    for (t[i] of [0, b]);
    return 'for (a[' + i + '] of ...)';
  }
  if (r < 0.46) {
    const [a, b] = values(int(1, 3), 1);
    m.push(...a);
    t.push(...b);
    return 'push';
  }
  if (r < 0.5) {
    m.pop();
    t.pop();
    return 'pop';
  }
  if (r < 0.53) {
    m.shift();
    t.shift();
    return 'shift';
  }
  if (r < 0.56) {
    const [a, b] = makeValue(1);
    m.unshift(a);
    t.unshift(b);
    return 'unshift';
  }
  if (r < 0.64) {
    const d = int(0, 3), [a, b] = values(int(0, 2), 1);
    m.splice(i, d, ...a);
    t.splice(i, d, ...b);
    return 'splice(' + i + ', ' + d + ', ' + a.length + ' values)';
  }
  if (r < 0.67) {
    m.reverse();
    t.reverse();
    return 'reverse';
  }
  if (r < 0.7) {
    m.sort(bySortKey);
    t.sort(bySortKey);
    return 'sort';
  }
  if (n && r < 0.73) {
    const v = primitive(), to = Math.max(i, j) + 1;
    m.fill(v, Math.min(i, j), to);
    t.fill(v, Math.min(i, j), to);
    return 'fill';
  }
  if (n && r < 0.76) {
    const end = j + int(1, 5);
    m.copyWithin(i, j, end);
    t.copyWithin(i, j, end);
    return 'copyWithin(' + i + ', ' + j + ', ' + end + ')';
  }
  if (n && r < 0.8) {
    const k = n - int(1, Math.min(n, 5));
    m.length = k;
    t.length = k;
    return 'length = ' + k;
  }
  if (r < 0.96) {
    const [a, b] = makeValue(1);
    m[m.length] = a;
    t[t.length] = b;
    return 'a[a.length] = a value';
  }
  const [a, b] = newArray(3, int(200, 400));
  m.push(...a);
  t.push(...b);
  return 'push ' + a.length;
}
function objectStep(m, t) {
  const r = rand(), k = pick(keys);
  if (r < 0.35) {
    const [a, b] = makeValue(1);
    m[k] = a;
    t[k] = b;
    return 'o[' + JSON.stringify(k) + '] = a value';
  }
  if (r < 0.45) {
    const ks = Object.keys(m);
    if (!ks.length) return 'nothing to delete';
    const d = pick(ks);
    delete m[d];
    delete t[d];
    return 'delete o[' + JSON.stringify(d) + ']';
  }
  if (r < 0.6) {
    const [a, b] = makeValue(1);
    Object.assign(m, {[k]: a});
    Object.assign(t, {[k]: b});
    return 'Object.assign';
  }
  if (r < 0.68) {
    const [a, b] = makeValue(1);
    Object.defineProperty(m, k, {value: a, writable: true, enumerable: true, configurable: true});
    Object.defineProperty(t, k, {value: b, writable: true, enumerable: true, configurable: true});
    return 'Object.defineProperty';
  }
  if (r < 0.76) {
    const p = rand() < 0.5 ? Thing.prototype : Object.prototype;
    Object.setPrototypeOf(m, p);
    Object.setPrototypeOf(t, p);
    return 'Object.setPrototypeOf';
  }
  if (r < 0.9) {
    m.n = typeof m.n === 'number' ? m.n + 1 : 0;
    t.n = typeof t.n === 'number' ? t.n + 1 : 0;
    return 'o.n counted';
  }
  const [a, b] = makeValue(1);
  m[5] = a;
  t[5] = b;
  return 'o[5] = a value';
}
function newRoot() {
  const [a, b] = newObject(1, Object.prototype);
  model = a;
  s.root = b;
  __holdLittle(b);
  return 'new root';
}
function step() {
  const r = rand();
  if (r < 0.07) return commit();
  if (r < 0.09) return closeAndReopen();
  if (r < 0.1) return rollback();
  if (r < 0.11) return compact();
  if (r < 0.115) return readOnlyReopen();
  if (r < 0.118) return newRoot();
  // Objects, arrays and indexes alike; an array or an index the walks do
  // not find is made under an object.
  const want = pick(['object', 'object', 'array', 'array', 'index']);
  const p = pickOf(want);
  if (!p && want !== 'object') {
    const [m, t] = pickOf('object') || [model, s.root], k = pick(keys);
    [m[k], t[k]] = want === 'index' ? newIndex(1) : newArray(1, int(0, 6));
    return 'o[' + JSON.stringify(k) + '] = a new ' + want;
  }
  const [m, t] = p || pickNode();
  switch (kindOf(m, true)) {
    case 'index': return indexStep(m, t);
    case 'array': return arrayStep(m, t);
    default: return objectStep(m, t);
  }
}
function steps(count) {
  for (let n = 0; n < count; ++n, ++stepNo) {
    try {
      note(step());
    } catch (e) {
      if (e.model) throw e;
      fail('the step threw ' + e + (e.stack ? '\n' + e.stack : ''));
    }
  }
}

// Lets go of the storage a failure left open.
globalThis.closeStorage = () => {
  try {
    if (s) s.close({save: false});
  } catch (e) {
  }
  s = null;
};

globalThis.runModel = (n, count) => {
  start(n);
  s = open(true);
  newRoot();
  commit();
  steps(count);
  closeAndReopen();
  s.close();
};

globalThis.crashWorkload = n => {
  start(n);
  recording = true;
  s = open(true);
  // The root's index under a key (a new one when the steps took it away).
  const indexAt = (key, type, unique) => {
    if (!(model[key] instanceof ModelIndex)) {
      model[key] = new ModelIndex(type, unique);
      s.root[key] = s.createIndex(type, unique);
    }
    return [model[key], s.root[key]];
  };
  // A list, a long string and indexes of three kinds.
  newRoot();
  const [m, t] = [model, s.root];
  m.list = [];
  t.list = [];
  for (let i = 0; i < 24; ++i) {
    const [a, b] = newObject(3, Object.prototype);
    a.text = b.text = pick(letters).repeat(2000);
    m.list.push(a);
    t.list.push(b);
  }
  m.big = t.big = 'B'.repeat(30000);
  for (const [key, type, unique] of [['byNumber', 'integer', true], ['byName', 'string', false], ['byDay', 'date', true]]) {
    const [mi, ti] = indexAt(key, type, unique);
    for (let i = 0; i < 12; ++i) indexSet(mi, ti, 2);
  }
  commit();
  steps(25);
  commit();
  // The list past the piece size, the indexes fuller.
  const [a, b] = newArray(3, 300);
  model.list = a;
  s.root.list = b;
  const [mi, ti] = indexAt('byNumber', 'integer', true);
  for (let i = 0; i < 20; ++i) indexSet(mi, ti, 2);
  commit();
  // Most of it dropped, then compacted; a long value written after the
  // cut goes past it, and a second compaction follows.
  model.list.splice(0, 290);
  s.root.list.splice(0, 290);
  model.big = s.root.big = null;
  mi.entries = [];
  ti.clear();
  commit();
  compact();
  model.after = s.root.after = 'A'.repeat(20000);
  commit();
  compact();
  steps(15);
  closeAndReopen();
  steps(15);
  commit();
  transaction(() => s.close());
};
)js";

// Makes a new file object over the one shared disk at each call, so what an earlier storage saved
// is there for the next open; the script's checks after a reopen rest on that. Without an argument
// the storage is opened writable.
JSValue openStorage(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const int writable = argc > 0 ? JS_ToBool(ctx, argv[0]) : 1;
  // JS_ToBool answers -1 when the conversion threw. This test has to come before the != 0 below,
  // which would take -1 for true and open a storage with an exception still pending.
  if (writable < 0) return JS_EXCEPTION;
  // Nothing here keeps a pointer to the new file or deletes it after the call. Whatever the call
  // returns goes to the script unchanged, so a failed open shows up there as the script's own
  // exception.
  return js_storage_open_file(ctx, new objstore_test::fault_file(host->disk), writable != 0, host->poolBytes);
}

// Gets from a stored object to its storage and sets the budget there. The script calls it after an
// open that finds a root, and from newRoot for a fresh store. newRoot assigns s.root first and
// calls this second, because the object has to belong to a storage before one can be found for it.
JSValue holdLittle(JSContext*, JSValueConst, int argc, JSValueConst* argv) {
  void* st = nullptr;
  // The order of the conditions counts: a budget of 0 leaves the storage's own setting alone, argc
  // guards the read of argv[0], and st is looked at only after the lookup has succeeded. When one
  // of them fails nothing is set and no error is raised.
  if (host->residentBudget && argc > 0 && JS_GetPersistent(argv[0], &st, nullptr) && st) {
    // The lookup yields an untyped pointer, and the cast relies on it being a js_storage. The
    // budget belongs to that one storage object, so it is gone after a close; the script's open()
    // therefore sets it again each time.
    static_cast<js_storage*>(st)->residentBudget = host->residentBudget;
  }
  return JS_UNDEFINED;
}

// Reads the length at the moment of the call, so it has to be asked for after compact() has
// returned. The script compares it by !== with compact()'s own answer, which must also divide by
// 4096: 8192 passes, 8200 leaves 8 and fails. A double holds such lengths exactly up to 2^53.
JSValue fileLength(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewFloat64(ctx, double(host->disk->current.length()));
}

// Lets dump write a string of more than 24 characters as its length and this hash, which keeps
// dumps short when values run to tens of thousands of characters. The store's strings and the
// model's both pass through here, so equal texts give equal output. A missing argument is hashed
// as the text of undefined.
JSValue hashText(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  size_t n = 0;
  // The byte count comes back separately from the text, so bytes behind an embedded NUL are hashed
  // too. A null result means that the conversion threw, and the pending exception is passed on.
  const char* text = JS_ToCStringLen(ctx, &n, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!text) return JS_EXCEPTION;
  uint64_t h = 1469598103934665603ull;
  // Each byte is xored in before the multiplication, which wraps modulo 2^64, so the order of the
  // bytes matters to the result. The uint8_t cast stops bytes from 0x80 up being sign-extended
  // where char is signed, which would change the upper bits of h as well and make the hash differ
  // between platforms.
  for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(text[i])) * 1099511628211ull;
  // The text belongs to the engine and may be gone after this call, so it has to follow the loop;
  // h is a plain number and stays usable.
  JS_FreeCString(ctx, text);
  char hex[17];
  // Sixteen digits and the closing zero byte fill hex exactly. Padding gives every hash the same
  // width: 255 would be written as 00000000000000ff.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return JS_NewString(ctx, hex);
}

// The script calls this before the storage call, when the model already holds what is about to be
// committed. The state is thus on record even if the commit never returns, which is the case a
// crash test needs to know about.
JSValue beginTransaction(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const char* state = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!state) return JS_EXCEPTION;
  // The log's size is the index of the next event, so with 12 events logged begun is 12, where the
  // transaction's first event will land. SIZE_MAX, above any real log length, marks it as not yet
  // returned. The text is copied into the record here, before the engine's copy is freed below. It
  // is read up to its first NUL, which loses nothing, since dump writes short strings and property
  // names through JSON.stringify, which escapes NUL.
  host->transactions.push_back({host->disk->log.size(), SIZE_MAX, state});
  JS_FreeCString(ctx, state);
  return JS_UNDEFINED;
}

// Completes the record added last, which is the right one because the script's transactions do not
// nest. It runs only once the storage call has returned; if that call throws, acked stays SIZE_MAX
// and the transaction counts as in progress from begun on.
JSValue endTransaction(JSContext*, JSValueConst, int, JSValueConst*) {
  // back() needs a non-empty vector, so without a transaction begun the call does nothing. If 12
  // events came before and the commit logged 5, acked becomes 17, one past its last event.
  if (!host->transactions.empty()) host->transactions.back().acked = host->disk->log.size();
  return JS_UNDEFINED;
}

}  // namespace

// An unset variable and one set to an empty text are treated alike: both give the fallback.
uint64_t setting(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  // strtoull reads decimal digits up to the first other character: 500x gives 500, a text without
  // digits gives 0 and not the fallback, and a number too large for the type gives the largest one
  // it can hold.
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// The reference is to a single string that lives until the program ends, so a caller may keep it
// and evaluate it in several contexts.
const std::string& storage_model_script() {
  static const std::string text = script;
  return text;
}

// Points this thread's native functions at this host and defines them as globals of ctx. It may
// come before or after the script text is evaluated, since the text looks the names up when its
// functions run, but it must come before runModel or crashWorkload. Only the address is kept, so
// the host must not move or end while the workload runs.
void model_host::install(JSContext* ctx) {
  host = this;
  struct fn {
    const char* name;
    JSCFunction* call;
    int length;
  } fns[] = {{"__open", openStorage, 1}, {"__holdLittle", holdLittle, 1},  {"__fileLength", fileLength, 0},
             {"__hash", hashText, 1},    {"__begin", beginTransaction, 1}, {"__acked", endTransaction, 0}};
  JSValue global = JS_GetGlobalObject(ctx);
  // JS_SetPropertyStr takes over the reference to the function just made, so there is nothing to
  // free per function. The length given is only what the script sees as the function's length
  // property; the functions that read arguments test argc themselves.
  for (const fn& f : fns) JS_SetPropertyStr(ctx, global, f.name, JS_NewCFunction(ctx, f.call, f.name, f.length));
  // Unlike the functions above, the global object was obtained as a counted reference of our own.
  // Without this release it would still be held when the context is torn down.
  JS_FreeValue(ctx, global);
}

model_host::~model_host() {
  // The pointer is cleared only if it is still this host's. With A installed and then B,
  // destroying A leaves B in place; without the test B's functions would lose their disk. The
  // comparison uses the pointer of the running thread, so a host is to be destroyed on the thread
  // that installed it.
  if (host == this) host = nullptr;
}

// Sorts the transactions by where `at` falls. Take A with begun 0 and acked 5, B with 5 and 9, and
// C with begun 9, not returned. At 7, A has returned and B is in progress, so the answer is A, B;
// C has not begun. At 9 it is B, C, and at 0 it is `initial`, A. The list must be in the order the
// transactions ran, as __begin leaves it.
std::vector<std::string> states_at(const std::vector<model_host::transaction>& transactions, size_t at,
                                   const std::string& initial) {
  std::string last = initial;
  std::vector<std::string> open;
  for (const model_host::transaction& t : transactions) {
    // acked is one past the transaction's last event, so acked <= at means that all its events lie
    // before the crash. One that never returned holds SIZE_MAX and falls through to the next test.
    if (t.acked <= at) {
      // Later transactions overwrite earlier ones, so the loop ends with the newest state that had
      // returned.
      last = t.state;
    } else if (t.begun <= at) {
      // A transaction whose call threw keeps SIZE_MAX and stays open for every later point, so
      // more than one state can gather here.
      open.push_back(t.state);
    }
  }
  // The state that had returned goes in front, so the result is never empty and its first element
  // is the one that stands if nothing of the open transactions reached the disk.
  open.insert(open.begin(), last);
  return open;
}

}  // namespace storage_test
