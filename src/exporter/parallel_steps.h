#pragma once

// Renders every step of a guide on the data-parallel pool. Each worker
// keeps one set of picture buffers for all the steps it renders (they live
// as long as the call), so a long guide costs no more fresh memory per step
// than a short one.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "images/picture_buffers.h"

namespace tesmora::exporter {

// fn(item, buffers) for every item; the results come back by position, so
// a document lists its steps in order whatever order they finish in. Blocks
// the calling task until all are done.
template <typename Item, typename Fn>
auto render_in_parallel(const std::vector<Item>& items, Fn&& fn) {
  using R = std::invoke_result_t<Fn&, const Item&, images::PictureBuffers&>;
  tbb::enumerable_thread_specific<images::PictureBuffers> buffers;
  // Slots, because results need not be default-constructible (Result<T>).
  std::vector<std::optional<R>> slots(items.size());
  tbb::parallel_for(
      std::size_t{0}, items.size(), [&](std::size_t i) { slots[i].emplace(fn(items[i], buffers.local())); },
      tbb::simple_partitioner{});
  std::vector<R> out;
  out.reserve(items.size());
  for (auto& slot : slots) out.push_back(std::move(*slot));
  return out;
}

// The same, each result handed to take(result) in step order as soon as the
// steps before it are done, and then dropped: only a few results are held
// at a time, however long the guide. take runs on one thread at a time.
template <typename Item, typename Fn, typename Take>
void render_in_order(const std::vector<Item>& items, Fn&& fn, Take&& take) {
  using R = std::invoke_result_t<Fn&, const Item&, images::PictureBuffers&>;
  if (items.empty()) return;
  tbb::enumerable_thread_specific<images::PictureBuffers> buffers;
  const auto in_flight = static_cast<std::size_t>(2 * tbb::this_task_arena::max_concurrency());
  // Step i's result waits in slot i % in_flight: with at most in_flight
  // steps under way and taken in order, step i has been taken before step
  // i + in_flight starts.
  std::vector<std::optional<R>> slots(in_flight);
  std::size_t next = 0;
  tbb::parallel_pipeline(
      in_flight,
      tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                          [&](tbb::flow_control& control) -> std::size_t {
                                            if (next == items.size()) {
                                              control.stop();
                                              return 0;
                                            }
                                            return next++;
                                          }) &
          tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::parallel,
                                                     [&](std::size_t i) {
                                                       slots[i % in_flight].emplace(fn(items[i], buffers.local()));
                                                       return i;
                                                     }) &
          tbb::make_filter<std::size_t, void>(tbb::filter_mode::serial_in_order, [&](std::size_t i) {
            std::optional<R>& slot = slots[i % in_flight];
            take(std::move(*slot));
            slot.reset();
          }));
}

}  // namespace tesmora::exporter
