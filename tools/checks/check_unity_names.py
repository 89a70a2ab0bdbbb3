#!/usr/bin/env python3
"""Groups the sources of one folder into unity batches that can share a
translation unit, and checks a batch before it compiles.

cmake/Unity.cmake compiles the sources of a folder in batches, each batch one
translation unit that includes its sources in order. What one file declares
for itself then reaches the files after it: a name of internal linkage (in
an anonymous namespace, `static`, or a namespace-scope constant) that two
files both declare is either an error (a type or a variable defined twice,
a function with the same parameters) or, worse, two overloads, where a call
in one file may quietly pick the other file's function; a macro a file
leaves defined changes any later file that uses the name. So two files that
declare the same file-local name, or where one leaves a macro defined whose
name the other uses, never share a batch.

This script reads the sources (comments, strings and preprocessor lines
aside, a namespace-scope reading of declarations that is enough for this
code base's style):

    check_unity_names.py --group N SOURCE...
        prints the batches, one line each of `,`-separated sources of one
        folder, at most N sources each, in the sources' order, no two that
        clash together (configure time);
    check_unity_names.py --stamp FILE SOURCE...
        prints each clash among the sources of one batch as file:line and
        exits 1 (the batch was grouped before a file changed: configuring
        again groups it anew); touches FILE when there is none (build time).

(A `using namespace` directive at file scope also reaches the files after
it; a name it brings that collides with one of theirs makes the call
ambiguous, which the compiler reports.)
"""
import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "char", "class", "const", "consteval",
    "constexpr", "constinit", "decltype", "default", "delete", "double", "enum",
    "explicit", "extern", "float", "friend", "inline", "int", "long", "noexcept",
    "operator", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "struct", "template", "thread_local", "typedef", "typename",
    "union", "unsigned", "using", "void", "volatile", "namespace", "if", "for",
    "while", "switch", "decltype", "co_await",
}


# Comments, raw strings, string and character literals (a digit separator,
# as in 1'000, is not one) and preprocessor lines with their continuations.
SKIPPED = re.compile(
    r"//[^\n]*"
    r"|/\*.*?\*/"
    r"|(?:u8|u|U|L)?R\"([^(\s]*)\(.*?\)\1\""
    r"|\"(?:\\.|[^\"\\\n])*\""
    r"|(?<![\w'])'(?:\\.|[^'\\\n])+'"
    r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",
    re.S | re.M)


def strip(text):
    """Text with comments, string and character literals and preprocessor
    lines blanked (newlines kept, so lines still count), and the
    preprocessor lines as a list of (line, directive)."""
    directives = []
    pieces = []
    pos = 0
    line = 1
    for m in SKIPPED.finditer(text):
        pieces.append(text[pos:m.start()])
        line += text.count("\n", pos, m.start())
        skipped = m.group(0)
        directive = skipped.lstrip().startswith("#")
        if directive:
            directives.append((line, skipped.replace("\\\n", " ").strip()))
        newlines = skipped.count("\n")
        literal = not directive and not skipped.startswith(("//", "/*"))
        pieces.append('""' if literal else " ")
        pieces.append("\n" * newlines)
        line += newlines
        pos = m.end()
    pieces.append(text[pos:])
    return "".join(pieces), directives


TOKEN = re.compile(r"[A-Za-z_]\w*|\d[\w.']*|::|->|\S")


def tokens(text):
    line = 1
    pos = 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        yield m.group(0), line


TYPE_KEYS = ("struct", "class", "union", "enum")


def declared_name(stmt):
    """The name a namespace-scope declaration declares (a function, a type,
    a variable, an alias), or None."""
    words = [t for t, _ in stmt]
    function = declared_function(stmt)
    if function:
        return function
    if words[:1] == ["using"] and len(stmt) > 2 and stmt[2][0] == "=":
        return stmt[1]
    if words[:1] == ["template"]:
        return None
    for k, word in enumerate(words):
        if word in TYPE_KEYS:
            rest = stmt[k + 1:]
            while rest and rest[0][0] in ("class", "struct", "[", "]", "alignas"):
                rest = rest[1:]
            if rest and IDENT.fullmatch(rest[0][0]) and "{...}" in words:
                return rest[0]
            break
    angle = 0
    previous = None
    for tok, line in stmt:
        if tok == "<":
            angle += 1
        elif tok == ">" and angle:
            angle -= 1
        elif angle == 0 and tok in ("=", "{...}", "[", ";", "("):
            break
        elif IDENT.fullmatch(tok) and tok not in KEYWORDS:
            previous = (tok, line)
    return previous


