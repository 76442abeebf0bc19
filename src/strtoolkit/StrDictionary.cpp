/*
 * Implements a dictionary from QString keys to shared string objects, whose values may be null. It
 * offers lookup, key and value lists, "%key%" substitution into a format, and loading from a field
 * set or an INI section. The modifying methods return Self(), so calls can be chained.
 */
#include "strtoolkit/StrEncoding.h"
#include "strtoolkit/uStrUtil.h"

#include <QFile>

#include <SimpleIni.h>

#include <list>

using namespace Qt::StringLiterals;

namespace strtoolkit {

IStringDictionary TStringDictionary::Create()
{
    return std::make_shared<TStringDictionary>(PrivateTag {});
}

const IString& TStringDictionary::GetItem(const QString& AKey) const
{
    const auto Found = FDic.constFind(AKey);
    if (Found == FDic.cend())
        throw EStrUtil(u"Clé introuvable dans le dictionnaire : %1"_s.arg(AKey));
    return *Found;
}

IStringDictionary TStringDictionary::SetItem(const QString& AKey, const IString& AValue)
{
    // Inserting an existing key replaces its value.
    FDic.insert(AKey, AValue);
    return Self();
}

bool TStringDictionary::TryGetValue(const QString& Key, IString& Value) const
{
    const auto Found = FDic.constFind(Key);
    // A miss also sets Value to null, so a stored null and a missing key differ only by the return
    // value.
    Value = Found == FDic.cend() ? nullptr : *Found;
    return Found != FDic.cend();
}

IStringDictionary TStringDictionary::Delete(const QString& Key)
{
    FDic.remove(Key);
    return Self();
}

IStringList TStringDictionary::GetKeys() const
{
    IStringList Result = MakeStringList();
    // GetValues walks the same unmodified container, so keys and values come out in matching
    // order.
    for (auto It = FDic.keyBegin(); It != FDic.keyEnd(); ++It)
        Result->Add(*It);
    return Result;
}

IStringList TStringDictionary::GetValues() const
{
    IStringList Result = MakeStringList();
    for (const IString& Value : FDic)
        Result->Add(Value);
    return Result;
}

IStringList TStringDictionary::AsList(const QString& AKeyValueSeparator) const
{
    IStringList Result = MakeStringList();
    for (auto It = FDic.cbegin(); It != FDic.cend(); ++It)
        Result->Add(
            It.key() + AKeyValueSeparator + (It.value() ? It.value()->GetVal() : QString()));
    return Result;
}

IString TStringDictionary::CollapseAsFormat(const QString& AFormat) const
{
    IString Result = MakeString(AFormat);
    const IStringParser Parser = Result->Parser(u"%\\w+%"_s, 0);
    IStringCursor Cursor;
    // At most GetCount() placeholders are replaced. For example, with one entry, "%a%%a%" has only
    // its first %a% substituted.
    for (qsizetype N = 0; N < GetCount() && Parser->MoveNext(Cursor); ++N) {
        const QString Match = Cursor->GetText();
        // The two percent signs are stripped: "%name%" gives the key name.
        const QString K = Match.mid(1, Match.size() - 2);
        IString Value;
        if (!TryGetValue(K, Value))
            throw EStrUtil(u"Aucune clé ne correspond à "_s + K + u" dans le dictionnaire."_s);
        // A key mapped to null is written as empty text.
        Cursor->SetText(Value ? Value->GetVal() : QString());
    }
    return Result;
}

IStringDictionary TStringDictionary::LoadFromFields(const TFieldSet& AFieldSet)
{
    // Loading from fields replaces the contents, while LoadFromINI adds to them and overwrites
    // matching keys.
    FDic.clear();
    for (const TField& Field : AFieldSet)
        FDic.insert(Field.Name, MakeString(Field.Value.toString()));
    return Self();
}

IStringDictionary TStringDictionary::LoadFromINI(
    const QString& IniFileName, const QString& SectionName)
{
    QFile File(IniFileName);
    if (!File.exists())
        return Self(); // like a missing section: nothing to read
    // The bytes are decoded by detection and then re-encoded as UTF-8, so SimpleIni in Unicode
    // mode always reads UTF-8.
    const QByteArray Utf8 = detail::DecodeBytes(detail::ReadFile(IniFileName), {}).toUtf8();
    CSimpleIniA Ini;
    Ini.SetUnicode(true);
    if (Ini.LoadData(Utf8.constData(), static_cast<size_t>(Utf8.size())) < 0)
        throw EStrUtil(u"Lecture du fichier %1 impossible."_s.arg(IniFileName));
    const QByteArray Section = SectionName.toUtf8();
    CSimpleIniA::TNamesDepend Keys;
    Ini.GetAllKeys(Section.constData(), Keys);
    // Sorting by load order inserts the keys in the order they appear in the file.
    Keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const CSimpleIniA::Entry& Entry : Keys) {
        // A key with no value reads as empty text.
        const char* Value = Ini.GetValue(Section.constData(), Entry.pItem, "");
        FDic.insert(QString::fromUtf8(Entry.pItem), MakeString(QString::fromUtf8(Value)));
    }
    return Self();
}

} // namespace strtoolkit
