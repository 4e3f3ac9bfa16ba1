/*
 * Supplies the real-time Ticker from the steady clock and thread sleeps, so wall-clock changes
 * leave elapsed times unaffected.
 */
#include "core/ticker.h"

#include <thread>

namespace tesmora::recorder {
namespace {

class SteadyTicker final : public Ticker {
 public:
  Clock::time_point now() override { return Clock::now(); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

std::shared_ptr<Ticker> steady_ticker() { return std::make_shared<SteadyTicker>(); }

}  // namespace tesmora::recorder
