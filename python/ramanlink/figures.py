"""The three figures of a link evaluation, as the Octave example draws them,
written as PNG files with Matplotlib (no window)."""

import os

import numpy as np

FILES = ("power_profiles_span1.png", "snr_vs_wavelength.png", "noise_vs_span.png", "gsnr_vs_span.png")


def _row(value):
    return np.ravel(np.asarray(value, dtype=float))


def _dbm(watts):
    return 10.0 * np.log10(np.asarray(watts) / 1e-3)


def _band_gaps(x, band_end):
    # A NaN after every band but the last, so that a line does not join the bands.
    parts, first = [], 0
    for b, end in enumerate(band_end):
        parts.append(np.asarray(x[first:end], dtype=float))
        if b < len(band_end) - 1:
            parts.append(np.array([np.nan]))
        first = end
    return np.concatenate(parts)


def write_link_figures(link, r, folder, required_gsnr_dB):
    """Writes the four figures into `folder` (created when missing) and
    returns their paths.  `r` must hold the profiles (evaluate's field q)."""
    from .figures_of_merit import link_reach
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(folder, exist_ok=True)
    files = [os.path.join(folder, name) for name in FILES]
    ns = int(_row(link["Nch_signal"])[0])
    npump = int(_row(link["Nch_pump"])[0])
    c = float(_row(link["c"])[0])
    band_end = np.cumsum(_row(link["Nch_per_band"]).astype(int))
    band_start = np.concatenate(([0], band_end[:-1]))
    nspan = int(_row(link["Nspan"])[0])
    bw_ghz = _row(link["CH_BR"])[0] / 1e9
    band_colors = ["#d9541a", "#0072bd", "#77ac30", "#edb120"]
    pump_colors = ["#7e2f8e", "#000000", "#77ac30", "#a2142f", "#4dbeee"]

    # (1) Power profiles along span 1: thin lines per band, thick lines for the pumps.
    fig, ax = plt.subplots(figsize=(9.6, 6.4))
    P = np.asarray(r["q"]["SPPs_z"][0])
    z_km = P[:, -1] / 1000
    center = _row(link["center_signal"])
    for b, (s, e) in enumerate(zip(band_start, band_end)):
        lines = ax.plot(z_km, _dbm(P[:, s:e]), "-", color=band_colors[b % 4], linewidth=1)
        lines[0].set_label("signals %.0f-%.0f nm (%d ch)" % (c / center[e - 1] * 1e9, c / center[s] * 1e9, e - s))
    p_pump = np.atleast_2d(np.asarray(link["P_pump_W"], float))
    for k, fp in enumerate(_row(link["freq_pump_Hz"])[:npump]):
        ax.plot(z_km, _dbm(P[:, ns + k]), "-", color=pump_colors[k % 5], linewidth=2.5,
                label="pump %.0f nm, %.0f mW at z = L" % (c / fp * 1e9, p_pump[0, k] * 1e3))
    ax.set_xlim(0, z_km[-1])
    ax.set_xlabel("distance z in span 1 (km)")
    ax.set_ylabel("power (dBm)")
    ax.set_title("Power profiles along span 1: %d signals, %d Raman pumps" % (ns, npump))
    ax.grid(True, alpha=0.35)
    ax.legend(loc="upper left")
    fig.savefig(files[0], dpi=100)
    plt.close(fig)

    # (2) OSNR, SNR from SCI, SNR from NLI and GSNR against wavelength.
    fig, ax = plt.subplots(figsize=(9.6, 6.4))
    lam = _band_gaps(r["wavelength_nm"], band_end)
    bw = "%.0f GHz" % bw_ghz
    ax.plot(lam, _band_gaps(r["osnr_dB"], band_end), "o-", markersize=3, linewidth=1.5,
            label="OSNR (ASE in 12.5 GHz)")
    ax.plot(lam, _band_gaps(r["snr_sci_dB"], band_end), "s:", markersize=3, linewidth=1.0,
            label="SNR from SCI alone (%s)" % bw)
    ax.plot(lam, _band_gaps(r["snr_nli_dB"], band_end), "s-", markersize=3, linewidth=1.5,
            label="SNR from NLI = SCI + XCI (%s)" % bw)
    ax.plot(lam, _band_gaps(r["gsnr_dB"], band_end), "d-", markersize=3, linewidth=1.5,
            label="GSNR = P / (ASE + SCI + XCI) (%s)" % bw)
    lo = np.floor(min(np.min(r["osnr_dB"]), np.min(r["snr_nli_dB"]), np.min(r["gsnr_dB"])) - 1)
    hi = np.ceil(max(np.max(r["osnr_dB"]), np.max(r["snr_sci_dB"]), np.max(r["gsnr_dB"])) + 3)
    ax.set_ylim(lo, hi)
    ax.set_xlim(np.floor(np.min(r["wavelength_nm"])) - 2, np.ceil(np.max(r["wavelength_nm"])) + 2)
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel("ratio (dB)")
    ax.set_title("At the end of the %d-span link (%.0f GBd channels)" % (nspan, bw_ghz))
    ax.grid(True, alpha=0.35)
    ax.legend(loc="upper center", ncol=2, fontsize="small")
    fig.savefig(files[1], dpi=100)
    plt.close(fig)

    # (3) ASE, SCI and XCI at the end of every span for the outermost channels
    # and the centres of the first and last band.
    fig, ax = plt.subplots(figsize=(9.6, 6.4))
    centre = lambda s, e: int(np.floor((s + 1 + e) / 2 + 0.5)) - 1
    pick = sorted({0, centre(band_start[0], band_end[0]), centre(band_start[-1], band_end[-1]), ns - 1})
    colors = ["#d9541a", "#edb120", "#4dbeee", "#0072bd"]
    spans = np.arange(1, nspan + 1)
    for i, k in enumerate(pick):
        col = colors[i % 4]
        name = "%.1f nm" % r["wavelength_nm"][k]
        ax.plot(spans, _dbm(r["raman_ase_W"][:, k] + r["amp_ase_W"][:, k]), "o-", color=col, linewidth=1.5,
                markersize=4, label="ASE, " + name)
        ax.plot(spans, _dbm(r["sci_W"][:, k]), "s--", color=col, linewidth=1.5, markersize=4, label="SCI, " + name)
        ax.plot(spans, _dbm(r["xci_W"][:, k]), "^:", color=col, linewidth=1.5, markersize=4, label="XCI, " + name)
    ax.set_xlim(0.5, nspan + 0.5)
    ax.set_xticks(spans)
    ax.set_xlabel("number of spans (noise at the end of the last of them)")
    ax.set_ylabel("noise power in %.0f GHz (dBm)" % bw_ghz)
    ax.set_title("ASE (Raman + amplifiers), SCI and XCI at the end of each span")
    ax.grid(True, alpha=0.35)
    ax.legend(loc="lower right", fontsize="small")
    fig.savefig(files[2], dpi=100)
    plt.close(fig)

    # (4) Worst and mean GSNR against the number of spans, the requirement and
    # the reach of the worst channel.
    fig, ax = plt.subplots(figsize=(9.6, 6.4))
    g = np.asarray(r["gsnr_span_dB"])
    worst = g.min(axis=1)
    ax.plot(spans, worst, "o-", linewidth=1.5, markersize=5, label="worst channel")
    ax.plot(spans, g.mean(axis=1), "s-", linewidth=1.5, markersize=5, label="mean over the channels")
    ax.plot([0.5, nspan + 0.5], [required_gsnr_dB] * 2, "k--", linewidth=1,
            label="required GSNR %.1f dB" % required_gsnr_dB)
    reach = link_reach(g, required_gsnr_dB)
    if reach > 0:
        ax.plot([reach], [worst[reach - 1]], "k*", markersize=14, markerfacecolor="#edb120")
    ax.set_xlim(0.5, nspan + 0.5)
    ax.set_xticks(spans)
    ax.set_xlabel("number of spans (%.0f km each)" % _row(link["Ls_km"])[0])
    ax.set_ylabel("GSNR in %.0f GHz (dB)" % bw_ghz)
    ax.set_title("GSNR against the number of spans; reach at %.1f dB: %d spans (worst channel)"
                 % (required_gsnr_dB, reach))
    ax.grid(True, alpha=0.35)
    ax.legend(loc="upper right")
    fig.savefig(files[3], dpi=100)
    plt.close(fig)
    return files
