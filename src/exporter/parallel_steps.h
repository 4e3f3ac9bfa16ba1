#pragma once

// Renders every step of a guide on the data-parallel pool and collects the
// results by position, so a document lists its steps in order whatever order
// they finish in. Blocks the calling task until all are done.

#include <cstddef>
#include <type_traits>
#include <vector>

#include <tbb/parallel_for.h>

namespace tesmora::exporter {

template <typename Item, typename Fn>
auto render_in_parallel(const std::vector<Item>& items, Fn&& fn) {
  using R = std::invoke_result_t<Fn&, const Item&>;
  std::vector<R> out(items.size());
  tbb::parallel_for(std::size_t{0}, items.size(), [&](std::size_t i) { out[i] = fn(items[i]); },
                    tbb::simple_partitioner{});
  return out;
}

}  // namespace tesmora::exporter
