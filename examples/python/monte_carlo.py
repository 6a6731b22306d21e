#!/usr/bin/python3
"""A Monte Carlo link study on Dask: N random variations of the example link
(examples/example_link.json), evaluated with ramanlink.evaluate_many.

Each link draws, independently and uniformly:
  span count        3 to 10 spans
  span lengths      60 to 100 km, each span its own
  pump powers       0.8 to 1.2 times the example's, one factor per pump (every span alike)
  launch power      -2 to +2 dBm per channel, all channels and spans alike
Everything else is the example link's.

Writes <out>/monte_carlo.csv (one row per link and channel: the link's
inputs and the OSNR / SNR / GSNR terms at the link end; a failed link gets
one row with its error) and <out>/monte_carlo.png (histogram of the worst
channel's GSNR, and the worst GSNR against the span count).

  /usr/bin/python3 examples/python/monte_carlo.py -n 200             # LocalCluster, one worker per CPU
  /usr/bin/python3 examples/python/monte_carlo.py -n 200 --workers 2
  /usr/bin/python3 examples/python/monte_carlo.py -n 2000 --scheduler tcp://10.0.0.1:8786

With PYTHONPATH set to the build's or the install's python folder."""

import argparse
import csv
import os
import sys
import time

import numpy as np

import ramanlink

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.normpath(os.path.join(HERE, "..", "example_link.json"))

SPANS = (3, 10)
SPAN_KM = (60.0, 100.0)
PUMP_SCALE = (0.8, 1.2)
LAUNCH_DBM = (-2.0, 2.0)


def with_spans(base, nspan):
    """The base link (all spans alike) with nspan spans: every array whose
    leading dimension is one per span (or one per span plus one, for the
    launch powers) keeps the first nspan (or nspan + 1) of its rows."""
    old = int(base["Nspan"])
    if int(base["Nch_signal"]) in (old, old + 1) or int(base["Nch_pump"]) in (old, old + 1):
        raise ValueError("cannot tell the per-span fields of this base link by their shape")
    link = dict(base)
    for name, value in base.items():
        if not isinstance(value, np.ndarray) or value.size == 0:
            continue
        if value.ndim == 1 and value.shape[0] == old:
            link[name] = value[:nspan].copy()
        elif value.ndim >= 2 and value.shape[0] in (old, old + 1):
            link[name] = value[:nspan + (value.shape[0] - old)].copy()
    link["Nspan"] = nspan
    return link


def draw(rng, n, npump):
    """The random inputs of n links."""
    draws = []
    for _ in range(n):
        nspan = int(rng.integers(SPANS[0], SPANS[1] + 1))
        draws.append({"nspan": nspan,
                      "span_km": rng.uniform(*SPAN_KM, size=nspan),
                      "pump_scale": rng.uniform(*PUMP_SCALE, size=npump),
                      "launch_dBm": float(rng.uniform(*LAUNCH_DBM))})
    return draws


def make_link(base, d, deltaz=None):
    link = with_spans(base, d["nspan"])
    link["Ls_km"] = np.asarray(d["span_km"], dtype=float)
    link["P_pump_W"] = link["P_pump_W"] * d["pump_scale"]
    link["P_signal_W"] = np.full(link["P_signal_W"].shape, 1e-3 * 10 ** (d["launch_dBm"] / 10))
    if deltaz is not None:
        link["deltaz"] = float(deltaz)
    return link


COLUMNS = ["link", "nspan", "length_km", "span_km", "launch_dBm", "pump_scale", "channel", "freq_THz",
           "wavelength_nm", "P_dBm", "ase_raman_dBm", "ase_amp_dBm", "sci_dBm", "xci_dBm", "osnr_dB",
           "snr_sci_dB", "snr_nli_dB", "gsnr_dB", "error"]


