// Anderson mixing (Walker & Ni's "type II" form) for a fixed point x = g(x):
// the next iterate combines the last few evaluations of g so that their
// residuals g(x) - x cancel as far as a least-squares fit allows. On a
// nearly linear map it behaves like GMRES on the residual, which turns a
// slowly contracting (or mildly expanding) fixed-point iteration into one
// that converges in a few steps.
//
// Everything runs on one thread in a fixed order, so the iterates are the
// same bits on every run.
#ifndef LINK_TOOLKIT_ANDERSON_MIXING_H
#define LINK_TOOLKIT_ANDERSON_MIXING_H

#include <cstddef>
#include <vector>

namespace power_profile {

class AndersonMixing {
 public:
  // Vectors of n entries; up to `depth` earlier steps are combined.
  void reset(std::size_t n, std::size_t depth);

  // Given the iterate x and gx = g(x), overwrites x with the next iterate;
  // `damping` in (0, 1] scales the step a plain iteration would take
  // (1: x = g(x) when nothing is remembered).
  void next(double* x, const double* gx, double damping = 1.0);

  // Forgets the earlier steps: the next step is a plain one, x = g(x).
  void restart() {
    count_ = 0;
    have_last_ = false;
  }

  // Doubles held for vectors of n entries and `depth` steps.
  static double working_doubles(double n, double depth);

 private:
  std::size_t n_ = 0, depth_ = 0, count_ = 0, newest_ = 0;
  bool have_last_ = false;
  // The last residual and g(x), and per remembered step the differences
  // of the residuals (dF) and of g (dG), column by column.
  std::vector<double> last_f_, last_g_, dF_, dG_, f_;
};

}  // namespace power_profile

#endif
