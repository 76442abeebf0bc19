// The registry store's text: what reads must write back unchanged, and a key or value that the
// store accepts must come back from its text as it went in.
#include "platform/reg_document.h"

#include "fuzz_support.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace {

using namespace vex;
using platform::RegDocument;

// A text that parse refuses with PlatformError becomes an empty optional instead of an exception,
// so callers only have to test has_value.
std::optional<RegDocument> parsed(std::string_view text)
{
    try {
        return RegDocument::parse(text, "fuzz");
    } catch (const platform::PlatformError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const QByteArray keyPath = input.part();
    const QByteArray valueName = input.part();
    const QByteArray valueText = input.part();
    const QByteArray store = input.rest();

    // Only a store that parses is written back and read again. One that does not parse is replaced
    // by an empty document, so the key and value steps below still run.
    std::optional<RegDocument> document = parsed(store.toStdString());
    if (document) {
        const std::string written = document->serialise();
        const std::optional<RegDocument> again = parsed(written);
        fuzz::check(again.has_value(), "a store written back reads");
        // The second write is compared with the first written text, not with the input bytes, so
        // only the written form has to be stable.
        fuzz::check(again->serialise() == written, "a store written back reads the same");
    } else {
        document = RegDocument();
    }

    const auto path = platform::fromUtf8(keyPath.toStdString());
    const auto name = platform::fromUtf8(valueName.toStdString());
    const auto text = platform::fromUtf8(valueText.toStdString());
    // If any of the three parts is not valid UTF-8, the run ends here with nothing checked.
    if (!path || !name || !text)
        return 0;
    std::vector<std::u16string> components;
    // A path refused by splitKeyPath or a name refused by checkValueName also ends the run; only
    // accepted ones are required to come back.
    try {
        components = platform::splitKeyPath(*path);
        platform::checkValueName(*name);
    } catch (const platform::PlatformError&) {
        return 0;
    }
    // ensure makes any missing keys along the components, after which find must return a non-null
    // key.
    document->ensure(components);
    platform::RegKeyData* key = document->find(components);
    fuzz::check(key != nullptr, "an ensured key is found");
    RegDocument::setValue(*key, *name, *text);

    // The document now holding the new value is written and parsed again. The key must be found,
    // and its value text must equal the decoded input.
    const std::optional<RegDocument> reread = parsed(document->serialise());
    fuzz::check(reread.has_value(), "a store with an accepted key and value reads");
    const platform::RegKeyData* found = reread->find(components);
    fuzz::check(found != nullptr, "the key is read back");
    const platform::RegValue* value = RegDocument::findValue(*found, *name);
    fuzz::check(value != nullptr && value->text == *text, "the value is read back unchanged");
    return 0;
}
