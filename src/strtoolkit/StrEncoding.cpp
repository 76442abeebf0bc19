/*
 * Converts between raw bytes and QString for the toolkit's files and streams. DecodeBytes chooses
 * a decoder from an explicit encoding or a leading byte-order mark, else the platform's ANSI code
 * page, and EncodeText goes the other way. ReadAll and ReadFile fetch raw bytes and turn failures
 * into EStrUtil. No state is shared; each call builds its own decoder or encoder.
 */
#include "strtoolkit/StrEncoding.h"

#include "platform/platform.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace strtoolkit::detail {
namespace {

// The system's ANSI code page, as the platform reads it.
QString DecodeAnsi(QByteArrayView ABytes)
{
    return QString::fromStdU16String(vex::platform::current().decodeAnsi(
        std::string_view(ABytes.data(), static_cast<std::size_t>(ABytes.size()))));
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
    // With no encoding given, the leading bytes choose the decoder and the mark is dropped, e.g.
    // FF FE 41 00 decodes as UTF-16 LE to "A"; without any of the three marks, the ANSI code page
    // decodes.
    if (!AEncoding) {
        if (Utf8Bom)
            return DecodeWith(View.sliced(3), QStringConverter::Utf8);
        if (LeBom)
            return DecodeWith(View.sliced(2), QStringConverter::Utf16LE);
        if (BeBom)
            return DecodeWith(View.sliced(2), QStringConverter::Utf16BE);
        return DecodeAnsi(View);
    }
    // An explicit encoding wins over any mark: only that encoding's own mark is skipped, so a
    // UTF-16 mark read as Utf8 stays in the bytes decoded.
    switch (*AEncoding) {
    case TEncoding::Utf8:
        return DecodeWith(Utf8Bom ? View.sliced(3) : View, QStringConverter::Utf8);
    case TEncoding::Unicode:
        return DecodeWith(LeBom ? View.sliced(2) : View, QStringConverter::Utf16LE);
    case TEncoding::BigEndianUnicode:
        return DecodeWith(BeBom ? View.sliced(2) : View, QStringConverter::Utf16BE);
    // Latin-1 gives each byte one character of the same value, so every byte above 0x7F ends up as
    // '?'.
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
    // An open device is read from where it stands; a closed one is opened read-only, and failure
    // throws EStrUtil.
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
