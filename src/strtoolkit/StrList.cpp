#include "strtoolkit/StrEncoding.h"
#include "strtoolkit/uStrUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace strtoolkit {

namespace {

const QString ChunkIndexError = u"Index(s) demandé(s) en dehors des limites de la liste."_s;

QString Key(const QString& AText, bool ACaseSensitive)
{
    return ACaseSensitive ? AText : AText.toLower();
}

// Lines ended by CR LF, LF or CR; a final line end does not start an empty line.
QStringList SplitLines(const QString& AText)
{
    QStringList Lines;
    qsizetype Start = 0;
    const qsizetype Size = AText.size();
    for (qsizetype I = 0; I < Size; ++I) {
        const QChar C = AText.at(I);
        if (C != u'\r' && C != u'\n')
            continue;
        Lines.append(AText.mid(Start, I - Start));
        if (C == u'\r' && I + 1 < Size && AText.at(I + 1) == u'\n')
            ++I;
        Start = I + 1;
    }
    if (Start < Size)
        Lines.append(AText.mid(Start));
    return Lines;
}

} // namespace

IStringList T_StringList::Create(bool AUsesDictionary)
{
    return std::make_shared<T_StringList>(PrivateTag {}, AUsesDictionary);
}

// --- Item storage and index

void T_StringList::InsertItem(qsizetype AnIndex, IString AnItem)
{
    if (!AnItem)
        throw EStrUtil(u"Une liste de chaînes ne peut pas contenir d'élément vide (nil)."_s);
    if (FUseDic)
        ++FDic[AnItem->GetVal()];
    FItems.insert(FItems.begin() + AnIndex, std::move(AnItem));
}

void T_StringList::RemoveAt(qsizetype AnIndex)
{
    if (FUseDic) {
        const auto Found = FDic.find(FItems[AnIndex]->GetVal());
        if (Found != FDic.end() && --*Found <= 0)
            FDic.erase(Found);
    }
    FItems.erase(FItems.begin() + AnIndex);
}

void T_StringList::RemoveItems(const std::vector<bool>& ARemoved)
{
    std::vector<IString> Kept;
    Kept.reserve(FItems.size());
    for (size_t I = 0; I < FItems.size(); ++I)
        if (!ARemoved[I])
            Kept.push_back(std::move(FItems[I]));
    FItems = std::move(Kept);
    Reindex();
}

void T_StringList::ClearItems()
{
    FItems.clear();
    FDic.clear();
}

void T_StringList::Reindex()
{
    if (!FUseDic)
        return;
    FDic.clear();
    FDic.reserve(GetCount());
    for (const IString& Item : FItems)
        ++FDic[Item->GetVal()];
}

void T_StringList::CheckIndex(qsizetype AnIndex) const
{
    if (!HasIndex(AnIndex))
        throw EStrUtil(u"Index de liste hors limites (%1)."_s.arg(AnIndex));
}

// --- Access

const IString& T_StringList::GetItem(qsizetype Index) const
{
    CheckIndex(Index);
    return FItems[Index];
}

IStringList T_StringList::SetItem(qsizetype Index, const IString& AnItem)
{
    CheckIndex(Index);
    if (!AnItem)
        throw EStrUtil(u"Une liste de chaînes ne peut pas contenir d'élément vide (nil)."_s);
    RemoveAt(Index);
    InsertItem(Index, AnItem);
    return Self();
}

IStringList T_StringList::SetString(qsizetype Index, const QString& AStr)
{
    const IString Item = GetItem(Index);
    RemoveAt(Index);
    Item->SetVal(AStr);
    InsertItem(Index, Item);
    return Self();
}

QString T_StringList::GetStringDef(qsizetype Index, const QString& ADefault) const
{
    return HasIndex(Index) ? FItems[Index]->GetVal() : ADefault;
}

IString T_StringList::First() const
{
    return FItems.empty() ? nullptr : FItems.front();
}

IString T_StringList::Last() const
{
    return FItems.empty() ? nullptr : FItems.back();
}