def declared_function(stmt):
    """The name of the function a namespace-scope declaration declares, or
    None (a variable, a type, a macro's use)."""
    angle = 0
    for k, (tok, _) in enumerate(stmt):
        if tok == "<":
            angle += 1
        elif tok == ">" and angle:
            angle -= 1
        elif tok in ("=", "{", ";"):
            return None
        elif tok == "(" and angle == 0:
            if k == 0:
                return None
            name, line = stmt[k - 1]
            if not IDENT.fullmatch(name) or name in KEYWORDS:
                return None
            if k >= 2 and stmt[k - 2][0] in ("operator", "."):
                return None
            if name.isupper() and k == 1:
                # A macro that defines a function names it first:
                # DS_BUILTIN(F_Create) { ... }. GoogleTest's test macros
                # name a suite first, which files share on purpose.
                if k == 1 and k + 1 < len(stmt) and IDENT.fullmatch(stmt[k + 1][0]) and \
                        not name.startswith(("TEST", "TYPED_TEST", "INSTANTIATE", "GTEST")):
                    return stmt[k + 1]
                return None
            return name, line
    return None


def file_local_functions(text):
    """(name, line) of each function of internal linkage the file defines or
    declares at namespace scope."""
    functions = []
    # Each open brace: "anon", "ns" (named namespace, extern "C", global), or
    # "other" (a class, a function body, an initialiser).
    scopes = []
    stmt = []
    toks = list(tokens(text))
    i = 0
    while i < len(toks):
        tok, line = toks[i]
        at_namespace = all(s != "other" for s in scopes)
        if not at_namespace:
            if tok == "{":
                scopes.append("other")
            elif tok == "}":
                scopes.pop()
                if all(s != "other" for s in scopes):
                    # The end of a class or function body, or of an
                    # initialiser: a function definition ends here, a class or
                    # an initialiser goes on to its `;`.
                    if stmt and stmt[-1][0] == "BODY":
                        stmt = []
            i += 1
            continue
        if tok == ";":
            finish(stmt, scopes, functions)
            stmt = []
        elif tok == "{":
            words = [t for t, _ in stmt]
            if words == ["namespace"] or words[:1] == ["inline"] and words[1:] == ["namespace"]:
                scopes.append("anon")
                stmt = []
            elif words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"] or \
                    words[:1] == ["extern"] and len(words) == 2:
                scopes.append("ns")
                stmt = []
            else:
                function = declared_function(stmt)
                if "enum" in words and words[words.index("enum") + 1:][:1] not in (
                        ["class"], ["struct"]) and internal_scope(words, scopes):
                    # An unscoped enumeration's enumerators are names of the
                    # enclosing scope.
                    functions.extend(enumerators(toks, i))
                finish(stmt, scopes, functions)
                scopes.append("other")
                # A function's body ends its declaration; anything else
                # (a class body, a brace initialiser) runs on to its `;`.
                stmt = [("BODY", line)] if function else stmt + [("{...}", line)]
        elif tok == "}":
            if scopes:
                scopes.pop()
            stmt = []
        else:
            stmt.append((tok, line))
        i += 1
    return functions


def enumerators(toks, i):
    """(name, line) of each enumerator of the enumeration whose body opens at
    toks[i]."""
    names = []
    depth = 0
    expect = True
    for tok, line in toks[i:]:
        if tok in ("{", "(", "["):
            depth += 1
            if depth == 1:
                expect = True
            continue
        if tok in ("}", ")", "]"):
            depth -= 1
            if depth == 0:
                break
            continue
        if depth == 1 and tok == ",":
            expect = True
        elif depth == 1 and expect:
            if IDENT.fullmatch(tok):
                names.append((tok, line))
            expect = False
    return names


def internal_scope(words, scopes):
    """Whether a namespace-scope declaration's names are the file's own."""
    return ("anon" in scopes or "static" in words[:4] or "constexpr" in words[:4]
            or words[:1] == ["const"] or "typedef" in words or words[:1] == ["using"]
            or not scopes)


