// The product descriptor "_logver.lic" as both readers take it: the download centre's strict
// one and the lenient one of `install` and `client`, on the same file.
#include "common/product_descriptor.h"

#include "fuzz_support.h"

namespace {

using namespace vex;

bool lettersAndDigits(const QString& text)
{
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return !text.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = fuzz::scratchFolder();
    fuzz::writeFile(folder + QString::fromUtf16(common::kDescriptorFileName),
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    common::ProductIdentity identity;
    bool strictRead = true;
    try {
        common::readDescriptorStrict(folder, identity);
    } catch (const common::DescriptorError& error) {
        strictRead = false;
        fuzz::check(!error.message().isEmpty(), "a refusal names its reason");
    }
    // Whatever the outcome, what was kept may become part of a file name.
    fuzz::check(common::isSafeFileNamePart(identity.version), "strict: the version is safe");
    fuzz::check(
        lettersAndDigits(identity.codeCourt), "strict: the short code is letters and digits");

    const std::optional<common::DescriptorLine> line = common::readDescriptorLenient(folder);
    fuzz::check(line.has_value(), "lenient: an existing file opens");
    fuzz::check(common::isSafeFileNamePart(line->version), "lenient: the version is safe");
    if (strictRead) {
        fuzz::check(line->version == identity.version, "both readers read the same version");
        fuzz::check(line->code.toInt() == identity.code, "both readers read the same code");
    }
    return 0;
}
