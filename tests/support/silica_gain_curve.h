// The silica Raman gain curve of the examples (examples/data), read from its
// CSV file for the tests and benchmarks that build the example link in C++.
#ifndef LINK_TOOLKIT_SILICA_GAIN_CURVE_H
#define LINK_TOOLKIT_SILICA_GAIN_CURVE_H

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixture {

// Appends the curve's frequency shifts (Hz) and gain efficiencies (1/(W m)).
inline void read_silica_gain_curve(std::vector<double>& shift, std::vector<double>& gain) {
  std::ifstream file(LINK_TOOLKIT_SOURCE_DIR "/examples/data/silica_raman_gain.csv");
  if (!file) throw std::runtime_error("cannot read examples/data/silica_raman_gain.csv");
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    std::istringstream row(line);
    double x = 0.0, y = 0.0;
    char comma = 0;
    if (row >> x >> comma >> y) {
      shift.push_back(x);
      gain.push_back(y);
    }
  }
}

}  // namespace fixture

#endif
