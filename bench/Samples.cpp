/*
 * Stores durations as milliseconds in a vector of doubles and derives every statistic from
 * quantile(), which sorts a copy on each call. Table rows print median, p10, p90, min and max in
 * fixed-width columns.
 */
#include "bench/Samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace bench {

void Samples::add(Clock::duration elapsed) {
    values_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
}

double Samples::quantile(double q) const {
    if (values_.empty()) throw std::logic_error("no samples");
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    // E.g. q 0.9 over 5 values gives rank 3.6: sorted[3] plus 0.6 of the gap to sorted[4].
    const double rank = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // Clamped so that q 1.0 reads the last value and not one past it.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

std::string tableHeader() {
    char line[160];
    std::snprintf(line, sizeof line, "%-52s %9s %9s %9s %9s %9s %5s", "ms", "median", "p10", "p90",
                  "min", "max", "n");
    return line;
}

std::string tableRow(const std::string& name, const Samples& samples) {
    char line[200];
    std::snprintf(line, sizeof line, "%-52s %9.1f %9.1f %9.1f %9.1f %9.1f %5zu", name.c_str(),
                  samples.median(), samples.quantile(0.1), samples.quantile(0.9), samples.min(),
                  samples.max(), samples.count());
    return line;
}

}  // namespace bench
