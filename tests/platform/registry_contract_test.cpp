/*
 * Checks a Platform's registry: key and value names that ignore case but keep their first
 * spelling, texts and dwords, deletion of whole subtrees, and refusal of names that could break
 * the store. Where registryIsAFile, the store is a text file of .reg format at
 * root()/var/lib/vexcd/HKLM.reg; some tests write it by hand with writeStore, others read it back
 * or parse it with RegDocument. another() gives a second instance, so a round trip must go through
 * the store. Modes of the helper program (write, write-forever, write-once, no-rights-probe) run
 * as separate processes for the tests of rights, concurrency and killed writers.
 */
#include "platform/reg_document.h"
#include "platform_contract.h"
#include "test_root.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace vex::test {
namespace {

using platform::KeyAccess;
using platform::PlatformError;

// The leading backslash is accepted; other tests open the same key without it or with other case.
constexpr std::u16string_view productKey = u"\\SOFTWARE\\VEXCD\\CHR";

std::filesystem::path storeFile()
{
    return root() / "var/lib/vexcd/HKLM.reg";
}

void writeStore(const std::string& text)
{
    // Binary mode writes "\r\n" and NUL bytes unchanged, which the hand-edited and corrupt stores
    // need.
    std::ofstream(storeFile(), std::ios::binary) << text;
}

template <typename Factory> class RegistryContract : public PlatformContract<Factory> {
protected:
    platform::Registry& registry() { return this->platform().registry(); }

    std::unique_ptr<platform::RegistryKey> create(std::u16string_view path)
    {
        // The check records a failure without stopping the test; the key is still returned to the
        // caller.
        auto key = registry().openKey(path, KeyAccess::Create);
        EXPECT_NE(key, nullptr);
        return key;
    }
};

TYPED_TEST_SUITE(RegistryContract, PlatformImplementations);

// The installed-programs list reads numbers as numbers, and a text is not one.
TYPED_TEST(RegistryContract, DwordValuesRoundTripAndStayApartFromTexts)
{
    {
        // The inner block releases the key before it is reopened read-only.
        auto key = this->create(productKey);
        key->writeDword(u"EstimatedSize", 0x12345678u);
        key->writeDword(u"NoModify", 1);
        key->writeString(u"Texte", u"1");
        // Overwrites 1 with the largest 32-bit value, which must read back unsigned, not as −1.
        key->writeDword(u"NoModify", 0xFFFFFFFFu);
    }
    auto key = this->registry().openKey(productKey, KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    // Opened with another case, the name still finds the value.
    EXPECT_EQ(key->readDword(u"estimatedsize"), 0x12345678u);
    EXPECT_EQ(key->readDword(u"NoModify"), 0xFFFFFFFFu);
    // A text "1" is not a dword, and a dword is not a text: each read sees only its own type.
    EXPECT_EQ(key->readDword(u"Texte"), std::nullopt);
    EXPECT_EQ(key->readString(u"NoModify"), std::nullopt);
    EXPECT_EQ(key->readDword(u"Missing"), std::nullopt);
    // A key opened ReadOnly throws on a write.
    EXPECT_THROW(key->writeDword(u"NoRepair", 1), platform::PlatformError);
}

TYPED_TEST(RegistryContract, ValuesRoundTripThroughTheStore)
{
    // Covers backslashes, accented letters, quotes, newlines and CRLF, characters beyond the BMP
    // (surrogate pairs in UTF-16), a value named "@" beside the default value named "", an empty
    // text, an embedded NUL (12 characters: 6 + 1 + 5) and a backslash inside a name.
    const std::vector<std::pair<std::u16string, std::u16string>> values = {
        { u"Emplacement", u"C:\\Chronalis Réseau\\" },
        { u"Name", u"Lycée Émile-Zola « Saint-Étienne »" },
        { u"Adr", u"12 \"rue\" des Écoles \\ bâtiment B" },
        { u"Multi", u"line one\nline two\r\nend\n" },
        { u"Astral", u"\U0001F600 and \U00010348" },
        { u"@", u"a value named at" },
        { u"", u"the default value" },
        { u"Empty", u"" },
        { u"Nul", std::u16string(u"before\0after", 12) },
        { u"Back\\slash name", u"\\\\server\\share\\" },
    };
    {
        auto key = this->create(productKey);
        for (const auto& [name, value] : values)
            key->writeString(name, value);
    }

    auto key = this->another()->registry().openKey(productKey, KeyAccess::ReadOnly);
    ASSERT_NE(key, nullptr);
    for (const auto& [name, value] : values)
        EXPECT_EQ(key->readString(name), value);
    // Ten names, with "@" and "" counted apart, and none added.
    EXPECT_EQ(key->valueNames().size(), values.size());
    EXPECT_EQ(key->readString(u"Missing"), std::nullopt);
    // The store is text a person can read.
    if (TypeParam::registryIsAFile) {
        // Non-ASCII text is stored as readable UTF-8, not escaped.
        EXPECT_NE(readFile(storeFile()).find("\"Name\"=\"Lycée Émile-Zola"), std::string::npos);
    }
}

// The shared files' counts: a path for a name, a number for a value.
TYPED_TEST(RegistryContract, NumbersRoundTripBesideTexts)
{
    constexpr std::u16string_view shared
        = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    // A value name may hold backslashes; it is not split as a path.
    const std::u16string library = u"C:\\Windows\\SysWOW64\\vexcore.dll";
    {
        auto key = this->create(shared);
        key->writeDword(library, 2);
        key->writeDword(u"Max", 0xffffffffu);
        key->writeString(u"Text", u"2");
        // The file check below finds the one line in lowercase, eight-digit hex.
        key->writeDword(u"Max", 0xfffffffeu); // replaced in place
    }
    auto key = this->another()->registry().openKey(shared, KeyAccess::FullAccess);
    ASSERT_NE(key, nullptr);
    // The name matches in another case.
    EXPECT_EQ(key->readDword(u"c:\\windows\\syswow64\\VEXCORE.DLL"), 2u);
    EXPECT_EQ(key->readDword(u"Max"), 0xfffffffeu);
    EXPECT_EQ(key->readDword(u"Text"), std::nullopt); // a text is not a number
    EXPECT_EQ(key->readString(library), std::nullopt);
    EXPECT_EQ(key->readDword(u"Missing"), std::nullopt);
    // deleteValue returns true when a value was removed.
    EXPECT_TRUE(key->deleteValue(library));
    EXPECT_EQ(key->readDword(library), std::nullopt);
    if (TypeParam::registryIsAFile) {
        EXPECT_NE(readFile(storeFile()).find("\"Max\"=dword:fffffffe\n"), std::string::npos);
    }
    auto readOnly = this->registry().openKey(shared, KeyAccess::ReadOnly);
    // Read-only still refuses writes, even while another instance holds the key with FullAccess.
    EXPECT_THROW(readOnly->writeDword(u"Max", 1), PlatformError);
}

TYPED_TEST(RegistryContract, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    // The temporary key is dropped at the end of the statement; its write must already be kept.
    this->create(productKey)->writeString(u"Emplacement", u"first");
    this->create(u"SOFTWARE\\VEXCD\\Réseau")->writeString(u"Été", u"x");

    // Lowercase with a trailing backslash opens the same key.
    auto key = this->registry().openKey(u"software\\vexcd\\chr\\", KeyAccess::FullAccess);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readString(u"EMPLACEMENT"), u"first");
    // Writing under another case replaces the value and keeps the first spelling, so the key still
    // has one name.
    key->writeString(u"emplacement", u"second");
    EXPECT_EQ(key->readString(u"Emplacement"), u"second");
    EXPECT_EQ(key->valueNames(), std::vector<std::u16string> { u"Emplacement" });

    // Case folding reaches beyond ASCII: É matches é.
    auto accented = this->registry().openKey(u"SOFTWARE\\VEXCD\\RÉSEAU", KeyAccess::ReadOnly);
    ASSERT_NE(accented, nullptr);
    EXPECT_EQ(accented->readString(u"ÉTÉ"), u"x");

    auto parent = this->registry().openKey(u"Software\\Vexcd", KeyAccess::ReadOnly);
    ASSERT_NE(parent, nullptr);
    auto children = parent->subKeyNames();
    // The order of subKeyNames is not fixed, so it is sorted before comparing.
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::u16string> { u"CHR", u"Réseau" }));
}

