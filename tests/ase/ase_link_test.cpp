#include "ase/ase_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/ase/small_link.h"

namespace {

using ase_test::SmallLink;

TEST(ComputeAse, RowSumsAreBitIdenticalToThePlainEvaluation) {
  const SmallLink link;
  const ase::AseOutputs plain = ase::compute_ase(link.in, ase::Evaluation::plain);
  const ase::AseOutputs sums = ase::compute_ase(link.in, ase::Evaluation::row_sums);
  ASSERT_EQ(plain.raman.size(), link.S * link.Ns);
  ASSERT_EQ(plain.amplifier.size(), link.S * link.Ns);
  for (std::size_t j = 0; j < plain.raman.size(); ++j) {
    EXPECT_GT(plain.raman[j], 0.0) << j;
    EXPECT_GT(plain.amplifier[j], 0.0) << j;
    EXPECT_EQ(plain.raman[j], sums.raman[j]) << j;
    EXPECT_EQ(plain.amplifier[j], sums.amplifier[j]) << j;
  }
}

TEST(ComputeAse, EveryThreadCountGivesTheSameBits) {
  // Spans of 201, 1001 and 151 rows: with 2 threads one thread takes the
  // first, the other the two others; with 7 some threads have nothing.
  const SmallLink link;
  const ase::AseOutputs one = ase::compute_ase(link.in, ase::Evaluation::row_sums, 1);
  for (std::size_t threads : {2, 3, 7}) {
    const ase::AseOutputs many = ase::compute_ase(link.in, ase::Evaluation::row_sums, threads);
    ASSERT_EQ(many.raman.size(), one.raman.size());
    ASSERT_EQ(many.amplifier.size(), one.amplifier.size());
    EXPECT_EQ(std::memcmp(many.raman.data(), one.raman.data(), one.raman.size() * sizeof(double)), 0) << threads;
    EXPECT_EQ(std::memcmp(many.amplifier.data(), one.amplifier.data(), one.amplifier.size() * sizeof(double)), 0)
        << threads;
  }
}

}  // namespace
