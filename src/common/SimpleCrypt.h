// The small reversible cipher of the settings file: an additive autokey over the low bytes of
// a text, stored as upper-case hexadecimal.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace vex::common {

using TabByte = QByteArray;

class TSimpleCrypt : public QObject {
    Q_OBJECT
    Q_PROPERTY(int DecalageInitial READ DecalageInitial WRITE SetDecalageInitial)
    Q_PROPERTY(QByteArray Resultat READ Resultat WRITE SetResultat)

public:
    // The initial shift every reader and writer of "wssntconfig.ini" shares.
    static constexpr qint32 DecalageInitialDefaut = 0xA7;

    explicit TSimpleCrypt(QObject* Owner = nullptr);
    TSimpleCrypt(QObject* Owner, qint32 vDefaut);

    void Crypter(const QString& aString);
    void Decrypter(const TabByte& chaine);
    // The low 8 bits of each character are the cipher bytes.
    void Decrypter(const QString& chaine);

    // Hexadecimal text to bytes; characters that are not hexadecimal digits count as 0 and a
    // trailing single digit is dropped, so no input fails. Leaves the result untouched.
    static void HexToTab(const QString& s, TabByte& result);

    QString ResultAsHex() const;
    QString ResultAsString() const;

    // 8-bit addition with end-around carry (and borrow for a negative shift).
    static quint8 Decaler(quint8 b, int shift);

    int DecalageInitial() const { return FInitial; }
    void SetDecalageInitial(int value) { FInitial = value; }
    const TabByte& Resultat() const { return buffer; }
    void SetResultat(const TabByte& value) { buffer = value; }

private:
    TabByte buffer;
    qint32 FInitial;
};

} // namespace vex::common
