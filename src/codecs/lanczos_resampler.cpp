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

// The source rows under the vertical filter, read as the filter moves down: row n lives in
// slot n % window, and no destination row needs more than `window` rows at once.
class RowWindow {
 public:
  RowWindow(const SourceShape& source, const Filter& vertical, const RowReader& next_row)
      : next_row_(next_row), row_bytes_(static_cast<size_t>(source.width) * source.channels) {
    for (const Taps& taps : vertical.taps) window_ = std::max(window_, taps.count);
    rows_.resize(row_bytes_ * static_cast<size_t>(window_));
  }
  // Reads on up to and including source row n.
  void ReadThrough(int n) {
    for (; read_ <= n; ++read_) next_row_(Slot(read_));
  }
  const uint8_t* Row(int n) const { return rows_.data() + Offset(n); }
  size_t row_bytes() const { return row_bytes_; }

 private:
  size_t Offset(int n) const { return static_cast<size_t>(n % window_) * row_bytes_; }
  uint8_t* Slot(int n) { return rows_.data() + Offset(n); }

  const RowReader& next_row_;
  size_t row_bytes_;
  int window_ = 1;
  int read_ = 0;
  std::vector<uint8_t> rows_;
};

// One destination row along the columns: a weighted sum of whole source rows, a loop over
// contiguous bytes that the compiler vectorises. `row` holds the source width.
void FilterColumns(RowWindow& source, const Taps& taps, const float* weights,
                   std::vector<float>& row) {
  source.ReadThrough(taps.first + taps.count - 1);
  std::fill(row.begin(), row.end(), 0.0f);
  for (int k = 0; k < taps.count; ++k) {
    const float weight = weights[k];
    const uint8_t* line = source.Row(taps.first + k);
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

Raster ResampleLanczos3(const SourceShape& source, const RowReader& next_row, int dest_width,
                        int dest_height) {
  const Filter vertical = MakeFilter(source.height, source.extent.height, dest_height);
  const Filter horizontal = MakeFilter(source.width, source.extent.width, dest_width);
  RowWindow window(source, vertical, next_row);
  Raster dest = MakeRaster(dest_width, dest_height, source.channels);
  std::vector<float> row(window.row_bytes());  // one row: it stays in the cache
  for (int y = 0; y < dest_height; ++y) {
    const Taps& taps = vertical.taps[static_cast<size_t>(y)];
    FilterColumns(window, taps, vertical.weights.data() + taps.offset, row);
    if (source.channels == 1) {
      FilterRow<1>(row, horizontal, dest.row(y));
    } else {
      FilterRow<3>(row, horizontal, dest.row(y));
    }
  }
  return dest;
}

Raster ResampleLanczos3(const Raster& source, const SourceExtent& extent, int dest_width,
                        int dest_height) {
  int next = 0;
  const RowReader copy_row = [&](uint8_t* row) {
    std::copy_n(source.row(next++), source.row_bytes(), row);
  };
  return ResampleLanczos3({source.width, source.height, source.channels, extent}, copy_row,
                          dest_width, dest_height);
}

}  // namespace sorrel