QStringList T_StringList::GetAsArray() const
{
    QStringList Result;
    Result.reserve(GetCount());
    for (const IString& Item : FItems)
        Result.append(Item->GetVal());
    return Result;
}

QString T_StringList::ToString() const
{
    return GetAsArray().join(u';');
}

// --- Adding

qsizetype T_StringList::Add(const QString& AText)
{
    return Add(MakeString(AText));
}

qsizetype T_StringList::Add(const IString& AnItem)
{
    InsertItem(GetCount(), AnItem);
    return GetCount() - 1;
}

IStringList T_StringList::Add(const QStringList& ATexts)
{
    for (const QString& Text : ATexts)
        Add(Text);
    return Self();
}

IStringList T_StringList::AddRange(const IStringList& Values)
{
    if (!Values)
        return Self();
    const std::vector<IString> Items = Values->FItems; // Values may be this list
    for (const IString& Item : Items)
        Add(Item);
    return Self();
}

qsizetype T_StringList::AddIfNotExists(const QString& Value, bool ACaseSensitive)
{
    if (ACaseSensitive ? Contains(Value) : IContains(Value))
        return -1;
    return Add(Value);
}

qsizetype T_StringList::AddIfNotExists(const IString& Value, bool ACaseSensitive)
{
    if (!Value)
        return -1;
    if (ACaseSensitive ? Contains(Value->GetVal()) : IContains(Value->GetVal()))
        return -1;
    return Add(Value);
}

// --- Replacing the content

IStringList T_StringList::Assign(const IStringList& AList)
{
    return Assign(AList ? AList->GetAsArray() : QStringList());
}

IStringList T_StringList::Assign(const QStringList& ATexts)
{
    const QStringList Texts = ATexts; // may come from this list
    ClearItems();
    FItems.reserve(Texts.size());
    return Add(Texts);
}

IStringList T_StringList::ReindexAs(const std::vector<qsizetype>& AnArrayOfIndexes)
{
    QStringList Texts;
    Texts.reserve(static_cast<qsizetype>(AnArrayOfIndexes.size()));
    for (const qsizetype Index : AnArrayOfIndexes)
        Texts.append(GetString(Index));
    return Assign(Texts);
}

IStringList T_StringList::Copy() const
{
    IStringList Result = MakeStringList();
    Result->FItems.reserve(FItems.size());
    for (const IString& Item : FItems)
        Result->FItems.push_back(Item->Copy());
    return Result;
}

// --- Removing

qsizetype T_StringList::FindFirst(const QString& AValue, bool IgnoreCase) const
{
    return IgnoreCase ? IGetIndexOf(AValue) : GetIndexOf(AValue);
}

IStringList T_StringList::Delete(const QString& AValue, bool IgnoreCase)
{
    if (const qsizetype Found = FindFirst(AValue, IgnoreCase); Found >= 0)
        RemoveAt(Found);
    return Self();
}

IStringList T_StringList::Delete(qsizetype AnIndex)
{
    CheckIndex(AnIndex);
    RemoveAt(AnIndex);
    return Self();
}

IStringList T_StringList::DeleteAll(const QString& AValue, bool IgnoreCase)
{
    std::vector<bool> Removed(FItems.size());
    for (size_t I = FItems.size(); I-- > 0;)
        Removed[I] = IgnoreCase ? FItems[I]->ILike(AValue) : FItems[I]->Like(AValue);
    RemoveItems(Removed);
    return Self();
}

IStringList T_StringList::RemoveEmptyItems()
{
    std::vector<bool> Removed(FItems.size());
    for (size_t I = 0; I < FItems.size(); ++I)
        Removed[I] = FItems[I]->IsEmpty();
    RemoveItems(Removed);
    return Self();
}

IStringList T_StringList::Clear()
{
    ClearItems();
    return Self();
}

