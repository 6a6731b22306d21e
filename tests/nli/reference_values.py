#!/usr/bin/env python3
"""High-precision references for the nli tests, computed with mpmath only.

Run with a python3 that has mpmath (Debian: python3-mpmath). Every value pasted into
special_functions_test.cpp and interference_kernel_test.cpp comes from here:

  Si(x)             mp.si(x)                                   (mp.dps = 40)
  ∫_0^x Si(t)/t dt  x*mp.hyp2f3(.5,.5,1.5,1.5,1.5,-x**2/4)     (mp.dps = 40)
  K                 kernel_frequency_domain(): the defining double
                    frequency integral, reduced to one dimension (mp.dps = 30);
                    the two x = 1e5 cases take several minutes each

The kernel reference does not use the toolkit's formulas. With
G(w) = ∫_0^L p(z)·e^(iwz) dz the definition
  K = 1e30·∫∫_[-B/2,B/2]² |G(4π²β·f1·f2)|² df1 df2
depends on f1, f2 only through their product, and ∫_0^a∫_0^a h(st) ds dt =
∫_0^(a²) h(w)·ln(a²/w) dw turns it into
  K = 1e30/(π²|β|) · ∫_0^κ |G(w)|²·ln(κ/w) dw,   κ = π²|β|B²,
integrated period by period of |G|² (2π/L). G itself is exact: a power
series for small wL, else integration by parts (p has degree 9).
"""
import math
import sys

import mpmath as mp


def si_ref(x):
    with mp.workdps(40):
        return mp.si(mp.mpf(x))


def ss_ref(x):
    with mp.workdps(40):
        X = mp.mpf(x)
        return X * mp.hyp2f3(0.5, 0.5, 1.5, 1.5, 1.5, -X**2 / 4)


def _G(c, L, w):
    """∫_0^L p(z)·exp(i·w·z) dz for p(z) = Σ c_m z^m, exactly."""
    if w * L <= 2:
        mu = lambda n: sum(c[m] * L**(m + n + 1) / (m + n + 1) for m in range(len(c)))
        total, n, fact = mp.mpc(0), 0, mp.mpf(1)
        while True:
            term = (1j * w) ** n / fact * mu(n)
            total += term
            if abs(term) < mp.mpf(10) ** (-mp.mp.dps - 5) * abs(total) and n > 4:
                return total
            n += 1
            fact *= n
    # Σ_k (−1)^k [p^(k)(L)·e^(iwL) − p^(k)(0)] / (iw)^(k+1)
    deriv = list(c)
    total = mp.mpc(0)
    e = mp.expj(w * L)
    iw = 1j * w
    for k in range(len(c)):
        pL = sum(deriv[m] * L**m for m in range(len(deriv)))
        p0 = deriv[0] if deriv else 0
        total += (-1) ** k * (pL * e - p0) / iw ** (k + 1)
        deriv = [m * deriv[m] for m in range(1, len(deriv))]
        if not deriv:
            break
    return total


def kernel_frequency_domain(B, beta, L, c, dps=30):
    """K from the definition; B, beta, L, c are taken as the exact doubles."""
    with mp.workdps(dps):
        B, beta, L = mp.mpf(B), abs(mp.mpf(beta)), mp.mpf(L)
        c = [mp.mpf(v) for v in c]
        kappa = mp.pi**2 * beta * B**2
        f = lambda w: abs(_G(c, L, w)) ** 2 * mp.log(kappa / w)
        period = 2 * mp.pi / L
        n = int(kappa / period)
        pts = [mp.mpf(0)] + [period * k for k in range(1, n + 1)] + [kappa]
        pts = sorted(set(p for p in pts if p <= kappa))
        total = mp.quad(f, pts[:2])  # log end point: tanh-sinh
        for a, b in zip(pts[1:-1], pts[2:]):
            total += mp.quad(f, [a, b], method='gauss-legendre')
        return 1e30 * total / (mp.pi**2 * beta)


