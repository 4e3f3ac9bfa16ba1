/*
 * Holds one process-wide callback, replaced by set_step_hook() and run by reach_step(), which does
 * nothing while it is empty.
 */
#include "util/step_hook.h"

namespace tesmora {
namespace {

std::function<void(std::string_view)>& hook() {
  static std::function<void(std::string_view)> instance;
  return instance;
}

}  // namespace

void set_step_hook(std::function<void(std::string_view)> h) { hook() = std::move(h); }

void reach_step(std::string_view step) {
  if (hook()) hook()(step);
}

}  // namespace tesmora
