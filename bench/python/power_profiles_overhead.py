#!/usr/bin/python3
"""What the Python package adds to a Quellor call: ramanlink.power_profiles on
the 10-span example link (dict -> host struct, the module's checks, the core,
outputs back to NumPy) against the C++ core alone (quellor_core_bench's
BM_QuellorCore on the same link), in one run, rounds interleaved so that both
see the same load on a shared machine.  Wall-clock and CPU times are both
reported: on a loaded machine the CPU time of the one-thread calls is the
steadier measure.

  PYTHONPATH=build/python /usr/bin/python3 bench/python/power_profiles_overhead.py build
"""

import json
import os
import statistics
import subprocess
import sys
import time

import ramanlink

HERE = os.path.dirname(os.path.abspath(__file__))


def core_seconds(bench, threads, repetitions):
    name = "BM_QuellorCore/spans:10/pumps:1/threads:%d$" % threads
    out = subprocess.run([bench, "--benchmark_filter=" + name, "--benchmark_repetitions=%d" % repetitions,
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return [(b["real_time"] * scale[b["time_unit"]], b["cpu_time"] * scale[b["time_unit"]]) for b in runs]


def python_seconds(link, repetitions):
    times = []
    for _ in range(repetitions):
        t, c = time.perf_counter(), time.process_time()
        ramanlink.power_profiles(link)
        times.append((time.perf_counter() - t, time.process_time() - c))
    return times


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    bench = os.path.join(build, "bench", "power_profile", "quellor_core_bench")
    link = ramanlink.load_link(os.path.join(HERE, "..", "..", "examples", "example_link.json"))
    rounds = 15
    for threads in (1, 2):
        link["num_threads"] = threads
        # One core call and one package call per round: each pair sees the
        # same load, and the median of the pairs' ratios is the overhead.
        core, py = [], []
        for _ in range(rounds):
            core += core_seconds(bench, threads, 1)
            py += python_seconds(link, 1)
        kinds = [("wall", 0)] + ([("CPU", 1)] if threads == 1 else [])  # the core's CPU time counts one thread
        for what, i in kinds:
            c = [x[i] for x in core]
            p = [x[i] for x in py]
            print("threads %d, %s time: core median %.4f s, ramanlink.power_profiles median %.4f s; "
                  "Python / core: median of %d paired ratios %.4f, ratio of the minima %.4f"
                  % (threads, what, statistics.median(c), statistics.median(p), rounds,
                     statistics.median(b / a for a, b in zip(c, p)), min(p) / min(c)), flush=True)


if __name__ == "__main__":
    main()
