// Free loopback ports, chosen at run time so that tests never collide.
#pragma once

#include <cstdint>

namespace vex::test {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort();

} // namespace vex::test
