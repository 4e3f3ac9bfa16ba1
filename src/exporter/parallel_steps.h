#pragma once

// Renders every step of a guide on the data-parallel pool and collects the
// results by position, so a document lists its steps in order whatever order
// they finish in. Blocks the calling task until all are done.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <vector>

#include <tbb/parallel_for.h>

#include "util/memory_reuse.h"

namespace tesmora::exporter {

template <typename Item, typename Fn>
auto render_in_parallel(const std::vector<Item>& items, Fn&& fn) {
  using R = std::invoke_result_t<Fn&, const Item&>;
  // Slots, because results need not be default-constructible (Result<T>).
  std::vector<std::optional<R>> slots(items.size());
  const KeepFreedMemory reuse;
  tbb::parallel_for(
      std::size_t{0}, items.size(), [&](std::size_t i) { slots[i].emplace(fn(items[i])); }, tbb::simple_partitioner{});
  std::vector<R> out;
  out.reserve(items.size());
  for (auto& slot : slots) out.push_back(std::move(*slot));
  return out;
}

}  // namespace tesmora::exporter