def write_table(path, draws, results):
    dbm = lambda w: 10 * np.log10(w / 1e-3)
    with open(path, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(COLUMNS)
        for k, (d, r) in enumerate(zip(draws, results)):
            inputs = [k + 1, d["nspan"], "%.3f" % np.sum(d["span_km"]), ";".join("%.3f" % x for x in d["span_km"]),
                      "%.4f" % d["launch_dBm"], ";".join("%.4f" % x for x in d["pump_scale"])]
            if isinstance(r, Exception):
                out.writerow(inputs + [""] * 12 + ["%s: %s" % (type(r).__name__, r)])
                continue
            for i in range(len(r["gsnr_dB"])):
                out.writerow(inputs + [i + 1, "%.4f" % (r["freq_Hz"][i] / 1e12), "%.3f" % r["wavelength_nm"][i]] +
                             ["%.4f" % v for v in (dbm(r["P_W"][i]), dbm(r["ase_raman_W"][i]), dbm(r["ase_amp_W"][i]),
                                                   dbm(r["sci_end_W"][i]), dbm(r["xci_end_W"][i]), r["osnr_dB"][i],
                                                   r["snr_sci_dB"][i], r["snr_nli_dB"][i], r["gsnr_dB"][i])] + [""])


def write_figure(path, draws, results):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    ok = [(d, r) for d, r in zip(draws, results) if not isinstance(r, Exception)]
    worst = np.array([np.min(r["gsnr_dB"]) for _, r in ok])
    spans = np.array([d["nspan"] for d, _ in ok])
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 5))
    left.hist(worst, bins=max(5, min(40, len(worst) // 5)), color="#0072bd", edgecolor="white")
    left.set_xlabel("worst-channel GSNR at the link end (dB)")
    left.set_ylabel("links")
    left.set_title("%d random links" % len(worst))
    right.scatter(spans + np.random.default_rng(0).uniform(-0.15, 0.15, len(spans)), worst, s=10, alpha=0.6,
                  color="#d9541a")
    right.set_xticks(range(SPANS[0], SPANS[1] + 1))
    right.set_xlabel("span count")
    right.set_ylabel("worst-channel GSNR (dB)")
    right.set_title("GSNR against span count")
    for ax in (left, right):
        ax.grid(True, alpha=0.35)
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-n", "--links", type=int, default=200, help="number of random links (200)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (1)")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://10.0.0.1:8786; "
                                            "without it a LocalCluster runs on this machine")
    parser.add_argument("--workers", type=int, help="LocalCluster worker processes (one per CPU)")
    parser.add_argument("--deltaz", type=float, help="sampling step of the power profiles in m (the example's 100)")
    parser.add_argument("--out", default=os.path.normpath(os.path.join(HERE, "..", "figures")),
                        help="folder of the CSV and PNG files (examples/figures)")
    args = parser.parse_args(argv)

    base = ramanlink.load_link(EXAMPLE)
    rng = np.random.default_rng(args.seed)
    draws = draw(rng, args.links, int(base["Nch_pump"]))
    links = [make_link(base, d, args.deltaz) for d in draws]

    client = None
    if args.scheduler:
        from dask.distributed import Client
        client = Client(args.scheduler)
    where = ("the scheduler at %s" % args.scheduler if client else
             "a LocalCluster of %d worker processes" % (args.workers or os.cpu_count() or 1))
    print("Evaluating %d random variations of the example link on %s" % (len(links), where), flush=True)
    t = time.perf_counter()
    try:
        results = ramanlink.evaluate_many(links, client=client, n_workers=args.workers, onoff_gain=False)
    finally:
        if client is not None:
            client.close()
    seconds = time.perf_counter() - t

    os.makedirs(args.out, exist_ok=True)
    table = os.path.join(args.out, "monte_carlo.csv")
    figure = os.path.join(args.out, "monte_carlo.png")
    write_table(table, draws, results)
    write_figure(figure, draws, results)
    failed = sum(isinstance(r, Exception) for r in results)
    worst = [np.min(r["gsnr_dB"]) for r in results if not isinstance(r, Exception)]
    print("%d links in %.1f s (%.2f links/s), %d failed" % (len(links), seconds, len(links) / seconds, failed))
    if worst:
        print("Worst-channel GSNR: %.2f to %.2f dB, median %.2f dB" % (min(worst), max(worst), np.median(worst)))
    print("Table written to %s\nFigure written to %s" % (table, figure))
    return 0


if __name__ == "__main__":
    sys.exit(main())
