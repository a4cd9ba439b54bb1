#!/usr/bin/env python3
"""Fails when App's static libraries link in a cycle.

Reads the link graph CMake writes with `cmake --graphviz=<file>` and looks at the libraries the shared
library App links (App's own libraries) and the links among them. Each group of libraries that reach one
another is reported with one cycle through it, and the exit status is 1.

    check_library_cycles.py <graph.dot> [<top target, default App>]
"""

import re
import sys
from collections import defaultdict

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


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    top = argv[2] if len(argv) > 2 else 'App'
    with open(argv[1], encoding='utf-8') as handle:
        links, static = read_graph(handle.read())
    libraries = links.get(top, set()) & static
    if not libraries:
        print(f'check_library_cycles: {top} links no static library in {argv[1]}', file=sys.stderr)
        return 2
    graph = {library: links.get(library, set()) & libraries for library in libraries}
    groups = strongly_connected(graph)
    if not groups:
        print(f'check_library_cycles: {len(libraries)} libraries of {top}, no cycle')
        return 0
    for group in groups:
        print(f'check_library_cycles: libraries of {top} in a cycle: {", ".join(group)}', file=sys.stderr)
        print(f'  for example {" -> ".join(one_cycle(graph, group))}', file=sys.stderr)
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
