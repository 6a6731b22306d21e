"""Split-step Fourier solver of the Manakov equation for WDM links with
imposed (Raman-shaped) power profiles, and a measurement of the nonlinear
interference on the received symbols.

The field is a pair of polarisations sampled on one periodic time window of
n_symbols symbols.  Along a span the solver applies, per step,
    half of the linear step: dispersion (beta2, beta3 around the window's
        centre frequency) and, per channel, the change of the imposed power
        profile P_k(z)/P_k(0) (the gain or loss each channel sees),
    the Manakov nonlinearity exp(i*(8/9)*gamma*h*(|Ex|^2+|Ey|^2)) at the
        step's midpoint,
    the other half of the linear step,
so that, with gamma = 0, every channel's power follows its profile exactly.
At each span end an ideal gain restores every channel to its launch power.
The receiver removes the accumulated dispersion, selects each channel with
its matched root-raised-cosine filter and samples one value per symbol; the
interference is the variance of the received symbols around the transmitted
ones after one complex gain per channel and polarisation is removed.

Units: W, m, s, Hz.  Run under Debian's /usr/bin/python3 with python3-numpy.
"""

import numpy as np


def rrc_spectrum(f, rate, roll_off):
    """Root-raised-cosine amplitude response, 1 in the passband."""
    f = np.abs(f)
    lo = (1.0 - roll_off) * rate / 2.0
    hi = (1.0 + roll_off) * rate / 2.0
    h = np.zeros_like(f)
    h[f <= lo] = 1.0
    band = (f > lo) & (f < hi)
    if roll_off > 0:
        h[band] = np.sqrt(0.5 * (1.0 + np.cos(np.pi / (roll_off * rate) * (f[band] - lo))))
    return h


def symbols(fmt, n, rng):
    """n complex symbols of unit mean power: 'gaussian', 'qam16' or 'qpsk'."""
    if fmt == "gaussian":
        x = (rng.standard_normal(n) + 1j * rng.standard_normal(n)) / np.sqrt(2.0)
    elif fmt == "qpsk":
        x = ((2 * rng.integers(0, 2, n) - 1) + 1j * (2 * rng.integers(0, 2, n) - 1)) / np.sqrt(2.0)
    elif fmt == "qam16":
        levels = np.array([-3.0, -1.0, 1.0, 3.0])
        x = (levels[rng.integers(0, 4, n)] + 1j * levels[rng.integers(0, 4, n)]) / np.sqrt(10.0)
    else:
        raise ValueError("unknown format " + fmt)
    return x


class Link:
    """The link as the solver needs it; see export_link.m for the fields."""

    def __init__(self, d):
        self.f = np.asarray(d["center_signal"], float)
        self.f_ref = float(d["freq_beta"])
        self.rate = np.asarray(d["CH_BR"], float)
        self.roll_off = np.asarray(d["roll_off"], float)
        self.L = 1000.0 * np.atleast_1d(np.asarray(d["Ls_km"], float))
        self.beta2 = 1e-27 * np.atleast_1d(np.asarray(d["beta2_ps_2_per_km"], float))
        self.beta3 = 1e-39 * np.atleast_1d(np.asarray(d["beta3_ps_3_per_km"], float))
        self.P = np.atleast_2d(np.asarray(d["P_signal_W"], float))[0]
        # One entry per span (a 1-span link may come without the outer list).
        z, prof = np.asarray(d["z"], float), np.asarray(d["profiles"], float)
        self.z = list(z.reshape(-1, z.shape[-1]))
        self.profiles = list(prof.reshape(-1, prof.shape[-2], prof.shape[-1]))
        self.gamma = float(d["gamma"]) if "gamma" in d else nonlinear_coefficient(d, self.f_ref)


def nonlinear_coefficient(d, f):
    """gamma (1/(W m)) at f from n2 and the step-index effective area (Marcuse's fit)."""
    c, a, na = float(d["c"]), float(np.atleast_1d(d["a_fiber"])[0]), float(np.atleast_1d(d["NA"])[0])
    g = c / (2.0 * np.pi * a * na * f)
    w = 2.879 * g ** 6 + (0.65 + 1.619 * g ** 1.5)
    area = w * (np.pi * a * a * w)
    return 2.0 * np.pi / c * 1e-20 * float(np.atleast_1d(d["n2_1e20"])[0]) * f / area


