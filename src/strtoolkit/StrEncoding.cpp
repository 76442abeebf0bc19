#include "strtoolkit/StrEncoding.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

using namespace Qt::StringLiterals;

namespace strtoolkit::detail {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones keep their C1 code.
constexpr std::array<char16_t, 32> Cp1252High
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

QString DecodeCp1252(QByteArrayView ABytes)
{
    QString Result(ABytes.size(), Qt::Uninitialized);
    QChar* Out = Result.data();
    for (const char C : ABytes) {
        const auto B = static_cast<unsigned char>(C);
        *Out++ = (B >= 0x80 && B < 0xA0) ? QChar(Cp1252High[B - 0x80])
                                         : QChar(static_cast<char16_t>(B));
    }
    return Result;
}

QString DecodeAnsi(QByteArrayView ABytes)
{
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString Text = Utf8.decode(ABytes);
    return Utf8.hasError() ? DecodeCp1252(ABytes) : Text;
}

QString DecodeWith(QByteArrayView ABytes, QStringConverter::Encoding AnEncoding)
{
    QStringDecoder Decoder(AnEncoding, QStringDecoder::Flag::Stateless);
    return Decoder.decode(ABytes);
}

} // namespace

QString DecodeBytes(const QByteArray& ABytes, std::optional<TEncoding> AEncoding)
{
    const QByteArrayView View(ABytes);
    const bool Utf8Bom = View.startsWith("\xEF\xBB\xBF");
    const bool LeBom = View.startsWith("\xFF\xFE");
    const bool BeBom = View.startsWith("\xFE\xFF");
    if (!AEncoding) {
        if (Utf8Bom)
            return DecodeWith(View.sliced(3), QStringConverter::Utf8);
        if (LeBom)
            return DecodeWith(View.sliced(2), QStringConverter::Utf16LE);
        if (BeBom)
            return DecodeWith(View.sliced(2), QStringConverter::Utf16BE);
        return DecodeAnsi(View);
    }
    switch (*AEncoding) {
    case TEncoding::Utf8:
        return DecodeWith(Utf8Bom ? View.sliced(3) : View, QStringConverter::Utf8);
    case TEncoding::Unicode:
        return DecodeWith(LeBom ? View.sliced(2) : View, QStringConverter::Utf16LE);
    case TEncoding::BigEndianUnicode:
        return DecodeWith(BeBom ? View.sliced(2) : View, QStringConverter::Utf16BE);
    case TEncoding::Ascii: {
        QString Text = QString::fromLatin1(View);
        for (QChar& C : Text)
            if (C.unicode() > 0x7F)
                C = u'?';
        return Text;
    }
    case TEncoding::Ansi: break;
    }
    return DecodeAnsi(View);
}

QByteArray EncodeText(const QString& AText, TEncoding AnEncoding)
{
    switch (AnEncoding) {
    case TEncoding::Unicode: return Utf16LE(AText);
    case TEncoding::BigEndianUnicode: {
        QStringEncoder Encoder(QStringConverter::Utf16BE);
        return Encoder.encode(AText);
    }
    case TEncoding::Ascii: {
        QByteArray Bytes(AText.size(), Qt::Uninitialized);
        for (qsizetype I = 0; I < AText.size(); ++I) {
            const char16_t C = AText.at(I).unicode();
            Bytes[I] = C < 0x80 ? static_cast<char>(C) : '?';
        }
        return Bytes;
    }
    case TEncoding::Ansi:
    case TEncoding::Utf8: break;
    }
    return AText.toUtf8();
}

QByteArray Utf16LE(const QString& AText)
{
    QStringEncoder Encoder(QStringConverter::Utf16LE);
    return Encoder.encode(AText);
}

QByteArray ReadAll(QIODevice& AStream)
{
    if (!AStream.isOpen() && !AStream.open(QIODevice::ReadOnly))
        throw EStrUtil(u"Lecture du flux impossible : %1"_s.arg(AStream.errorString()));
    return AStream.readAll();
}

QByteArray ReadFile(const QString& AFileName)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        RaiseFileError(AFileName, File.errorString());
    return File.readAll();
}

void RaiseFileError(const QString& AFileName, const QString& AReason)
{
    throw EStrUtil(u"Impossible d'ouvrir le fichier %1 : %2"_s.arg(AFileName, AReason));
}

} // namespace strtoolkit::detail
