/*
 * Checks how a Platform starts programs: runAndWait's exit codes, its passing of arguments and
 * working folder, and its failure to start; open's detached start; and runSystemCommands, which
 * runs programs from the system folder one after another. Each test builds small programs under
 * the test root with script(): a shell script on Linux, a copy of the helper program on Windows.
 * The recorder writes its arguments, then what its standard output points at, then its working
 * folder, to the file named by its first argument, and the test reads that back. TYPED_TEST_SUITE
 * runs every test once for each factory in PlatformImplementations.
 */
#include "helper/standard_output.h"
#include "platform_contract.h"
#include "test_root.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace vex::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows starts no shell script: a copy of the helper program, named like the script, does
// what the script would (see helper/platform_test_helper.cpp).
fs::path script(const std::string& name, const std::string&)
{
    const fs::path file = makeFolder("bin") / (name + ".exe");
    // overwrite_existing lets several tests ask for the same script name; the copy keeps the
    // helper's bytes, and only the name differs.
    fs::copy_file(utf8Path(helperProgram()), file, fs::copy_options::overwrite_existing);
    return file;
}
#else
fs::path script(const std::string& name, const std::string& body)
{
    const fs::path file = makeFolder("bin") / name;
    // The temporary stream is closed at the end of this statement, so the script is whole before
    // its permissions change.
    std::ofstream(file) << "#!/bin/sh\n" << body;
    // Without an execute bit the program cannot start; RunAndWaitReportsAProgramThatCannotStart
    // relies on that for its data file.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return file;
}
#endif

// Writes its arguments, one a line, to the file named by its first argument.
fs::path recorder()
{
    // The space in the name checks that a program path is passed whole. Writing to "$out.tmp" and
    // renaming it means a polling reader sees either no file or all of it. The output is each
    // argument after the first, one per line, then the target of descriptor 1, then the working
    // folder.
    return script("record args",
        "stdout=$(readlink /proc/$$/fd/1)\n"
        "out=\"$1\"; shift; printf '%s\\n' \"$@\" \"$stdout\" \"$(pwd)\" > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n");
}

// The text a detached program leaves behind, once it has done so. Under Wine the file just
// renamed into place may still be held by the renaming process for a moment.
std::string waitForFile(const fs::path& file)
{
    // Polls every 10 ms for up to 10 s while the file reads as empty, then returns whatever was
    // read, so a late or missing file makes the caller's check fail on its text.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while ((text = readFile(file)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text;
}

// An empty subclass gives the suite its own name; gtest instantiates it once per factory.
template <typename Factory> class ProcessContract : public PlatformContract<Factory> { };

TYPED_TEST_SUITE(ProcessContract, PlatformImplementations);

TYPED_TEST(ProcessContract, RunAndWaitReturnsTheExitCode)
{
    const fs::path exiter = script("exit with", "exit \"$1\"\n");
    // 255 is the largest code an exit status can carry.
    for (const int code : { 0, 1, 42, 255 })
        EXPECT_EQ(this->platform().runAndWait(exiter, { std::to_string(code) }), code);
    // The script kills itself with signal 9, so the status is 128 + 9 = 137, which is
    // killedStatus.
    const fs::path killed = script("killed", "kill -9 $$\n");
    EXPECT_EQ(this->platform().runAndWait(killed), killedStatus);

    EXPECT_TRUE(this->platform().isSuccessExitCode(0));
    EXPECT_FALSE(this->platform().isSuccessExitCode(1));
    EXPECT_FALSE(this->platform().isSuccessExitCode(killedStatus));
}

TYPED_TEST(ProcessContract, RunAndWaitPassesArgumentsAndFolderUntouched)
{
    const fs::path out = root() / "args.txt";
    const fs::path folder = makeFolder("work dir");
    // The arguments hold a space, a shell variable, a quote and a semicolon, and one is empty;
    // recorded must show them literally, so no shell may expand or split them.
    EXPECT_EQ(this->platform().runAndWait(
                  recorder(), { out.string(), "two words", "$HOME", "a\"b;c", "" }, folder),
        0);
    const std::string recorded = readFile(out.string());
    EXPECT_TRUE(recorded.starts_with("two words\n$HOME\na\"b;c\n\n")) << recorded;
    EXPECT_TRUE(recorded.ends_with("\n" + folder.string() + "\n")) << recorded;
    // Takes what lies between the empty last argument's "\n\n" and the line of the folder: for
    // "two words\n$HOME\na\"b;c\n\nT\nF\n" that is T.
    const std::string output = recorded.substr(recorded.find("\n\n") + 2,
        recorded.rfind("\n" + folder.string()) - recorded.find("\n\n") - 2);
#ifdef _WIN32
    // Started as Explorer starts a program, through the shell: it gets none of our handles.
    EXPECT_NE(output, describeStandardOutput());
#else
    EXPECT_EQ(output, describeStandardOutput()); // inherited
#endif
}

TYPED_TEST(ProcessContract, RunAndWaitReportsAProgramThatCannotStart)
{
    // Written with default permissions, so it has no execute bit.
    const fs::path notExecutable = makeFolder("bin") / "data.txt";
    std::ofstream(notExecutable) << "text";
    // A missing program, a file that is not executable, a folder and a missing working folder all
    // give nullopt, which sets "could not start" apart from any exit status.
    EXPECT_EQ(this->platform().runAndWait(root() / "bin" / "missing"), std::nullopt);
    EXPECT_EQ(this->platform().runAndWait(notExecutable), std::nullopt);
    EXPECT_EQ(this->platform().runAndWait(root() / "bin"), std::nullopt);
    EXPECT_EQ(this->platform().runAndWait(recorder(), {}, root() / "no such folder"), std::nullopt);
}

