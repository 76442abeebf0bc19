#include "test_environment.h"

#include "install/core/UConfig.h"
#include "install/core/ULogger.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <memory>

namespace vex::test {

namespace {

std::unique_ptr<Seams> g_seams;

class PerTestEnvironment final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        enterFreshRoot();
        platform::setCurrent(nullptr);
        g_seams = std::make_unique<Seams>();
        ui::Messages::install(&g_seams->messages);
        ui::FileDialogs::install(&g_seams->fileDialog);
        ui::Shell::install(&g_seams->shell);
        ui::Clipboard::install(&g_seams->clipboard);
        ui::Printer::install(&g_seams->printer);
    }

    // Failures added here still count for the test: it is the current one until its end
    // event has gone to every listener.
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        g_seams->messages.verifyAllConsumed();
        g_seams->fileDialog.verifyAllConsumed();
        g_seams->shell.verifyAllConsumed();
        g_seams->clipboard.verifyAllConsumed();
        g_seams->printer.verifyAllConsumed();
        ui::Messages::install(nullptr);
        ui::FileDialogs::install(nullptr);
        ui::Shell::install(nullptr);
        ui::Clipboard::install(nullptr);
        ui::Printer::install(nullptr);
        platform::setCurrent(nullptr);
        // The installer's process-wide objects start afresh for the next test.
        install::SetLogger(nullptr);
        install::TConfig::Reinitialiser();
        leaveRoot(info.result()->Failed());
    }
};

} // namespace

Seams& currentSeams()
{
    return *g_seams;
}

void installTestEnvironment()
{
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new PerTestEnvironment);
}

} // namespace vex::test
