// Code under test run in a forked child, for what a test must not do to its own process:
// switch users, mount a file system, limit file sizes.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vex::test {

// Runs `prepare`, then `work`, in a forked child and returns what `work` returned; nullopt when
// there is no child or `prepare` returned false (the child could not be set up as asked). A
// child that crashes fails the calling test.
std::optional<std::string> runInChild(
    const std::function<bool()>& prepare, const std::function<std::string()>& work);

} // namespace vex::test
