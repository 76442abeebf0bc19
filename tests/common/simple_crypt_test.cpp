// The settings cipher.
#include "common/SimpleCrypt.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vex::common::TabByte;
using vex::common::TSimpleCrypt;

namespace {

// Runs the whole cycle a stored value goes through: encrypt, write as hex, parse the hex back into
// bytes, decrypt, read the text again. `initial` picks the starting shift, so passing 0 shows what
// the default shift changes.
QString allerRetour(const QString& plain, int initial = TSimpleCrypt::DecalageInitialDefaut)
{
    TSimpleCrypt chiffre(nullptr, initial);
    chiffre.Crypter(plain);
    TabByte octets;
    TSimpleCrypt::HexToTab(chiffre.ResultAsHex(), octets);
    chiffre.Decrypter(octets);
    return chiffre.ResultAsString();
}

// Encrypts with the default settings and returns the hex text, the form the expectations below
// pin.
QString hex(const QString& plain)
{
    TSimpleCrypt chiffre;
    chiffre.Crypter(plain);
    return chiffre.ResultAsHex();
}

} // namespace

TEST(TSimpleCrypt, DecalerAddsWithEndAroundCarry)
{
    const struct {
        int b, shift, expected;
    } cases[] = {
        { 10, 3, 13 },
        { 250, 10, 5 },
        { 255, 5, 5 },
        { 255, 0, 255 },
        { 0, 255, 255 },
        { 3, -5, 253 },
        { 0, -1, 254 },
        { 5, -5, 0 },
        { 255, -255, 0 },
    };
    // Traced from the table: 250 + 10 = 260 passes 255 and wraps to 5, while 3 - 5 = -2 wraps up
    // to 253; a sum of exactly 255 stays 255 and does not become 0.
    for (const auto& c : cases)
        EXPECT_EQ(TSimpleCrypt::Decaler(static_cast<quint8>(c.b), c.shift), c.expected)
            << c.b << " " << c.shift;
}

TEST(TSimpleCrypt, KeepsTheCipherOfStoredFiles)
{
    // Files written by earlier installations must still read back.
    EXPECT_EQ(hex(u"proxy.local"_s), u"187A79817A387473666773"_s);
    EXPECT_EQ(hex(u"TRUE"_s), u"FB5D6247"_s);
    // An empty text encrypts to an empty hex string.
    EXPECT_EQ(hex(QString()), QString());
}

TEST(TSimpleCrypt, TextsUpToU00FEComeBack)
{
    QString every;
    // Stops at U+00FE because U+00FF does not survive a non-zero shift, as the next test shows.
    for (char16_t c = 0; c <= 0xFE; ++c)
        every += QChar(c);
    const QString texts[]
        = { QString(), u"a"_s, u"proxy.académie-créteil.fr"_s, u"Mot de passe: ç@ù;=!"_s, every };
    for (const QString& text : texts) {
        EXPECT_EQ(allerRetour(text), text) << text.toStdString();
        // One byte per character, each written as two hex digits: the 25-character proxy name
        // gives 50 digits.
        EXPECT_EQ(hex(text).size(), 2 * text.size());
        // The hex digits come out in upper case only.
        EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]*$"_s).match(hex(text)).hasMatch());
    }
}

TEST(TSimpleCrypt, CharactersTheByteCannotHold)
{
    // U+00FF shifted by a non-zero amount comes back as U+0000.
    EXPECT_EQ(allerRetour(u"\u00FFa"_s), QString(QChar(0)) + u'a');
    // With a starting shift of 0 the same character comes back whole.
    EXPECT_EQ(allerRetour(u"\u00FF"_s, 0), u"\u00FF"_s);
    // Beyond U+00FF only the low byte is kept.
    EXPECT_EQ(allerRetour(u"\u0141\u20AC"_s), u"A\u00AC"_s);
}

TEST(TSimpleCrypt, ChangingTheLastCharacterChangesOnlyTheLastByte)
{
    // Only the final character differs and the hex prefixes stay equal, so no byte depends on the
    // characters that follow it.
    const QString a = hex(u"motdepasse1"_s);
    const QString b = hex(u"motdepasse2"_s);
    EXPECT_EQ(a.left(a.size() - 2), b.left(b.size() - 2));
    EXPECT_NE(a.right(2), b.right(2));
}

TEST(TSimpleCrypt, HexToTabNeverFails)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        { u"1a2B"_s, QByteArray("\x1A\x2B", 2) }, { u"1A2b"_s, QByteArray("\x1A\x2B", 2) },
        { u"1A2"_s, QByteArray("\x1A", 1) }, // trailing digit dropped
        { u"F"_s, QByteArray() }, { QString(), QByteArray() },
        { u"!!"_s, QByteArray("\x00", 1) }, // not digits: 0
        { u"zz"_s, QByteArray("\x33", 1) }, // letters past f: (35 << 4) & 255 | 35
        { u"0g"_s, QByteArray("\x10", 1) },
        { u"\u0161\u0131"_s, QByteArray("\xA1", 1) }, // low bytes 'a' and '1'
    };
    for (const auto& c : cases) {
        // Starts non-empty so each case also shows that HexToTab replaces the array's contents
        // rather than appending to them.
        TabByte octets("untouched");
        TSimpleCrypt::HexToTab(c.text, octets);
        EXPECT_EQ(octets, c.bytes) << c.text.toStdString();
    }

    // "ZZ!?1" parses to two bytes because the fifth character is dropped, and decrypting those two
    // bytes gives two characters.
    TSimpleCrypt chiffre;
    TabByte garbled;
    TSimpleCrypt::HexToTab(u"ZZ!?1"_s, garbled);
    chiffre.Decrypter(garbled);
    EXPECT_EQ(chiffre.ResultAsString().size(), 2);
}

TEST(TSimpleCrypt, DecrypterOfATextTakesItsLowBytes)
{
    TSimpleCrypt chiffre;
    chiffre.Crypter(u"hôte"_s);
    const TabByte octets = chiffre.Resultat();
    QString texte;
    for (const char b : octets)
        texte += QChar(static_cast<char16_t>(0x0100 | static_cast<quint8>(b)));
    chiffre.Decrypter(texte);
    EXPECT_EQ(chiffre.ResultAsString(), u"hôte"_s);
}
