/*
 * Reads the first line of the descriptor, cuts it into ";"-separated fields and checks them. The
 * strict reader fills a ProductIdentity field by field and throws DescriptorError at the first bad
 * field. The lenient reader keeps only the code and a version that is safe to use in a file name.
 */
#include "common/product_descriptor.h"

#include "common/ansi_text.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace vex::common {

namespace {

// Reads the first line; nullopt when the file cannot be opened.
std::optional<QString> firstLineOf(const QString& folder, QString* openError = nullptr)
{
    QFile file(QDir(folder).filePath(QString::fromUtf16(kDescriptorFileName)));
    // The open error is built only when a caller asks for it, so the lenient reader gets nullopt
    // without a message.
    if (!file.open(QIODevice::ReadOnly)) {
        if (openError != nullptr)
            *openError = file.exists() ? u"Impossible d'ouvrir le fichier %1"_s.arg(file.fileName())
                                       : u"Fichier introuvable : %1"_s.arg(file.fileName());
        return std::nullopt;
    }
    // Reads only the first line, and only up to a bounded length. A UTF-8 byte order mark is
    // removed so that it does not stick to the code field.
    QByteArray bytes = file.readLine(64 * 1024);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return decodeAnsi(bytes);
}

// An empty or non-numeric field such as "" or "1a" sets ok to false, so it raises instead of
// reading as 0.
int toInteger(const QString& field)
{
    bool ok = false;
    int value = field.toInt(&ok);
    if (!ok)
        throw DescriptorError(u"'%1' n'est pas une valeur entière correcte"_s.arg(field));
    return value;
}

// Accepts ASCII letters and digits only, so accented letters are refused. An empty code is refused
// too.
bool isLettersAndDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

} // namespace

DescriptorError::DescriptorError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , reason_(reason)
{ }

QString DescriptorError::message() const
{
    return u"Impossible de lire les informations dans le fichier \"_logver.lic\" :\n"_s + reason_;
}

// Walks the fields one ";" at a time. For "12;3;14.0;abc;Nom;" with index 3 it returns "14.0". For
// "12;3" with index 2 there is no closing ";", so it returns empty.
QString descriptorField(const QString& firstLine, int index)
{
    qsizetype start = 0;
    for (int field = 1;; ++field) {
        qsizetype end = firstLine.indexOf(u';', start);
        if (end < 0)
            return {};
        if (field == index)
            return firstLine.mid(start, end - start);
        start = end + 1;
    }
}

// Empty text passes this check, so an empty version is rejected later by the dot test instead.
bool isSafeFileNamePart(const QString& text)
{
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    for (QChar c : text)
        if (c.unicode() < 32 || forbidden.contains(c))
            return false;
    return !text.contains(u".."_s);
}

void readDescriptorStrict(const QString& folder, ProductIdentity& identity)
{
    QString openError;
    std::optional<QString> line = firstLineOf(folder, &openError);
    if (!line)
        throw DescriptorError(openError);
    if (line->isEmpty())
        throw DescriptorError(u"Le fichier est vide"_s);

    // The code and internal version are stored before the version is checked, so after a throw
    // they keep what was read.
    identity.code = toInteger(descriptorField(*line, 1));
    identity.versionInterne = toInteger(descriptorField(*line, 2));

    // The version label is kept even when it holds no number before a ".": the start-up goes
    // on with what was read before it ends on the error.
    QString version = descriptorField(*line, 3);
    if (!isSafeFileNamePart(version))
        throw DescriptorError(u"Version « %1 » incorrecte"_s.arg(version));
    identity.version = version;
    qsizetype dot = version.indexOf(u'.');
    if (dot < 0)
        throw DescriptorError(u"Version « %1 » sans point"_s.arg(version));
    // "14.0" gives 14. ".5" gives an empty left part, and toInteger raises.
    identity.versionMajeure = toInteger(version.left(dot));

    // The short code becomes part of the package file names.
    QString codeCourt = descriptorField(*line, 4);
    if (!isLettersAndDigits(codeCourt))
        throw DescriptorError(
            u"Code produit « %1 » incorrect : lettres et chiffres uniquement"_s.arg(codeCourt));
    identity.codeCourt = codeCourt;
    identity.nom = descriptorField(*line, 5);
}

std::optional<DescriptorLine> readDescriptorLenient(const QString& folder)
{
    std::optional<QString> line = firstLineOf(folder);
    if (!line)
        return std::nullopt;
    // Only fields 1 and 3 are read. Neither is checked for being a number.
    DescriptorLine read { descriptorField(*line, 1), descriptorField(*line, 3) };
    if (!isSafeFileNamePart(read.version))
        read.version.clear();
    return read;
}

} // namespace vex::common
