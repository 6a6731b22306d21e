#include "power_profile/sweep_schedule.h"

#include <algorithm>

#include "contract/contract.h"

namespace power_profile {

std::vector<std::size_t> SweepSchedule::cuts(std::size_t nz, std::size_t threads) {
  const std::size_t groups = (nz + kLanes - 1) / kLanes;
  const std::size_t count = std::max<std::size_t>(std::min(threads, nz / kMinPartColumns), 1);
  std::vector<std::size_t> cut;
  cut.reserve(count + 1);
  for (std::size_t p = 0; p < count; ++p) cut.push_back(kLanes * (groups * p / count));
  cut.push_back(nz);
  return cut;
}

std::size_t SweepSchedule::chunk_end(std::size_t j0, std::size_t c1) {
  return c1 - j0 < 2 * kChunkColumns ? c1 : j0 + kChunkColumns;
}

void SweepSchedule::plan(std::size_t nz, std::size_t threads, std::size_t blocks) {
  cuts_ = cuts(nz, threads);
  for (std::size_t p = 0; p + 1 < cuts_.size(); ++p)
    LINK_EXPECT(cuts_[p] % kLanes == 0 && cuts_[p] < cuts_[p + 1], "SweepSchedule: a cut off the lane grid or empty");
  blocks_ = blocks;
  carried_.assign(carried_lanes(parts(), blocks), Lanes{});
  relay_.reset(parts());
  round_ = 0;
}

void SweepSchedule::next_round() {
  ++round_;
  relay_.clear_abandonment();
}

}  // namespace power_profile
