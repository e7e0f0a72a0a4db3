#!/usr/bin/env python3
"""Groups the sources of one test program into batches, each compiled as one
translation unit, and writes the batch files.

Most of a test file's compile time goes to code that every file emits again
(the test framework's templates, the engine's inline functions); a batch
emits it once. A batch file first includes every header that its sources
include at their top, in the order they first appear, then the sources in
their listed order; so every header is read before any source's own code, and
one source can only reach into the sources after it. Sources are taken in
their listed order, and each joins the first batch with room in which none of
the sources already there could change what it means (so sources that clash
with their neighbours still share a batch with others); it starts a new batch
when every batch with room holds one that could:
  - a macro of an earlier source, or of a project header that the source
    does not include itself, is a word of the source;
  - an earlier source declares a function at namespace scope that the source
    calls unqualified (the call could pick that overload);
  - an earlier source has a using-directive or a using-declaration at
    namespace scope that the source does not have as well, and the source
    uses the name it brings (a directive: any name);
  - both declare one name at namespace scope, or one declares what the
    other's using-declaration brings (the two would clash);
  - one declares at namespace scope a name that a project header only the
    other includes declares there too (a use of it would be ambiguous), or
    a project header that only one of them includes names a type alias that
    a header only the other includes declares as something else;
  - a project header that only one of them includes opens a namespace of a
    name that a header only the other includes declares as something else.
Any other reach of an earlier declaration makes a lookup ambiguous, which the
compiler reports. A source compiles alone when its top is not plain includes
(a macro defined or a condition before them, an include after its code) or
includes a header without a guard. The scan is lexical (comments, strings and
preprocessor lines set apart, braces followed) and errs towards cutting; the
macros of system headers are not followed (the ones that matter, X11's, turn
a clash into a compile error).

  unity_batches.py --root DIR --out DIR --name NAME --size N --list FILE --depfile FILE [--print] SOURCE...

writes OUT/batch_0.cpp ... one per batch, removes the batch files of OUT
beyond them (left by a grouping into more batches), and writes the list FILE:
the number of batches on its first line, then the sources, one a line. The
build knows its batch files from the list (cmake/DravinBatches.cmake), so a
grouping into another number of batches changes the list, and the list
re-runs CMake. The depfile names every file read. Batch files name their
sources by their path under the root, so they read the same in every
checkout; a file is rewritten only when its text changes, so a change that
leaves a batch (or the list) as it was compiles nothing again. --print
prints the batches, one line each.
"""
import argparse
import os
import re
import sys

GTEST_DECLARERS = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST\w*|INSTANTIATE_\w+|REGISTER_\w+|GTEST_\w+)$")
MATCHER_DECLARERS = re.compile(r"^(MATCHER\w*|ACTION\w*)$")
KEYWORDS = set(
    """alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class
const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default delete
do double dynamic_cast else enum explicit export extern false float for friend goto if inline int long
mutable namespace new noexcept nullptr operator private protected public register reinterpret_cast
requires return short signed sizeof static static_assert static_cast struct switch template this
thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
while final override""".split()
)

TOKEN = re.compile(
    r"""(?P<ws>\s+)|(?P<comment>//[^\n]*|/\*.*?\*/)"""
    r"""|(?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"|(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')"""
    r"""|(?P<ident>[A-Za-z_]\w*)|(?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)|(?P<punct>::|->|\.\.\.|.)""",
    re.S,
)


def without_comments(text):
    """The text with each comment replaced by the line breaks it held."""
    out = []
    for m in TOKEN.finditer(text):
        out.append("\n" * m.group(0).count("\n") if m.lastgroup == "comment" else m.group(0))
    return "".join(out)


def tokens(text):
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("ws", "comment"):
            continue
        if kind == "delim":
            kind = "string"
        yield kind, m.group(0)


INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
DEFINE = re.compile(r"\s*#\s*define\s+([A-Za-z_]\w*)", re.M)
NAMESPACE = re.compile(r"\bnamespace\s+((?:[A-Za-z_]\w*\s*::\s*)*[A-Za-z_]\w*)\s*\{")
GUARD = re.compile(r"^\s*#\s*pragma\s+once|^\s*#\s*ifndef\s+(\w+)\s*\n\s*#\s*define\s+\1\b", re.M)


_resolved = {}


def resolve(name, here, root):
    """The project file that a quoted include names, or None."""
    key = (name, here)
    if key not in _resolved:
        _resolved[key] = None
        for base in (here, root):
            p = os.path.normpath(os.path.join(base, name))
            if p.startswith(root + os.sep) and os.path.isfile(p):
                _resolved[key] = p
                break
    return _resolved[key]


