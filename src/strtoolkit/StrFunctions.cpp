/*
 * Small free helpers: factories for the toolkit's string, list and dictionary objects, a
 * regular-expression escaper and an accent stripper. The accent table is built once, on first use,
 * and read by every later call.
 */
#include "strtoolkit/uStrUtil.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace strtoolkit {

IString MakeString(const QString& AText)
{
    IString Result = TString::Create(AText);
    Result->FUseCRE = true;
    return Result;
}

IStringList MakeStringList(bool AUsesDictionary)
{
    return T_StringList::Create(AUsesDictionary);
}

IStringDictionary MakeStringDictionary()
{
    return TStringDictionary::Create();
}

QString EscapeRegExprChars(const QString& AText)
{
    static const QString Special = u"$()*+-.?[\\]^{}"_s;
    QString Result;
    // Room for the worst case, where every character is special: "a.b" becomes "a\.b".
    Result.reserve(AText.size() * 2);
    for (const QChar C : AText) {
        if (Special.contains(C))
            Result += u'\\';
        Result += C;
    }
    return Result;
}

QString StripAccents(const QString& AText)
{
    // Letters with a plain base letter only; Æ, Ñ, Ð, Þ, ß, × and ÷ keep their form.
    static const QHash<char16_t, char16_t> Table = [] {
        QHash<char16_t, char16_t> T;
        const auto Map = [&T](const QString& AFrom, char16_t ATo) {
            for (const QChar C : AFrom)
                T.insert(C.unicode(), ATo);
        };
        Map(u"ÀÁÂÃÄÅ"_s, u'A');
        Map(u"Ç"_s, u'C');
        Map(u"ÈÉÊË"_s, u'E');
        Map(u"ÌÍÎÏ"_s, u'I');
        Map(u"ÒÓÔÕÖØ"_s, u'O');
        Map(u"ÙÚÛÜ"_s, u'U');
        Map(u"ÝŸ"_s, u'Y');
        Map(u"àáâãäå"_s, u'a');
        Map(u"ç"_s, u'c');
        Map(u"èéêë"_s, u'e');
        Map(u"ìíîï"_s, u'i');
        Map(u"òóôõöø"_s, u'o');
        Map(u"ùúûü"_s, u'u');
        Map(u"ýÿ"_s, u'y');
        return T;
    }();
    // Each code unit is replaced one for one, so the length never changes: "Ça" becomes "Ca".
    QString Result = AText;
    for (QChar& C : Result)
        if (const auto Found = Table.constFind(C.unicode()); Found != Table.cend())
            C = QChar(*Found);
    return Result;
}

} // namespace strtoolkit
