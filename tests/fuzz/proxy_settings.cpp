// The proxy settings file "wssntconfig.ini": read as found, then one key written over it, and
// the cipher's hexadecimal text decoded whatever it holds.
#include "common/ProxySettings.h"
#include "common/SimpleCrypt.h"
#include "fuzz_support.h"

namespace {

using namespace vex;
using common::TSimpleCrypt;

// One input byte, taken modulo five, picks which of these keys is written and then deleted; the
// other four are read before and after each change to show they stay as they were.
const QString keys[] = { QString::fromUtf16(common::kCleProxyServeur),
    QString::fromUtf16(common::kCleProxyPort), QString::fromUtf16(common::kCleProxyUserName),
    QString::fromUtf16(common::kCleProxyPassword), QString::fromUtf16(common::kCleProxyActive) };

// The cipher works on the low byte of each character, and a byte 0xFF reads back as 0.
bool survivesCipher(const QString& text)
{
    // A unit above 0xFE makes the round trip uncertain, so the callers skip their equality checks
    // for such a text but still run the cipher on it.
    for (QChar c : text)
        if (c.unicode() > 0xFE)
            return false;
    return true;
}

// A file that cannot be opened reads as an empty array, so two reads of a missing file still
// compare equal.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sizes are checked on every input. Equality is checked only where survivesCipher holds. Hex
// decoding uses integer division: five digits give two bytes. Encryption gives one byte per
// character, so four characters show as eight hex digits.
void checkCipher(const QString& text)
{
    common::TabByte bytes;
    TSimpleCrypt::HexToTab(text, bytes);
    fuzz::check(bytes.size() == text.size() / 2, "two hexadecimal digits make one byte");

    TSimpleCrypt cipher;
    cipher.Crypter(text);
    const QString hex = cipher.ResultAsHex();
    fuzz::check(hex.size() == 2 * text.size(), "one byte makes two hexadecimal digits");
    // The hex output goes back to bytes and is decrypted by the same object, so the result read
    // next is the decrypted text.
    TSimpleCrypt::HexToTab(hex, bytes);
    cipher.Decrypter(bytes);
    if (survivesCipher(text))
        fuzz::check(cipher.ResultAsString() == text, "the cipher gives the text back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is consumed in this order: one byte, one part, then the rest. The value is read as
    // Latin-1, so each byte becomes one character no higher than 0xFF, and only a 0xFF byte fails
    // survivesCipher.
    fuzz::Input input(data, size);
    const QString& key = keys[input.byte() % std::size(keys)];
    const QString value = QString::fromLatin1(input.part());
    const QByteArray file = input.rest();

    checkCipher(value);

    const common::ProxySettingsPlace place { fuzz::scratchFolder(), platform::current(), {} };
    // The fuzz bytes replace the settings file before any read, so every call below starts from
    // arbitrary content.
    fuzz::writeFile(common::FichierConfigProxy(place), file);
    try {
        common::TProxyData proxy;
        common::GetProxyConfiguration(proxy, place);

        // The other keys are captured before the first write, giving the later comparisons their
        // reference values.
        QString others[std::size(keys)];
        for (std::size_t i = 0; i < std::size(keys); ++i)
            others[i] = common::ReadDataFromConfig(keys[i], place);
        common::WriteCryptedDataToConfig(key, value, place);
        if (survivesCipher(value))
            fuzz::check(common::ReadCryptedDataFromConfig(key, place) == value,
                "a written value reads back");
        for (std::size_t i = 0; i < std::size(keys); ++i)
            if (keys[i] != key)
                fuzz::check(common::ReadDataFromConfig(keys[i], place) == others[i],
                    "writing one key leaves the others");

        // This snapshot is taken after the first write, so a second write of the same value must
        // leave the bytes identical.
        const QByteArray written = readFile(common::FichierConfigProxy(place));
        common::WriteCryptedDataToConfig(key, value, place);
        fuzz::check(readFile(common::FichierConfigProxy(place)) == written,
            "writing the same value again changes nothing");
        common::DeleteDataFromConfig(key, place);
        fuzz::check(common::ReadDataFromConfig(key, place).isEmpty(), "a removed key is gone");
        for (std::size_t i = 0; i < std::size(keys); ++i)
            if (keys[i] != key)
                fuzz::check(common::ReadDataFromConfig(keys[i], place) == others[i],
                    "removing one key leaves the others");
    } catch (const common::EIniFileException&) {
        // A file the settings cannot be read from or written to is reported, not a crash.
    }
    return 0;
}