IStringList T_StringList::TruncateAfter(qsizetype AnIndex)
{
    const qsizetype Keep = std::max<qsizetype>(AnIndex + 1, 0);
    if (Keep < GetCount()) {
        FItems.resize(static_cast<size_t>(Keep));
        Reindex();
    }
    return Self();
}

IStringList T_StringList::TruncateBefore(qsizetype AnIndex)
{
    const qsizetype Drop = std::clamp<qsizetype>(AnIndex, 0, GetCount());
    if (Drop > 0) {
        FItems.erase(FItems.begin(), FItems.begin() + Drop);
        Reindex();
    }
    return Self();
}

IString T_StringList::Pop(bool AFirstElement)
{
    if (FItems.empty())
        return nullptr;
    // The popped position itself: the same object may stand elsewhere in the list too.
    const qsizetype At = AFirstElement ? 0 : GetCount() - 1;
    IString Result = FItems[At];
    RemoveAt(At);
    return Result;
}

// --- Searching

bool T_StringList::Contains(const QString& AText) const
{
    if (FUseDic)
        return FDic.contains(AText);
    return GetIndexOf(AText) >= 0;
}

bool T_StringList::Contains(const IString& AnItem) const
{
    return std::find(FItems.begin(), FItems.end(), AnItem) != FItems.end();
}

qsizetype T_StringList::GetIndexOf(const QString& AValue) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I]->GetVal() == AValue)
            return static_cast<qsizetype>(I);
    return -1;
}

qsizetype T_StringList::IGetIndexOf(const QString& AValue) const
{
    const QString Lower = AValue.toLower();
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I]->GetVal().toLower() == Lower)
            return static_cast<qsizetype>(I);
    return -1;
}

qsizetype T_StringList::GetIndexOfMatch(const QString& AnExpr) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I]->MatchesExpr(AnExpr))
            return static_cast<qsizetype>(I);
    return -1;
}

qsizetype T_StringList::CountItemsLike(const QString& AnExpr) const
{
    return std::count_if(FItems.begin(), FItems.end(),
        [&](const IString& Item) { return Item->MatchesExpr(AnExpr); });
}

IString T_StringList::FirstMatchOf(const QString& AnExpr) const
{
    const qsizetype Found = GetIndexOfMatch(AnExpr);
    return Found >= 0 ? FItems[Found] : nullptr;
}

IStringList T_StringList::MatchesOf(const QString& AnExpr) const
{
    IStringList Result = MakeStringList();
    for (const IString& Item : FItems)
        if (Item->MatchesExpr(AnExpr))
            Result->Add(Item->GetVal());
    return Result;
}

bool T_StringList::ContainsKey(const QString& AKey) const
{
    return HasItemLike(EscapeRegExprChars(AKey) + u"=[^=]*"_s);
}

bool T_StringList::IContainsKey(const QString& AKey) const
{
    return HasItemLike(u"(?i)"_s + EscapeRegExprChars(AKey) + u"=[^=]*"_s);
}

IString T_StringList::ValueOf(const QString& AKey) const
{
    const QString Prefix = AKey + u'=';
    for (const IString& Item : FItems)
        if (Item->GetVal().startsWith(Prefix))
            return MakeString(Item->GetVal().mid(Prefix.size()));
    return MakeString();
}

// --- Sets: hashed texts, with the order and repetitions of the item-by-item rules

IStringList T_StringList::Union(const IStringList& AList, bool ACaseSensitive) const
{
    IStringList Result = Copy();
    if (!AList)
        return Result;
    QSet<QString> Present;
    Present.reserve(GetCount() + AList->GetCount());
    for (const IString& Item : FItems)
        Present.insert(Key(Item->GetVal(), ACaseSensitive));
    for (const QString& Text : AList->GetAsArray())
        if (const QString K = Key(Text, ACaseSensitive); !Present.contains(K)) {
            Present.insert(K);
            Result->Add(Text);
        }
    return Result;
}

