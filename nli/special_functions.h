// Special functions of the self-channel-interference kernel, computed in
// process: the sine integral, its integral against 1/t, and the 2F3 that the
// latter is a multiple of. Pure functions of one double, no state, no errors:
// a NaN argument gives NaN.
#pragma once

namespace nli {

// Si(x) = ∫_0^x sin(t)/t dt for every real x: odd, Si(±inf) = ±π/2.
// Within a few ulp over the whole real line.
double sine_integral(double x);

// ∫_0^x Si(t)/t dt = x·2F3(1/2, 1/2; 3/2, 3/2, 3/2; −x²/4): odd, grows like
// (π/2)·(ln|x| + γ); ±inf gives ±inf. Relative error below 1e-15.
double sine_integral_integral(double x);

// 2F3(1/2, 1/2; 3/2, 3/2, 3/2; z). For z < 0 this is
// sine_integral_integral(x)/x with x = 2·√(−z); it is 1 at z = 0 and tends to
// 0 as z → −inf. For z > 0 the (positive) power series is summed; it grows
// like e^(2√z) and overflows to +inf beyond z ≈ 1.3e5.
double hypergeometric_2f3_half(double z);

}  // namespace nli
