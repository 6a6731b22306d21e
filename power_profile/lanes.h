// Eight doubles processed together: the solver's row blocks, the exponential
// of a block and the fits of eight channels at once. Lane arithmetic rounds
// exactly as the scalar operations do (the build forbids contraction into
// FMAs), so a lane gives the same bits as a scalar loop would.
#ifndef LINK_TOOLKIT_LANES_H
#define LINK_TOOLKIT_LANES_H

#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(LINK_TOOLKIT_LIBMVEC) && (defined(__AVX512F__) || defined(__AVX2__))
#include <immintrin.h>
#else
#include <Eigen/Core>
#endif

namespace power_profile {

constexpr std::size_t kLanes = 8;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));

inline Lanes load_lanes(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

inline Lanes broadcast(double x) { return Lanes{} + x; }

#if defined(LINK_TOOLKIT_LIBMVEC) && (defined(__AVX512F__) || defined(__AVX2__))
extern "C" __m512d _ZGVeN8v_exp(__m512d);
extern "C" __m256d _ZGVdN4v_exp(__m256d);
#endif

// exp of every lane. Arguments within ±708 go through a SIMD exponential:
// glibc's vector math library (libmvec) where the build found it, Eigen's
// packet exp otherwise. Measured against std::exp on 2^23 random arguments
// in each of |x| <= 1, 40 and 708: at most 3 ulp apart for libmvec, 2 ulp
// for Eigen (tests/power_profile/vector_exp_test.cpp keeps the bound). Other
// arguments (subnormal or zero results, overflow, ±inf, NaN) take std::exp,
// where Eigen's version clamps; so those lanes are exactly std::exp's.
inline Lanes exp_lanes(Lanes x) {
  Lanes y;
#if defined(LINK_TOOLKIT_LIBMVEC) && defined(__AVX512F__)
  y = reinterpret_cast<Lanes>(_ZGVeN8v_exp(reinterpret_cast<__m512d>(x)));
#elif defined(LINK_TOOLKIT_LIBMVEC) && defined(__AVX2__)
  double in[kLanes], out[kLanes];
  store_lanes(in, x);
  _mm256_storeu_pd(out, _ZGVdN4v_exp(_mm256_loadu_pd(in)));
  _mm256_storeu_pd(out + 4, _ZGVdN4v_exp(_mm256_loadu_pd(in + 4)));
  y = load_lanes(out);
#else
  using Packet = Eigen::internal::packet_traits<double>::type;
  constexpr std::size_t kWidth = Eigen::internal::unpacket_traits<Packet>::size;
  static_assert(kLanes % kWidth == 0, "a packet must divide the lanes");
  double in[kLanes], out[kLanes];
  store_lanes(in, x);
  for (std::size_t k = 0; k < kLanes; k += kWidth)
    Eigen::internal::pstoreu(out + k, Eigen::internal::pexp(Eigen::internal::ploadu<Packet>(in + k)));
  y = load_lanes(out);
#endif
  bool outside = false;
  for (std::size_t k = 0; k < kLanes; ++k) outside |= !(std::fabs(x[k]) <= 708.0);
  if (outside)
    for (std::size_t k = 0; k < kLanes; ++k)
      if (!(std::fabs(x[k]) <= 708.0)) y[k] = std::exp(x[k]);
  return y;
}

}  // namespace power_profile

#endif