TYPED_TEST(RegistryContract, OpeningWithoutCreateNeedsAnExistingKey)
{
    EXPECT_EQ(this->registry().openKey(productKey, KeyAccess::ReadOnly), nullptr);
    EXPECT_EQ(this->registry().openKey(productKey, KeyAccess::FullAccess), nullptr);
    EXPECT_FALSE(this->registry().keyExists(productKey));
    this->create(productKey);
    EXPECT_TRUE(this->registry().keyExists(productKey));
    // The parent made on the way to CHR exists as a key too.
    EXPECT_TRUE(this->registry().keyExists(u"SOFTWARE\\VEXCD"));

    auto readOnly = this->registry().openKey(productKey, KeyAccess::ReadOnly);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_THROW(readOnly->writeString(u"Emplacement", u"x"), PlatformError);
    // Unlike a write, deleting through a read-only key returns false rather than throwing.
    EXPECT_FALSE(readOnly->deleteValue(u"Emplacement"));
}

TYPED_TEST(RegistryContract, DeletingAKeyTakesItsSubKeysAndValues)
{
    // Creating Deep also creates Options, which another call then fills.
    this->create(u"SOFTWARE\\VEXCD\\CHR\\Options\\Deep")->writeString(u"A", u"1");
    this->create(u"SOFTWARE\\VEXCD\\CHR\\Options")->writeString(u"B", u"2");
    this->create(productKey)->writeString(u"Emplacement", u"x");
    this->create(u"SOFTWARE\\VEXCD\\CHR2")->writeString(u"Kept", u"yes");

    // Another case and a leading backslash still match. CHR2 survives, so deletion matches whole
    // path parts, not a text prefix.
    EXPECT_TRUE(this->registry().deleteKey(u"\\Software\\VEXCD\\chr"));
    EXPECT_FALSE(this->registry().keyExists(productKey));
    EXPECT_FALSE(this->registry().keyExists(u"SOFTWARE\\VEXCD\\CHR\\Options\\Deep"));
    // The key is gone, so a second delete returns false.
    EXPECT_FALSE(this->registry().deleteKey(productKey));

    // Re-created, it starts empty.
    EXPECT_TRUE(this->create(productKey)->valueNames().empty());
    auto sibling = this->registry().openKey(u"SOFTWARE\\VEXCD\\CHR2", KeyAccess::ReadOnly);
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->readString(u"Kept"), u"yes");

    auto key = this->create(productKey);
    key->writeString(u"Gone", u"soon");
    // Deleting a value ignores case; the second delete finds nothing.
    EXPECT_TRUE(key->deleteValue(u"GONE"));
    EXPECT_FALSE(key->deleteValue(u"Gone"));
    EXPECT_EQ(key->readString(u"Gone"), std::nullopt);
}

