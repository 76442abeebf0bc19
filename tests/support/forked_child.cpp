/*
 * Forks a child that runs a setup step and then the work, sending the work's string back through a
 * pipe; the parent reads it to end of file, reaps the child and judges its exit code.
 */
#include "forked_child.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace vex::test {

namespace {

// Marks a failed `prepare`, which the parent turns into nullopt without failing the test.
constexpr int kNotPrepared = 3;

} // namespace

std::optional<std::string> runInChild(
    const std::function<bool()>& prepare, const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (!prepare())
            ::_exit(kNotPrepared);
        const std::string result = work();
        const char* next = result.data();
        // write may take fewer bytes than asked; a failed one exits with 4, which the parent
        // reports as a failure.
        for (std::size_t left = result.size(); left > 0;) {
            ssize_t written = ::write(pipeEnds[1], next, left);
            if (written <= 0)
                ::_exit(4);
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        // _exit: the child must not run the parent's exit handlers (nor its leak check).
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char block[4096];
    // Read to end before waitpid: a child whose output fills the pipe would otherwise block
    // forever.
    for (ssize_t n; (n = ::read(pipeEnds[0], block, sizeof block)) > 0;)
        output.append(block, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotPrepared)
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child process failed (status " << status << "): " << output;
        return std::nullopt;
    }
    return output;
}

} // namespace vex::test
