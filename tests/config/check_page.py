#!/usr/bin/env python3
"""Checks the waiting page's bytes: UTF-8 in composed form, nothing loaded
from outside, no script, and the texts whose exact characters matter.

Usage: check_page.py PATH/TO/index.html; exits non-zero with a message on the
first check that fails."""

import html.parser
import re
import sys
import unicodedata


class Outline(html.parser.HTMLParser):
    """Collects the tags with their attributes, the comments, the style sheet
    and the other texts."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.comments = []
        self.texts = []
        self.style = ""
        self._in_style = False

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, attrs))
        self._in_style = tag == "style"

    def handle_endtag(self, tag):
        self._in_style = False

    def handle_comment(self, data):
        self.comments.append(data)

    def handle_data(self, data):
        if self._in_style:
            self.style += data
        elif data.strip():
            self.texts.append(data.strip())


# Anything through which a page can fetch a resource or run code.
EXTERNAL = [
    (re.compile(r"<\s*(script|link|img|iframe|object|embed|audio|video|source|base)\b", re.I),
     "an element that loads or runs something"),
    (re.compile(r"\b(src|href|srcset|action|poster|data)\s*=", re.I), "a resource attribute"),
    (re.compile(r"url\s*\(", re.I), "a CSS url()"),
    (re.compile(r"@import", re.I), "a CSS @import"),
    (re.compile(r"@font-face", re.I), "a web font"),
    (re.compile(r"\bon[a-z]+\s*=", re.I), "an event handler attribute"),
    (re.compile(r"//[a-z0-9.-]+\.[a-z]{2,}", re.I), "an address of another host"),
]

PURPOSE = [
    "Écran d'attente, affiché entre le lancement et la première page.",
    "",
    "\u26a0\ufe0f IL N'EST PAS DÉCORATIF. Le premier démarrage applique les migrations sur",
    "la base locale : sur un vieux portable d'école, cela prend plusieurs",
    "secondes. Sans cet écran, l'utilisateur voit une fenêtre blanche, croit que",
    "l'application est plantée, et la relance \u2014 pendant une migration.",
    "",
    "Aucune ressource externe : le poste travaille hors ligne par définition.",
]

# The style sheet as a flat list of selectors, braces and declarations.
STYLE = [
    ":root", "{", "color-scheme: light dark", "}",
    "body", "{", "margin: 0", "height: 100vh", "display: flex", "flex-direction: column",
    "align-items: center", "justify-content: center", "gap: 1.5rem",
    'font-family: system-ui, -apple-system, "Segoe UI", sans-serif',
    "background: #0f172a", "color: #e2e8f0", "}",
    ".marque", "{", "font-size: 2.5rem", "font-weight: 700", "letter-spacing: .15em", "}",
    ".message", "{", "color: #94a3b8", "font-size: .95rem", "}",
    ".barre", "{", "width: 220px", "height: 3px", "border-radius: 3px", "background: #1e293b",
    "overflow: hidden", "}",
    ".barre::after", "{", 'content: ""', "display: block", "height: 100%", "width: 40%",
    "background: #38bdf8", "border-radius: 3px", "animation: glisse 1.2s ease-in-out infinite",
    "}",
    "@keyframes glisse", "{",
    "0%", "{", "transform: translateX(-100%)", "}",
    "100%", "{", "transform: translateX(320%)", "}",
    "}",
]


def style_tokens(css):
    tokens = []
    for part in re.split(r"([{};])", css):
        part = " ".join(part.split())
        if part and part != ";":
            tokens.append(part)
    return tokens


OUTLINE = [
    ("html", [("lang", "fr")]),
    ("head", []),
    ("meta", [("charset", "utf-8")]),
    ("title", []),
    ("style", []),
    ("body", []),
    ("div", [("class", "marque")]),
    ("div", [("class", "barre")]),
    ("p", [("class", "message")]),
]


def check(raw):
    try:
        text = raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        return f"not UTF-8: {error}"
    if raw.startswith(b"\xef\xbb\xbf"):
        return "starts with a byte-order mark"
    if not unicodedata.is_normalized("NFC", text):
        return "not in Unicode normalisation form C (an accent is not precomposed)"
    if not text.startswith("<!doctype html>"):
        return "does not start with the lower-case <!doctype html>"
    for pattern, what in EXTERNAL:
        found = pattern.search(text)
        if found:
            return f"{what}: {found.group(0)!r}"

    outline = Outline()
    outline.feed(text)
    outline.close()
    if outline.tags != OUTLINE:
        return f"elements or attributes differ: {outline.tags}"
    if len(outline.comments) != 1:
        return f"expected one comment, found {len(outline.comments)}"
    lines = [line.strip() for line in outline.comments[0].splitlines()]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    if lines != PURPOSE:
        return f"the purpose comment differs: {lines}"
    if style_tokens(outline.style) != STYLE:
        return f"the style rules differ: {style_tokens(outline.style)}"
    if outline.texts != ["TAVRO", "TAVRO", "Préparation de la base locale\u2026"]:
        return f"the title, mark or message differs: {outline.texts}"
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as page:
        problem = check(page.read())
    if problem:
        print(f"{sys.argv[1]}: {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
