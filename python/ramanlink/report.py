"""The printed report of a link evaluation, as the Octave example prints it."""

import numpy as np

from .figures_of_merit import link_reach

REQUIRED_GSNR_DB = 23.0  # the example's requirement: a format's threshold plus the margins


def _first(value):
    return float(np.ravel(value)[0])


def _row(value):
    return np.ravel(np.asarray(value, dtype=float))


def _dbm(watts):
    return 10.0 * np.log10(np.asarray(watts) / 1e-3)


def link_summary(link):
    """The two lines that describe the link before it is evaluated."""
    ns = int(_first(link["Nch_signal"]))
    f = _row(link["center_signal"])[:ns]
    lines = ["Link: %d spans x %g km, %d channels at %g GBd in %d bands (%.1f-%.1f THz), "
             "%.1f dBm per channel" % (int(_first(link["Nspan"])), _row(link["Ls_km"])[0], ns,
                                       _row(link["CH_BR"])[0] / 1e9, int(_first(link["Nband"])),
                                       f.min() / 1e12, f.max() / 1e12,
                                       _dbm(np.atleast_2d(np.asarray(link["P_signal_W"], float))[0, 0]))]
    c = _first(link["c"])
    freq = _row(link["freq_pump_Hz"])
    direction = _row(link["direction_pump"])
    if freq.size == 0:
        lines.append("No Raman pumps")
    else:
        kind = ("counter-propagating" if np.all(direction < 0) else "co-propagating" if np.all(direction > 0)
                else "co- and counter-propagating")
        pumps = "Raman pumps (%s):" % kind
        p_pump = np.atleast_2d(np.asarray(link["P_pump_W"], float))
        for k, fp in enumerate(freq):
            pumps += "  %.0f nm %.0f mW" % (c / fp * 1e9, p_pump[0, k] * 1e3)
        lines.append(pumps)
    return "\n".join(lines) + "\n\n"


def table(link, r):
    """The per-channel table at the link end (every 4th channel and the band
    edges) and the summary lines after it."""
    ns = int(_first(link["Nch_signal"]))
    band_end = np.cumsum(_row(link["Nch_per_band"]).astype(int))
    out = []
    if r.get("onoff_gain_dB") is not None:
        out.append("\nRaman on-off gain at the end of each span: %.1f to %.1f dB"
                   % (np.min(r["onoff_gain_dB"]), np.max(r["onoff_gain_dB"])))
    out.append("\nAt the link end (every 4th channel and the band edges; noise in the %g GHz channel bandwidth,"
               % (_row(link["CH_BR"])[0] / 1e9))
    out.append("OSNR with the ASE in 12.5 GHz, NLI = SCI + XCI, GSNR = P / (ASE + NLI)):")
    out.append("%4s %8s %8s %7s %9s %9s %9s %9s %9s %7s %9s %7s" % (
        "ch", "f/THz", "lam/nm", "P/dBm", "ASE_R/dBm", "ASE_A/dBm", "ASE/dBm", "SCI/dBm", "XCI/dBm",
        "OSNR/dB", "SNRnli/dB", "GSNR/dB"))
    # Channel numbers count from 1, as in Octave.
    rows = sorted(set(range(1, ns + 1, 4)) | set(band_end.tolist()) | set((band_end[:-1] + 1).tolist()))
    for k in rows:
        i = k - 1
        out.append("%4d %8.2f %8.2f %7.2f %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f %9.2f %7.2f" % (
            k, r["freq_Hz"][i] / 1e12, r["wavelength_nm"][i], _dbm(r["P_W"][i]), _dbm(r["ase_raman_W"][i]),
            _dbm(r["ase_amp_W"][i]), _dbm(r["ase_W"][i]), _dbm(r["sci_end_W"][i]), _dbm(r["xci_end_W"][i]),
            r["osnr_dB"][i], r["snr_nli_dB"][i], r["gsnr_dB"][i]))
    return "\n".join(out) + "\n"


def span_table(link, r, required_gsnr_dB=REQUIRED_GSNR_DB):
    """The GSNR at the end of each span (worst channel and mean) and the
    reach at the required GSNR."""
    g = np.asarray(r["gsnr_span_dB"])
    spans_km = np.cumsum(_row(link["Ls_km"]))
    nspan = g.shape[0]
    worst, k_worst, mean = g.min(axis=1), g.argmin(axis=1), g.mean(axis=1)
    out = ["\nGSNR at the end of each span (= the GSNR of the link of that many spans):",
           "%6s %8s %15s %9s %9s" % ("spans", "km", "worst/dB", "(lam/nm)", "mean/dB")]
    for s in range(nspan):
        out.append("%6d %8.0f %15.2f %9.2f %9.2f" % (s + 1, spans_km[s], worst[s], r["wavelength_nm"][k_worst[s]],
                                                    mean[s]))

    def reach_text(n):
        km = spans_km[n - 1] if n > 0 else 0.0
        return "%d spans (%.0f km)%s" % (n, km, ", the whole link" if n == nspan else "")

    out.append("Reach at a required GSNR of %.1f dB: %s for every channel, %s for the mean GSNR" % (
        required_gsnr_dB, reach_text(link_reach(g, required_gsnr_dB)), reach_text(link_reach(mean, required_gsnr_dB))))
    return "\n".join(out) + "\n"


def summary(r, seconds):
    """The closing lines: worst, mean and best GSNR, the XCI / SCI ratio and run times."""
    g = r["gsnr_dB"]
    lam = r["wavelength_nm"]
    k_worst, k_best = int(np.argmin(g)), int(np.argmax(g))
    ns = len(g)
    ratio = r["xci_end_W"] / r["sci_end_W"]
    centre = int(np.floor(ns / 2 + 0.5))  # Octave's round(ns / 2), counted from 1
    g0 = r["gsnr_without_xci_dB"]
    t = r["time_s"]
    return (
        "\nGSNR at the link end: worst %.2f dB (channel %d, %.2f nm), mean %.2f dB, best %.2f dB (channel %d, %.2f nm)\n"
        % (g[k_worst], k_worst + 1, lam[k_worst], np.mean(g), g[k_best], k_best + 1, lam[k_best])
        + "Without XCI the GSNR would be: worst %.2f dB, mean %.2f dB, best %.2f dB\n"
        % (np.min(g0), np.mean(g0), np.max(g0))
        + "XCI / SCI at the link end: %.2f to %.2f (centre channel %d: %.2f; edge channels: %.2f and %.2f)\n"
        % (np.min(ratio), np.max(ratio), centre, ratio[centre - 1], ratio[0], ratio[-1])
        + "Modules: Quellor %.3f s, Brenvik %.3f s, Varnoth %.3f s, Varnex %.3f s; total run time %.1f s\n"
        % (t["quellor"], t["brenvik"], t["varnoth"], t["varnex"], seconds))
