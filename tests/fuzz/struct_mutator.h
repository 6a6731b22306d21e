// Turns fuzz input bytes into a malformed parameter struct: starting from a
// valid link, every 4-byte group spoils one field (removes it, changes its
// type, shape or values) so that the fuzzer explores missing fields, wrong
// types, short and oversized arrays, and negative, fractional, huge or
// non-finite counts and values, transposed and mis-shaped arrays; one kind of
// group turns the whole struct into a struct array of another size.
#ifndef LINK_TOOLKIT_STRUCT_MUTATOR_H
#define LINK_TOOLKIT_STRUCT_MUTATOR_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "own_host.h"
#include "tests/support/link_fixture.h"

namespace fuzz {

// Returns the size of the struct array the link is to be passed as (1 x 1
// unless a group asked for another).
std::vector<std::size_t> mutate(mxArray* link, const std::vector<std::string>& fields, const std::uint8_t* data,
                                std::size_t size);

// Calls the module's entry point with the argument and output counts taken
// from the first byte; accepts a result or a host error, and aborts when the
// call leaves host arrays or blocks behind.
void call_entry(const mxArray* link, std::uint8_t counts);

// What the interference modules read beyond the common fields (the
// exponential fits), with the 'egn' model and a format per channel (16QAM
// and QPSK by turns): the start of the 'egn' targets.
void add_egn_fields(mxArray* link, const fixture::LinkShape& shape);

// Quellor's converged solver with a tolerance looser than the default (so
// that inputs stay fast): the start of its target.
void add_converged_solver(mxArray* link, const fixture::LinkShape& shape);

// One fuzz input: a small, fast valid link (2 spans of 4 km in 1 km steps,
// 2 signals, 1 pump), completed by `complete` with what the module reads
// beyond the common fields, spoilt by the bytes after the first, and passed
// to the module's entry point with the counts of the first byte.
void run_input(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& fields,
               void (*complete)(mxArray* link, const fixture::LinkShape& shape));

}  // namespace fuzz

#endif
