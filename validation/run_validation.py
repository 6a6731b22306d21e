"""Validation of the interference models against the split-step solver.

    /usr/bin/python3 validation/run_validation.py simulate   # split-step runs (about 15 min of one core)
    /usr/bin/python3 validation/run_validation.py extend gaussian 5 12   # more seeds for one format
    /usr/bin/python3 validation/run_validation.py table      # toolkit values and the README table

`simulate` exports the links with Octave (Quellor's profiles), runs the
split-step solver for every case and seed, checks the step size and the
cubic power scaling on one case, and writes validation/results/split_step.json.
`table` exports the links again with the toolkit's 'gn' and 'egn' results
and writes the table between the markers in README.md.

Cases: 5 x 32 GBd at 50 GHz, roll-off 0.1, 80 km spans, ideal gain back to
0 dBm per channel at each span end; 1 and 3 spans (the 1-span figures are the
3-span run read after its first span); without pumps and with one 400 mW
counter-propagating pump at 1450 nm per span; Gaussian, 16QAM and QPSK
symbols.
"""

import json
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import manakov_ssf  # noqa: E402

RESULTS = os.path.join(HERE, "results")
WORK = os.path.join(ROOT, "build", "validation")
FORMATS = [("gaussian", "Gaussian"), ("qam16", "16QAM"), ("qpsk", "QPSK")]
SEEDS = [1, 2, 3, 4]
N_SYMBOLS = 4096
STEPS = 200  # per span; the step check below doubles it


def export(nspan, pumped, P_dBm, egn):
    os.makedirs(WORK, exist_ok=True)
    path = os.path.join(WORK, "link_n%d_p%d_%gdBm.json" % (nspan, pumped, P_dBm))
    code = "addpath('%s'); addpath('%s'); export_link('%s', %d, %d, %g, %s);" % (
        os.path.join(ROOT, "build", "octave"), HERE, path, nspan, pumped, P_dBm, "true" if egn else "false")
    subprocess.run(["octave-cli", "--no-gui", "--norc", "--quiet", "--no-history", "--eval", code], check=True)
    with open(path) as f:
        return json.load(f)


def db(x):
    return 10.0 * np.log10(x)


def simulate():
    out = {"n_symbols": N_SYMBOLS, "steps_per_span": STEPS, "seeds": SEEDS, "cases": {}}
    for pumped in (0, 1):
        link = manakov_ssf.Link(export(3, pumped, 0, False))
        for fmt, _ in FORMATS:
            runs = [manakov_ssf.run(link, fmt, seed, [1, 3], N_SYMBOLS, STEPS) for seed in SEEDS]
            for n in (1, 3):
                key = "n%d_p%d_%s" % (n, pumped, fmt)
                out["cases"][key] = [r[n].tolist() for r in runs]
                print(key, np.round(db(np.mean([r[n] for r in runs], axis=0) * 1e3), 2), flush=True)
    # Step size: the same symbols with half the step.
    link = manakov_ssf.Link(export(3, 1, 0, False))
    a = manakov_ssf.run(link, "gaussian", 1, [3], N_SYMBOLS, STEPS)[3]
    b = manakov_ssf.run(link, "gaussian", 1, [3], N_SYMBOLS, 2 * STEPS)[3]
    out["step_check_dB"] = db(a / b).tolist()
    # Power scaling: +3 dB of launch power, the same symbols.
    link3 = manakov_ssf.Link(export(3, 1, 3, False))
    c = manakov_ssf.run(link3, "gaussian", 1, [3], N_SYMBOLS, STEPS)[3]
    out["power_slope_dB_per_dB"] = ((db(c) - db(a)) / 3.0).tolist()
    print("step check (dB):", np.round(out["step_check_dB"], 3))
    print("power slope (dB/dB):", np.round(out["power_slope_dB_per_dB"], 3))
    os.makedirs(RESULTS, exist_ok=True)
    with open(os.path.join(RESULTS, "split_step.json"), "w") as f:
        json.dump(out, f, indent=1)


