"""A small C++ token reader for the split script: enough to find namespaces, the names declared at
namespace scope in a header, and the identifiers of a file with their positions, so that names
can be qualified in place. It is not a parser: it knows comments, literals, preprocessor lines,
braces and a few declaration forms, which is what the project's own code uses."""

import re

KEYWORDS = frozenset("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern
false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr
operator or or_eq private protected public register reinterpret_cast requires return short signed
sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
final override
""".split())

_IDENT = re.compile(r"[A-Za-z_]\w*")
_NUMBER = re.compile(r"\.?\d(?:[\w.']|[eEpP][+-])*")
_PUNCT3 = ("<=>", "...", "->*", "<<=", ">>=")
_PUNCT2 = ("::", "->", "++", "--", "<<", "<=", ">=", "==", "!=", "&&", "||", "+=", "-=", "*=",
           "/=", "%=", "&=", "|=", "^=", ".*")


class Token:
    __slots__ = ("kind", "text", "start", "end")

    def __init__(self, kind, text, start, end):
        self.kind = kind  # "id", "num", "punct"
        self.text = text
        self.start = start
        self.end = end

    def __repr__(self):
        return f"Token({self.kind},{self.text!r},{self.start})"


def scan(text):
    """Tokens of the code, and the (start, end, kind) spans of comments ("comment"), string and
    character literals ("string") and preprocessor lines ("directive")."""
    tokens, spans = [], []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if line_start and c == "#":
            j = i
            while j < n:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                # A comment may hide the line's end; a backslash continues the line.
                if text[j:k].rstrip().endswith("\\"):
                    j = k + 1
                    continue
                break
            spans.append((i, k, "directive"))
            i = k
            continue
        line_start = False
        if text.startswith("//", i):
            k = text.find("\n", i)
            k = n if k < 0 else k
            spans.append((i, k, "comment"))
            i = k
            continue
        if text.startswith("/*", i):
            k = text.find("*/", i + 2)
            k = n if k < 0 else k + 2
            spans.append((i, k, "comment"))
            i = k
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(', text[i:i + 24])
        if m:
            close = ")" + m.group(1) + '"'
            k = text.find(close, i + m.end())
            k = n if k < 0 else k + len(close)
            spans.append((i, k, "string"))
            i = k
            continue
        m = re.match(r"(?:u8|u|U|L)?([\"'])", text[i:i + 3])
        if m and (m.start(1) == 0 or not _IDENT.match(text[i + m.start(1) - 1:i + m.start(1)]) or
                  text[i:i + m.start(1)] in ("u8", "u", "U", "L")):
            q = m.group(1)
            j = i + m.end()
            while j < n and text[j] != q:
                j += 2 if text[j] == "\\" else 1
            spans.append((i, j + 1, "string"))
            i = j + 1
            continue
        m = _NUMBER.match(text, i)
        if m and (c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit())):
            tokens.append(Token("num", m.group(), i, m.end()))
            i = m.end()
            continue
        m = _IDENT.match(text, i)
        if m:
            tokens.append(Token("id", m.group(), i, m.end()))
            i = m.end()
            continue
        for p in _PUNCT3 + _PUNCT2:
            if text.startswith(p, i):
                tokens.append(Token("punct", p, i, i + len(p)))
                i += len(p)
                break
        else:
            tokens.append(Token("punct", c, i, i + 1))
            i += 1
    return tokens, spans


def match_close(tokens, i, open_="{", close="}"):
    """Index of the token that closes the bracket at tokens[i]."""
    depth = 0
    for j in range(i, len(tokens)):
        t = tokens[j].text
        if t == open_:
            depth += 1
        elif t == close:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def skip_angles(tokens, i):
    """Index after the template argument list that opens at tokens[i] ('<')."""
    depth = 0
    j = i
    while j < len(tokens):
        t = tokens[j].text
        if t == "<":
            depth += 1
        elif t == ">":
            depth -= 1
        elif t == ">>":
            depth -= 2
        elif t in ("(", "["):
            j = match_close(tokens, j, t, ")" if t == "(" else "]")
        if depth <= 0:
            return j + 1
        j += 1
    return j


def namespace_regions(tokens):
    """For every token index, the namespace path it lies in ("hv::compute::internal"; "" for the
    global namespace, "<anon>" for an unnamed namespace), as a list parallel to tokens."""
    paths = [""] * len(tokens)
    stack = []  # ("ns", path) or ("block", None)
    i = 0
    current = ""
    while i < len(tokens):
        t = tokens[i]
        paths[i] = current
        if t.text == "namespace" and t.kind == "id":
            j = i + 1
            names = []
            while j < len(tokens) and (tokens[j].kind == "id" or tokens[j].text == "::"):
                if tokens[j].kind == "id" and tokens[j].text != "inline":
                    names.append(tokens[j].text)
                j += 1
            if j < len(tokens) and tokens[j].text == "{":
                for k in range(i, j + 1):
                    paths[k] = current
                name = "::".join(names) if names else "<anon>"
                current = f"{current}::{name}" if current else name
                stack.append(("ns", current))
                i = j + 1
                continue
        if t.text == "{":
            stack.append(("block", current))
        elif t.text == "}":
            if stack:
                kind, _ = stack.pop()
                if kind == "ns":
                    current = next((p for k, p in reversed(stack) if k == "ns"), "")
        i += 1
    return paths


def _statement_end(tokens, i):
    """From tokens[i], the index of the ';' or '{' that ends a namespace-scope statement head,
    skipping bracketed parts."""
    j = i
    while j < len(tokens):
        t = tokens[j].text
        if t in ("(", "["):
            j = match_close(tokens, j, t, ")" if t == "(" else "]") + 1
            continue
        if t in (";", "{", "}"):
            return j
        j += 1
    return j


def declared_names(tokens, scope_prefix):
    """Names declared at namespace scope in the namespaces that start with `scope_prefix`
    ("hv::compute"; None for all namespaces): a list of (namespace path relative to the prefix ("" or "internal" ...),
    name, what) with what one of "type", "function", "variable", "namespace", "alias",
    "enumerator", "using"."""
    out = []
    stack = []  # namespace paths; None for a non-namespace block
    i = 0
    n = len(tokens)

    def here():
        return stack[-1] if stack else ""

    def relevant():
        path = here()
        if path is None:
            return None
        if scope_prefix is None:  # every namespace, unnamed ones included
            return path
        if path == scope_prefix:
            return ""
        if path.startswith(scope_prefix + "::"):
            rest = path[len(scope_prefix) + 2:]
            return None if "<anon>" in rest.split("::") else rest
        return None

    while i < n:
        t = tokens[i]
        if t.text == "}":
            if stack:
                stack.pop()
            i += 1
            continue
        if t.text == "{":
            stack.append(None)
            i += 1
            continue
        if t.text == ";":
            i += 1
            continue
        if t.text == "namespace":
            j = i + 1
            names = []
            while j < n and (tokens[j].kind == "id" or tokens[j].text == "::"):
                if tokens[j].kind == "id" and tokens[j].text != "inline":
                    names.append(tokens[j].text)
                j += 1
            if j < n and tokens[j].text == "=":
                rel = relevant()
                if rel is not None and names:
                    out.append((rel, names[0], "alias"))
                i = _statement_end(tokens, j) + 1
                continue
            if j < n and tokens[j].text == "{":
                rel = relevant()
                if rel is not None and names:
                    out.append((rel, names[0], "namespace"))
                base = here() or ""
                name = "::".join(names) if names else "<anon>"
                stack.append(f"{base}::{name}" if base else name)
                i = j + 1
                continue
        rel = relevant()
        end = _statement_end(tokens, i)
        head = tokens[i:end]
        if rel is None:
            # Not a scope of ours: step over the statement (and a body that follows it).
            if end < n and tokens[end].text == "{":
                stack.append(None)
                i = end + 1
            else:
                i = end + 1
            continue
        names, kind, body_is_function = _declaration(head)
        for name in names:
            out.append((rel, name, kind))
        if end < n and tokens[end].text == "{":
            close = match_close(tokens, end)
            if kind == "type" and any(x.text == "enum" for x in head[:4]):
                _enumerators(tokens[end + 1:close], head, rel, out)
            i = close + 1
            if not body_is_function:
                i = _statement_end(tokens, i) + 1 if i < n and tokens[i].text != ";" else i + 1
            continue
        i = end + 1
    return out


def _enumerators(body, head, rel, out):
    scoped = any(x.text in ("class", "struct") for x in head[:3])
    if scoped:
        return
    expect = True
    depth = 0
    for t in body:
        if t.text in ("(", "{", "["):
            depth += 1
        elif t.text in (")", "}", "]"):
            depth -= 1
        elif depth == 0 and t.text == ",":
            expect = True
            continue
        if expect and depth == 0 and t.kind == "id":
            out.append((rel, t.text, "enumerator"))
        expect = False


def _declaration(head):
    """(names, kind, body_is_function) of one namespace-scope statement head."""
    toks = list(head)
    # Attributes and template heads.
    k = 0
    while k < len(toks):
        if toks[k].text == "[" and k + 1 < len(toks) and toks[k + 1].text == "[":
            depth = 0
            while k < len(toks):
                if toks[k].text == "[":
                    depth += 1
                elif toks[k].text == "]":
                    depth -= 1
                    if depth == 0:
                        break
                k += 1
            k += 1
            continue
        if toks[k].text == "template" and k + 1 < len(toks) and toks[k + 1].text == "<":
            k = skip_angles(toks, k + 1)
            continue
        break
    toks = toks[k:]
    if not toks:
        return [], None, False
    first = toks[0].text
    if first in ("static_assert", "extern") and len(toks) > 1 and toks[1].kind != "id":
        return [], None, False
    if first == "static_assert":
        return [], None, False
    if first == "using":
        if len(toks) > 2 and toks[1].text == "namespace":
            return [], None, False
        if len(toks) > 2 and toks[1].kind == "id" and toks[2].text == "=":
            return [toks[1].text], "alias", False
        # A using-declaration: the last name.
        ids = [t for t in toks if t.kind == "id" and t.text not in KEYWORDS]
        return ([ids[-1].text] if ids else []), "using", False
    if first == "concept" and len(toks) > 1:
        return [toks[1].text], "type", False
    if first == "typedef":
        ids = [t for t in toks if t.kind == "id"]
        return ([ids[-1].text] if ids else []), "alias", False
    # struct/class/union/enum heads.
    j = 0
    while j < len(toks) and toks[j].text in ("inline", "constexpr", "export"):
        j += 1
    if j < len(toks) and toks[j].text in ("struct", "class", "union", "enum"):
        j += 1
        if j < len(toks) and toks[j].text in ("class", "struct"):
            j += 1
        while j < len(toks) and toks[j].text == "[":
            j = match_close(toks, j, "[", "]") + 1
        if j < len(toks) and toks[j].kind == "id":
            # A qualified name (std::hash<...>) is a specialization, not a declaration of ours.
            if j + 1 < len(toks) and toks[j + 1].text in ("::", "<"):
                return [], None, False
            after = toks[j + 1].text if j + 1 < len(toks) else ";"
            if after in (":", ";", "final", "{") or j + 1 == len(toks):
                return [toks[j].text], "type", False
            if toks[j + 1].kind == "id" and after not in ("final",):
                # "struct X y;" declares a variable of type X.
                return [toks[-1].text] if toks[-1].kind == "id" else [], "variable", False
        return [], "type", False
    # Function or variable: the first top-level '(' (outside template arguments) or '='.
    angle = 0
    for j, t in enumerate(toks):
        if t.text == "<" and j > 0 and toks[j - 1].kind == "id":
            angle += 1
        elif t.text == ">" and angle:
            angle -= 1
        elif t.text == ">>" and angle:
            angle = max(0, angle - 2)
        elif angle:
            continue
        elif t.text == "(":
            if j > 0 and toks[j - 1].kind == "id" and toks[j - 1].text not in KEYWORDS:
                if j > 1 and toks[j - 2].text == "::":
                    return [], None, True  # a definition of a name declared elsewhere
                if j > 1 and toks[j - 2].text == "operator":
                    return [], None, True
                return [toks[j - 1].text], "function", True
            return [], None, True
        elif t.text in ("=", "[", "{"):
            break
    ids = []
    for j, t in enumerate(toks):
        if t.text in ("=", "{", "["):
            break
        if t.kind == "id" and t.text not in KEYWORDS:
            ids.append((j, t))
    if ids:
        j, t = ids[-1]
        if j > 0 and toks[j - 1].text == "::":
            return [], None, False
        return [t.text], "variable", False
    return [], None, False