IStringList T_StringList::Intersection(const IStringList& AList, bool ACaseSensitive) const
{
    IStringList Result = MakeStringList();
    if (!AList)
        return Result;
    QSet<QString> Present;
    Present.reserve(GetCount());
    for (const IString& Item : FItems)
        Present.insert(Key(Item->GetVal(), ACaseSensitive));
    for (const QString& Text : AList->GetAsArray())
        if (Present.contains(Key(Text, ACaseSensitive)))
            Result->Add(Text);
    return Result;
}

std::vector<bool> T_StringList::MinusMask(const QStringList& ATexts, bool ACaseSensitive) const
{
    // Items of one text are chained first to last; each text of ATexts takes the next one.
    QHash<QString, qsizetype> Head;
    Head.reserve(GetCount());
    std::vector<qsizetype> Next(FItems.size());
    for (qsizetype I = GetCount() - 1; I >= 0; --I) {
        const QString K = Key(FItems[I]->GetVal(), ACaseSensitive);
        const auto Found = Head.find(K);
        if (Found == Head.end()) {
            Next[I] = -1;
            Head.insert(K, I);
        } else {
            Next[I] = *Found;
            *Found = I;
        }
    }
    std::vector<bool> Removed(FItems.size());
    for (const QString& Text : ATexts) {
        const auto Found = Head.find(Key(Text, ACaseSensitive));
        if (Found != Head.end() && *Found >= 0) {
            Removed[*Found] = true;
            *Found = Next[*Found];
        }
    }
    return Removed;
}

IStringList T_StringList::CopyKept(const std::vector<bool>& ARemoved) const
{
    IStringList Result = MakeStringList();
    Result->FItems.reserve(FItems.size());
    for (size_t I = 0; I < FItems.size(); ++I)
        if (!ARemoved[I])
            Result->FItems.push_back(FItems[I]->Copy());
    return Result;
}

IStringList T_StringList::Minus(const IStringList& AList, bool ACaseSensitive) const
{
    if (!AList)
        return Copy();
    return CopyKept(MinusMask(AList->GetAsArray(), ACaseSensitive));
}

IStringList T_StringList::Delta(const IStringList& AList, bool ACaseSensitive) const
{
    if (!AList)
        return Copy();
    // (this Minus AList) Union (AList Minus this), without copying the middle results.
    IStringList Result = CopyKept(MinusMask(AList->GetAsArray(), ACaseSensitive));
    const std::vector<bool> TheirsRemoved = AList->MinusMask(GetAsArray(), ACaseSensitive);
    QSet<QString> Present;
    Present.reserve(Result->GetCount() + AList->GetCount());
    for (const IString& Item : Result->FItems)
        Present.insert(Key(Item->GetVal(), ACaseSensitive));
    for (size_t I = 0; I < AList->FItems.size(); ++I) {
        if (TheirsRemoved[I])
            continue;
        const QString& Text = AList->FItems[I]->GetVal();
        if (const QString K = Key(Text, ACaseSensitive); !Present.contains(K)) {
            Present.insert(K);
            Result->Add(Text);
        }
    }
    return Result;
}

bool T_StringList::SameList(const IStringList& AList, bool ACaseInsensitive) const
{
    if (!AList || AList->GetCount() != GetCount())
        return false;
    for (size_t I = 0; I < FItems.size(); ++I) {
        const QString& Mine = FItems[I]->GetVal();
        const QString& Theirs = AList->FItems[I]->GetVal();
        if (ACaseInsensitive ? Mine.toLower() != Theirs.toLower() : Mine != Theirs)
            return false;
    }
    return true;
}

// --- Formatting

IString T_StringList::Implode(const QString& ASeparator) const
{
    return MakeString(GetAsArray().join(ASeparator));
}

IStringList T_StringList::FormatAll(const QString& AFormat)
{
    for (const IString& Item : FItems)
        Item->Format(AFormat);
    Reindex();
    return Self();
}

IStringList T_StringList::FormatList(const QString& AsExpression)
{
    for (const IString& Item : FItems)
        Item->SetVal(AsExpression.arg(Item->GetVal()));
    Reindex();
    return Self();
}

