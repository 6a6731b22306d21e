// One Varnoth call for 10 spans x 96 channels (C+L grid, 64 GBd), struct
// reading, kernel, span loop and final correction included; with the
// argument 2, the SCI of every shorter link as the second output too.
#include <benchmark/benchmark.h>

#include "own_host.h"
#include "tests/support/link_fixture.h"

static void BM_VarnothCall(benchmark::State& state) {
  fixture::LinkShape shape;
  shape.spans = 10;
  shape.signals = 96;
  shape.span_km = 80.0;
  own_host::Array link = fixture::small_link(shape);
  fixture::add_exponential_fits(link.get(), shape.spans, shape.signals);
  for (auto _ : state) {
    own_host::Outputs out = own_host::call(static_cast<int>(state.range(0)), {link.get()});
    benchmark::DoNotOptimize(mxGetPr(out[0]));
  }
  state.counters["elements"] = static_cast<double>(shape.spans * shape.signals);
}
BENCHMARK(BM_VarnothCall)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