def finish(stmt, scopes, functions):
    if not stmt or stmt[0][0] == "BODY":
        return
    words = [t for t, _ in stmt]
    if words[:1] == ["using"] and "=" not in words:
        return
    if "friend" in words or "extern" in words:
        return
    internal = internal_scope(words, scopes)
    if not internal:
        return
    name = declared_name(stmt)
    # A bare all-capitals name of more than a letter is a macro's use.
    if name and (declared_function(stmt) or not (name[0].isupper() and len(name[0]) > 1)):
        functions.append(name)
        if not declared_function(stmt):
            functions.extend(further_declarators(stmt))


def further_declarators(stmt):
    """The names a variable declaration declares after its first, as in
    `constexpr int kLeft = 0, kCentre = 1;`: each declarator after a comma
    outside parentheses, brackets and the type's template arguments."""
    names = []
    depth = 0
    angle = 0
    initialised = False
    segment = None
    for tok, line in stmt + [(",", 0)]:
        if tok in ("(", "["):
            depth += 1
        elif tok in (")", "]"):
            depth -= 1
        elif tok == "=" and depth == 0:
            initialised = True
        elif tok == "<" and not initialised:
            angle += 1
        elif tok == ">" and angle and not initialised:
            angle -= 1
        elif tok == "," and depth == 0 and angle == 0:
            if segment:
                words = [t for t, _ in segment if t not in ("*", "&", "const")]
                first = [(t, l) for t, l in segment if t not in ("*", "&", "const")]
                if words and IDENT.fullmatch(words[0]) and words[0] not in KEYWORDS and \
                        (len(words) == 1 or words[1] in ("=", "{...}", "[")):
                    names.append(first[0])
            segment = []
            continue
        if segment is not None:
            segment.append((tok, line))
    return names


DEFINE = re.compile(r"#\s*define\s+([A-Za-z_]\w*)")
UNDEF = re.compile(r"#\s*undef\s+([A-Za-z_]\w*)")


class Source:
    """What one source declares for itself and what it uses."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            text, directives = strip(f.read())
        self.names = {}  # file-local name -> line
        for name, line in file_local_functions(text):
            self.names.setdefault(name, line)
        self.macros = {}  # macro left defined at the end -> line
        for line, directive in directives:
            m = DEFINE.match(directive)
            if m:
                self.macros[m.group(1)] = line
            m = UNDEF.match(directive)
            if m:
                self.macros.pop(m.group(1), None)
        self.identifiers = set(IDENT.findall(text)) | {
            m.group(1) for _, d in directives for m in [DEFINE.match(d)] if m}


def clashes(a, b):
    """Each reason why sources a and b cannot share a unit, as text."""
    found = []
    for name in sorted(a.names.keys() & b.names.keys()):
        found.append(f"{b.path}:{b.names[name]}: file-local name '{name}' is also "
                     f"declared in {a.path}:{a.names[name]}")
    for first, second in ((a, b), (b, a)):
        for name in sorted(first.macros.keys() & second.identifiers):
            found.append(f"{first.path}:{first.macros[name]}: macro '{name}' stays "
                         f"defined, and {second.path} uses the name")
    return found


def group(paths, size):
    """Batches of at most size sources, in order, no two that clash, none
    across folders (a file shares its unit only with its neighbours, whose
    authors see it)."""
    sources = [Source(p) for p in paths]
    batches = []
    for source in sources:
        folder = os.path.dirname(source.path)
        for batch in batches:
            if os.path.dirname(batch[0].path) != folder:
                continue
            if len(batch) < size and not any(clashes(other, source) for other in batch):
                batch.append(source)
                break
        else:
            batches.append([source])
    return [[s.path for s in batch] for batch in batches]


def check(paths):
    sources = [Source(p) for p in paths]
    problems = []
    for i, a in enumerate(sources):
        for b in sources[i + 1:]:
            problems.extend(clashes(a, b))
    return problems


def main(argv):
    if argv[:1] == ["--group"]:
        for batch in group(argv[2:], int(argv[1])):
            print(",".join(batch))
        return 0
    stamp = None
    if argv[:1] == ["--stamp"]:
        stamp = argv[1]
        argv = argv[2:]
    problems = check(argv)
    for problem in problems:
        print(problem)
    if problems:
        print("These sources were batched before the names above met: configure "
              "again (cmake --preset <name>) to batch them apart.")
        return 1
    if stamp:
        os.makedirs(os.path.dirname(stamp) or ".", exist_ok=True)
        with open(stamp, "w", encoding="utf-8") as f:
            f.write("\n".join(argv) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