TYPED_TEST(RegistryContract, NamesThatCouldEscapeTheStoreAreRefused)
{
    // Each path could break the store's text or its path rules: a "]" and newline that would start
    // a new section, "..", ".", an empty part, "[", a newline, a NUL (14 characters), the root
    // alone, and the empty path.
    const std::u16string badKeys[] = {
        u"SOFTWARE\\VEXCD\\CHR]\n[HKEY_LOCAL_MACHINE\\Injected",
        u"SOFTWARE\\..\\CHR",
        u"SOFTWARE\\.",
        u"SOFTWARE\\\\CHR",
        u"SOFTWARE\\a[b",
        u"SOFTWARE\\line\nbreak",
        std::u16string(u"SOFTWARE\\nul\0x", 14),
        u"\\",
        u"",
    };
    for (const std::u16string& path : badKeys) {
        // Traces the length rather than the text, since the text holds control characters.
        SCOPED_TRACE(testing::PrintToString(path.size()));
        EXPECT_THROW(this->registry().openKey(path, KeyAccess::Create), PlatformError);
        EXPECT_THROW(this->registry().keyExists(path), PlatformError);
        EXPECT_THROW(this->registry().deleteKey(path), PlatformError);
    }

    auto key = this->create(productKey);
    // Value names with a quote and "=", a newline, a carriage return, a NUL, and a lone high
    // surrogate that has no UTF-8 form.
    const std::u16string badValueNames[] = {
        u"a\"=\"b",
        u"line\nbreak",
        u"cr\rhere",
        std::u16string(u"nul\0x", 5),
        std::u16string(1, char16_t(0xD800)),
    };
    for (const std::u16string& name : badValueNames)
        EXPECT_THROW(key->writeString(name, u"v"), PlatformError);
    // A lone surrogate is refused in a value as well as in a name, although values may hold
    // newlines.
    EXPECT_THROW(key->writeString(u"Lone", std::u16string(1, char16_t(0xDC00))), PlatformError);

    // Nothing of it reached the store.
    EXPECT_TRUE(key->valueNames().empty());
    auto all = this->registry().openKey(u"SOFTWARE", KeyAccess::ReadOnly);
    // The refused paths created no partial keys under SOFTWARE.
    EXPECT_EQ(all->subKeyNames(), std::vector<std::u16string> { u"VEXCD" });
}

