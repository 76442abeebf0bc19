// The main of every test program: a QApplication on the offscreen platform, and the per-test
// environment of test_environment.h.
#include "test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Test discovery at build time runs this without the test environment.
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa == nullptr || *qpa == '\0')
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder and says so on every start without one.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        std::string folder = "/tmp/vexcd-runtime-" + std::to_string(::getuid());
        ::mkdir(folder.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    vex::test::installTestEnvironment();
    return RUN_ALL_TESTS();
}
