#!/usr/bin/env python3
"""High-precision reference for sci_power_test.cpp (ComputeSci), with mpmath.

Run: python3 tests/nli/sci_reference.py   (python3 with mpmath; about a minute)

The link below is the test's link, value for value: 3 spans, 3 channels, a
correction factor whose used coefficients all differ, unequal powers, a
dispersion whose sign changes from span to span, and a channel sitting at
freq_beta. Inputs are taken as the exact doubles the test passes; every
formula is evaluated in mpmath at 50 digits with the exact π, 16/27 and
decimal scales (1e-27, 1e-12, ...), not with double constants.

The kernel K of each span and channel is integrated numerically from its
one-dimensional form, with the profile autocorrelation A(Δ) = ∫_0^(L−Δ)
p(z)·p(z+Δ) dz formed from the polynomial:
    K = 1e30/(π²β) · ∫_0^L 2·A(Δ)·Si(κΔ)/Δ dΔ,   κ = π²·β·B²
and checked against the closed form with 2F3 (both are printed; they agree
to far more digits than the test needs).
"""
import mpmath as mp

mp.mp.dps = 50

# --- the link (Python floats are the same doubles as the C++ literals) ---
NSPAN, NCH = 3, 3
ML = [1e6 + 11 * k for k in range(24)]  # entries the correction factor must not read
for k, v in {8: 0.9, 9: 0.11, 10: 0.7, 11: 0.13, 12: 1.3, 13: 0.17, 14: 0.6, 15: 0.023, 16: 3.1, 17: 0.45, 22: 0.19,
             23: 1.7}.items():
    ML[k] = v
c_light = 299792458.0
Ls_km = [12.0, 7.5, 9.25]
center_signal = [193.1e12, 193.4e12, 194.05e12]
freq_beta = 193.4e12  # channel 1 sits on it
roll_off = [0.1, 0.25, 0.05]
CH_BR = [64e9, 32e9, 96e9]
PHI = [1.2, 0.9, 1.5]
# (Nspan+1) x Nch, rows = span boundaries
P_signal_W = [[1.0e-3, 2.0e-3, 0.5e-3],
              [0.8e-3, 1.6e-3, 0.7e-3],
              [1.3e-3, 2.5e-3, 0.45e-3],
              [0.9e-3, 1.7e-3, 0.6e-3]]
beta2 = [-21.7, 16.9, -4.3]  # ps^2/km
beta3 = [0.14, -0.08, 0.12]  # ps^3/km
beta4 = [2e-3, -1e-3, 5e-4]  # ps^4/km
n2 = [2.6e-20, 2.3e-20, 2.9e-20]
NA = [0.12, 0.14, 0.11]
a_fiber = [4.1e-6, 3.0e-6, 4.5e-6]
alpha_signal = [[2.30e-5, 2.41e-5, 2.27e-5],  # Nspan x Nch, 1/m
                [2.52e-5, 2.36e-5, 2.44e-5],
                [2.19e-5, 2.61e-5, 2.33e-5]]
# Profile polynomials, z in metres: coefficient m of span s, channel ch is
# base[m]·w^m, w^m formed by repeated multiplication in double (as the test does).
base = [1.0, -4.6e-5, 1.058e-9, -1.6223e-14, 1.8657e-19, -1.7164e-24, 1.3159e-29, -8.6476e-35, 4.9724e-40,
        -2.5414e-45]
w = [[1.0, 0.93, 1.12], [0.85, 1.07, 0.96], [1.21, 0.9, 1.03]]


def coefficient(s, ch, m):
    p = 1.0
    for _ in range(m):
        p = p * w[s][ch]
    return base[m] * p


# --- the formulas ---
M = mp.mpf
pi = mp.pi


