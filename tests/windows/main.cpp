// The main of the Windows test programs: the per-test root of test_root.h, and the registry
// keys a test left under it removed when it ends.
#include "platform/platform.h"
#include "test_root.h"

#include <gtest/gtest.h>

namespace {

class PerTestRoot final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        vex::test::enterFreshRoot();
        vex::platform::setCurrent(nullptr);
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        vex::platform::setCurrent(nullptr);
        // Relocated by VEXCD_RACINE, this is the test's own registry, not the system's.
        if (!vex::platform::relocationRoot().empty())
            vex::platform::current().registry().deleteKey(u"SOFTWARE");
        vex::test::leaveRoot(info.result()->Failed());
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestRoot);
    return RUN_ALL_TESTS();
}
