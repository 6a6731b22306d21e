#!/usr/bin/python3
"""Throughput of the Monte Carlo study: the same N random links (as
examples/python/monte_carlo.py draws them) evaluated by evaluate_many on a
LocalCluster of 1 and of 2 worker processes, and by a plain Octave loop of
run_link over the same links (num_threads = 1, as inside a worker), in one run.
Besides the wall-clock times it reports the CPU time per link (the workers'
or Octave's own), which a shared, loaded machine disturbs far less.

  PYTHONPATH=build/python /usr/bin/python3 bench/python/monte_carlo_bench.py build [N]
"""

import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import ramanlink

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "examples", "python"))
import monte_carlo  # noqa: E402


def dask_seconds(links, workers):
    from dask.distributed import Client

    # The cluster's start and the workers' first imports are left out: they
    # are paid once per study.
    cluster = ramanlink.study.local_cluster(workers)
    with Client(cluster) as client:
        client.run(lambda: __import__("ramanlink") and None)
        cpu = lambda: sum(client.run(time.process_time).values())
        c = cpu()
        t = time.perf_counter()
        results = ramanlink.evaluate_many(links, client=client, onoff_gain=False, progress=None)
        seconds = time.perf_counter() - t
        cpu_seconds = cpu() - c
    cluster.close()
    assert not any(isinstance(r, Exception) for r in results)
    return seconds, cpu_seconds


def octave_seconds(build, draws):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "draws.json")
        with open(path, "w") as f:
            json.dump([{k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in d.items()} for d in draws], f)
        script = (
            "addpath('%s'); addpath('%s'); d = jsondecode(fileread('%s')); t = tic; c = cputime;"
            "for k = 1:numel(d)"
            "  p = example_link_params(d(k).nspan, 100); p.num_threads = 1;"
            "  p.Ls_km = d(k).span_km(:).'; p.P_pump_W = p.P_pump_W .* d(k).pump_scale(:).';"
            "  p.P_signal_W = 1e-3 * 10 ^ (d(k).launch_dBm / 10) * ones(size(p.P_signal_W));"
            "  r = run_link(p, false, false);"
            "end;"
            "printf('%%.6f %%.6f\\n', toc(t), cputime - c);" % (os.path.join(build, "octave"), os.path.join(ROOT, "examples"), path))
        out = subprocess.run(["octave-cli", "--no-gui", "--norc", "--quiet", "--no-history", "--eval", script],
                             check=True, capture_output=True, text=True).stdout
    wall, cpu = out.strip().splitlines()[-1].split()
    return float(wall), float(cpu)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    base = ramanlink.load_link(monte_carlo.EXAMPLE)
    draws = monte_carlo.draw(np.random.default_rng(1), n, int(base["Nch_pump"]))
    links = [monte_carlo.make_link(base, d) for d in draws]
    print("%d links, %d to %d spans, %d spans in all" % (n, min(d["nspan"] for d in draws),
                                                         max(d["nspan"] for d in draws),
                                                         sum(d["nspan"] for d in draws)), flush=True)
    one, one_cpu = dask_seconds(links, 1)
    print("LocalCluster, 1 worker:  %.1f s, %.3f links/s; CPU %.3f s per link" % (one, n / one, one_cpu / n),
          flush=True)
    two, two_cpu = dask_seconds(links, 2)
    print("LocalCluster, 2 workers: %.1f s, %.3f links/s; CPU %.3f s per link; 2 workers / 1 worker: %.2fx"
          % (two, n / two, two_cpu / n, one / two), flush=True)
    octave, octave_cpu = octave_seconds(build, draws)
    print("Octave loop (run_link, num_threads = 1): %.1f s, %.3f links/s; CPU %.3f s per link" % (
        octave, n / octave, octave_cpu / n))
    print("Per link, 1 Dask worker / Octave loop: wall %.3f, CPU %.3f" % (one / octave, one_cpu / octave_cpu))

if __name__ == "__main__":
    main()