def poly_mul(a, b):
    out = [M(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            out[i + j] += x * y
    return out


def autocorrelation(c, L, d):
    """A(d) = ∫_0^(L−d) p(z)·p(z+d) dz for p(z) = Σ c_m z^m (exact polynomial algebra)."""
    shifted = [M(0)] * len(c)  # coefficients of p(z+d) in z
    for m, cm in enumerate(c):
        for i in range(m + 1):
            shifted[i] += cm * mp.binomial(m, i) * d ** (m - i)
    prod = poly_mul(c, shifted)
    u = L - d
    return sum(a * u ** (k + 1) / (k + 1) for k, a in enumerate(prod))


def kernel_quadrature(B, beta, L, c):
    kappa = pi**2 * beta * B**2
    f = lambda d: 2 * autocorrelation(c, L, d) * mp.si(kappa * d) / d
    return M('1e30') / (pi**2 * beta) * mp.quad(f, mp.linspace(0, L, 9))


def kernel_closed_form(B, beta, L, c):
    """The closed form with 2F3, Si and the sine moments, for comparison."""
    kappa = pi**2 * beta * B**2
    x = kappa * L
    a = [M(0)] * 20
    for u in range(10):
        for m in range(10):
            for i in range(m + 1):
                e = u + i + 1
                for t in range(e + 1):
                    j = m - i + t
                    a[j] += c[u] * c[m] * mp.binomial(m, i) * mp.binomial(e, t) * (-1)**t * L**(e - t) / e
    F = mp.hyp2f3(0.5, 0.5, 1.5, 1.5, 1.5, -x**2 / 4)
    sm, cm = [1 - mp.cos(x)], [mp.sin(x)]
    for q in range(1, 19):
        sm.append(q * cm[q - 1] - x**q * mp.cos(x))
        cm.append(x**q * mp.sin(x) - q * sm[q - 1])
    total = a[0] * x * F
    for j in range(1, 20):
        total += a[j] / j * (L**j * mp.si(x) - sm[j - 1] / kappa**j)
    return 2 * M('1e30') / (pi**2 * beta) * total


def sci_reference():
    S, C = NSPAN, NCH
    span_m = [1000 * M(L) for L in Ls_km]
    b2eff = [[None] * C for _ in range(S)]
    K = [[None] * C for _ in range(S)]
    for s in range(S):
        b2, b3, b4 = M(beta2[s]) * M('1e-27'), M(beta3[s]) * M('1e-39'), M(beta4[s]) * M('1e-51')
        for ch in range(C):
            d = M(center_signal[ch]) - M(freq_beta)
            b2eff[s][ch] = b3 * 2 * pi * d + b2 + d * d * b4 * 2 * pi**2
            B = M(CH_BR[ch]) * M('1e-12')
            beta = abs(b2eff[s][ch]) * M('1e27')
            coeffs = [M(coefficient(s, ch, m)) * M(1000)**m for m in range(10)]
            Kq = kernel_quadrature(B, beta, M(Ls_km[s]), coeffs)
            Kc = kernel_closed_form(B, beta, M(Ls_km[s]), coeffs)
            print(f"# K({s},{ch}) = {mp.nstr(Kq, 25)}   closed form / quadrature - 1 = {mp.nstr(Kc / Kq - 1, 3)}")
            K[s][ch] = Kq
    # dispersion collected before each span: magnitude of the signed running sum
    disp_before = [[M(0)] * C for _ in range(S)]
    for ch in range(C):
        cum = M(0)
        for s in range(S):
            disp_before[s][ch] = abs(cum) if s > 0 else M(0)
            cum += b2eff[s][ch] * M('1e24') * span_m[s]
    sci = [[None] * C for _ in range(S)]
    si_term = [[None] * C for _ in range(S)]
    for s in range(S):
        a = M(a_fiber[s])
        for ch in range(C):
            f = M(center_signal[ch])
            g = M(c_light) / (2 * pi * a * M(NA[s]) * f)
            W = M('2.879') * g**6 + M('0.65') + M('1.619') * g**M('1.5')
            aeff = pi * a * a * W * W
            gamma = 2 * pi / M(c_light) * M(n2[s]) * f / aeff
            mlv = [M(v) for v in ML]
            r = M(roll_off[ch])**mlv[23]
            p1 = M(PHI[ch])**mlv[10]
            p2 = M(PHI[ch])**mlv[12]
            q = (M('1e-12') * M(CH_BR[ch]))**mlv[14]
            dd = (disp_before[s][ch] + mlv[16])**mlv[17]
            J = (mlv[22] * r + 1) * ((mlv[8] + mlv[9] * p1) + ((mlv[13] * q + 1) + mlv[15] * dd) * (mlv[11] * p2))
            rate = M(CH_BR[ch])
            G = M(P_signal_W[s][ch]) / rate
            sci_span = G**3 * M(16) / 27 * gamma**2 * K[s][ch] * J * rate
            # referred to P(s) at the span start; everything so far follows
            # the signal through span s, gain P(s+1)/P(s)
            gain = M(P_signal_W[s + 1][ch]) / M(P_signal_W[s][ch])
            sci[s][ch] = (sci_span if s == 0 else sci_span + sci[s - 1][ch]) * gain
            x = pi**2 * b2eff[s][ch] * span_m[s] * rate**2
            # 1/alpha, twice the asymptotic effective length, held to 2L
            # (the lossless limit) on spans with 2*alpha*L < 1.
            alpha = max(M(alpha_signal[s][ch]), 1 / (2 * span_m[s]))
            si_term[s][ch] = (1 / (2 * pi**2) / b2eff[s][ch] / span_m[s] / alpha**2 * mp.si(x) * gamma**2 * J *
                              G**3 * M(16) / 27 * rate)
    def coherent(n, ch):
        """The coherent build-up of the link of the first n spans, at its end."""
        H = sum((M(1) / m for m in range(1, n)), M(0))
        return (H + M(1) / n - 1) * sum(si_term[k][ch] * M(P_signal_W[n][ch]) / M(P_signal_W[k][ch])
                                        for k in range(n))
    # the link of the first s+1 spans on its own: its incoherent sum and its
    # own coherent build-up
    sci_link = [[sci[s][ch] + coherent(s + 1, ch) for ch in range(C)] for s in range(S)]
    print("# coherent build-up / result:", [[mp.nstr(coherent(S, ch) / (sci[s][ch] + coherent(S, ch)), 4)
                                            for ch in range(C)] for s in range(S)])
    sci = [[sci[s][ch] + coherent(S, ch) for ch in range(C)] for s in range(S)]
    return sci, sci_link, disp_before


if __name__ == "__main__":
    sci, sci_link, disp_before = sci_reference()
    print("# disp_before (ps^2):", [[mp.nstr(v, 8) for v in row] for row in disp_before])
    for name, out in (("sci", sci), ("sci_link", sci_link)):
        print(f"// {name}(s, ch), element s + 3*ch")
        for ch in range(NCH):
            for s in range(NSPAN):
                print(f"{mp.nstr(out[s][ch], 25, min_fixed=0, max_fixed=0)},  // ({s}, {ch})")
