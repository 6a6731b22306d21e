"""A whole link evaluation: the four modules, then the per-channel figures at
the link end.  The formulas live here once; examples/run_link.m forms the same
ones in Octave."""

import time

import numpy as np

from . import modules

OSNR_REFERENCE_BANDWIDTH_HZ = 12.5e9


def _row(value):
    return np.ravel(np.asarray(value, dtype=float))


def _db(ratio):
    return 10.0 * np.log10(ratio)


def link_without_pumps(link):
    """The same link with its Raman pumps switched off: no pump channels and
    empty pump fields of the right shapes."""
    nspan = int(np.ravel(link["Nspan"])[0])
    d = dict(link)
    d["Nch_pump"] = 0
    d["freq_pump_Hz"] = np.zeros((1, 0))
    d["direction_pump"] = np.zeros((1, 0))
    d["P_pump_W"] = np.zeros((nspan + 1, 0))
    d["alpha_pump"] = np.zeros((nspan, 0))
    return d


def link_reach(gsnr_dB, required_dB):
    """How many spans a link can have before the GSNR falls below a
    requirement: gsnr_dB holds the GSNR at the end of every span (one row per
    span, one column per channel: every channel must meet it); the largest
    number of spans up to which every entry is at least required_dB (0 when
    the first span misses it already, the row count when all spans meet it)."""
    ok = np.all(np.asarray(gsnr_dB).reshape(len(gsnr_dB), -1) >= required_dB, axis=1)
    return int(np.argmin(ok)) if not np.all(ok) else len(ok)


def link_end_figures(link, raman_ase, amp_ase, sci, xci, sci_link):
    """Every channel's figures at the link end (row vectors, one entry per
    signal channel), with the noise in the channel bandwidth CH_BR and the
    OSNR's ASE in 12.5 GHz, and gsnr_span_dB: Nspan x Ns, row s the GSNR at
    the end of span s, i.e. of the link of the first s spans."""
    ns = int(np.ravel(link["Nch_signal"])[0])
    bw = _row(link["CH_BR"])[:ns]
    r = {}
    r["freq_Hz"] = _row(link["center_signal"])[:ns]
    r["wavelength_nm"] = float(np.ravel(link["c"])[0]) / r["freq_Hz"] * 1e9
    p_signal = np.atleast_2d(np.asarray(link["P_signal_W"], dtype=float))
    r["P_W"] = p_signal[-1, :ns]
    r["ase_raman_W"] = np.asarray(raman_ase)[-1, :]
    r["ase_amp_W"] = np.asarray(amp_ase)[-1, :]
    r["ase_W"] = r["ase_raman_W"] + r["ase_amp_W"]
    r["sci_end_W"] = np.asarray(sci)[-1, :]
    r["xci_end_W"] = np.asarray(xci)[-1, :]
    r["nli_end_W"] = r["sci_end_W"] + r["xci_end_W"]
    r["osnr_dB"] = _db(r["P_W"] / (r["ase_W"] * (OSNR_REFERENCE_BANDWIDTH_HZ / bw)))
    r["snr_sci_dB"] = _db(r["P_W"] / r["sci_end_W"])
    r["snr_nli_dB"] = _db(r["P_W"] / r["nli_end_W"])
    r["gsnr_dB"] = _db(r["P_W"] / (r["ase_W"] + r["nli_end_W"]))
    r["gsnr_without_xci_dB"] = _db(r["P_W"] / (r["ase_W"] + r["sci_end_W"]))
    r["gsnr_span_dB"] = _db(p_signal[1:, :ns] / (np.asarray(raman_ase) + np.asarray(amp_ase) + np.asarray(sci_link)
                                                 + np.asarray(xci)))
    return r


def evaluate(link, onoff_gain=True, keep_profiles=True, report=None):
    """Runs power_profiles, ase, sci and xci on `link` and returns a dict:
      q                     power_profiles' result (left out when keep_profiles is False)
      raman_ase_W, amp_ase_W, sci_W, xci_W
                            Nspan x Ns, row s: the noise (W) at the end of span
                            s, which is what the link of the first s spans
                            gives at its end (sci_W is Varnoth's second output,
                            with the coherent build-up of that shorter link)
      gsnr_span_dB          Nspan x Ns, row s: the GSNR of the link of the first s spans
      onoff_gain_dB         Nspan x Ns Raman on-off gain at each span end (a
                            second Quellor call without pumps; None when
                            onoff_gain is False)
      freq_Hz, wavelength_nm, P_W, ase_raman_W, ase_amp_W, ase_W, sci_end_W,
      xci_end_W, nli_end_W, osnr_dB, snr_sci_dB, snr_nli_dB, gsnr_dB,
      gsnr_without_xci_dB   per channel at the link end (see link_end_figures)
      time_s                run times (s) of each step and the total
    `report`, when given, is called with a text before and after each step."""
    say = report or (lambda text: None)
    t_total = time.perf_counter()
    times = {}
    ns = int(np.ravel(link["Nch_signal"])[0])

    def step(name, text, fn, *args):
        say(text + " ...")
        t = time.perf_counter()
        out = fn(*args)
        times[name] = time.perf_counter() - t
        say(" %.3f s\n" % times[name])
        return out

    q = step("quellor", "Quellor: power profiles of %d signals and %d pumps in %d spans"
             % (ns, int(np.ravel(link["Nch_pump"])[0]), int(np.ravel(link["Nspan"])[0])),
             modules.power_profiles, link)
    raman_ase, amp_ase = step("brenvik", "Brenvik: distributed Raman and amplifier ASE", modules.ase, q)
    sci, sci_link = step("varnoth", "Varnoth: self-channel interference", modules.sci, q, True)
    xci = step("varnex", "Varnex: cross-channel interference", modules.xci, q)
    times["unpumped"] = 0.0
    gain = None
    if onoff_gain:
        q_off = step("unpumped", "Quellor again with the pumps off, for the on-off gain",
                     modules.power_profiles, link_without_pumps(link))
        gain = np.array([_db(on[-1, :ns] / off[-1, :ns]) for on, off in zip(q["SPPs_z"], q_off["SPPs_z"])])

    r = {"raman_ase_W": raman_ase, "amp_ase_W": amp_ase, "sci_W": sci_link, "xci_W": xci, "onoff_gain_dB": gain}
    if keep_profiles:
        r["q"] = q
    r.update(link_end_figures(link, raman_ase, amp_ase, sci, xci, sci_link))
    times["total"] = time.perf_counter() - t_total
    r["time_s"] = times
    return r
