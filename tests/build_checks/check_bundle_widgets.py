#!/usr/bin/env python3
"""No bundled test program compiles with Qt Widgets.

A bundle (tests_<folder>) holds every test of its folder that does not stay alone, and QtTest's main gives a
program compiled with Qt Widgets (QT_WIDGETS_LIB) a widgets application: every test of the folder would run on
one. Tests that compile with widgets (their own link, or a library that links them publicly) stay alone, so no
bundle's objects may carry the definition.

Usage: check_bundle_widgets.py <build.ninja>. Exit 1 naming each bundle compiled with widgets.
"""

import re
import sys

OBJECT = re.compile(r'^build [^:]*CMakeFiles/(tests_\w+)\.dir/\S*\.o:')


def bundles_with_widgets(lines):
    """(the bundles seen, those whose objects define QT_WIDGETS_LIB)"""
    seen, widgets = set(), set()
    bundle = None
    for line in lines:
        match = OBJECT.match(line)
        if match:
            bundle = match.group(1)
            seen.add(bundle)
        elif bundle and line.startswith('  DEFINES = '):
            if '-DQT_WIDGETS_LIB' in line.split():
                widgets.add(bundle)
        elif not line.startswith('  '):
            bundle = None
    return seen, widgets


def main():
    with open(sys.argv[1], encoding='utf-8') as ninja:
        seen, widgets = bundles_with_widgets(ninja)
    if not seen:
        print('no bundled test program in', sys.argv[1])
        return 1
    for bundle in sorted(widgets):
        print(f'{bundle}: compiled with Qt Widgets (QT_WIDGETS_LIB), brought by a test of it or a library it links '
              'publicly; such a test stays alone (ql_compiles_with in tests/CMakeLists.txt)')
    print(f'{len(seen) - len(widgets)} of {len(seen)} bundled test programs compile without Qt Widgets')
    return 1 if widgets else 0


if __name__ == '__main__':
    sys.exit(main())
