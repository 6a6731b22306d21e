// How a sweep is shared among threads: its samples (columns) are cut into
// runs, one per thread, and the running integrals are handed from each run
// to the next.
//
// Part p takes the samples [begin(p), end(p)). It forms its columns of
// Y = Cd·S, takes over from part p-1 the running integrals at begin(p)
// (take_over), carries them across its own columns into start(p+1) and hands
// them on (hand_on), then evaluates its exponentials while part p+1 carries
// on. Part 0 starts from zero integrals. The integrals therefore run through
// the columns in order, whatever the number of parts, and every sum is the
// one a single thread would form.
#ifndef LINK_TOOLKIT_SWEEP_SCHEDULE_H
#define LINK_TOOLKIT_SWEEP_SCHEDULE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "parallel/relay.h"
#include "simd/lanes.h"

namespace power_profile {

using simd::Lanes;
using simd::kLanes;

class SweepSchedule {
 public:
  // The narrowest run of samples worth a thread of its own.
  static constexpr std::size_t kMinPartColumns = 64;
  // Columns of Y a part forms at a time, while they stay in cache.
  static constexpr std::size_t kChunkColumns = 128;

  // The cuts for nz samples and `threads` threads: at most one part per
  // thread, none narrower than kMinPartColumns (one part when nz is smaller),
  // every cut but the end a multiple of kLanes.
  static std::vector<std::size_t> cuts(std::size_t nz, std::size_t threads);
  static std::size_t part_count(std::size_t nz, std::size_t threads) { return cuts(nz, threads).size() - 1; }

  // The end of the chunk that starts at j0 in a run ending at c1: about
  // kChunkColumns columns, the run's short tail merged into its last chunk.
  static std::size_t chunk_end(std::size_t j0, std::size_t c1);

  // Lanes of integrals the schedule keeps for `parts` parts and `blocks`
  // blocks of kLanes channels (handed over and running).
  static std::size_t carried_lanes(std::size_t parts, std::size_t blocks) { return 2 * parts * blocks; }

  // Cuts nz samples for `threads` threads, for `blocks` blocks of channels.
  void plan(std::size_t nz, std::size_t threads, std::size_t blocks);

  std::size_t parts() const { return cuts_.size() - 1; }
  std::size_t begin(std::size_t p) const { return cuts_[p]; }
  std::size_t end(std::size_t p) const { return cuts_[p + 1]; }

  // Before each sweep: a new round of hand-overs.
  void next_round();

  // The integrals at the start of part p (part 0's stay zero), a row of
  // `blocks` lanes; and those part p runs along its exponentials.
  Lanes* at_start(std::size_t p) { return carried_.data() + p * blocks_; }
  Lanes* running(std::size_t p) { return carried_.data() + (cuts_.size() - 1 + p) * blocks_; }

  // Part p (> 0) waits for at_start(p); false if an earlier part failed.
  bool take_over(std::size_t p) { return relay_.wait(p, round_); }
  // Part p has written at_start(p + 1).
  void hand_on(std::size_t p) { relay_.post(p + 1, round_); }
  // Part p failed: no part waits for it any more.
  void abandon() { relay_.abandon(); }

 private:
  std::vector<std::size_t> cuts_{0, 0};
  std::size_t blocks_ = 0;
  std::vector<Lanes> carried_;
  parallel::Relay relay_;
  std::uint64_t round_ = 0;
};

}  // namespace power_profile

#endif