class Simulation:
    """One periodic window of n_symbols symbols per channel at `sps` samples per
    symbol of the first channel's rate."""

    def __init__(self, link, n_symbols=4096, sps=16):
        self.link = link
        self.n_symbols = n_symbols
        rate = link.rate[0]
        if np.any(link.rate != rate):
            raise ValueError("the solver assumes one symbol rate")
        self.sps = sps
        self.n = n_symbols * sps
        self.fs = sps * rate
        self.freq = np.fft.fftfreq(self.n, 1.0 / self.fs)
        self.df = self.fs / self.n
        offsets = (link.f - link.f_ref) / self.df
        self.bins = np.rint(offsets).astype(int)
        if np.any(np.abs(offsets - self.bins) > 1e-6):
            raise ValueError("channel offsets must fall on the frequency grid")
        # Every frequency bin follows the profile of the nearest channel.
        self.owner = np.argmin(np.abs(self.freq[:, None] - (link.f - link.f_ref)[None, :]), axis=1)
        self.omega = 2.0 * np.pi * self.freq

    def transmit(self, fmt, rng):
        """Field (2 x n) and the transmitted symbols (channels x 2 x n_symbols)."""
        link = self.link
        tx = np.empty((len(link.f), 2, self.n_symbols), complex)
        spectrum = np.zeros((2, self.n), complex)
        for k in range(len(link.f)):
            h = rrc_spectrum(self.freq, link.rate[k], link.roll_off[k])
            for pol in range(2):
                a = symbols(fmt, self.n_symbols, rng)
                a = a / np.sqrt(np.mean(np.abs(a) ** 2))  # exactly unit power
                tx[k, pol] = a
                up = np.zeros(self.n, complex)
                up[:: self.sps] = a
                s = np.fft.fft(up) * h
                # Power of this polarisation: P_k / 2 (Parseval on the window).
                s *= np.sqrt(link.P[k] / 2.0 / (np.sum(np.abs(s) ** 2) / self.n ** 2))
                spectrum[pol] += np.roll(s, self.bins[k])
        return np.fft.ifft(spectrum, axis=1), tx

    def dispersion_phase(self, span, h):
        w = self.omega
        return (0.5 * self.link.beta2[span] * w * w + self.link.beta3[span] * w ** 3 / 6.0) * h

    def step_grid(self, span, steps):
        """Step boundaries: equal shares of (profile + its mean), so that steps are
        shorter where the power is high, and never coarser than twice uniform."""
        z = self.link.z[span]
        p = np.max(self.link.profiles[span], axis=1)
        w = p + np.mean(p)
        cum = np.concatenate(([0.0], np.cumsum(0.5 * (w[1:] + w[:-1]) * np.diff(z))))
        return np.interp(np.linspace(0.0, cum[-1], steps + 1), cum, z)

    def profile_at(self, span, zq):
        """Normalised power of every channel at positions zq (len(zq) x channels)."""
        z, P = self.link.z[span], self.link.profiles[span]
        return np.stack([np.interp(zq, z, P[:, k]) for k in range(P.shape[1])], axis=1)

    def propagate_span(self, field, span, steps, gamma=None):
        g = self.link.gamma if gamma is None else gamma
        zb = self.step_grid(span, steps)
        zm = 0.5 * (zb[1:] + zb[:-1])
        pb = self.profile_at(span, zb)
        pm = self.profile_at(span, zm)
        spectrum = np.fft.fft(field, axis=1)
        for j in range(steps):
            h = zb[j + 1] - zb[j]
            lin = np.exp(1j * self.dispersion_phase(span, 0.5 * h))
            spectrum *= lin * np.sqrt(pm[j] / pb[j])[self.owner]
            field = np.fft.ifft(spectrum, axis=1)
            power = np.abs(field[0]) ** 2 + np.abs(field[1]) ** 2
            field *= np.exp(1j * (8.0 / 9.0) * g * h * power)
            spectrum = np.fft.fft(field, axis=1)
            spectrum *= lin * np.sqrt(pb[j + 1] / pm[j])[self.owner]
        # Ideal gain back to the launch power of every channel.
        spectrum *= (1.0 / np.sqrt(pb[-1]))[self.owner]
        return np.fft.ifft(spectrum, axis=1)

    def receive(self, field, spans):
        """Symbols (channels x 2 x n_symbols) after the first `spans` spans."""
        link = self.link
        phase = sum(self.dispersion_phase(s, link.L[s]) for s in range(spans))
        spectrum = np.fft.fft(field, axis=1) * np.exp(-1j * phase)
        rx = np.empty((len(link.f), 2, self.n_symbols), complex)
        for k in range(len(link.f)):
            h = rrc_spectrum(self.freq, link.rate[k], link.roll_off[k])
            base = np.roll(spectrum, -self.bins[k], axis=1) * h
            rx[k] = np.fft.ifft(base, axis=1)[:, :: self.sps]
        return rx


def interference_to_signal(rx, tx):
    """Per channel: the noise-to-signal ratio of the received symbols around
    the transmitted ones after one complex gain per channel and polarisation,
    averaged over the two polarisations."""
    nsr = np.empty(rx.shape[0])
    for k in range(rx.shape[0]):
        v = []
        for pol in range(2):
            a, r = tx[k, pol], rx[k, pol]
            g = np.vdot(a, r) / np.vdot(a, a).real
            v.append(np.mean(np.abs(r - g * a) ** 2) / (abs(g) ** 2 * np.mean(np.abs(a) ** 2)))
        nsr[k] = np.mean(v)
    return nsr


def run(link, fmt, seed, taps, n_symbols=4096, steps=400, gamma=None, sps=16):
    """NLI power (W, in each channel's bandwidth) at the end of span t for every t
    in taps (spans counted from 1): dict t -> array over channels."""
    sim = Simulation(link, n_symbols, sps)
    rng = np.random.default_rng(seed)
    field, tx = sim.transmit(fmt, rng)
    out = {}
    for s in range(max(taps)):
        field = sim.propagate_span(field, s, steps, gamma)
        if s + 1 in taps:
            out[s + 1] = interference_to_signal(sim.receive(field, s + 1), tx) * link.P
    return out
