"""Many links on Dask: the same results as a plain loop, in order, with a
failing link's error in its place."""

import io

import numpy as np
import pytest

import ramanlink
from conftest import same_bits


def test_local_cluster_of_two_workers_matches_a_loop(small_link):
    links = []
    for k in range(20):
        link = dict(small_link)
        link["P_signal_W"] = small_link["P_signal_W"] * 10 ** ((k - 10) / 20)  # -5 ... +4.5 dB
        link["Ls_km"] = small_link["Ls_km"] - 2 * k  # 80 ... 42 km
        links.append(link)
    links[7] = dict(links[7], fitting_degree=-1)  # a bad link in the middle

    progress = io.StringIO()
    results = ramanlink.evaluate_many(links, n_workers=2, onoff_gain=False, progress=progress)
    assert len(results) == 20
    assert isinstance(results[7], ValueError) and "fitting_degree" in str(results[7])
    assert "20/20 links" in progress.getvalue()
    for k, link in enumerate(links):
        if k == 7:
            continue
        expected = ramanlink.evaluate(link, onoff_gain=False, keep_profiles=False)
        for name in ("raman_ase_W", "amp_ase_W", "sci_W", "xci_W", "gsnr_dB", "osnr_dB", "gsnr_span_dB"):
            assert same_bits(results[k][name], expected[name]), (k, name)