# Profiles used by the tests (coefficients for z in km).
ALPHA = math.log(10) / 50  # 0.2 dB/km
TAYLOR = [(-ALPHA) ** m / math.factorial(m) for m in range(10)]
# Degree-9 fit by the toolkit's power-profile fitting (normal equations in
# metres, 801 samples every 100 m) of a 80 km span with 0.2 dB/km loss and a
# counter-propagating Raman pump (0.25 dB/km) that lifts the power back to the
# launch level at the end: P(z)/P(0) for exp(-αz) + exp(-αp(L-z)), converted
# to km by c_m·1000^m.
RAMAN_FIT = [0.99999928095020829, -0.045024786432270911, 0.0010659451632939628,
             -1.5752998005385138e-05, 1.864327016522391e-07, -1.4970307780717836e-09,
             9.3253900443711875e-12, -1.0842548219469967e-14, -1.8891690455834235e-16,
             1.7088988203761896e-18]

# The same fitting of a 100 km span with 0.25 dB/km loss and a co-propagating
# Raman pump (4.6 neper over the span) that doubles the power along it:
# exp(-αz)·(1 + (1 - exp(-αp·z))). Its monomial coefficients cancel
# strongly, which makes it the hard case for the autocorrelation.
CO_PUMPED_FIT = [1.0002518787921457, -0.011867371088730243, -0.0019602170592472479,
                 0.00011018430771057284, -3.0849886819952087e-06, 5.4623253359876721e-08,
                 -6.3486970590936259e-10, 4.6923297416662065e-12, -1.9961456313932783e-14,
                 3.7128427522719605e-17]

KERNEL_CASES = [
    # name, coefficients, L (km), x values; B = 0.064 THz throughout
    ('kTaylor', TAYLOR, 80.0, [1e-6, 1e-2, 0.5, 3, 9, 11, 30, 67.92, 300, 1e3, 1e4, 1e5]),
    ('kRamanFit', RAMAN_FIT, 80.0, [1e-6, 1e-2, 0.5, 3, 9, 11, 30, 67.92, 300, 1e3, 1e4, 1e5]),
    ('kCoPumpedFit', CO_PUMPED_FIT, 100.0, [1e-4, 2, 7, 9, 50, 2e3]),
]


def print_kernel_cases(cases):
    B = 0.064
    print('# K, B=%r, beta from x = pi^2 B^2 L beta, mp.dps=30: {c, L, beta, K}' % B)
    for name, c, L, xs in cases:
        for x in xs:
            beta = float(x / (math.pi**2 * B**2 * L))
            K = kernel_frequency_domain(B, beta, L, c)
            print('  {%s, %r, %r, %s},' % (name, L, beta, mp.nstr(K, 20)))
            sys.stdout.flush()


def main():
    print('# Si(x), mp.dps=40')
    for x in [1e-300, 1e-8, 0.5, 1, 2, 4, 8, 16, 30, 50, 100, 1e3, 1e4, 1e5, 1e300]:
        print('  {%r, %s},' % (x, mp.nstr(si_ref(x), 20)))
    print('# SS(x), mp.dps=40')
    for x in [1e-8, 0.5, 1, 2, 4, 8, 16, 30, 39.5, 40.5, 50, 100, 1e3, 1e4, 1e5, 1e7]:
        print('  {%r, %s},' % (x, mp.nstr(ss_ref(x), 20)))
    print('# 2F3(1/2,1/2;3/2,3/2,3/2;z), mp.dps=40')
    for z in [-1e-10, -0.25, -1.0, -3.0, -1e3, -2.5e9, 0.5, 20.0]:
        with mp.workdps(40):
            print('  {%r, %s},' % (z, mp.nstr(mp.hyp2f3(0.5, 0.5, 1.5, 1.5, 1.5, z), 20)))
    # Cross-check of the large-x SS references by a second route:
    # SS(x) = (π/2)(ln x + γ) + ∫_x^∞ sin(s)·ln(s/x)/s ds.
    with mp.workdps(30):
        for x in [1e4, 1e5]:
            X = mp.mpf(x)
            tail = mp.quadosc(lambda s: mp.sin(s) * mp.log(s / X) / s, [X, mp.inf],
                              zeros=lambda n: (mp.floor(X / mp.pi) + n) * mp.pi)
            alt = mp.pi / 2 * (mp.log(X) + mp.euler) + tail
            print('# SS cross-check x=%g: rel diff %s' % (x, mp.nstr((alt - ss_ref(x)) / alt, 3)))

    print_kernel_cases(KERNEL_CASES)


if __name__ == '__main__':
    main()
