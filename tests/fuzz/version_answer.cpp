// The version service's answer as the download centre reads it, under each kind of query key
// (the two that may move the product to its next edition among them).
#include "fuzz_support.h"
#include "platform/platform.h"
#include "vexinstall/download_centre.h"

namespace {

using namespace vex;
using namespace Qt::StringLiterals;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    static const QString keys[] = { u"0308"_s, u"0408"_s, u"0101"_s, u"1501"_s, u"0712"_s };
    static const int codes[] = { 3, 4, 1, 15, 7 };
    const std::size_t which = input.byte() % std::size(keys);
    const bool twice = (input.byte() & 1) != 0;
    const QByteArray answer = input.rest();

    vexinstall::DownloadCentre centre(
        fuzz::scratchFolder(), vexinstall::Settings(), platform::current());
    centre._nCodeProduitInt = codes[which];
    centre._strCodeProduitTexte = keys[which].left(2);
    centre._strNomLogiciel = u"Chronalis"_s;
    for (int round = 0; round < (twice ? 2 : 1); ++round) {
        const int result = centre.LireReponseVersion(keys[which], answer);
        fuzz::check(result >= 1 && result <= 3, "the answer reads as 1, 2 or 3");
    }
    // Only the edition's own package may be asked for, whatever the answer says.
    fuzz::check(centre.FFichierDL.isEmpty()
            || centre.FFichierDL == u"inst"_s + keys[which].left(2) + u"14.exe"_s,
        "the package name comes from the product, not the answer");
    fuzz::check(!centre._strNomLogiciel.endsWith(u" 2009 2009"_s), "the year is added once");
    return 0;
}
