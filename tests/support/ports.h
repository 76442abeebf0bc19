// Free loopback ports, chosen at run time so that tests never collide.
#pragma once

#include <cstdint>

namespace vex::test {

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort();

// A socket connected to `port` on 127.0.0.1 (close-on-exec), or -1 when nothing accepts there.
int connectToLoopback(std::uint16_t port);
// Something listens on `port` of 127.0.0.1.
bool acceptsConnections(std::uint16_t port);

} // namespace vex::test