TYPED_TEST(ProcessContract, OpenStartsAProgramWithoutWaitingOrLeavingAZombie)
{
    const fs::path out = root() / "opened.txt";
    const fs::path folder = makeFolder("start here");
    // "é x" checks that a UTF-8 argument with a space arrives as one argument.
    ASSERT_TRUE(this->platform().open(recorder().string(), { out.string(), "é x" }, folder));
    // Checked right after open returns: open must leave no child behind that is still waiting to
    // be reaped.
    EXPECT_TRUE(noChildLeft());
    // open does not wait, so the file is polled for.
    const std::string recorded = waitForFile(out);
    EXPECT_TRUE(recorded.starts_with("é x\n")) << recorded;
    EXPECT_TRUE(recorded.ends_with(folder.string() + "\n")) << recorded;

    EXPECT_FALSE(this->platform().open((root() / "missing.exe").string()));
    EXPECT_FALSE(this->platform().open(""));
}

// The system's own programs come from its program folder (R/usr/bin here), by full path.
fs::path systemProgram(const std::string& name)
{
    const fs::path folder = root() / "usr" / "bin";
    // create_directories does not fail when the folder is already there.
    fs::create_directories(folder);
    const fs::path file = folder / name;
    fs::copy_file(recorder(), file, fs::copy_options::overwrite_existing);
    return file;
}

TYPED_TEST(ProcessContract, SystemCommandsRunFromTheSystemFolderInTurn)
{
#ifdef _WIN32
    // On Windows the copy is an .exe, so the command names the file with its suffix.
    const std::string name = "record args.exe";
#else
    const std::string name = "record args";
#endif
    const fs::path folder = systemProgram(name).parent_path();
    const fs::path first = root() / "first.txt";
    const fs::path second = root() / "second.txt";
    ASSERT_TRUE(this->platform().runSystemCommands(
        { { name, "\"" + first.string() + R"(" "two words" a\"b c\\ "" ; $HOME)" },
            { name, "\"" + second.string() + "\" next" } }));
    // Only the second file is awaited. The first can be read at once only because the second
    // starts after the first has ended.
    const std::string recorded = waitForFile(second);
    // The second ran once the first had ended.
    const std::string earlier = readFile(first);
    ASSERT_TRUE(earlier.starts_with("two words\na\"b\nc\\\\\n\n;\n$HOME\n")) << earlier;
    EXPECT_TRUE(recorded.starts_with("next\n")) << recorded;
    // Started in the system folder, without our output.
    EXPECT_TRUE(earlier.ends_with("\n" + folder.string() + "\n")) << earlier;
    // Strips "next\n" (5 characters) in front and "\n" + folder + "\n" (folder + 2) at the end.
    // With a folder of 20 characters and an output of 9, the size is 36 and 36 − 20 − 7 = 9.
    const std::string output = recorded.substr(5, recorded.size() - folder.string().size() - 7);
#ifdef _WIN32
    EXPECT_NE(output, describeStandardOutput()) << recorded;
#else
    EXPECT_EQ(output, discardedOutput()) << recorded;
#endif

    // An empty list fails. So does a missing program, and so does a name with a folder part, even
    // though usr/bin/../bin leads back to the same program.
    EXPECT_FALSE(this->platform().runSystemCommands({}));
    EXPECT_FALSE(this->platform().runSystemCommands({ { "missing prog", "x" } }));
    EXPECT_FALSE(this->platform().runSystemCommands({ { "../bin/" + name, "x" } }));
    // Every command was waited for, so no zombie is left.
    EXPECT_TRUE(noChildLeft());
}

#ifndef _WIN32
// A document or an address goes to the desktop's opener; here a recording stand-in on PATH.
TEST(LinuxPlatformOpen, DocumentsAndAddressesGoToXdgOpen)
{
    // The fake opener appends each argument on its own line, so both calls add to one file.
    const fs::path out = root() / "xdg-open.txt";
    const fs::path bin = makeFolder("fake-bin");
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << out.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const fs::path document = root() / "Procédure.txt";
    std::ofstream(document) << "text";

    // Our folder goes in front of PATH so that it is found first. PATH is restored right after the
    // two calls so that later tests see the real one.
    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    platform::LinuxPlatform linux;
    const bool documentOpened = linux.open(document.string(), { "ignored" });
    const bool addressOpened = linux.open("https://example.org/conditions?a=1&b=2");
    ::setenv("PATH", savedPath.c_str(), 1);

    EXPECT_TRUE(documentOpened);
    EXPECT_TRUE(addressOpened);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The openers run detached, so the file is polled until the address is there.
    while (readFile(out.string()).find("example.org") == std::string::npos
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string opened = readFile(out.string());
    EXPECT_NE(opened.find(document.string() + "\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("https://example.org/conditions?a=1&b=2\n"), std::string::npos) << opened;
    EXPECT_EQ(opened.find("ignored"), std::string::npos) << opened;
}

#endif

} // namespace
} // namespace vex::test
