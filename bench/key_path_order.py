"""Writes bench/key_path.order: the functions a caller's key runs through, from the wait that
the key wakes to its echo and back, in the order they are called, for the door's link to lay
side by side.

Between two keys a typist leaves milliseconds, long enough for an idle core to lose its caches;
the key then runs cold, and its time goes to fetching code, one cache line and one page
mapping at a time. Laid out together, the path fills a few pages instead of forty.

The door runs under valgrind's callgrind, headless, in the ad editor, on each kind of line
(raw and telnet socket, device pty, stdio pty); line_tools types letters and back-spaces while
callgrind counts. The call graph is walked depth first from DoorInput, each function's callees in the
order of their call sites, and every function that ran is written once, in that order; those
the walk does not reach (the serial driver's thread) follow, most run first.

Run it after renaming or moving a function on the key's path: a build gives lld only the names
its own link defines, and the first line of its copy (BUILD/key_path.order) says how many it
left out. Against a door built without the order or with it, the names are the same:

    /usr/bin/python3 bench/key_path_order.py [--keys 400] [--output bench/key_path.order]
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import tempfile
import time

import benchlib
import echo_latency

ROOT_FUNCTION = "_Z9DoorInputSt17basic_string_viewIcSt11char_traitsIcEEiii"
LINES = ["socket, raw", "socket, telnet", "device pty", "stdio pty"]


def profile(kind, keys, folder, real_bin):
    """One callgrind dump of the door while keys are typed on a line of this kind."""
    wrapper = os.path.join(folder, "door-under-callgrind")
    out = os.path.join(folder, "callgrind.%s" % kind.replace(" ", "").replace(",", "-"))
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec valgrind --tool=callgrind --dump-instr=yes --demangle=no "
                "--callgrind-out-file=%s.%%p %s \"$@\"\n" % (out, real_bin))
    os.chmod(wrapper, 0o755)
    benchlib.BIN = wrapper
    d = benchlib.DoorDir(files={"WELCOME": ["Welcome to the bench board."]})
    line = benchlib.make_line(kind)
    door = benchlib.HeadlessDoor(d, line)
    try:
        echo_latency.to_ad_line(line)
        time.sleep(0.5)
        subprocess.run(["callgrind_control", "-z", str(door.pid)], check=True,
                       capture_output=True)
        benchlib.time_keys(line.master, keys, 3000, True)
        subprocess.run(["callgrind_control", "-d", str(door.pid)], check=True,
                       capture_output=True)
    finally:
        door.close()
        line.close()
        d.close()
    dumps = [os.path.join(folder, n) for n in os.listdir(folder)
             if n.startswith(os.path.basename(out) + ".") and n.endswith(".1")]
    if len(dumps) != 1:
        raise RuntimeError("no callgrind dump of the keys on the %s line" % kind)
    return dumps[0]


def read_dump(path, calls, cost):
    """Adds a dump's call sites (caller -> {(site address, callee): calls}) and self costs."""
    names = {}
    fn = None
    address = 0
    pending_callee = None
    pending_count = 0
    for raw in open(path):
        line = raw.rstrip("\n")
        m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
        if m:
            kind, ident, name = m.groups()
            if name:
                names[ident] = name
            if kind == "fn":
                fn = names[ident]
                cost.setdefault(fn, 0)
            else:
                pending_callee = names[ident]
            continue
        if line.startswith("calls="):
            pending_count = int(line.split("=")[1].split()[0])
            continue
        m = re.match(r"^(0x[0-9a-f]+|[+-]\d+|\*)\s+\S+\s+(\d+)", line)
        if not m or fn is None:
            continue
        position, count = m.group(1), int(m.group(2))
        if position.startswith("0x"):
            address = int(position, 16)
        elif position != "*":
            address += int(position)
        if pending_callee is not None:
            calls[fn][(address, pending_callee)] += pending_count
            pending_callee = None
        else:
            cost[fn] += count


def call_order(calls, cost, keys):
    """Depth first from the root through the call sites that run for most keys (not the
    local time worked out once a second, say); then what else ran for the keys, the costliest
    first."""
    order, seen = [], set()

    def walk(fn):
        stack = [fn]
        while stack:
            f = stack.pop()
            if f in seen:
                continue
            seen.add(f)
            order.append(f)
            sites = sorted((site for site, n in calls.get(f, {}).items() if n >= keys // 4),
                           reverse=True)
            stack.extend(callee for _, callee in sites)

    walk(ROOT_FUNCTION)
    if len(order) == 1:
        raise RuntimeError("%s did not run while the keys were typed" % ROOT_FUNCTION)
    rest = sorted((f for f in cost if f not in seen and cost[f] >= keys), key=lambda f: -cost[f])
    # "(below main)" and the like are callgrind's, "0x..." code it could not name (the static
    # link's indirect-call stubs).
    return [f for f in order + rest if not f.startswith(("(", "0x"))]


def with_cpu_variants(order, binary):
    """The C library picks one of several variants of memcpy, memchr and the like for the CPU
    it runs on, and valgrind's CPU is not the machine's: the AVX2 and AVX-512 siblings of each
    variant that ran (__memchr_avx2: __memchr_evex) follow the path."""
    names = subprocess.run(["nm", binary], capture_output=True, text=True, check=True).stdout
    defined = sorted({line.split()[2] for line in names.splitlines() if len(line.split()) == 3})
    variant = re.compile(r"^(__[a-z]+)_(avx2|avx|evex|avx512)(?!.*_rtm$)")
    siblings = []
    for name in order:
        m = variant.match(name)
        if m:
            siblings += [d for d in defined if d.startswith(m.group(1) + "_") and variant.match(d)]
    seen = set()
    return [n for n in order + siblings if not (n in seen or seen.add(n))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keys", type=int, default=400, help="keys typed on each line")
    parser.add_argument("--output", default=os.path.join(benchlib.ROOT, "bench", "key_path.order"))
    args = parser.parse_args()
    benchlib.check_binary()
    if not shutil.which("valgrind") or not shutil.which("callgrind_control"):
        raise SystemExit("valgrind (with callgrind_control) is needed")
    real_bin = benchlib.BIN
    calls, cost = collections.defaultdict(collections.Counter), {}
    with tempfile.TemporaryDirectory() as folder:
        for kind in LINES:
            read_dump(profile(kind, args.keys, folder, real_bin), calls, cost)
    order = with_cpu_variants(call_order(calls, cost, args.keys), real_bin)
    with open(args.output, "w") as f:
        f.write("# The functions a caller's key runs through, in the order they are called:\n"
                "# the door's link lays them side by side. Written by bench/key_path_order.py.\n")
        for name in order:
            f.write(name + "\n")
    print("%s: %d functions" % (args.output, len(order)))


if __name__ == "__main__":
    main()
