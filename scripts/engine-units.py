#!/usr/bin/env python3
"""Keeps the sources of a library safe to compile several to a translation unit.

Libraries called with orvia_unity() (cmake/BuildSpeed.cmake) are unity builds:
CMake concatenates a batch of their .cpp files into one translation unit. What
a file keeps for itself (names in `namespace {`, `static` at file scope,
`const`/`constexpr` variables, which are file-local too) is then visible to
the files after it in the batch. Two such names in one namespace either fail
to compile (a redefinition) or, worse, two functions of different parameters
become overloads and a call silently picks the other file's function. Macros
a .cpp defines and does not #undef leak into the files after it in the same
way.

  engine-units.py --check [ROOT]        the unity-built libraries
  engine-units.py --check [ROOT] --all  every library, unity-built or not
  engine-units.py --check [ROOT] TARGET...

lists every file-local name defined in more than one source file of the same
library (in the same named namespace) and every macro a source file leaves
defined; exit 1 if there is any. Rename the file-local one to something
specific to its file, #undef the macro at the end of the file.
"""
import collections
import os
import pathlib
import re
import sys

# The braces that open and close the blocks file_locals tracks.
BRACE = re.compile(r"[{}]")

# Libraries whose sources are globbed rather than listed: target -> (folder,
# recursive).
GLOBBED = {
    "orvia_testsupport": ("tests/support", True),
    "orvia_bench": ("bench", False),
}
# Files a globbed target leaves out (tests/support's optional reference).
EXCLUDED = {"tests/support/pdf/MupdfFunction.cpp"}

SOURCE_SUFFIXES = (".cpp", ".c", ".cc")


def cmake_files(root):
    found = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        if "CMakeLists.txt" in names:
            found.append(pathlib.Path(folder) / "CMakeLists.txt")
    return found


def strip_cmake_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def library_sources(root):
    """target -> list of source paths relative to root."""
    libs = {}
    for cm in cmake_files(root):
        text = strip_cmake_comments(cm.read_text(encoding="utf-8"))
        here = cm.parent
        for m in re.finditer(r"orvia_area\(\s*(\w+)\s+([\w/]+)([^)]*)\)", text):
            target, folder = m.group(1), m.group(2)
            # orvia_area's ALSO folders join the library; its EXCLUDE
            # subfolders of the first folder belong to another one.
            words = m.group(3).split()
            also, exclude, part = [], [], None
            for w in words:
                if w in ("ALSO", "EXCLUDE", "PUBLIC", "PRIVATE"):
                    part = w
                elif part == "ALSO":
                    also.append(w)
                elif part == "EXCLUDE":
                    exclude.append(w)
            found = glob_sources(root, root / folder, True)
            for sub in exclude:
                found = [f for f in found if not f.startswith(f"{folder}/{sub}/")]
            for extra in also:
                found += glob_sources(root, root / extra, True)
            libs[target] = found
        for m in re.finditer(r"add_(?:library|executable)\(\s*(\w+)\s+([^)]*)\)", text):
            target, args = m.group(1), m.group(2).split()
            files = [a for a in args if a.endswith(SOURCE_SUFFIXES) and "$" not in a]
            if files:
                libs.setdefault(target, [str((here / f).relative_to(root)) for f in files])
    for target, (folder, recursive) in GLOBBED.items():
        if (root / folder).is_dir():
            libs[target] = glob_sources(root, root / folder, recursive)
    for target in libs:
        libs[target] = [f for f in libs[target] if f not in EXCLUDED]
    return libs


def glob_sources(root, folder, recursive):
    found = []
    if not folder.is_dir():
        return found
    for dirpath, dirs, names in os.walk(folder):
        for n in names:
            if n.endswith(SOURCE_SUFFIXES):
                found.append(str((pathlib.Path(dirpath) / n).relative_to(root)))
        if not recursive:
            dirs[:] = []
    return sorted(found)


def unity_targets(root):
    targets = set()
    for cm in cmake_files(root):
        text = strip_cmake_comments(cm.read_text(encoding="utf-8"))
        for m in re.finditer(r"orvia_unity\(([^)]*)\)", text):
            targets.update(t for t in m.group(1).split() if re.fullmatch(r"\w+", t))
        for m in re.finditer(r"set_target_properties\(([^)]*)\)", text):
            words = m.group(1).split()
            if "UNITY_BUILD" in words and "PROPERTIES" in words:
                at = words.index("UNITY_BUILD")
                if at + 1 < len(words) and words[at + 1] in ("ON", "TRUE", "1"):
                    targets.update(w for w in words[:words.index("PROPERTIES")]
                                   if re.fullmatch(r"\w+", w))
    return targets