class header:
    """A project header: what it includes and the macros it defines."""

    def __init__(self, path, root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        self.path = path
        self.root = root
        self.guarded = bool(GUARD.search(text))
        self.macros = set(DEFINE.findall(text))
        # the names of the namespaces it opens (each part of a::b)
        self.spaces = {n.strip() for m in NAMESPACE.findall(without_comments(text)) for n in m.split("::")}
        self._entities = None
        self.includes = []
        for line in text.split("\n"):
            m = INCLUDE.match(line)
            if m and m.group(1) == '"':
                p = resolve(m.group(2), os.path.dirname(path), root)
                if p:
                    self.includes.append(p)


    def entities(self):
        """What it declares at namespace scope other than namespaces (read
        when a batch needs it)."""
        if self._entities is None:
            scanned = source(self.path, self.root)
            self._entities = scanned.names
            self._functions = scanned.functions
            self._aliases = scanned.aliases
        return self._entities

    def aliases(self):
        """Which of those are type aliases."""
        self.entities()
        return self._aliases

    def functions(self):
        """Which of those are functions."""
        self.entities()
        return self._functions


class source:
    """A test source: the includes at its top and what its own code
    declares, defines and uses, as far as the batch rules need it."""

    def __init__(self, path, root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        self.top = []  # (line for the batch file, project file or None)
        self.alone = False
        self.macros = set()
        self.words = set()
        code = self._preprocessor(without_comments(text), os.path.dirname(path), root)
        toks = list(tokens(code))
        self.words |= {t for k, t in toks if k == "ident"}
        # names used and called unqualified: f and f( but not a.f, p->f or N::f
        self.unqualified = set()
        self.calls = set()
        for i, (k, t) in enumerate(toks):
            if k == "ident" and (i == 0 or toks[i - 1][1] not in (".", "->", "::")):
                self.unqualified.add(t)
                if i + 1 < len(toks) and toks[i + 1][1] == "(":
                    self.calls.add(t)
        # what it declares at namespace scope, and which of those are functions
        self.names = set()
        self.functions = set()
        self.aliases = set()  # the type aliases among the names
        self.brought = set()  # the using-declarations and -directives
        self.brought_names = {}  # name -> its using-declaration
        self._scan(toks)

    def _preprocessor(self, text, here, root):
        """The code without its preprocessor lines; notes the includes at the
        top, the macros and the words that conditions test."""
        out = []
        lines = text.split("\n")
        i = 0
        in_code = False
        directives_before = False
        while i < len(lines):
            line = lines[i]
            stripped = line.strip()
            if not stripped.startswith("#"):
                in_code = in_code or bool(stripped)  # the first line of code ends the top
                out.append(line)
                i += 1
                continue
            directive = line
            while directive.endswith("\\") and i + 1 < len(lines):
                i += 1
                directive = directive[:-1] + " " + lines[i]
                out.append("")
            out.append("")
            i += 1
            m = INCLUDE.match(directive)
            if m:
                if in_code or directives_before:
                    self.alone = True
                    continue
                if m.group(1) == '"':
                    p = resolve(m.group(2), here, root)
                    if p:
                        self.top.append(('#include "%s"' % os.path.relpath(p, root), p))
                        continue
                self.top.append(("#include %s%s%s" % (m.group(1), m.group(2), ">" if m.group(1) == "<" else '"'), None))
                continue
            m = re.match(r"\s*#\s*(\w+)\s*(.*)", directive)
            if not m:
                continue
            what, rest = m.groups()
            if what != "pragma" and not in_code:
                directives_before = True
            if what == "define":
                name = re.match(r"[A-Za-z_]\w*", rest)
                if name:
                    self.macros.add(name.group(0))
            elif what == "undef":
                self.macros.discard(rest.split()[0] if rest.split() else "")
            elif what in ("if", "ifdef", "ifndef", "elif"):
                self.words |= set(re.findall(r"[A-Za-z_]\w*", rest))
        return "\n".join(out)

    def _scan(self, toks):
        # one entry per open brace: "namespace" (a namespace or extern "C"
        # body), "enum" (an unscoped enumeration's body) or "other"
        stack = []
        statement = []
        enumerator_next = False
        for kind, t in toks:
            at_namespace_scope = all(b == "namespace" for b in stack)
            if t == "{":
                kind_of_brace = "other"
                if at_namespace_scope:
                    words = [w for k, w in statement]
                    if words[:1] == ["namespace"] or (len(words) == 2 and words[0] == "extern" and statement[1][0] == "string"):
                        kind_of_brace = "namespace"
                    else:
                        self._declaration(statement)
                        if "enum" in words and not {"class", "struct"} & set(words[words.index("enum") + 1 : words.index("enum") + 2]):
                            kind_of_brace = "enum"
                stack.append(kind_of_brace)
                statement = []
                enumerator_next = kind_of_brace == "enum"
            elif t == "}":
                if stack:
                    stack.pop()
                statement = []
                enumerator_next = False
            elif stack and stack[-1] == "enum" and all(b == "namespace" for b in stack[:-1]):
                # the enumerators of an unscoped enumeration join the scope
                if enumerator_next and kind == "ident":
                    self.names.add(t)
                enumerator_next = t == ","
            elif t == ";":
                if at_namespace_scope:
                    self._declaration(statement)
                statement = []
            elif at_namespace_scope:
                statement.append((kind, t))

    def _declaration(self, statement):
        if not statement:
            return
        words = [t for k, t in statement]
        if words[0] == "using":
            if len(words) > 2 and statement[1][0] == "ident" and words[2] == "=":
                self.names.add(words[1])  # an alias
                self.aliases.add(words[1])
            elif len(words) > 1 and words[1] == "namespace":
                self.brought.add("namespace " + "".join(words[2:]))
            elif statement[-1][0] == "ident":
                self.brought.add("".join(words[1:]))
                self.brought_names[words[-1]] = "".join(words[1:])
            return
        if GTEST_DECLARERS.match(words[0]):
            return
        if MATCHER_DECLARERS.match(words[0]):
            # MATCHER_P(Name, ...) declares the function Name
            if len(words) > 2 and statement[2][0] == "ident":
                self.names.add(words[2])
                self.functions.add(words[2])
            return
        # the head outside template arguments, up to what ends a declarator
        head = []
        depth = 0
        for k, t in statement:
            if t == "<":
                depth += 1
            elif t == ">" and depth:
                depth -= 1
            elif not depth:
                head.append((k, t))
                if t in ("=", "[", ":", "("):
                    break
        words = [t for k, t in head]
        for j in range(len(words) - 1):
            if words[j] in ("struct", "class", "union", "enum"):
                if words[j + 1] in ("class", "struct"):
                    j += 1
                if j + 1 < len(words) and head[j + 1][0] == "ident":
                    self.names.add(words[j + 1])
                return
        # the declarator's name: the identifier before that end
        end = len(head) - 1 if words and words[-1] in ("=", "[", ":", "(") else len(head)
        if end == 0 or head[end - 1][0] != "ident" or words[end - 1] in KEYWORDS:
            return
        name = words[end - 1]
        if end >= 2 and words[end - 2] in ("::", "operator", "~", ".", "->"):
            return
        if end < len(head) and words[end] == "(":
            # an upper-case word that opens a statement and is followed by "("
            # is a macro's use (a declaration has its type before the name)
            if end == 1 and re.fullmatch(r"[A-Z][A-Z0-9_]*", name):
                return
            self.functions.add(name)
        self.names.add(name)
        # the later declarators of the statement ("int a = 1, b = 2;"): the
        # identifier that opens each part after a comma outside brackets
        depth = 0
        after_comma = False
        for k, t in statement:
            if t in ("(", "[", "{", "<"):
                depth += 1
            elif t in (")", "]", "}", ">") and depth:
                depth -= 1
            elif t == "," and not depth:
                after_comma = True
            elif after_comma and k == "ident" and t not in KEYWORDS:
                self.names.add(t)
                after_comma = False
            elif after_comma and t not in ("*", "&", "&&"):
                after_comma = False


class project:
    def __init__(self, root):
        self.root = root
        self.headers = {}
        self.closures = {}

    def header(self, path):
        if path not in self.headers:
            self.headers[path] = header(path, self.root)
        return self.headers[path]

    def closure(self, files):
        """The project headers that these files include, directly or not."""
        seen = set()
        for f in files:
            if f not in self.closures:
                mine = set()
                todo = [f]
                while todo:
                    h = todo.pop()
                    if h in mine:
                        continue
                    mine.add(h)
                    todo.extend(self.header(h).includes)
                self.closures[f] = mine
            seen |= self.closures[f]
        return seen

    def clash(self, ours, others):
        """Whether a header of one set opens a namespace whose name a header of
        the other declares as another kind of thing (the two cannot share a
        translation unit)."""
        for a, b in ((ours, others), (others, ours)):
            spaces = set().union(*(self.header(h).spaces for h in a))
            if spaces and any(spaces & self.header(h).entities() for h in b):
                return True
        return False

    def declared(self, headers, names):
        """Whether a header of the set declares at namespace scope a name of
        the set of names (a source's own declaration of it, even in a
        namespace without a name and even as a function of the same
        parameters, makes a use of the name ambiguous)."""
        return bool(names) and any(names & self.header(h).entities() for h in headers)

    def alias_clash(self, ours, others):
        """Whether a header of one set names a type alias that a header of
        the other declares as something else (the same entity declared in
        many headers, as a class's forward declarations are, is no clash)."""
        for a, b in ((ours, others), (others, ours)):
            aliases = set().union(*(self.header(h).aliases() for h in a))
            if aliases and any((aliases & self.header(h).entities()) - self.header(h).aliases() for h in b):
                return True
        return False


def reaches(earlier, u, macros_of_headers):
    """Whether the sources of a batch could change what source u means."""
    macros = set().union(*(e.macros for e in earlier)) | macros_of_headers
    names = set().union(*(e.names for e in earlier))
    functions = set().union(*(e.functions for e in earlier))
    brought = set().union(*(e.brought for e in earlier))
    brought_names = {}
    for e in earlier:
        brought_names.update(e.brought_names)
    directives = {b for b in brought if b.startswith("namespace")}
    return bool(
        macros & u.words
        or names & (u.names | set(u.brought_names))
        or set(brought_names) & u.names
        or functions & u.calls
        or (directives - u.brought)
        or any(n in u.unqualified and b not in u.brought for n, b in brought_names.items())
    )


def batches(paths, size, root):
    proj = project(root)
    units = {p: source(p, root) for p in paths}
    out = []
    # the batches that can still take a source: not full, not a source that
    # compiles alone
    open_batches = []
    for path in paths:
        u = units[path]
        own = [p for line, p in u.top if p]
        if u.alone or not all(proj.header(h).guarded for h in own):
            out.append([path])
            continue
        mine = proj.closure(own)
        for batch in open_batches:
            earlier = [units[p] for p in batch]
            before = proj.closure(p for e in earlier for line, p in e.top if p)
            theirs = before - mine
            macros_of_headers = set().union(*(proj.header(h).macros for h in theirs))
            ours = mine - before
            if (not reaches(earlier, u, macros_of_headers) and not proj.clash(theirs, ours)
                    and not proj.alias_clash(theirs, ours)
                    and not proj.declared(theirs, u.names)
                    and not proj.declared(ours, set().union(*(e.names for e in earlier)))):
                batch.append(path)
                if len(batch) >= size:
                    open_batches.remove(batch)
                break
        else:
            batch = [path]
            out.append(batch)
            if size > 1:
                open_batches.append(batch)
    return out, units, proj


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--name", required=True)
    ap.add_argument("--size", type=int, required=True)
    ap.add_argument("--list", required=True)
    ap.add_argument("--depfile", required=True)
    ap.add_argument("--print", action="store_true", help="print the batches, one per line")
    ap.add_argument("sources", nargs="*")
    a = ap.parse_args()
    root = os.path.realpath(a.root)
    sources = [os.path.realpath(s) for s in a.sources]
    os.makedirs(a.out, exist_ok=True)
    found, units, proj = batches(sources, max(1, a.size), root)
    slots = [os.path.join(a.out, "batch_%d.cpp" % n) for n in range(len(found))]
    for slot, batch in zip(slots, found):
        text = "// One batch of %s (cmake/unity_batches.py): the headers that its\n" % a.name
        text += "// sources include, then the sources in their listed order.\n"
        if len(batch) > 1:
            top = []
            for p in batch:
                for line, _ in units[p].top:
                    if line not in top:
                        top.append(line)
            text += "".join(line + "\n" for line in top)
        text += "".join('#include "%s"\n' % os.path.relpath(p, root) for p in batch)
        write_if_changed(slot, text)
    # a batch of an earlier grouping into more batches is no source of the
    # program any more
    for name in os.listdir(a.out):
        m = re.fullmatch(r"batch_(\d+)\.cpp", name)
        if m and int(m.group(1)) >= len(found):
            os.remove(os.path.join(a.out, name))
    write_if_changed(a.list, "".join("%s\n" % line for line in [len(found)] + a.sources))
    if a.print:
        for batch in found:
            print(" ".join(os.path.relpath(p, root) for p in batch))
    headers = proj.closure(p for u in units.values() for line, p in u.top if p)
    deps = sorted(set(sources) | headers | {os.path.realpath(__file__)})
    write_if_changed(a.depfile, "%s: %s\n" % (a.list, " \\\n  ".join(d.replace(" ", "\\ ") for d in deps)))


if __name__ == "__main__":
    main()
