#include "codecs/lanczos_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sorrel {
namespace {

constexpr double kLobes = 3.0;

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double Lanczos3(double x) { return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0; }

// The taps of one destination coordinate: the first source index and its normalised weights.
struct Taps {
  int first = 0;
  int count = 0;
  size_t offset = 0;  // into Filter::weights
};

struct Filter {
  std::vector<Taps> taps;
  std::vector<float> weights;
};

// The taps of every destination coordinate along one axis of `source_size` pixels.
Filter MakeFilter(int source_size, double extent, int dest_size) {
  const double scale = extent / dest_size;
  const double stretch = std::max(scale, 1.0);  // shrinking widens the filter
  const double support = kLobes * stretch;
  Filter filter;
  filter.taps.resize(static_cast<size_t>(dest_size));
  for (int i = 0; i < dest_size; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const int first = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
    const int last = std::min(source_size - 1, static_cast<int>(std::ceil(centre + support)) - 1);
    Taps& taps = filter.taps[static_cast<size_t>(i)];
    taps.offset = filter.weights.size();
    double sum = 0;
    for (int n = first; n <= last; ++n) sum += Lanczos3((n - centre) / stretch);
    for (int n = first; n <= last; ++n) {
      filter.weights.push_back(static_cast<float>(Lanczos3((n - centre) / stretch) / sum));
    }
    taps.first = first;
    taps.count = std::max(0, last - first + 1);
  }
  return filter;
}

uint8_t ToByte(float value) {
  return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

// One destination row along the columns: a weighted sum of whole source rows, a loop over
// contiguous bytes that the compiler vectorises. `row` holds the source width.
void FilterColumns(const Raster& source, const Filter& filter, int y, std::vector<float>& row) {
  const Taps& taps = filter.taps[static_cast<size_t>(y)];
  std::fill(row.begin(), row.end(), 0.0f);
  for (int k = 0; k < taps.count; ++k) {
    const float weight = filter.weights[taps.offset + static_cast<size_t>(k)];
    const uint8_t* line = source.row(taps.first + k);
    for (size_t x = 0; x < row.size(); ++x) row[x] += weight * static_cast<float>(line[x]);
  }
}

// Then that row along its length, channel by channel, into the destination's bytes.
template <int kChannels>
void FilterRow(const std::vector<float>& row, const Filter& filter, uint8_t* target) {
  for (size_t x = 0; x < filter.taps.size(); ++x) {
    const Taps& taps = filter.taps[x];
    const float* weights = filter.weights.data() + taps.offset;
    const float* pixel = row.data() + static_cast<size_t>(taps.first) * kChannels;
    float sum[kChannels] = {};
    for (int k = 0; k < taps.count; ++k) {
      for (int c = 0; c < kChannels; ++c) sum[c] += weights[k] * pixel[k * kChannels + c];
    }
    for (int c = 0; c < kChannels; ++c) target[x * kChannels + c] = ToByte(sum[c]);
  }
}

}  // namespace

Raster ResampleLanczos3(const Raster& source, const SourceExtent& extent, int dest_width,
                        int dest_height) {
  const Filter vertical = MakeFilter(source.height, extent.height, dest_height);
  const Filter horizontal = MakeFilter(source.width, extent.width, dest_width);
  Raster dest = MakeRaster(dest_width, dest_height, source.channels);
  // Row by row, so that the intermediate is one row that stays in the cache.
  std::vector<float> row(source.row_bytes());
  for (int y = 0; y < dest_height; ++y) {
    FilterColumns(source, vertical, y, row);
    if (source.channels == 1) {
      FilterRow<1>(row, horizontal, dest.row(y));
    } else {
      FilterRow<3>(row, horizontal, dest.row(y));
    }
  }
  return dest;
}

}  // namespace sorrel