def blank_comments_and_literals(text):
    """The text with comments, string and character literals replaced by
    spaces (newlines kept), so that braces and semicolons inside them do not
    count."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                    and not re.match(r"[uUL8]", text[i - 1]):
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def preprocess_lines(text):
    """Removes preprocessor lines (with their continuations) from the
    blanked text; returns the text and the macros defined and undefined."""
    defined, undefined = [], set()
    lines = text.split("\n")
    keep = []
    continued = False
    guarded = None
    for line in lines:
        s = line.strip()
        if continued:
            continued = s.endswith("\\")
            keep.append("")
            continue
        if s.startswith("#"):
            m = re.match(r"#\s*define\s+(\w+)", s)
            # A default for what the build may define (#ifndef X / #define X)
            # stays: an #undef would take the build's value from later files.
            if m and m.group(1) != guarded:
                defined.append(m.group(1))
            m = re.match(r"#\s*ifndef\s+(\w+)", s)
            guarded = m.group(1) if m else None
            m = re.match(r"#\s*undef\s+(\w+)", s)
            if m:
                undefined.add(m.group(1))
            continued = s.endswith("\\")
            keep.append("")
            continue
        keep.append(line)
    return "\n".join(keep), defined, undefined


KEYWORDS = {
    "static", "inline", "constexpr", "consteval", "constinit", "const", "volatile", "extern",
    "thread_local", "unsigned", "signed", "long", "short", "int", "char", "bool", "float",
    "double", "void", "auto", "struct", "class", "union", "enum", "typename", "template",
    "noexcept", "override", "final", "mutable", "return", "decltype", "sizeof", "alignas",
    "explicit", "friend", "virtual", "operator", "new", "delete", "this", "nullptr", "true",
    "false", "requires", "namespace", "using", "typedef", "size_t",
}


def strip_attributes(head):
    head = re.sub(r"\[\[.*?\]\]", " ", head, flags=re.S)
    head = re.sub(r"__attribute__\s*\(\(.*?\)\)", " ", head, flags=re.S)
    head = re.sub(r"\balignas\s*\([^)]*\)", " ", head)
    return head


def strip_template_prefix(head):
    head = head.strip()
    while head.startswith("template"):
        m = re.match(r"template\s*<", head)
        if not m:
            break
        depth, i = 1, m.end()
        while i < len(head) and depth:
            if head[i] == "<":
                depth += 1
            elif head[i] == ">":
                depth -= 1
            i += 1
        head = head[i:].strip()
    return head


def declared_name(head):
    """(kind, name) of the namespace-scope declaration whose text (up to its
    first brace or semicolon) is head, or None."""
    head = strip_template_prefix(strip_attributes(head))
    head = " ".join(head.split())
    if not head:
        return None
    if re.match(r"(static_assert|using\s+namespace|namespace|extern\s+template|template\s+class)\b", head):
        return None
    m = re.match(r"using\s+(\w+)\s*=", head)
    if m:
        return ("type", m.group(1))
    if head.startswith("using "):
        return None
    if head.startswith("typedef "):
        m = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", head)
        m2 = re.search(r"\(\s*\*\s*(\w+)\s*\)", head)
        return ("type", (m2 or m).group(1)) if (m2 or m) else None
    m = re.match(r"(?:(?:static|inline|constexpr|const|extern)\s+)*(struct|class|union|enum(?:\s+(?:class|struct))?)\s+(\w+)\s*(?:final\b)?\s*(?::[^;]*)?$", head)
    if m:
        return ("type", m.group(2))
    m = re.search(r"\boperator\s*(\(\)|\[\]|[^\s(\w]+|\w+)\s*\(", head)
    if m:
        return ("function", "operator" + m.group(1))
    # The declared name is the identifier before the first '(' (a function,
    # or a variable with constructor arguments), '=', '[' or '{' that is not
    # inside template arguments.
    depth = 0
    for i, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">" and depth:
            depth -= 1
        elif depth == 0 and c in "(=[{;":
            m = re.search(r"(~?\w+)\s*$", head[:i])
            if not m or m.group(1) in KEYWORDS:
                return None
            name = m.group(1)
            prefix = head[:m.start()].rstrip()
            if prefix.endswith("::"):
                # A definition of something declared elsewhere (Class::Member).
                return None
            kind = "function" if c == "(" and looks_like_function(head[i:]) else "variable"
            return (kind, name)
    m = re.search(r"(\w+)\s*$", head)
    if m and m.group(1) not in KEYWORDS and re.search(r"\w[\w:<>,\s*&]*\s+[*&]*\s*\w+\s*$", head):
        prefix = head[:m.start()].rstrip()
        if prefix.endswith("::"):
            return None
        return ("variable", m.group(1))
    return None


def looks_like_function(rest):
    # "(int a, const X& b)" or "()" versus "(1, 2)" constructor arguments:
    # either way the name is file-local; the kind only labels the report.
    inner = rest[1:rest.find(")")] if ")" in rest else rest[1:]
    return inner.strip() == "" or re.search(r"[A-Za-z_]\w*[\s*&]+\w+", inner) is not None \
        or re.match(r"\s*(void|int|bool|double|float|char|unsigned|const|std::)", inner) is not None


def file_locals(text, everything=False):
    """[(namespace path, kind, name, line)] of the file-local declarations
    of a source file (of every namespace-scope declaration with everything),
    and the macros it leaves defined."""
    blank = blank_comments_and_literals(text)
    code, defined, undefined = preprocess_lines(blank)
    leaked = [m for m in dict.fromkeys(defined) if m not in undefined]
    found = []
    # Frames: ("ns", name) for a named namespace, ("anon", None), ("extern",
    # None) for extern "C" blocks, ("other", None) for anything else.
    stack = []
    head = []
    head_start = 0
    line = 1
    i, n = 0, len(code)

    # Frames of kind "other" on the stack: inside one, only braces and line
    # ends count, and they are looked for directly instead of character by
    # character (most of a file is function bodies).
    others = 0

    def record(text_head, at_line):
        s = " ".join(text_head.split())
        if not s:
            return
        # What a file keeps in its own ORVIA_UNITY_ID namespace (benchmark
        # and fuzz files wrap their bodies in it) no other file sees.
        if any(kind == "ns" and name_ == "ORVIA_UNITY_ID" for kind, name_ in stack):
            return
        anon = any(kind == "anon" for kind, _ in stack)
        is_static = re.match(r"(?:template\s*<[^{;]*>\s*)?(?:\[\[[^\]]*\]\]\s*)?(?:inline\s+)?static\b", s) is not None
        decl = declared_name(s)
        if not decl:
            return
        kind, name = decl
        # The same alias spelled the same way in several files means the same
        # type in each: a batch may repeat it without changing any meaning.
        alias = re.match(r"using\s+\w+\s*=\s*(.*)$", s)
        if alias and kind == "type" and not everything:
            kind = "alias = " + alias.group(1)
        const_var = kind == "variable" and re.search(r"\b(const|constexpr)\b", s.split("=")[0]) \
            and not re.match(r"(?:\w+\s+)*(extern|inline)\b", s)
        if everything or anon or is_static or const_var:
            path = "::".join(name_ for k, name_ in stack if k == "ns")
            # A const variable only: the definition of what a header may
            # declare extern.
            found.append((path, kind if (anon or is_static or everything) else "const", name, at_line))

    while i < n:
        if others:
            brace = BRACE.search(code, i)
            end = brace.start() if brace else n
            line += code.count("\n", i, end)
            if brace is None:
                break
            if code[end] == "{":
                stack.append(("other", None))
                others += 1
            else:
                stack.pop()
                others -= 1
                if not others:
                    head = []
                    head_start = line
            i = end + 1
            continue
        c = code[i]
        if c == "\n":
            line += 1
        if c == "{":
            h = " ".join("".join(head).split())
            m = re.fullmatch(r"(?:inline\s+)?namespace\s*([\w:]*)\s*", h)
            if m:
                if m.group(1):
                    for part in m.group(1).split("::"):
                        stack.append(("ns", part))
                    # One frame closes all the parts of a nested name.
                    stack.append(("nsclose", len(m.group(1).split("::"))))
                else:
                    stack.append(("anon", None))
            elif re.fullmatch(r'extern\s*"\s*"\s*', h):
                stack.append(("extern", None))
            else:
                record(h, head_start)
                stack.append(("other", None))
                others += 1
            head = []
            head_start = line
        elif c == "}":
            if stack:
                kind, count = stack.pop()
                if kind == "nsclose":
                    for _ in range(count):
                        stack.pop()
            head = []
            head_start = line
        elif c == ";":
            record("".join(head), head_start)
            head = []
            head_start = line
        else:
            if not head and c.isspace():
                i += 1
                continue
            if not head:
                head_start = line
            head.append(c)
        i += 1
    return found, leaked


def area_folders(sources):
    """The folders whose headers a library's files include: its own areas
    (Engine/PDF, tools, tests/support) and the base everything includes."""
    folders = {"Engine/Base"}
    for rel in sources:
        parts = rel.split("/")
        folders.add("/".join(parts[:2]) if len(parts) > 2 else parts[0])
    return folders


def header_names(root, folders):
    """(namespace path, name) -> header, for what the headers of folders
    declare at namespace scope. A file-local name equal to one of them is
    another overload or an ambiguity for the files after it in a batch that
    include the header."""
    names = {}
    for top in sorted(folders):
        for dirpath, _, files in os.walk(root / top):
            for n in sorted(files):
                if not n.endswith((".h", ".hpp")):
                    continue
                path = pathlib.Path(dirpath) / n
                try:
                    text = path.read_text(encoding="utf-8", errors="replace")
                except FileNotFoundError:
                    continue
                found, _ = file_locals(text, everything=True)
                for ns, _, name, _ in found:
                    names.setdefault((ns, name), str(path.relative_to(root)))
    return names


def check(root, targets):
    libs = library_sources(root)
    headers = {}
    report = []
    for target in sorted(targets):
        # A target of one source file has nothing to share a batch with.
        if target not in libs or len(libs[target]) < 2:
            continue
        folders = tuple(sorted(area_folders(libs[target])))
        if folders not in headers:
            headers[folders] = header_names(root, folders)
        declared = headers[folders]
        by_key = collections.defaultdict(list)
        for rel in libs[target]:
            path = root / rel
            try:
                text = path.read_text(encoding="utf-8", errors="replace")
            except FileNotFoundError:
                continue
            found, leaked = file_locals(text)
            seen = set()
            for ns, kind, name, line in found:
                key = (ns, name)
                if key in seen:
                    continue
                seen.add(key)
                by_key[key].append((rel, line, kind))
            for macro in leaked:
                report.append("%s: %s: macro %s is defined and not #undef'd at the end"
                              % (target, rel, macro))
        for (ns, name), places in sorted(by_key.items()):
            qualified = (ns + "::" if ns else "") + name
            strong = [p for p in places if p[2] != "const"]
            if (ns, name) in declared and strong and not name.startswith("operator"):
                where = ", ".join("%s:%d" % (rel, line) for rel, line, _ in places)
                report.append("%s: file-local %s %s in %s is also declared in %s"
                              % (target, strong[0][2], qualified, where, declared[(ns, name)]))
                continue
            if len(places) < 2:
                continue
            if places[0][2].startswith("alias = ") and all(p[2] == places[0][2] for p in places):
                continue
            where = ", ".join("%s:%d" % (rel, line) for rel, line, _ in places)
            kind = places[0][2] if places[0][2] != "const" else "variable"
            report.append("%s: file-local %s %s in %d files: %s"
                          % (target, kind, qualified, len(places), where))
    return report


def main(argv):
    args = argv[1:]
    if not args or args[0] != "--check":
        print(__doc__.strip())
        return 2
    args = args[1:]
    root = pathlib.Path(".")
    if args and not args[0].startswith("--") and (pathlib.Path(args[0]) / "CMakeLists.txt").is_file():
        root = pathlib.Path(args[0])
        args = args[1:]
    root = root.resolve()
    if "--all" in args:
        targets = set(library_sources(root))
    elif args:
        targets = set(args)
    else:
        targets = unity_targets(root)
    report = check(root, targets)
    if not report:
        return 0
    report.append("%d clash(es) in unity-built sources; see scripts/engine-units.py" % (len(report)))
    sys.stdout.write("\n".join(report) + "\n")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