def extend(fmt, first, last):
    """Adds seeds first..last of one format to every case of the results."""
    path = os.path.join(RESULTS, "split_step.json")
    with open(path) as f:
        out = json.load(f)
    seeds = list(range(first, last + 1))
    for pumped in (0, 1):
        link = manakov_ssf.Link(export(3, pumped, 0, False))
        runs = [manakov_ssf.run(link, fmt, seed, [1, 3], out["n_symbols"], out["steps_per_span"]) for seed in seeds]
        for n in (1, 3):
            out["cases"]["n%d_p%d_%s" % (n, pumped, fmt)] += [r[n].tolist() for r in runs]
    out.setdefault("extra_seeds", {})[fmt] = seeds
    with open(path, "w") as f:
        json.dump(out, f, indent=1)


def table():
    with open(os.path.join(RESULTS, "split_step.json")) as f:
        ss = json.load(f)
    links = {(n, p): export(n, p, 0, True) for n in (1, 3) for p in (0, 1)}
    lines = [
        "| case | spans | channel | split-step (dBm) | 'gn' − split-step (dB) | 'egn' − split-step (dB) |",
        "|---|---|---|---|---|---|",
    ]
    worst = {}
    for pumped in (0, 1):
        for fmt, label in FORMATS:
            for n in (1, 3):
                runs = np.array(ss["cases"]["n%d_p%d_%s" % (n, pumped, fmt)])
                mean = runs.mean(axis=0)
                # Standard error of the mean over the seeds, in dB.
                err = db(1.0 + runs.std(axis=0, ddof=1) / np.sqrt(len(runs)) / mean)
                tk = links[(n, pumped)]["toolkit"]
                gn = np.array(tk["gn_sci"]) + np.array(tk["gn_xci"])
                egn = np.array(tk["egn_sci_" + fmt]) + np.array(tk["egn_xci_" + fmt])
                d_gn, d_egn = db(gn / mean), db(egn / mean)
                case = "%s, %s" % (label, "one 400 mW counter-pump" if pumped else "no pumps")
                worst[(case, n)] = (d_gn, d_egn, err)
                for k in range(len(mean)):
                    lines.append("| %s | %d | %d | %.2f ± %.2f | %+.2f | %+.2f |" % (
                        case, n, k + 1, db(mean[k] * 1e3), err[k], d_gn[k], d_egn[k]))
    summary = [
        "| case | spans | 'gn' − split-step (dB) | 'egn' − split-step (dB) | standard error (dB) |",
        "|---|---|---|---|---|",
    ]
    for (case, n), (g, e, err) in worst.items():
        summary.append("| %s | %d | %+.2f … %+.2f | %+.2f … %+.2f | ≤ %.2f |" % (
            case, n, g.min(), g.max(), e.min(), e.max(), err.max()))
    checks = ("Solver checks on the 3-span pumped Gaussian case: halving the step changes the "
              "interference by %.3f … %+.3f dB; 3 dB more launch power raises it by %.3f … %.3f dB per dB."
              % (min(ss["step_check_dB"]), max(ss["step_check_dB"]),
                 min(ss["power_slope_dB_per_dB"]), max(ss["power_slope_dB_per_dB"])))
    text = "\n".join(summary) + "\n\n" + checks + "\n\n<details><summary>Per channel</summary>\n\n" + \
        "\n".join(lines) + "\n\n</details>\n"
    readme = os.path.join(ROOT, "README.md")
    with open(readme) as f:
        body = f.read()
    start, end = "<!-- validation table start -->\n", "<!-- validation table end -->"
    i, j = body.index(start) + len(start), body.index(end)
    with open(readme, "w") as f:
        f.write(body[:i] + text + body[j:])
    print(text)


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else "simulate"
    if command == "extend":  # extend <format> <first seed> <last seed>
        extend(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        {"simulate": simulate, "table": table}[command]()