TYPED_TEST(RegistryContract, ACorruptStoreIsReportedAndNeverOverwritten)
{
    if (!TypeParam::registryIsAFile)
        GTEST_SKIP() << "the system keeps the registry: there is no store file to corrupt";
    // Each text breaks the format in its own way: an unknown escape, a section without its closing
    // bracket, no header line, a value before any section, a text without its closing quote, bytes
    // the store cannot read as text, and NUL bytes.
    const std::string corrupt[] = {
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VEXCD\\CHR]\n"
        "\"Emplacement\"=\"C:\\Chronalis\"\n", // unknown escape \C
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n",
        "garbage\n",
        "Windows Registry Editor Version 5.00\n\"Orphan\"=\"value\"\n",
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"Cut\"=\"no end\n",
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"Bad\"=\"\xC3\x28\"\n",
        std::string("\0\0\0\0", 4),
    };
    for (const std::string& text : corrupt) {
        SCOPED_TRACE(text);
        writeStore(text);
        try {
            // Create must fail too, rather than start a fresh store over the old one.
            this->registry().openKey(productKey, KeyAccess::Create);
            ADD_FAILURE() << "no error";
        } catch (const PlatformError& error) {
            // The message names the problem and the file, so a person can find it.
            EXPECT_NE(std::string(error.what()).find("corrupt"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(storeFile().string()), std::string::npos);
        }
        EXPECT_THROW(this->registry().openKey(productKey, KeyAccess::ReadOnly), PlatformError);
        EXPECT_THROW(this->registry().deleteKey(productKey), PlatformError);
        // After all three calls the file is still byte for byte what was written.
        EXPECT_EQ(readFile(storeFile()), text);
    }
}

