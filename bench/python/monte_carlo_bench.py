#!/usr/bin/python3
"""Throughput of the Monte Carlo study: the same N random links (as
examples/python/monte_carlo.py draws them) evaluated by evaluate_many on a
LocalCluster of 1 and of 2 worker processes, and by a plain Octave loop of
run_link over the same links (num_threads = 1, as inside a worker), in one run.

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

    # The cluster's start is left out: it is paid once per study.
    cluster = ramanlink.study.local_cluster(workers)
    with Client(cluster) as client:
        t = time.perf_counter()
        results = ramanlink.evaluate_many(links, client=client, onoff_gain=False, progress=None)
        seconds = time.perf_counter() - t
    cluster.close()
    assert not any(isinstance(r, Exception) for r in results)
    return seconds


def octave_seconds(build, draws):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "draws.json")
        with open(path, "w") as f:
            json.dump([{k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in d.items()} for d in draws], f)
        script = (
            "addpath('%s'); addpath('%s'); d = jsondecode(fileread('%s')); t = tic;"
            "for k = 1:numel(d)"
            "  p = example_link_params(d(k).nspan, 100); p.num_threads = 1;"
            "  p.Ls_km = d(k).span_km(:).'; p.P_pump_W = p.P_pump_W .* d(k).pump_scale(:).';"
            "  p.P_signal_W = 1e-3 * 10 ^ (d(k).launch_dBm / 10) * ones(size(p.P_signal_W));"
            "  r = run_link(p, false, false);"
            "end;"
            "printf('%%.6f\\n', toc(t));" % (os.path.join(build, "octave"), os.path.join(ROOT, "examples"), path))
        out = subprocess.run(["octave-cli", "--no-gui", "--norc", "--quiet", "--no-history", "--eval", script],
                             check=True, capture_output=True, text=True).stdout
    return float(out.strip().splitlines()[-1])


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    base = ramanlink.load_link(monte_carlo.EXAMPLE)
    draws = monte_carlo.draw(np.random.default_rng(1), n, int(base["Nch_pump"]))
    links = [monte_carlo.make_link(base, d) for d in draws]
    print("%d links, %d to %d spans, %d spans in all" % (n, min(d["nspan"] for d in draws),
                                                         max(d["nspan"] for d in draws),
                                                         sum(d["nspan"] for d in draws)), flush=True)
    one = dask_seconds(links, 1)
    print("LocalCluster, 1 worker:  %.1f s, %.3f links/s, %.3f s per link" % (one, n / one, one / n), flush=True)
    two = dask_seconds(links, 2)
    print("LocalCluster, 2 workers: %.1f s, %.3f links/s, %.3f s per link; 2 workers / 1 worker: %.2fx"
          % (two, n / two, two / n, one / two), flush=True)
    octave = octave_seconds(build, draws)
    print("Octave loop (run_link, num_threads = 1): %.1f s, %.3f links/s, %.3f s per link; "
          "1 Dask worker / Octave loop time per link: %.3f" % (octave, n / octave, octave / n, one / octave))


if __name__ == "__main__":
    main()
