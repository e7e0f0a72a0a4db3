// The built-in script module "@storage": persistent objects and indexes in a
// database file.
//
//   import { open } from "@storage";
//   const s = open("data.db");          // writable unless open(path, false)
//   s.root ??= { items: [] };           // the graph that survives runs
//   const byName = s.createIndex("string", true);
//   s.root.byName = byName;             // an index lives when the root reaches it
//   byName.set("ann", { age: 31 });
//   s.commit();
//   s.compact();                        // free space back; answers the size
//   s.close();
//
// Objects are loaded when a script first touches them and written back at
// commit (or when they become a root or an index entry); a closed storage
// detaches its objects. Records that neither the root nor a live object of
// the script reaches are freed as the storage writes, and at close (which
// says how many in the engine's debug output, tool::debug_printf: "Storage:
// %u records not reachable from the root freed"),
// so the file stays near its live size; compact(), and a close that finds
// most of the file free, give the free space back to the system. A storage
// that is garbage collected is committed and closed without running script.
// Failures of commit, compact and close raise an Error carrying the
// database's code and message (code 3 for the file: a full disk fails the
// commit and keeps the transaction, which a later commit writes once there
// is room), and so does a stored object whose record cannot be read, at
// every use (code 4, "Bad object record" for damage), as does an open that
// fails; a raised failure is the script's to catch and prints nothing (one
// it does not catch is reported as any uncaught error is). Other database
// failures print "Storage error: %d - '%s'" to the standard error stream
// and the call answers its failure value. A storage that met damage refuses to commit over it ("Damaged
// records found: commit refused"; its close keeps the last commit) until
// the script, having replaced what it lost, commits with
// `commit({repair: true})`.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

class dbFile;

// Creates the module under a name (the host uses "@storage"); null when the
// module cannot be made.
JSModuleDef* js_storage_module_create(JSContext* ctx, const char* module_name);

// A Storage object over a database file object the caller made (the
// storage owns it from here on), as `open` makes one over a path, with a
// page pool of poolBytes (0: the 16 MiB `open` uses); the classes are
// registered on first use. JS_EXCEPTION when the database does not open.
JSValue js_storage_open_file(JSContext* ctx, dbFile* file, bool writable, size_t poolBytes = 0);

// Whether a context may open storage files. Untrusted (remote) documents
// may not: `open` then raises an Error. Without a check every context may.
typedef int js_storage_trust_check(JSContext* ctx);
void js_storage_set_trust_check(js_storage_trust_check* check);
