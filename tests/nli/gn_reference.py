#!/usr/bin/env python3
"""High-precision reference for gn_integral_test.cpp (mpmath only).

One mirror XCI region of the GN double integral,
  R = ∫∫ |LF(Δβ(f1, f2, f_i))|² df1 df2,
f2 in the victim's band, f1 and f1+f2−f_i in the interferer's band, for a
profile whose link function is exact:
  p(z) = e^(−a·z) + r·e^(−b·(L−z))   (a decaying start, a rising end),
  LF(κ) = (e^((−a+iκ)L) − 1)/(−a+iκ) + r·e^(−bL)·(e^((b+iκ)L) − 1)/(b+iκ).
Δβ is formed straight from the expansion of β about f_ref,
  β(ω) = β2·ω²/2 + β3·ω³/6 + β4·ω⁴/24,  Δβ = β(ω1) + β(ω2) − β(ω1+ω2−ω) − β(ω),
at mp.dps = 20, not from the factored form the C++ evaluator uses.
The double integral is a nested fixed Gauss–Legendre rule (nodes by Newton's method at mp.dps,
ORDER points per piece), split where the inner interval has its kink
(f2 = f_i) and into pieces of at most 2π of the phase Δβ·L; it is run with
ORDER = 20 and 28, which agree to the digits printed (4.02970123820744e+28). About five minutes each.
"""
import mpmath as mp

mp.mp.dps = 20
ORDER = 20

L = mp.mpf(60e3)
a = mp.log(10) / 50 / 1000           # 0.2 dB/km in 1/m
b = mp.mpf('0.27') * mp.log(10) / 10 / 1000
r = mp.mpf('0.3')
f_ref = mp.mpf('193.4e12')
beta2 = mp.mpf('-21.7e-27')
beta3 = mp.mpf('0.14e-39')
beta4 = mp.mpf('0.05e-51')
fi, Bi = mp.mpf('193.3e12'), mp.mpf('64e9')
fk, Bk = mp.mpf('193.45e12'), mp.mpf('64e9')


def beta(f):
    w = 2 * mp.pi * (f - f_ref)
    return beta2 * w**2 / 2 + beta3 * w**3 / 6 + beta4 * w**4 / 24


def dbeta(f1, f2, f):
    return beta(f1) + beta(f2) - beta(f1 + f2 - f) - beta(f)


def LF(k):
    j = mp.mpc(0, 1)
    first = (mp.exp((-a + j * k) * L) - 1) / (-a + j * k)
    second = r * mp.exp(-b * L) * (mp.exp((b + j * k) * L) - 1) / (b + j * k)
    return first + second


def integrand(f1, f2):
    return abs(LF(dbeta(f1, f2, fi)))**2


def gauss_legendre(n):
    """Nodes and weights of the n-point rule on [−1, 1] (Newton on P_n)."""
    nodes = []
    for i in range(n):
        t = mp.cos(mp.pi * (i + mp.mpf(3) / 4) / (n + mp.mpf(1) / 2))
        for _ in range(100):
            p0, p1 = mp.mpf(1), t
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * t * p1 - (k - 1) * p0) / k
            dp = n * (t * p1 - p0) / (t * t - 1)
            step = p1 / dp
            t -= step
            if abs(step) < mp.mpf(10)**(-mp.mp.dps + 2):
                break
        nodes.append((t, 2 / ((1 - t * t) * dp * dp)))
    return nodes


def integrate(f, lo, hi, phase, rule):
    n = max(4, int(mp.ceil(phase / (2 * mp.pi))))
    width = (hi - lo) / n
    total = mp.mpf(0)
    for m in range(n):
        mid = lo + (m + mp.mpf(1) / 2) * width
        total += sum(w * f(mid + width / 2 * x) for x, w in rule) * width / 2
    return total


def region(order):
    rule = gauss_legendre(order)
    vmax = Bi / 2
    kmax = abs(dbeta(fk + Bk / 2, fi + vmax, fi)) * mp.mpf('1.05')
    u_phase = kmax * L * Bk / (abs(fk - fi) + Bk / 2)

    def inner(f2):
        v = f2 - fi
        lo = fk - Bk / 2 + max(0, -v)
        hi = fk + Bk / 2 - max(0, v)
        return integrate(lambda f1: integrand(f1, f2), lo, hi, u_phase, rule)

    left = integrate(inner, fi - vmax, fi, kmax * L, rule)
    right = integrate(inner, fi, fi + vmax, kmax * L, rule)
    return left + right


if __name__ == '__main__':
    print('exponential pair profile, 60 km, 150 GHz apart, 64 GBd:')
    for order in (ORDER, 28):
        print('  order %d: R =' % order, mp.nstr(region(order), 15), 'Hz^2 m^2', flush=True)
