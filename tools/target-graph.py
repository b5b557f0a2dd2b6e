#!/usr/bin/env python3
"""Prints the link graph of the program's CMake targets as a Mermaid block.

    tools/target-graph.py [build folder]     # ./build by default

Runs cmake --graphviz on the configured build folder (into a scratch folder) and keeps
the targets of src/, sim/, remotelib/ and tools/: the tests, benches, fuzz targets and
outside libraries (Qt, GoogleTest, pkg-config) are left out, and so is every edge that a
shorter path already implies, so the block stays readable. Each arrow reads "links".
The developer's guide carries its output; run it again after a change of the links.
"""
import os
import re
import subprocess
import sys
import tempfile

NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"]+)", shape = (\w+) \];')
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"')


def program_target(name):
    if "::" in name or name.startswith(("GTest", "Qt6", "PkgConfig")):
        return False
    if re.search(r"_resources_\d+$", name) or name == "zorv-soak":  # Qt's resource objects; a bench
        return False
    if name.endswith(("_test", "_tests", "_bench", "_fixture", "_testdb", "_testkit", "_support")):
        return False
    if name.startswith(("fuzz_", "zorv_seq_", "zorv_bench_", "partial_", "fleet_feed", "records_db",
                        "console_runner", "line_", "programmer_", "journal_", "records_", "sequences_",
                        "timer_", "serial_")):
        return False
    return name.startswith("zorv") or name in ("remotelb", "pgsim", "util")


def read_graph(build):
    with tempfile.TemporaryDirectory() as tmp:
        dot = os.path.join(tmp, "targets.dot")
        subprocess.run(["cmake", f"--graphviz={dot}", build], cwd=tmp, check=True,
                       stdout=subprocess.DEVNULL)
        names, shapes, edges = {}, {}, set()
        with open(dot, encoding="utf-8") as f:
            for line in f:
                if "legendNode" in line:
                    continue
                m = NODE.match(line)
                if m:
                    names[m.group(1)] = m.group(2)
                    shapes[m.group(2)] = m.group(3)
                    continue
                m = EDGE.match(line)
                if m:
                    edges.add((m.group(1), m.group(2)))
    kept = {n: name for n, name in names.items() if program_target(name) and name != "util"}
    links = {}
    for a, b in edges:
        if a in kept and b in kept:
            links.setdefault(kept[a], set()).add(kept[b])
    return sorted(set(kept.values())), links, shapes


def reduce(links):
    """Drops a -> c where a reaches c through another target (the transitive reduction)."""
    def reach(start, skip):
        # Not back through start: inside a cycle every edge would imply every other.
        seen, todo = {start}, [n for n in links.get(start, ()) if n != skip]
        while todo:
            n = todo.pop()
            if n in seen:
                continue
            seen.add(n)
            todo.extend(links.get(n, ()))
        return seen
    out = {}
    for a, targets in links.items():
        out[a] = {c for c in targets if c not in reach(a, c)}
    return out


def main(argv):
    build = os.path.abspath(argv[1] if len(argv) > 1 else "build")
    targets, links, shapes = read_graph(build)
    links = reduce(links)
    ident = lambda name: name.replace("-", "__")
    print("```mermaid")
    print("flowchart TD")
    for t in targets:
        # Programs as stadiums, header-only targets as parallelograms, libraries as boxes.
        shape = shapes.get(t)
        box = f"([{t}])" if shape == "egg" else f"[/{t}/]" if shape == "pentagon" else f"[{t}]"
        print(f"  {ident(t)}{box}")
    for a in sorted(links):
        for b in sorted(links[a]):
            print(f"  {ident(a)} --> {ident(b)}")
    print("```")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
