// Root ignores permission bits, so a test of a permission fault runs the code under test as
// the unprivileged user nobody, in a forked child.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vex::test {

// Runs `work` in a child process as nobody and returns what it returned; nullopt when this
// process cannot become nobody (not root). A child that crashes fails the calling test.
std::optional<std::string> runAsNobody(const std::function<std::string()>& work);

// The argv that runs the program of `argv` as nobody, for a test that starts a process;
// nullopt when this process cannot switch users.
std::optional<std::vector<std::string>> asNobody(const std::vector<std::string>& argv);

// The user and group ids of nobody, for files a test hands over to it.
unsigned nobodyUid();
unsigned nobodyGid();

} // namespace vex::test
