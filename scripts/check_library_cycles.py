#!/usr/bin/env python3
"""Fails when App's static libraries link in a cycle, against their layers, or from a feature into the hub.

Reads the link graph CMake writes with `cmake --graphviz=<file>` and looks at the libraries the shared
library App links (App's own libraries) and the links among them. Each group of libraries that reach one
another is reported with one cycle through it. With the layer table (scripts/library_layers.txt unless
--layers names another), a link from a lower layer to a higher one, a link from a feature into the hub,
a library the table does not list and a listed library that the top target does not link (gone or
renamed) are reported too. Any finding makes the exit status 1.

    check_library_cycles.py <graph.dot> [<top target, default App>] [--layers <table>]
"""

import os
import re
import sys
from collections import defaultdict

DEFAULT_LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'library_layers.txt')
LAYER_LINE = re.compile(r'^(\d+)\s+([^:]+):(.*)$')

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"\s*,\s*shape\s*=\s*(\w+)', re.M)
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"', re.M)


def read_graph(text):
    labels, shapes = {}, {}
    for node, label, shape in NODE.findall(text):
        labels[node] = label
        shapes[node] = shape
    links = defaultdict(set)
    for source, target in EDGE.findall(text):
        if source in labels and target in labels:
            links[labels[source]].add(labels[target])
    static = {labels[node] for node, shape in shapes.items() if shape == 'octagon'}
    return links, static


def strongly_connected(graph):
    """Tarjan's algorithm, without recursion: the groups of more than one library, or of one that links itself."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph[successor]))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or node in graph[node]:
                    groups.append(sorted(group))
    return groups


def one_cycle(graph, group):
    """A shortest way from the group's first library back to itself, inside the group."""
    members = set(group)
    start = group[0]
    previous = {start: None}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for successor in sorted(graph[node] & members):
                if successor == start:
                    path = [start]
                    step = node
                    while step is not None:
                        path.append(step)
                        step = previous[step]
                    return list(reversed(path))
                if successor not in previous:
                    previous[successor] = node
                    following.append(successor)
        frontier = following
    return [start, start]


def read_layers(text):
    """The layer table: {library: (rank, layer)} and the hub's libraries. Indented lines continue a layer."""
    layers, hub, current = {}, set(), None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        if line[0].isspace() and current is not None:
            names = line.split()
        elif line.startswith('hub:'):
            current = 'hub'
            names = line[len('hub:'):].split()
        else:
            match = LAYER_LINE.match(line)
            if not match:
                raise ValueError(f'line {number}: expected "<rank> <layer>: <libraries>" or "hub: <libraries>"')
            current = (int(match.group(1)), match.group(2).strip())
            names = match.group(3).split()
        for name in names:
            if current == 'hub':
                hub.add(name)
            elif name in layers:
                raise ValueError(f'line {number}: {name} is listed twice')
            else:
                layers[name] = current
    unplaced = sorted(hub - set(layers))
    if unplaced:
        raise ValueError(f'hub libraries in no layer: {", ".join(unplaced)}')
    return layers, hub


def layer_findings(graph, layers, hub, top):
    """Texts of the links that go up a layer or from a feature into the hub, of unlisted libraries and of
    listed libraries that are not there (the top target itself may be listed)."""
    findings = []
    for library in sorted(graph):
        if library not in layers:
            findings.append(f'{library} is in no layer of the table')
    for library in sorted(set(layers) - set(graph) - {top}):
        findings.append(f'{library} is in the table but {top} links no such library')
    features = {name for name, (rank, layer) in layers.items() if layer == 'features'}
    for library in sorted(graph):
        for target in sorted(graph[library]):
            if library not in layers or target not in layers:
                continue
            (rank, layer), (target_rank, target_layer) = layers[library], layers[target]
            if target_rank > rank:
                findings.append(f'{library} ({layer}) links {target} ({target_layer}), a higher layer')
            elif library in features and library not in hub and target in hub:
                findings.append(f'feature {library} links {target} of the hub')
    return findings


def feature_links(graph, layers):
    """The links from one feature library to another."""
    features = {name for name, (rank, layer) in layers.items() if layer == 'features'}
    return sorted((library, target) for library in graph if library in features
                  for target in graph[library] if target in features)


def main(argv):
    arguments = list(argv[1:])
    layers_path = DEFAULT_LAYERS
    if '--layers' in arguments:
        at = arguments.index('--layers')
        if at + 1 >= len(arguments):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        layers_path = arguments[at + 1]
        del arguments[at:at + 2]
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    top = arguments[1] if len(arguments) > 1 else 'App'
    with open(arguments[0], encoding='utf-8') as handle:
        links, static = read_graph(handle.read())
    libraries = links.get(top, set()) & static
    if not libraries:
        print(f'check_library_cycles: {top} links no static library in {arguments[0]}', file=sys.stderr)
        return 2
    try:
        with open(layers_path, encoding='utf-8') as handle:
            layers, hub = read_layers(handle.read())
    except (OSError, ValueError) as error:
        print(f'check_library_cycles: layer table {layers_path}: {error}', file=sys.stderr)
        return 2
    graph = {library: links.get(library, set()) & libraries for library in libraries}
    groups = strongly_connected(graph)
    for group in groups:
        print(f'check_library_cycles: libraries of {top} in a cycle: {", ".join(group)}', file=sys.stderr)
        print(f'  for example {" -> ".join(one_cycle(graph, group))}', file=sys.stderr)
    findings = layer_findings(graph, layers, hub, top)
    for finding in findings:
        print(f'check_library_cycles: {finding}', file=sys.stderr)
    if groups or findings:
        return 1
    between = feature_links(graph, layers)
    print(f'check_library_cycles: {len(libraries)} libraries of {top}, no cycle, every link down its layers, '
          f'no feature links the hub; {len(between)} links between features')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
