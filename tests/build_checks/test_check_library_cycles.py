#!/usr/bin/env python3
"""The library cycle check over small link graphs written as CMake's --graphviz writes them."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_library_cycles.py')

HEADER = '''digraph "Quillorane" {
node [
  fontsize = "12"
];
subgraph clusterLegend {
  label = "Legend";
  legendNode1 [ label = "Static Library", shape = octagon ];
  legendNode2 [ label = "Shared Library", shape = doubleoctagon ];
  legendNode1 -> legendNode2 [ style = solid ];
}
'''


def graph(nodes, edges):
    """nodes: {name: shape}; edges: [(from, to, style)] with style "" (public), "dashed" or "dotted"."""
    ids = {name: f'node{number}' for number, name in enumerate(nodes)}
    lines = [HEADER]
    for name, shape in nodes.items():
        lines.append(f'    "{ids[name]}" [ label = "{name}", shape = {shape} ];\n')
    for source, target, style in edges:
        attributes = f' [ style = {style} ]' if style else ''
        lines.append(f'    "{ids[source]}" -> "{ids[target]}"{attributes} // {source} -> {target}\n')
    lines.append('}\n')
    return ''.join(lines)


LIBS = {'App': 'doubleoctagon', 'ql_kernel': 'octagon', 'ql_session': 'octagon', 'ql_services': 'octagon',
        'ql_alerts': 'octagon', 'ql_startup': 'octagon', 'Qt6::Core': 'doubleoctagon', 'ql_testkit': 'octagon',
        'ql_fake': 'octagon'}
APP_LINKS = [('App', name, 'dotted') for name in ('ql_kernel', 'ql_session', 'ql_services', 'ql_alerts', 'ql_startup')]
LAYERED = [('ql_session', 'ql_kernel', ''), ('ql_services', 'ql_session', ''), ('ql_alerts', 'ql_services', ''),
           ('ql_startup', 'ql_alerts', ''), ('ql_startup', 'ql_services', ''), ('ql_kernel', 'Qt6::Core', '')]

CASES = {
    # name: (edges, expected exit status, texts the output must hold)
    'layered libraries': (APP_LINKS + LAYERED, 0, ['5 libraries of App, no cycle']),
    'a service reaching a feature': (
        APP_LINKS + LAYERED + [('ql_services', 'ql_alerts', '')], 1,
        ['in a cycle: ql_alerts, ql_services', 'ql_alerts -> ql_services -> ql_alerts']),
    'a cycle of three through a private link': (
        APP_LINKS + LAYERED + [('ql_session', 'ql_startup', 'dotted')], 1,
        ['in a cycle: ql_alerts, ql_services, ql_session, ql_startup']),
    'two cycles': (
        APP_LINKS + LAYERED + [('ql_kernel', 'ql_session', ''), ('ql_alerts', 'ql_startup', '')], 1,
        ['in a cycle: ql_kernel, ql_session', 'in a cycle: ql_alerts, ql_startup']),
    'a cycle among libraries App does not link': (
        APP_LINKS + LAYERED + [('ql_testkit', 'ql_fake', ''), ('ql_fake', 'ql_testkit', ''),
                               ('ql_testkit', 'ql_session', '')], 0, ['no cycle']),
    'a cycle through a library of another kind': (
        APP_LINKS + LAYERED + [('Qt6::Core', 'ql_startup', '')], 0, ['no cycle']),
}


class CheckLibraryCycles(unittest.TestCase):
    def run_check(self, text, *extra):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'links.dot')
            with open(path, 'w', encoding='utf-8') as handle:
                handle.write(text)
            done = subprocess.run([sys.executable, CHECK, path, *extra], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def test_cases(self):
        for name, (edges, status, texts) in CASES.items():
            with self.subTest(name):
                code, output = self.run_check(graph(LIBS, edges))
                self.assertEqual(code, status, output)
                for text in texts:
                    self.assertIn(text, output)

    def test_a_graph_without_the_top_target_is_an_error(self):
        code, output = self.run_check(graph(LIBS, LAYERED), 'Quillorane')
        self.assertEqual(code, 2, output)
        self.assertIn('Quillorane links no static library', output)


if __name__ == '__main__':
    unittest.main()
