/*
 * Enciphers and deciphers text for the settings file byte by byte. Each character is cut to its
 * low byte, then shifted by an amount taken from the previous cipher byte, so characters above
 * U+00FF do not come back as they were. `Crypter` and `Decrypter` leave their output in `buffer`,
 * which the `ResultAs` methods then read as hexadecimal or as Latin-1 characters. Both directions
 * must use the same initial shift.
 */
#include "common/SimpleCrypt.h"

using namespace Qt::StringLiterals;

namespace vex::common {

namespace {

quint8 octetBas(char16_t c)
{
    return static_cast<quint8>(c & 0xFFu);
}

int valeurHex(char16_t c)
{
    const quint8 b = octetBas(c);
    if (b >= '0' && b <= '9')
        return b - 48;
    // 'a'..'f' give 10..15; upper case was lowered by `HexToTab` beforehand.
    if (b >= 'a' && b <= 'z')
        return b - 87;
    return 0;
}

} // namespace

TSimpleCrypt::TSimpleCrypt(QObject* Owner)
    : TSimpleCrypt(Owner, DecalageInitialDefaut)
{ }

TSimpleCrypt::TSimpleCrypt(QObject* Owner, qint32 vDefaut)
    : QObject(Owner)
    , FInitial(vDefaut)
{ }

quint8 TSimpleCrypt::Decaler(quint8 b, int shift)
{
    // Wraps by 255, not 256: 250 + 10 gives 5 and 3 − 5 gives 253, and undoing a shift gives the
    // byte back (5 − 10 gives 250).
    int v = b + shift;
    if (v > 255)
        v -= 255;
    else if (v < 0)
        v += 255;
    return static_cast<quint8>(v);
}

void TSimpleCrypt::Crypter(const QString& aString)
{
    const qsizetype n = aString.size();
    buffer = TabByte(n, '\0');
    int k = FInitial & 0xFF;
    for (qsizetype i = 0; i < n; ++i) {
        // The first byte is shifted by the whole initial value and each later one by the low 4
        // bits of the cipher byte before it. With an initial value of 2, "AB" (65, 66) becomes 67,
        // then 66 + (67 & 15 = 3) = 69.
        const int shift = i == 0 ? k : (k & 15);
        const quint8 c = Decaler(octetBas(aString.at(i).unicode()), shift);
        buffer[i] = static_cast<char>(c);
        k = c;
    }
}

void TSimpleCrypt::Decrypter(const TabByte& chaine)
{
    const qsizetype n = chaine.size();
    TabByte resultat(n, '\0');
    int k = FInitial & 0xFF;
    for (qsizetype i = 0; i < n; ++i) {
        const int shift = i == 0 ? k : (k & 15);
        const auto octet = static_cast<quint8>(chaine.at(i));
        resultat[i] = static_cast<char>(Decaler(octet, -shift));
        // The key is the cipher byte read, not the deciphered one, so this mirrors `Crypter`: 67 −
        // 2 gives 65, then 69 − 3 gives 66.
        k = octet;
    }
    buffer = resultat;
}

void TSimpleCrypt::Decrypter(const QString& chaine)
{
    TabByte octets(chaine.size(), '\0');
    for (qsizetype i = 0; i < chaine.size(); ++i)
        octets[i] = static_cast<char>(octetBas(chaine.at(i).unicode()));
    Decrypter(octets);
}

void TSimpleCrypt::HexToTab(const QString& s, TabByte& result)
{
    QString minuscule = s;
    for (QChar& c : minuscule)
        if (c >= u'A' && c <= u'Z')
            c = QChar(static_cast<char16_t>(c.unicode() + 32));
    const qsizetype n = minuscule.size() / 2;
    result = TabByte(n, '\0');
    for (qsizetype j = 0; j < n; ++j) {
        // Each pair of digits makes one byte, with the first digit in the high nibble: "4A" gives
        // 0x4A.
        const int haut = (valeurHex(minuscule.at(2 * j).unicode()) << 4) & 0xFF;
        result[j] = static_cast<char>(haut | valeurHex(minuscule.at(2 * j + 1).unicode()));
    }
}

QString TSimpleCrypt::ResultAsHex() const
{
    // Upper-case digits, as the settings file stores them.
    return QString::fromLatin1(buffer.toHex().toUpper());
}

QString TSimpleCrypt::ResultAsString() const
{
    QString texte;
    texte.reserve(buffer.size());
    for (const char octet : buffer)
        texte.append(QChar(static_cast<char16_t>(static_cast<quint8>(octet))));
    return texte;
}

} // namespace vex::common
