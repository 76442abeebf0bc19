/*
 * Keeps the running test's root folder in one global. enterFreshRoot creates a randomly named
 * folder under the temporary directory, opens its permissions, creates the usual system folders
 * and exports VEXCD_RACINE. leaveRoot removes the folder, unless it is kept after a failure, and
 * clears the variable. root() and makeFolder() read that global, so they are meaningful only
 * between those two calls.
 */
#include "test_root.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <system_error>

namespace vex::test {

namespace fs = std::filesystem;

namespace {

fs::path g_root;

fs::path freshRoot()
{
    std::random_device entropy;
    // create_directory returns false when the name already exists, so a collision simply draws
    // another number; 100 collisions in a row throw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate
            = fs::temp_directory_path() / ("vexcd-test-" + std::to_string(entropy()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate;
    }
    throw std::runtime_error("cannot create a test root");
}

void setRootVariable(const fs::path* root)
{
#ifdef _WIN32
    ::_wputenv_s(L"VEXCD_RACINE", root ? root->c_str() : L"");
#else
    if (root)
        ::setenv("VEXCD_RACINE", root->c_str(), 1);
    else
        ::unsetenv("VEXCD_RACINE");
#endif
}

} // namespace

fs::path root()
{
    return g_root;
}

fs::path utf8Path(const std::string& text)
{
    // Copying the bytes into a u8string makes path read them as UTF-8 whatever the narrow encoding
    // is; make_preferred then turns "a/b" into a\b on Windows.
    return fs::path(std::u8string(text.begin(), text.end())).make_preferred();
}

fs::path makeFolder(const std::string& name)
{
    fs::path folder = g_root / utf8Path(name);
    fs::create_directories(folder);
    return folder;
}

void enterFreshRoot()
{
    g_root = freshRoot();
    // Everyone may walk into the root: permission tests run code as an unprivileged user.
    fs::permissions(g_root, fs::perms::all);
    for (const char* folder :
        { "var/lib/vexcd", "usr/local/lib", "opt", "Desktop", "Public/Desktop", "srv" })
        fs::create_directories(g_root / utf8Path(folder));
    setRootVariable(&g_root);
}

void leaveRoot(bool failed)
{
    std::error_code ec;
    // The root is kept only when the test failed and VEX_KEEP_FAILED_ROOTS is set to any value,
    // even an empty one; removal errors are ignored through ec.
    if (!failed || std::getenv("VEX_KEEP_FAILED_ROOTS") == nullptr)
        fs::remove_all(g_root, ec);
    setRootVariable(nullptr);
}

} // namespace vex::test
