#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The durations of one measured case, in milliseconds.
class Samples {
public:
    void add(Clock::duration elapsed);
    void addMilliseconds(double ms) { values_.push_back(ms); }

    std::size_t count() const { return values_.size(); }
    // Linear interpolation between the nearest ranks; q in [0, 1].
    double quantile(double q) const;
    double median() const { return quantile(0.5); }
    double min() const { return quantile(0.0); }
    double max() const { return quantile(1.0); }

private:
    std::vector<double> values_;
};

// One row of the printed table: "name  median  p10  p90  min  max  (n)".
std::string tableRow(const std::string& name, const Samples& samples);
std::string tableHeader();

}  // namespace bench
