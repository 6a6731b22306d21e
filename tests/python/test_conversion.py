"""Python values in and out of the modules: shapes, cells, threads and the
interpreter lock."""

import threading
import time

import numpy as np

import ramanlink
from conftest import same_bits


def test_shapes_lists_and_arrays_give_the_same_profiles(small_link):
    q = ramanlink.power_profiles(small_link)
    nspan, ns, npump = 10, 96, 4
    assert isinstance(q["SPPs_z"], list) and len(q["SPPs_z"]) == nspan
    assert q["SPPs_z"][0].shape == (41, ns + npump + 1)  # 80 km every 2 km, last column z
    assert q["fitting_coeffi"].shape == (nspan, ns, 10)
    assert isinstance(q["Nspan"], float) and q["P_signal_W"].shape == (nspan + 1, ns)

    # Plain lists, 1 x n rows and Fortran-ordered arrays are the same link.
    as_lists = {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in small_link.items()}
    as_lists["Ls_km"] = np.asarray(small_link["Ls_km"]).reshape(1, -1)
    as_lists["P_signal_W"] = np.asfortranarray(small_link["P_signal_W"])
    again = ramanlink.power_profiles(as_lists)
    assert same_bits(again["fitting_coeffi"], q["fitting_coeffi"])

    # The returned link goes back in, cells and 3-D coefficients included.
    raman, _ = ramanlink.ase(q)
    raman_again, _ = ramanlink.ase(ramanlink.power_profiles(q))
    assert same_bits(raman_again, raman)


def test_concurrent_calls_and_thread_counts_give_the_same_bits(small_link):
    one = ramanlink.power_profiles(dict(small_link, num_threads=1))
    results = [None] * 3

    def run(i):
        results[i] = ramanlink.power_profiles(dict(small_link, num_threads=2))

    threads = [threading.Thread(target=run, args=(i,)) for i in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        for a, b in zip(r["SPPs_z"], one["SPPs_z"]):
            assert same_bits(a, b)


def test_a_call_releases_the_interpreter_lock(example_link):
    # While one thread is inside a long call, this one keeps running: the
    # longest pause between its loop turns stays far below the call's length
    # (holding the lock, it would span the whole call).
    start = time.perf_counter()
    worker = threading.Thread(target=ramanlink.power_profiles, args=(dict(example_link, num_threads=1),))
    worker.start()
    last = time.perf_counter()
    longest = 0.0
    while worker.is_alive():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    worker.join()
    assert longest < (time.perf_counter() - start) / 2