IStringList T_StringList::ModifyAll(const TModifyFunction& AFunc)
{
    for (const IString& Item : FItems)
        Item->Modify(AFunc);
    Reindex();
    return Self();
}

IStringList T_StringList::ForEach(const TStringProc& aProcedure)
{
    if (!aProcedure)
        return Self();
    // The closure may change the items' texts, or the list itself.
    for (qsizetype I = 0; I < GetCount(); ++I) {
        const IString Item = FItems[I];
        aProcedure(Item);
    }
    Reindex();
    return Self();
}

IString T_StringList::CollapseAsFormat(const QString& astring) const
{
    IString Result = MakeString(astring);
    const IStringParser Parser = Result->Parser(u"%|\\{\\d\\}"_s, 0);
    IStringCursor Cursor;
    for (qsizetype N = 0; N < GetCount() && Parser->MoveNext(Cursor); ++N) {
        const QString Match = Cursor->GetText();
        Cursor->SetText(Match == u"%"_s ? GetString(N) : GetString(Match.at(1).digitValue()));
    }
    return Result;
}

IStringDictionary T_StringList::MakeDictionary(const QString& AKeyValueSeparator) const
{
    IStringDictionary Result = MakeStringDictionary();
    for (const IString& Item : FItems) {
        const IStringList Pieces = Item->Split(AKeyValueSeparator);
        if (Pieces->GetCount() != 2)
            throw EStrUtil(u"Impossible de transformer cette liste de chaîne en dictionnaire : "
                           u"contenu au format incorrect."_s);
        Result->SetItem(Pieces->GetString(0), Pieces->GetItem(1));
    }
    return Result;
}

// --- Chunks

IStringList T_StringList::GetChunk(qsizetype AFrom, qsizetype ATo) const
{
    IStringList Result = MakeStringList();
    if (AFrom == ATo)
        return Result;
    if (!HasIndex(AFrom) || !HasIndex(ATo))
        throw EStrUtil(ChunkIndexError);
    for (qsizetype I = AFrom; I <= ATo; ++I)
        Result->Add(FItems[I]->GetVal());
    return Result;
}

IStringList T_StringList::SetChunk(qsizetype AFrom, qsizetype Ato, const IStringList& APart)
{
    if (Ato < AFrom)
        throw EStrUtil(u"Définition de plage invalide."_s);
    const QStringList Texts = APart ? APart->GetAsArray() : QStringList();
    if (Texts.size() < Ato - AFrom)
        throw EStrUtil(u"La plage à remplacer est plus grande que la liste de remplacement."_s);
    if (AFrom < 0 || Ato > GetCount())
        throw EStrUtil(ChunkIndexError);
    FItems.erase(FItems.begin() + AFrom, FItems.begin() + Ato);
    std::vector<IString> NewItems;
    NewItems.reserve(static_cast<size_t>(Texts.size()));
    for (const QString& Text : Texts)
        NewItems.push_back(MakeString(Text));
    FItems.insert(FItems.begin() + AFrom, NewItems.begin(), NewItems.end());
    Reindex();
    return Self();
}

IStringList T_StringList::SwapItems(qsizetype Index, qsizetype Index2)
{
    if (!HasIndex(Index) || !HasIndex(Index2))
        throw EStrUtil(u"Inversion impossible : un des indices spécifiés est en dehors des limites "
                       u"de la liste."_s);
    const IString First = FItems[Index];
    const IString Second = FItems[Index2];
    SetItem(Index, Second);
    SetItem(Index2, First);
    return Self();
}

// --- Sorting

int TStringComparer::Compare(const IString& Left, const IString& Right) const
{
    if (FInlineFct)
        return FInlineFct(Left, Right);
    const int Order = QString::compare(
        Left ? Left->GetVal() : QString(), Right ? Right->GetVal() : QString(), Qt::CaseSensitive);
    const int Sign = (Order > 0) - (Order < 0);
    return FType == 0 ? Sign : -Sign;
}

IStringList T_StringList::Sort(int AType)
{
    return Sort(TStringComparer(AType));
}

