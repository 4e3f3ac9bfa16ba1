#pragma once

// Is the machine online? Two small HTTP probes, remembered for 15 seconds
// for the whole process. Their addresses are settings so that a deployment
// (or a test) can point them elsewhere.

#include <string>
#include <string_view>

#include "db/pool.h"

namespace tesmora::collaboration {

// A small text file over plain HTTP; any 2xx status means online.
inline constexpr std::string_view kConnectivityCheckKey = "connectivity_check_url";
inline constexpr std::string_view kDefaultConnectivityCheck = "http://www.msftconnecttest.com/connecttest.txt";
// A content-delivery network's trace page over HTTPS; any answer means online.
inline constexpr std::string_view kConnectivityTraceKey = "connectivity_trace_url";
inline constexpr std::string_view kDefaultConnectivityTrace = "https://www.cloudflare.com/cdn-cgi/trace";

// Never fails: a probe that errs or runs over its 2 seconds counts as a
// failed probe.
bool check_connectivity(const db::Pool& local_pool);

// Forgets the remembered result (tests).
void forget_connectivity();

}  // namespace tesmora::collaboration
