#!/usr/bin/env python3
"""Independent reference for ase_link_test.cpp (ComputeAse, flat-profile link).

Run: python3 tests/ase/ase_reference.py   (python3 with mpmath)

Two signals and one pump over two 10 km spans whose profiles are flat: every
channel keeps the same power in every row, as a pump that is neither depleted
nor attenuated would. Then, in a span, the ASE A_i of signal i obeys

    dA_i/dz = a_i·A_i + c_i,   A_i(0) = 0,
    a_i = Σ_k K(i,k)·P_k − 2·alpha_signal(s,i)
    c_i = 2·h·ν_i·B_i · Σ_k K(i,k)·Θ(i,k)·P_k

with K the span's Raman coupling (K(i,k): effect of channel k on channel i),
Θ the thermal occupancy (n+1 for a higher-frequency k, −n for a lower one,
n = 1/(exp(h|Δf|/(kB·T)) − 1)) and B_i the signal's CH_BR. Its solution at
the span end is

    A_i(L) = (c_i/a_i)·(exp(a_i·L) − 1).

The end-of-span amplifier then gives the channel the gain that restores
P_signal_W(s+1, i) after the extra loss; with both signals in one band of
gain Gb = max(1, Gch), the Raman ASE leaves at A_i(L)·Gch_i/extra_loss and
the amplifier adds NF·h·ν·(Gb − 1)·B·Gch/Gb. Span 1 adds its own to span
0's, carried with the signal through span 1,
P_signal_W(2, i)/P_signal_W(1, i).

K is built here from the gain curve: the gain element of a pump p and a
signal s (shift Δ = f_p − f_s) is r(Δ)·(f_s/(fR − Δ))·(A(fR−Δ) + A(fR))/
(A(f_p) + A(f_s)), r interpolated linearly in the curve and A the
Marcuse effective area π·(a·W)², W = 0.65 + 1.619·g^1.5 + 2.879·g^6,
g = c/(2π·a·NA·f). Channel i gains K(i,k) = gain element (pump k, signal i)
from every higher-frequency k and loses K(i,k) = −(f_i/f_k)·gain element
(pump i, signal k) to every lower-frequency k.

RK4 with 1000 steps of 10 m differs from the exact solution by about
(a·H)^4/120 ≈ 1e-15 relative here, far below the test's tolerance.
"""
import mpmath as mp

mp.mp.dps = 40
M = mp.mpf

# --- the link (Python floats are the same doubles as the C++ literals) ---
kB, h, T, c = 1.380649e-23, 6.62607015e-34, 298.0, 299792458.0
f = [193.0e12, 194.6e12, 206.2e12]  # signal 0, signal 1, pump
Ns = 2
CH_BR = [64e9, 40e9]
rows, dz = 11, 1000.0  # 10 km
a_fiber = [4.1e-6, 3.9e-6]
NA = [0.12, 0.13]
freq_Raman = [205.5e12, 206.0e12]
xs = [0.0, 5e12, 10e12, 15e12, 20e12]
ys = [[0.0, 1.5e-4, 3.0e-4, 2.5e-4, 0.5e-4], [0.0, 1.2e-4, 2.8e-4, 3.1e-4, 0.4e-4]]
profile = [[1.0e-3, 1.5e-3, 0.35], [0.8e-3, 1.2e-3, 0.28]]  # per span: signal 0, signal 1, pump (W)
alpha_signal = [[2.3e-5, 2.5e-5], [2.4e-5, 2.2e-5]]  # per span, amplitude 1/m
P_signal_W = [[1.0e-3, 1.5e-3], [1.1e-3, 1.4e-3], [0.9e-3, 1.6e-3]]  # rows 0..Nspan
extra_loss = [[1.1, 1.25], [1.05, 1.2]]
NF_dB = [[5.0, 5.5], [4.5, 6.0]]


def aeff(freq, a, na):
    g = M(c) / (2 * mp.pi * M(a) * M(na) * freq)
    W = M('0.65') + M('1.619') * g**M('1.5') + M('2.879') * g**6
    return mp.pi * (M(a) * W)**2


def lookup(x, curve):
    for i, xi in enumerate(xs):
        if x < xi:
            if i == 0:
                return M(curve[0])
            x0, x1, y0, y1 = M(xs[i - 1]), M(xi), M(curve[i - 1]), M(curve[i])
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0)
    return M(curve[-1])


def gain(pump, signal, s):
    """Gain element of a pump at `pump` and a signal at `signal` in span s."""
    fR = M(freq_Raman[s])
    shift = pump - signal
    d = fR - shift
    area = lambda x: aeff(x, a_fiber[s], NA[s])
    return lookup(shift, ys[s]) * (signal / d) * (area(d) + area(fR)) / (area(pump) + area(signal))


def coupling(i, k, s):
    fi, fk = M(f[i]), M(f[k])
    if fk >= fi:
        return gain(fk, fi, s)
    return -(fi / fk) * gain(fi, fk, s)


def occupancy(i, k):
    fi, fk = M(f[i]), M(f[k])
    if fk == fi:
        return M(0)
    n = 1 / (mp.exp(abs(fk - fi) * M(h) / (M(kB) * M(T))) - 1)
    return n + 1 if fk > fi else -n


def reference():
    S = len(profile)
    L = (rows - 1) * M(dz)
    raman, amp = [[None] * Ns for _ in range(S)], [[None] * Ns for _ in range(S)]
    for s in range(S):
        P = [M(p) for p in profile[s]]
        end = []
        for i in range(Ns):
            a = sum(coupling(i, k, s) * P[k] for k in range(3)) - 2 * M(alpha_signal[s][i])
            src = 2 * M(h) * M(f[i]) * M(CH_BR[i]) * sum(coupling(i, k, s) * occupancy(i, k) * P[k] for k in range(3))
            end.append(src / a * mp.expm1(a * L))
            print(f"# span {s}, signal {i}: a = {mp.nstr(a, 8)} /m, ASE at the span end {mp.nstr(end[-1], 12)} W")
        Gch = [M(P_signal_W[s + 1][j]) / P[j] * M(extra_loss[s][j]) for j in range(Ns)]
        Gb = max([M(1)] + Gch)
        for j in range(Ns):
            PR = end[j] * Gch[j] / M(extra_loss[s][j])
            Pamp = mp.power(10, M(NF_dB[s][j]) / 10) * M(h) * M(f[j]) * (Gb - 1) * M(CH_BR[j]) * Gch[j] / Gb
            carry = M(P_signal_W[s + 1][j]) / M(P_signal_W[s][j])
            raman[s][j] = PR if s == 0 else raman[s - 1][j] * carry + PR
            amp[s][j] = Pamp if s == 0 else amp[s - 1][j] * carry + Pamp
    return raman, amp


if __name__ == "__main__":
    raman, amp = reference()
    for name, out in (("raman", raman), ("amplifier", amp)):
        print(f"// {name}(s, j), element s + 2*j")
        for j in range(Ns):
            for s in range(len(profile)):
                print(f"{mp.nstr(out[s][j], 22, min_fixed=0, max_fixed=0)},  // ({s}, {j})")