TYPED_TEST(RegistryContract, AStoreEditedByHandKeepsWhatItDoesNotUnderstand)
{
    if (!TypeParam::registryIsAFile)
        GTEST_SKIP() << "the system keeps the registry: there is no store file to edit by hand";
    // A byte order mark, CRLF endings, a comment line, a dword, and a hex value continued over two
    // lines with a trailing backslash.
    writeStore("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
               "; kept by hand\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VEXCD\\CHR]\r\n"
               "\"Count\"=dword:0000002a\r\n"
               "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n"
               "\"Emplacement\"=\"C:\\\\Chronalis\"\r\n");
    auto key = this->registry().openKey(productKey, KeyAccess::FullAccess);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->readString(u"Emplacement"), u"C:\\Chronalis");
    EXPECT_EQ(key->readString(u"Count"), std::nullopt); // not a string
    // The write rewrites the store. The checks below find the dword and hex lines kept as they
    // were, but ending in "\n" where the file had "\r\n".
    key->writeString(u"Name", u"x");

    const std::string text = readFile(storeFile());
    EXPECT_NE(text.find("\"Count\"=dword:0000002a\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Blob\"=hex:01,02,\\\n  03,04\n"), std::string::npos) << text;
}

TYPED_TEST(RegistryContract, AValueGivenTwiceInTheStoreReadsAsItsLastText)
{
    if (!TypeParam::registryIsAFile)
        GTEST_SKIP() << "the system keeps the registry: there is no store file to edit by hand";
    // Emplacement is given twice as text; Count as dword and then count as dword; Name as text,
    // then as hex, then NAME as text.
    writeStore("Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VEXCD\\CHR]\n"
               "\"Emplacement\"=\"first\"\n"
               "\"Count\"=dword:00000001\n"
               "\"Name\"=\"n\"\n"
               "\"EMPLACEMENT\"=\"second\"\n"
               "\"count\"=dword:00000002\n"
               "\"Name\"=hex:01\n"
               "\"NAME\"=\"third\"\n");
    auto key = this->registry().openKey(productKey, KeyAccess::FullAccess);
    ASSERT_NE(key, nullptr);
    // A text keeps the first spelling and place; data of another type replaces the value.
    EXPECT_EQ(
        key->valueNames(), (std::vector<std::u16string> { u"Emplacement", u"count", u"Name" }));
    // The later text wins for Emplacement, under its first spelling and place.
    EXPECT_EQ(key->readString(u"emplacement"), u"second");
    EXPECT_EQ(key->readString(u"Name"), u"third");
    // Count is now a dword, so it is not a text.
    EXPECT_EQ(key->readString(u"Count"), std::nullopt);
    // The rewrite keeps only the later dword: the first one's line is gone.
    key->writeString(u"Other", u"x");
    const std::string text = readFile(storeFile());
    EXPECT_NE(text.find("\"count\"=dword:00000002\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("dword:00000001"), std::string::npos) << text;
}

TYPED_TEST(RegistryContract, AUserWithoutWriteRightsStillReads)
{
    this->create(productKey)->writeString(u"Emplacement", u"/srv/Chronalis");
    // asNobody gives the command wrapped to run as user nobody, or nullopt when that cannot be
    // done; the helper's no-rights-probe mode must then exit with 0.
    const auto probe = asNobody({ helperProgram(), "no-rights-probe" });
    if (!probe)
        GTEST_SKIP() << "cannot run a process as user nobody (not root, or no setpriv)";
    EXPECT_EQ(waitProcess(startProcess(*probe)), 0);
}

TYPED_TEST(RegistryContract, ConcurrentWritersLoseNothing)
{
    struct Case {
        int writers;
        int valuesEach;
    };
    // 4 writers of 15 values each, then 2 writers of 1000 each.
    for (const Case c : { Case { 4, 15 }, Case { 2, 1000 } }) {
        SCOPED_TRACE(testing::Message() << c.writers << " x " << c.valuesEach);
        // Clears earlier rounds' values. The result is ignored because the key may not exist yet.
        this->registry().deleteKey(u"SOFTWARE\\VEXCD\\Concurrent");
        std::vector<int> pids;
        for (int i = 0; i < c.writers; ++i) {
            // Writer i writes names "wi-0" to "wi-(n−1)", each with its number as the text, which
            // is what the expected map holds.
            pids.push_back(startProcess({ helperProgram(), "write", "w" + std::to_string(i) + "-",
                std::to_string(c.valuesEach) }));
            ASSERT_GT(pids.back(), 0);
        }
        for (const int pid : pids)
            EXPECT_EQ(waitProcess(pid), 0);

        std::map<std::u16string, std::u16string> expected;
        for (int w = 0; w < c.writers; ++w) {
            for (int i = 0; i < c.valuesEach; ++i) {
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                const std::string value = std::to_string(i);
                // The names and numbers are ASCII, so widening each byte gives the UTF-16 text.
                expected[std::u16string(name.begin(), name.end())]
                    = std::u16string(value.begin(), value.end());
            }
        }
        auto key = this->registry().openKey(u"SOFTWARE\\VEXCD\\Concurrent", KeyAccess::ReadOnly);
        ASSERT_NE(key, nullptr);
        std::map<std::u16string, std::u16string> found;
        if (TypeParam::registryIsAFile) {
            // One reading of the store instead of one per value.
            const platform::RegDocument store
                = platform::RegDocument::parse(readFile(storeFile()), storeFile().string());
            const platform::RegKeyData* data
                = store.find(platform::splitKeyPath(u"SOFTWARE\\VEXCD\\Concurrent"));
            ASSERT_NE(data, nullptr);
            for (const platform::RegValue& value : data->values)
                found[value.name] = value.text.value_or(u"<not a text>");
        } else {
            for (const std::u16string& name : key->valueNames())
                found[name] = key->readString(name).value_or(u"<missing>");
        }
        EXPECT_EQ(found.size(), expected.size());
        // An equal map means no value was lost, altered or added.
        EXPECT_TRUE(found == expected);
    }
}

// Killed at random points of its writes, a writer leaves a store that reads, holding the value
// it last wrote whole or the one it was writing; the others never change.
TYPED_TEST(RegistryContract, AWriterKilledMidWriteLeavesAStoreThatReads)
{
    this->create(productKey)->writeString(u"Emplacement", u"kept");
    const std::string progressFile = (root() / "progress.txt").string();
    // The number of the write going on (the helper numbers each before starting it); 0 before
    // the first.
    const auto lastWrite = [&] {
        // Keeps the last number in the file, or 0 when the file is missing or empty.
        int writing = 0;
        std::istringstream progress(readFile(progressFile));
        for (int k = 0; progress >> k;)
            writing = k;
        return writing;
    };
    // A fixed seed gives the same targets and delays in every run.
    std::mt19937 random(12345);
    int roundsPastTheFirstWrite = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(progressFile);
        const int pid = startProcess({ helperProgram(), "write-forever", progressFile });
        ASSERT_GT(pid, 0);
        // Killed at a random point of its first, second or third write, counted in writes so
        // that a slow machine moves the points, not the cases.
        const int target = 1 + static_cast<int>(random() % 3);
        // Waits up to 2000 × 5 ms = 10 s for the helper to start the target write.
        for (int wait = 0; wait < 2000 && lastWrite() < target; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Then up to 20 ms more, so the kill falls somewhere inside the write.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        killProcess(pid);
        EXPECT_EQ(waitProcess(pid), killedStatus);
        // About two rounds in three have a target of 2 or 3, so the count passes 50 with this
        // seed.
        if (target >= 2)
            ++roundsPastTheFirstWrite;

        auto key = this->registry().openKey(productKey, KeyAccess::ReadOnly);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->readString(u"Emplacement"), u"kept");
        const int writing = lastWrite();
        // Fails here if the helper never reached the target within the wait.
        ASSERT_GE(writing, target);
        auto large = this->registry().openKey(u"SOFTWARE\\VEXCD\\Concurrent", KeyAccess::ReadOnly);
        const std::optional<std::u16string> value
            = large ? large->readString(u"Large") : std::nullopt;
        if (!value) {
            // Killed before its first write ended; the value of the round before was deleted.
            EXPECT_LE(writing, 1);
        } else {
            // The text is "k:" followed by 65536 copies of the letter 'a' + k % 26; for k = 3 that
            // is "3:" and 65536 'd'.
            const std::size_t colon = value->find(u':');
            ASSERT_NE(colon, std::u16string::npos);
            const int k = std::stoi(std::string(value->begin(), value->begin() + colon));
            // The value is either the write the helper was doing or the one it had finished
            // before.
            EXPECT_TRUE(k == writing || k == writing - 1) << k << " while writing " << writing;
            EXPECT_EQ(value->size() - colon - 1, 64u * 1024u);
            EXPECT_EQ(std::count(value->begin() + colon + 1, value->end(), char16_t(u'a' + k % 26)),
                static_cast<std::ptrdiff_t>(64 * 1024));
        }
        if (large)
            this->registry().deleteKey(u"SOFTWARE\\VEXCD\\Concurrent");
    }
    // Most rounds find a whole value to check (a store without one there fails above).
    EXPECT_GT(roundsPastTheFirstWrite, 50);
    // The next write sweeps the temporary files that the killed writers left.
    this->create(productKey)->writeString(u"After", u"yes");
    // A leftover temporary file keeps ".tmp-" in its name.
    for (const auto& entry : std::filesystem::directory_iterator(storeFile().parent_path()))
        EXPECT_FALSE(entry.path().filename().string().find(".tmp-") != std::string::npos)
            << entry.path();
}

// The same, killed at exact points of the write: once the new store is written but not yet
// flushed, once it is flushed but not yet put in place. strace delivers the SIGKILL.
TYPED_TEST(RegistryContract, AWriterKilledAtEachStepOfItsWriteLeavesTheFormerStore)
{
    if (!TypeParam::registryIsAFile)
        GTEST_SKIP() << "the system writes each value whole: there are no steps of ours to stop";
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    // The writer's syscalls: fsync #1 and rename #1 put the created key in place (fsync #2 is
    // the folder's); fsync #3 and rename #2 belong to the value's write.
    for (const char* killPoint : { "fsync:signal=KILL:when=3", "rename:signal=KILL:when=2" }) {
        SCOPED_TRACE(killPoint);
        // Starting without a store fixes the count of syscalls: the created key's write comes
        // first, then the value's.
        std::filesystem::remove(storeFile());
        const std::string log = (root() / "strace.txt").string();
        // -f follows child processes, and only fsync and rename are traced. The injection kills
        // the writer at the given call, and the output goes to the log.
        const int status
            = runCapturing({ "/usr/bin/strace", "-f", "-qq", "-e", "trace=fsync,rename", "-e",
                               std::string("inject=") + killPoint, helperProgram(), "write-once" },
                log);
        // A run not killed whose log mentions PTRACE means tracing is not allowed here, so the
        // test is skipped.
        if (status != killedStatus && readFile(log).find("PTRACE") != std::string::npos)
            GTEST_SKIP() << "this system does not allow ptrace: " << readFile(log);
        ASSERT_EQ(status, killedStatus) << readFile(log);

        auto key = this->registry().openKey(u"SOFTWARE\\VEXCD\\Concurrent", KeyAccess::ReadOnly);
        // The key from the first, finished write is there, but not the killed write's value.
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->readString(u"Large"), std::nullopt);
        key = this->registry().openKey(u"SOFTWARE\\VEXCD\\Concurrent", KeyAccess::FullAccess);
        // A new write after the killed one still succeeds.
        key->writeString(u"Large", u"written");
        EXPECT_EQ(key->readString(u"Large"), u"written");
    }
}

} // namespace
} // namespace vex::test
