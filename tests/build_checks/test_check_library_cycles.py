#!/usr/bin/env python3
"""The library graph check (cycles, layers, the hub) over small link graphs written as CMake's --graphviz
writes them, each read with a small layer table."""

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
        'ql_fake': 'octagon', 'ql_home': 'octagon', 'ql_search': 'octagon', 'ql_extra': 'octagon'}
APP_LINKS = [('App', name, 'dotted')
             for name in ('ql_kernel', 'ql_session', 'ql_services', 'ql_alerts', 'ql_startup', 'ql_home', 'ql_search')]
# The tiny graphs' layers; ql_home is the hub; the top target may be listed.
LAYERS = """# lowest first
0 kernel: ql_kernel
3 session: ql_session
3 services: ql_services
4 features: ql_alerts ql_search
    ql_home
5 wiring: ql_startup
6 host: App
hub: ql_home
"""
WITH_FEATURES = APP_LINKS + [('ql_home', 'ql_services', ''), ('ql_search', 'ql_session', '')]
LAYERED = [('ql_session', 'ql_kernel', ''), ('ql_services', 'ql_session', ''), ('ql_alerts', 'ql_services', ''),
           ('ql_startup', 'ql_alerts', ''), ('ql_startup', 'ql_services', ''), ('ql_kernel', 'Qt6::Core', '')]

CASES = {
    # name: (edges, expected exit status, texts the output must hold)
    'layered libraries': (APP_LINKS + LAYERED, 0, ['7 libraries of App, no cycle']),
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
    'a link up a layer without a cycle': (
        WITH_FEATURES + LAYERED + [('ql_services', 'ql_search', 'dotted')], 1,
        ['ql_services (services) links ql_search (features), a higher layer']),
    'a feature linking the hub': (
        WITH_FEATURES + LAYERED + [('ql_alerts', 'ql_home', '')], 1, ['feature ql_alerts links ql_home of the hub']),
    'the hub showing a feature, features linking each other, the wiring linking the hub': (
        WITH_FEATURES + LAYERED + [('ql_home', 'ql_alerts', ''), ('ql_search', 'ql_alerts', ''),
                                   ('ql_startup', 'ql_home', '')], 0,
        ['7 libraries of App, no cycle, every link down its layers, no feature links the hub; 2 links between features']),
    'a library the table does not list': (
        APP_LINKS + LAYERED + [('App', 'ql_extra', 'dotted'), ('ql_alerts', 'ql_extra', '')], 1,
        ['ql_extra is in no layer of the table']),
    'a listed library that App no longer links': (
        [link for link in APP_LINKS if link[1] != 'ql_search'] + LAYERED, 1,
        ['ql_search is in the table but App links no such library']),
}

BAD_TABLES = {
    'a line without a rank': 'kernel: ql_kernel\n',
    'a library in two layers': '0 kernel: ql_kernel\n1 platform: ql_kernel\n',
    'a hub library in no layer': '0 kernel: ql_kernel\nhub: ql_home\n',
}


def checker():
    """The check as a module, for its table reader."""
    sys.path.insert(0, os.path.dirname(CHECK))
    import check_library_cycles  # pylint: disable=import-outside-toplevel
    return check_library_cycles


class CheckLibraryCycles(unittest.TestCase):
    def run_check(self, text, *extra, layers=LAYERS):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'links.dot')
            with open(path, 'w', encoding='utf-8') as handle:
                handle.write(text)
            table = os.path.join(folder, 'layers.txt')
            with open(table, 'w', encoding='utf-8') as handle:
                handle.write(layers)
            done = subprocess.run([sys.executable, CHECK, path, *extra, '--layers', table], capture_output=True,
                                  text=True, check=False)
        return done.returncode, done.stdout + done.stderr

    def test_cases(self):
        for name, (edges, status, texts) in CASES.items():
            with self.subTest(name):
                code, output = self.run_check(graph(LIBS, edges))
                self.assertEqual(code, status, output)
                for text in texts:
                    self.assertIn(text, output)

    def test_a_listed_library_gone_from_the_build(self):
        code, output = self.run_check(graph(LIBS, APP_LINKS + LAYERED), layers=LAYERS + '5 wiring: ql_gone\n')
        self.assertEqual(code, 1, output)
        self.assertIn('ql_gone is in the table but App links no such library', output)
        self.assertNotIn('App is in the table', output)

    def test_a_table_that_cannot_be_read_is_an_error(self):
        for name, table in BAD_TABLES.items():
            with self.subTest(name):
                code, output = self.run_check(graph(LIBS, APP_LINKS + LAYERED), layers=table)
                self.assertEqual(code, 2, output)
                self.assertIn('layer table', output)

    def test_the_repository_table_reads(self):
        with open(checker().DEFAULT_LAYERS, encoding='utf-8') as handle:
            layers, hub = checker().read_layers(handle.read())
        self.assertIn('ql_kernel', layers)
        self.assertTrue(hub)

    def test_a_graph_without_the_top_target_is_an_error(self):
        code, output = self.run_check(graph(LIBS, LAYERED), 'Quillorane')
        self.assertEqual(code, 2, output)
        self.assertIn('Quillorane links no static library', output)


if __name__ == '__main__':
    unittest.main()
