#!/usr/bin/env python3
"""Every Text and Label of App's QML states its text format, and only reviewed ones take markup.

Qt's Text renders markup by default (Text.AutoText) and fetches the sources of <img> elements, so a text
from a peer or the server shown there could load an address the peer chose. The screens set
`textFormat: Text.PlainText`; the few items that build markup themselves (escaping what they insert) are
listed in REVIEWED. A backstop for the screen tests that load pages with hostile texts.

Usage: check_plain_text.py <App folder>. Exit 1 with one line per offending item.
"""

import pathlib
import re
import sys

OPEN = re.compile(r'(?<![\w.])(Text|Label)\s*\{')
FORMAT = re.compile(r'textFormat\s*:\s*Text\.(\w+)')

# file (relative to App) -> object names allowed to take markup, each reviewed: what it inserts is escaped.
REVIEWED = {
    'ui/desktop/pages/AlertDetailBody.qml': {'plainBody'},        # linkify(): HTML-escaped text, own <a> links
    'ui/mobile/safety/CustomFormItemPage.qml': {'customFormItemLabel'},  # the item's name escaped, own <font>
    'ui/mobile/travel/SegmentFromToBlock.qml': {'blockTime'},     # own time text, the zone escaped, own <b>
}


def blocks(src):
    """(start, end, text of the block at depth one) for each Text/Label block."""
    for match in OPEN.finditer(src):
        line_start = src.rfind('\n', 0, match.start()) + 1
        prefix = src[line_start:match.start()]
        if '//' in prefix or '"' in prefix:
            continue
        brace = match.end() - 1
        depth, i, own = 0, brace, []
        while i < len(src):
            c = src[i]
            if c in '"\'`':
                quote, j = c, i + 1
                while j < len(src) and src[j] != quote:
                    j += 2 if src[j] == '\\' else 1
                if depth == 1:
                    own.append(src[i:j + 1])
                i = j + 1
                continue
            if src.startswith('//', i):
                i = src.find('\n', i)
                continue
            if c == '{':
                depth += 1
            elif c == '}':
                depth -= 1
                if depth == 0:
                    break
            elif depth == 1:
                own.append(c)
            i += 1
        yield match.start(), ''.join(own)


def main():
    app = pathlib.Path(sys.argv[1])
    problems = []
    for path in sorted(app.rglob('*.qml')):
        relative = path.relative_to(app).as_posix()
        src = path.read_text(encoding='utf-8')
        for start, own in blocks(src):
            line = src.count('\n', 0, start) + 1
            fmt = FORMAT.search(own)
            name = re.search(r'objectName\s*:\s*"([^"]*)"', own)
            name = name.group(1) if name else ''
            if not fmt:
                problems.append(f'{relative}:{line}: a Text without textFormat (it would render markup)')
            elif fmt.group(1) != 'PlainText' and name not in REVIEWED.get(relative, set()):
                problems.append(f'{relative}:{line}: Text.{fmt.group(1)} on an item not reviewed ("{name}")')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
