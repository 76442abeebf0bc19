/*
 * Contract tests for the machine-wide lock each platform offers: it keeps out helper processes,
 * and on non-Windows systems another account too; waits are bounded; unsafe names are refused.
 * Helper children run the try-lock mode, whose exit status is 0 when the lock is free and kHeld
 * when it is taken.
 */
#include "platform_contract.h"

#include <chrono>
#include <thread>

namespace vex::test {
namespace {

using namespace std::chrono_literals;

template <typename Factory> class MachineLockContract : public PlatformContract<Factory> {
protected:
    // With the default wait of zero this is a single immediate attempt, which gives null when the
    // lock is held.
    std::unique_ptr<platform::MachineLock> take(std::chrono::milliseconds wait = 0ms)
    {
        return this->platform().lockMachineWide("essai", wait);
    }
};

TYPED_TEST_SUITE(MachineLockContract, PlatformImplementations);

constexpr int kHeld = 3; // the helper's status when the lock is held

TYPED_TEST(MachineLockContract, OneHolderAtATimeAcrossProcessesAndAccounts)
{
    auto held = this->take();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(waitProcess(startProcess({ helperProgram(), "try-lock", "essai" })), kHeld);
#ifndef _WIN32
    // asNobody yields the command run under the nobody account, or nothing where that is not
    // possible, in which case those checks are left out.
    const auto other = asNobody({ helperProgram(), "try-lock", "essai" });
    if (other) {
        EXPECT_EQ(waitProcess(startProcess(*other)), kHeld);
    }
#endif
    held.reset();
    EXPECT_EQ(waitProcess(startProcess({ helperProgram(), "try-lock", "essai" })), 0);
#ifndef _WIN32
    // What another account left behind does not keep this one out.
    if (other) {
        EXPECT_EQ(waitProcess(startProcess(*other)), 0);
    }
#endif
}

TYPED_TEST(MachineLockContract, AWaitIsBoundedAndKeepsTheCallerAlive)
{
    auto held = this->take();
    ASSERT_NE(held, nullptr);
    // Another thread: a Windows mutex is its owning thread's to take again.
    std::thread waiter([this] {
        int calls = 0;
        const auto start = std::chrono::steady_clock::now();
        // The callback must be called at least once during the wait, and the attempt must fail no
        // sooner than the 300 ms given.
        auto second = this->platform().lockMachineWide("essai", 300ms, [&calls] { ++calls; });
        EXPECT_EQ(second, nullptr);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
        EXPECT_GT(calls, 0);
    });
    waiter.join();
    held.reset();
    std::thread next([this] { EXPECT_NE(this->take(), nullptr); });
    next.join();
}

TYPED_TEST(MachineLockContract, NamesThatCouldLeaveTheirFolderAreRefused)
{
    // An empty name, a parent reference, either kind of separator and a space must each throw
    // PlatformError.
    for (const char* name : { "", "../essai", "a/b", "a\\b", "a b" })
        EXPECT_THROW(this->platform().lockMachineWide(name, 0ms), platform::PlatformError) << name;
}

} // namespace
} // namespace vex::test