IStringList T_StringList::Sort(const TStringComparer& AComparer)
{
    // A stable sort stays within bounds even when a closure's order is inconsistent.
    std::stable_sort(FItems.begin(), FItems.end(),
        [&](const IString& L, const IString& R) { return AComparer.Compare(L, R) < 0; });
    return Self();
}

IStringList T_StringList::Sort(const TCompareFunc& CompareFct)
{
    return Sort(CompareFct ? TStringComparer(CompareFct) : TStringComparer(0));
}

// --- Files and streams

IStringList T_StringList::LoadFromFile(const QString& AFileName)
{
    const QStringList Lines = SplitLines(detail::DecodeBytes(detail::ReadFile(AFileName), {}));
    ClearItems();
    return Add(Lines);
}

IStringList T_StringList::WriteLines(const QString& AFileName, bool AAppend)
{
    QString Text;
    for (const IString& Item : FItems)
        Text += Item->GetVal() + u"\r\n"_s;
    QFile File(AFileName);
    const QIODevice::OpenMode Mode
        = QIODevice::WriteOnly | (AAppend ? QIODevice::Append : QIODevice::Truncate);
    if (!File.open(Mode))
        throw EStrUtil(
            u"Impossible de créer le fichier %1 : %2"_s.arg(AFileName, File.errorString()));
    const QByteArray Bytes = detail::EncodeText(Text, TEncoding::Ansi);
    if (File.write(Bytes) != Bytes.size() || !File.flush())
        throw EStrUtil(
            u"Impossible d'écrire le fichier %1 : %2"_s.arg(AFileName, File.errorString()));
    return Self();
}

IStringList T_StringList::SaveToFile(const QString& AFileName)
{
    return WriteLines(AFileName, false);
}

IStringList T_StringList::AppendToFile(const QString& AFileName)
{
    return WriteLines(AFileName, true);
}

IStringList T_StringList::LoadFromStream(QIODevice& AStream, int eolStyle)
{
    const QString Text = detail::DecodeBytes(detail::ReadAll(AStream), {});
    const QString Separator = eolStyle == 0 ? u"\r"_s : eolStyle == 1 ? u"\n"_s : u"\r\n"_s;
    return Assign(Text.split(Separator));
}

IStringList T_StringList::SaveToStream(QIODevice& AStream, const QString& ASeparator)
{
    const QByteArray Separator = detail::Utf16LE(ASeparator);
    for (size_t I = 0; I < FItems.size(); ++I) {
        if (I > 0 && AStream.write(Separator) != Separator.size())
            throw EStrUtil(u"Écriture du flux impossible : %1"_s.arg(AStream.errorString()));
        FItems[I]->SaveToStream(AStream);
    }
    return Self();
}

std::unique_ptr<QIODevice> T_StringList::AsStream(const QString& ASeparator) const
{
    auto Stream = std::make_unique<QBuffer>();
    Stream->setData(detail::EncodeText(GetAsArray().join(ASeparator), TEncoding::Ansi));
    Stream->open(QIODevice::ReadWrite);
    return Stream;
}

IStringList T_StringList::ListDirectory(const QString& ADir, const QString& AMask, bool AFullPath)
{
    ClearItems();
    // ADir + "*": the part after the last separator is a prefix of the names listed.
    const qsizetype Slash = ADir.lastIndexOf(u'/');
    const QString Folder = Slash >= 0 ? ADir.left(Slash + 1) : u"."_s;
    const QString Prefix = ADir.mid(Slash + 1);
    // The folder part names the entries found: a name prefix is not a folder.
    const QString Base = ADir.left(Slash + 1);
    const QDir Dir(Folder);
    const QStringList Names = Dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& Name : Names) {
        if (!Name.startsWith(Prefix, Qt::CaseInsensitive))
            continue;
        if (TString::Create(Name)->MatchesExpr(AMask))
            Add(AFullPath ? Base + Name : Name);
    }
    return Self();
}

} // namespace strtoolkit
