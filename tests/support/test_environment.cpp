#include "test_environment.h"

#include "install/core/UConfig.h"
#include "install/core/ULogger.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <system_error>

namespace vex::test {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<Seams> g_seams;
fs::path g_root;

fs::path freshRoot()
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate
            = fs::temp_directory_path() / ("vexcd-test-" + std::to_string(entropy()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate;
    }
    throw std::runtime_error("cannot create a test root");
}

class PerTestEnvironment final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        g_root = freshRoot();
        // Everyone may walk into the root: permission tests run code as an unprivileged user.
        fs::permissions(g_root, fs::perms::all);
        for (const char* folder : { "var/lib/vexcd", "usr/local/lib", "opt", "Desktop", "srv" })
            fs::create_directories(g_root / folder);
        ::setenv("VEXCD_RACINE", g_root.c_str(), 1);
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
        std::error_code ec;
        if (!info.result()->Failed() || std::getenv("VEX_KEEP_FAILED_ROOTS") == nullptr)
            fs::remove_all(g_root, ec);
        ::unsetenv("VEXCD_RACINE");
    }
};

} // namespace

Seams& currentSeams()
{
    return *g_seams;
}

fs::path root()
{
    return g_root;
}

fs::path makeFolder(const std::string& name)
{
    fs::path folder = g_root / name;
    fs::create_directories(folder);
    return folder;
}

void installTestEnvironment()
{
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new PerTestEnvironment);
}

} // namespace vex::test
