/*
 * Implements T_StringList, whose items are either spans (pointer and length) into text buffers
 * held alive in FStores, or IString objects in FObjects, which is either empty or exactly parallel
 * to FSpans; TextAt reads an item whichever way it is stored. Texts from files, other lists and
 * replacements go in as a store plus spans, so copying or slicing a list shares buffers rather
 * than characters, and Settle compacts the stores into one when they hold far more than the items
 * use. When FUseDic is set, FDic counts each text's occurrences, kept in step by IndexAdd and
 * IndexRemove or rebuilt by Reindex. Any span taken from another list must be preceded by
 * AdoptStores so its buffer outlives that list.
 */
#include "strtoolkit/RePool.h"
#include "strtoolkit/StrEncoding.h"
#include "strtoolkit/uStrUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <deque>
#include <numeric>

using namespace Qt::StringLiterals;

namespace strtoolkit {

namespace {

const QString ChunkIndexError = u"Index(s) demandé(s) en dehors des limites de la liste."_s;

} // namespace

IStringList T_StringList::Create(bool AUsesDictionary)
{
    return std::make_shared<T_StringList>(PrivateTag {}, AUsesDictionary);
}

// --- Item storage and index

std::vector<T_StringList::TSpan>& T_StringList::Scratch()
{
    // One vector per thread, cleared on each call: a caller must be done with it before Scratch is
    // called again on the same thread.
    thread_local std::vector<TSpan> Spans;
    Spans.clear();
    return Spans;
}

IStringList T_StringList::FromSpans(const QString& AStore, std::vector<TSpan>& ASpans)
{
    IStringList Result = MakeStringList();
    Result->AddStore(AStore); // the spans lie in its buffer, whatever becomes of AStore later
    Result->FSpans.assign(ASpans.begin(), ASpans.end());
    for (const TSpan& Span : ASpans)
        Result->FSpanChars += Span.Size;
    // A scratch grown for a huge text is not kept.
    if (ASpans.capacity() > (size_t(1) << 22))
        std::vector<TSpan>().swap(ASpans);
    // Settle may compact at once when the spans cover only a small part of AStore.
    Result->Settle();
    return Result;
}

QStringView T_StringList::TextAt(qsizetype AnIndex) const
{
    // Object items first, since their spans are left empty; AnIndex is not checked here.
    if (const IString* Object = ObjectAt(AnIndex))
        return (*Object)->GetVal();
    const TSpan& Span = FSpans[static_cast<size_t>(AnIndex)];
    return { Span.Data, Span.Size };
}

const IString* T_StringList::ObjectAt(qsizetype AnIndex) const
{
    // No object slots at all means every item is a span.
    if (FObjects.empty())
        return nullptr;
    const IString& Object = FObjects[static_cast<size_t>(AnIndex)];
    return Object ? &Object : nullptr;
}

void T_StringList::CheckIndex(qsizetype AnIndex) const
{
    if (!HasIndex(AnIndex))
        throw EStrUtil(u"Index de liste hors limites (%1)."_s.arg(AnIndex));
}

void T_StringList::AddStore(const QString& AText)
{
    // Holding the QString keeps its buffer alive, so spans into it stay valid while it is in
    // FStores.
    FStores.push_back(AText);
    FStoreChars += AText.size();
}

void T_StringList::AdoptStores(const T_StringList& AnOther)
{
    // Adopting its own stores would only double FStores and FStoreChars.
    if (&AnOther == this)
        return;
    FStores.reserve(FStores.size() + AnOther.FStores.size());
    for (const QString& Store : AnOther.FStores)
        AddStore(Store);
}

void T_StringList::AddSpan(TSpan ASpan)
{
    // The span's characters are not copied: its buffer must already be held by this list's stores,
    // which is why callers adopt the other list's stores first.
    IndexAdd(QStringView(ASpan.Data, ASpan.Size));
    PushSpan(ASpan);
}

void T_StringList::PushSpan(TSpan ASpan)
{
    FSpans.push_back(ASpan);
    FSpanChars += ASpan.Size;
    // Once slots exist, a span item gets an empty object slot so FObjects stays parallel to
    // FSpans.
    if (!FObjects.empty())
        FObjects.emplace_back();
}

void T_StringList::AddText(const QString& AText)
{
    IndexAdd(AText); // the key shares the text
    AddStore(AText);
    // The span points into the stored copy, so it stays valid whatever becomes of AText.
    PushSpan({ FStores.back().constData(), AText.size() });
}

void T_StringList::AddObject(IString AnObject)
{
    if (!AnObject)
        throw EStrUtil(u"Une liste de chaînes ne peut pas contenir d'élément vide (nil)."_s);
    // An object item forces slots for every item; its own span is empty and adds nothing to
    // FSpanChars.
    MakeObjectSlots();
    IndexAdd(AnObject->GetVal());
    FSpans.emplace_back();
    FObjects.push_back(std::move(AnObject));
}

void T_StringList::AddTextOf(const T_StringList& AnOther, qsizetype AnIndex)
{
    // An object's text comes in as a new plain text, so the object itself is not shared; a span is
    // reused as is and needs AnOther's stores adopted.
    if (const IString* Object = AnOther.ObjectAt(AnIndex))
        AddText((*Object)->GetVal());
    else
        AddSpan(AnOther.FSpans[static_cast<size_t>(AnIndex)]);
}

void T_StringList::MakeObjectSlots() const
{
    // Slots are made once, all empty, so from then on FObjects has the size of FSpans.
    if (FObjects.empty())
        FObjects.resize(FSpans.size());
}

void T_StringList::ReplaceText(qsizetype AnIndex, const QString& AText)
{
    // Only for an item without object: it gets a fresh store of its own, and the old one stays
    // until Settle drops it.
    TSpan& Span = FSpans[static_cast<size_t>(AnIndex)];
    IndexRemove({ Span.Data, Span.Size });
    IndexAdd(AText);
    FSpanChars -= Span.Size;
    AddStore(AText);
    Span = { FStores.back().constData(), AText.size() };
    FSpanChars += Span.Size;
}

void T_StringList::RemoveRange(qsizetype AFrom, qsizetype ATo)
{
    if (AFrom >= ATo)
        return;
    // The index and FSpanChars are updated before the erase, while TextAt can still read the
    // items; object items add nothing to FSpanChars.
    for (qsizetype I = AFrom; I < ATo; ++I) {
        IndexRemove(TextAt(I));
        FSpanChars -= FSpans[static_cast<size_t>(I)].Size;
    }
    FSpans.erase(FSpans.begin() + AFrom, FSpans.begin() + ATo);
    if (!FObjects.empty())
        FObjects.erase(FObjects.begin() + AFrom, FObjects.begin() + ATo);
    Settle();
}

void T_StringList::RemoveItems(const std::vector<bool>& ARemoved)
{
    // ARemoved needs one flag per item; kept items slide down in order, e.g. flags {0, 1, 0} on
    // {a, b, c} leave {a, c}, and FDic is then rebuilt wholesale.
    size_t Kept = 0;
    for (size_t I = 0; I < FSpans.size(); ++I) {
        if (ARemoved[I]) {
            FSpanChars -= FSpans[I].Size;
            continue;
        }
        FSpans[Kept] = FSpans[I];
        if (!FObjects.empty())
            FObjects[Kept] = std::move(FObjects[I]);
        ++Kept;
    }
    FSpans.resize(Kept);
    if (!FObjects.empty())
        FObjects.resize(Kept);
    Reindex();
    Settle();
}

void T_StringList::ClearItems()
{
    FSpans.clear();
    FObjects.clear();
    FStores.clear();
    FStoreChars = 0;
    FSpanChars = 0;
    FDic.clear();
}

void T_StringList::Settle()
{
    // Stores are dropped once they hold more than twice what the items use, so that a list that
    // lives long, items coming and going, or a few pieces of a long text, keep little memory.
    const auto Count = static_cast<qsizetype>(FSpans.size());
    // Example: five 4-character items cut from a 100000-character text give 100000 > 2*20 + 65536,
    // so their texts are copied into one 20-character store and the big one is released.
    if (static_cast<qsizetype>(FStores.size()) <= 2 * Count + 16
        && FStoreChars <= 2 * FSpanChars + 65536)
        return;
    QString Store;
    qsizetype Size = 0;
    for (qsizetype I = 0; I < Count; ++I)
        if (!ObjectAt(I))
            Size += FSpans[static_cast<size_t>(I)].Size;
    Store.reserve(Size); // no reallocation below: the spans may point into the new store at once
    for (qsizetype I = 0; I < Count; ++I) {
        TSpan& Span = FSpans[static_cast<size_t>(I)];
        // Object items read their text from the object, so their spans are cleared and get no room
        // in the new store.
        if (ObjectAt(I)) {
            Span = {};
            continue;
        }
        const qsizetype At = Store.size();
        // Reads from the old stores, still held in FStores until the clear below.
        Store.append(Span.Data, Span.Size);
        Span.Data = Store.constData() + At;
    }
    FStores.clear();
    FStoreChars = 0;
    FSpanChars = Size;
    if (Size > 0)
        AddStore(Store);
}

void T_StringList::IndexAdd(QStringView AText)
{
    // Each text counts its occurrences, so a text added twice needs two removals before it leaves
    // FDic.
    if (FUseDic)
        ++FDic[AText.toString()];
}

void T_StringList::IndexAdd(const QString& AText)
{
    if (FUseDic)
        ++FDic[AText];
}

void T_StringList::IndexRemove(QStringView AText)
{
    if (!FUseDic)
        return;
    const auto Found = FDic.find(AText.toString());
    // A text missing from FDic is ignored; its key is erased when the count reaches zero.
    if (Found != FDic.end() && --*Found <= 0)
        FDic.erase(Found);
}

void T_StringList::Reindex()
{
    if (!FUseDic)
        return;
    FDic.clear();
    FDic.reserve(GetCount());
    // Built from GetString, so texts changed through item objects are counted as they now stand.
    for (qsizetype I = 0; I < GetCount(); ++I)
        ++FDic[GetString(I)];
}

// --- Access

const IString& T_StringList::GetItem(qsizetype Index) const
{
    CheckIndex(Index);
    // The first GetItem on a span item creates and caches an object for it; from then on its text
    // comes from that object, and changes made through it bypass FDic until Reindex.
    MakeObjectSlots();
    IString& Object = FObjects[static_cast<size_t>(Index)];
    if (!Object)
        Object = TString::Piece(TextAt(Index));
    return Object;
}

QString T_StringList::GetString(qsizetype Index) const
{
    CheckIndex(Index);
    if (const IString* Object = ObjectAt(Index))
        return (*Object)->GetVal();
    return TextAt(Index).toString();
}

IStringList T_StringList::SetItem(qsizetype Index, const IString& AnItem)
{
    CheckIndex(Index);
    if (!AnItem)
        throw EStrUtil(u"Une liste de chaînes ne peut pas contenir d'élément vide (nil)."_s);
    // AnItem itself is stored and its span cleared, since TextAt will read the object.
    IndexRemove(TextAt(Index));
    IndexAdd(AnItem->GetVal());
    MakeObjectSlots();
    FSpanChars -= FSpans[static_cast<size_t>(Index)].Size;
    FSpans[static_cast<size_t>(Index)] = {};
    FObjects[static_cast<size_t>(Index)] = AnItem;
    Settle();
    return Self();
}

IStringList T_StringList::SetString(qsizetype Index, const QString& AStr)
{
    CheckIndex(Index);
    if (const IString* Object = ObjectAt(Index)) {
        const IString Item = *Object;
        // The existing object is kept and its value changed, so anyone holding it sees the new
        // text.
        IndexRemove(Item->GetVal());
        Item->SetVal(AStr);
        IndexAdd(Item->GetVal());
    } else {
        ReplaceText(Index, AStr); // an item without object has no modifier
        Settle();
    }
    return Self();
}

QString T_StringList::GetStringDef(qsizetype Index, const QString& ADefault) const
{
    // An index out of range yields ADefault instead of the exception GetString would throw.
    return HasIndex(Index) ? GetString(Index) : ADefault;
}

IString T_StringList::First() const
{
    return IsEmpty() ? nullptr : GetItem(0);
}

IString T_StringList::Last() const
{
    return IsEmpty() ? nullptr : GetItem(GetCount() - 1);
}

QStringList T_StringList::GetAsArray() const
{
    QStringList Result;
    Result.reserve(GetCount());
    for (qsizetype I = 0; I < GetCount(); ++I)
        Result.append(GetString(I));
    return Result;
}

QString T_StringList::Joined(QStringView ASeparator) const
{
    qsizetype Size = 0;
    // The exact size is summed first so Result grows once: "a" and "bc" with ", " give 1 + 2 + 2 =
    // 5.
    for (qsizetype I = 0; I < GetCount(); ++I)
        Size += TextAt(I).size() + (I > 0 ? ASeparator.size() : 0);
    QString Result;
    Result.reserve(Size);
    for (qsizetype I = 0; I < GetCount(); ++I) {
        if (I > 0)
            Result.append(ASeparator);
        Result.append(TextAt(I));
    }
    return Result;
}

QString T_StringList::ToString() const
{
    return Joined(u";");
}

// --- Adding

qsizetype T_StringList::Add(const QString& AText)
{
    AddText(AText);
    return GetCount() - 1;
}

qsizetype T_StringList::Add(const IString& AnItem)
{
    AddObject(AnItem);
    return GetCount() - 1;
}

IStringList T_StringList::Add(const QStringList& ATexts)
{
    FSpans.reserve(FSpans.size() + static_cast<size_t>(ATexts.size()));
    for (const QString& Text : ATexts)
        AddText(Text);
    return Self();
}

IStringList T_StringList::AddRange(const IStringList& Values)
{
    if (!Values)
        return Self();
    const qsizetype Count = Values->GetCount(); // Values may be this list
    // Each item goes in through GetItem, so both lists end up holding the same objects for these
    // items.
    for (qsizetype I = 0; I < Count; ++I)
        AddObject(Values->GetItem(I));
    return Self();
}

qsizetype T_StringList::AddIfNotExists(const QString& Value, bool ACaseSensitive)
{
    // Returns -1 when the text is already present, else the new item's index.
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
    // A null list empties this one.
    if (!AList)
        return Clear();
    if (AList.get() == this) { // the same texts, as new items
        const IStringList Texts = CopyKept({});
        return Assign(Texts);
    }
    // Stores are adopted after ClearItems so the spans copied by AddTextOf point into buffers this
    // list now holds; AList's object items come in as plain texts.
    ClearItems();
    AdoptStores(*AList);
    FSpans.reserve(static_cast<size_t>(AList->GetCount()));
    for (qsizetype I = 0; I < AList->GetCount(); ++I)
        AddTextOf(*AList, I);
    Settle();
    return Self();
}

IStringList T_StringList::Assign(const QStringList& ATexts)
{
    const QStringList Texts = ATexts; // may come from this list
    ClearItems();
    return Add(Texts);
}

IStringList T_StringList::ReindexAs(const std::vector<qsizetype>& AnArrayOfIndexes)
{
    // Every index is checked before anything changes, so a bad one throws with the list untouched;
    // indexes may repeat or be left out, e.g. {2, 0, 0} gives three items.
    for (const qsizetype Index : AnArrayOfIndexes)
        CheckIndex(Index);
    const IStringList Old = CopyKept({}); // keeps the stores alive while the list is rebuilt
    ClearItems();
    AdoptStores(*Old);
    for (const qsizetype Index : AnArrayOfIndexes)
        AddTextOf(*Old, Index);
    Settle();
    return Self();
}

IStringList T_StringList::CopyKept(const std::vector<bool>& ARemoved) const
{
    IStringList Result = MakeStringList();
    Result->AdoptStores(*this);
    Result->FSpans.reserve(FSpans.size());
    for (qsizetype I = 0; I < GetCount(); ++I) {
        // An empty mask keeps every item; otherwise it needs one flag per item.
        if (!ARemoved.empty() && ARemoved[static_cast<size_t>(I)])
            continue;
        const IString* Object = ObjectAt(I);
        // Objects without modifiers come through as plain texts.
        if (Object && (*Object)->HasModifiers())
            Result->AddObject((*Object)->Copy()); // a copy keeps the modifiers
        else
            Result->AddTextOf(*this, I);
    }
    Result->Settle();
    return Result;
}

IStringList T_StringList::Copy() const
{
    return CopyKept({});
}

// --- Removing

qsizetype T_StringList::FindFirst(const QString& AValue, bool IgnoreCase) const
{
    return IgnoreCase ? IGetIndexOf(AValue) : GetIndexOf(AValue);
}

IStringList T_StringList::Delete(const QString& AValue, bool IgnoreCase)
{
    // Only the first match is removed; no match leaves the list unchanged.
    if (const qsizetype Found = FindFirst(AValue, IgnoreCase); Found >= 0)
        RemoveRange(Found, Found + 1);
    return Self();
}

IStringList T_StringList::Delete(qsizetype AnIndex)
{
    CheckIndex(AnIndex);
    RemoveRange(AnIndex, AnIndex + 1);
    return Self();
}

IStringList T_StringList::DeleteAll(const QString& AValue, bool IgnoreCase)
{
    // AValue goes to MatchesExpr as an expression, not a literal text, with "(?i)" in front for
    // case-insensitive matching.
    const QString Expr = IgnoreCase ? u"(?i)"_s + AValue : AValue;
    std::vector<bool> Removed(FSpans.size());
    for (qsizetype I = GetCount(); I-- > 0;)
        Removed[static_cast<size_t>(I)] = detail::MatchesExpr(TextAt(I), Expr);
    RemoveItems(Removed);
    return Self();
}

IStringList T_StringList::RemoveEmptyItems()
{
    std::vector<bool> Removed(FSpans.size());
    for (qsizetype I = 0; I < GetCount(); ++I)
        Removed[static_cast<size_t>(I)] = TextAt(I).isEmpty();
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
    // Keeps items 0 to AnIndex: -1 or lower empties the list, and an index at or past the last
    // item changes nothing.
    const qsizetype Keep = std::max<qsizetype>(AnIndex + 1, 0);
    if (Keep < GetCount())
        RemoveRange(Keep, GetCount());
    return Self();
}

IStringList T_StringList::TruncateBefore(qsizetype AnIndex)
{
    // Removes the items before AnIndex, clamped to the list: on five items, 2 keeps items 2 to 4
    // and 9 empties the list.
    RemoveRange(0, std::clamp<qsizetype>(AnIndex, 0, GetCount()));
    return Self();
}

IString T_StringList::Pop(bool AFirstElement)
{
    if (IsEmpty())
        return nullptr;
    // The popped position itself: the same object may stand elsewhere in the list too.
    const qsizetype At = AFirstElement ? 0 : GetCount() - 1;
    // GetItem builds the object before removal, so the text survives the erasing of its span.
    IString Result = GetItem(At);
    RemoveRange(At, At + 1);
    return Result;
}

// --- Searching

bool T_StringList::Contains(const QString& AText) const
{
    // With the dictionary this is a hash lookup; without it, a linear scan.
    if (FUseDic)
        return FDic.contains(AText);
    return GetIndexOf(AText) >= 0;
}

bool T_StringList::Contains(const IString& AnItem) const
{
    // Looks for the object itself among the object slots, not for its text; span items never
    // match.
    return AnItem && std::find(FObjects.begin(), FObjects.end(), AnItem) != FObjects.end();
}

qsizetype T_StringList::GetIndexOf(const QString& AValue) const
{
    for (qsizetype I = 0; I < GetCount(); ++I)
        if (TextAt(I) == AValue)
            return I;
    return -1;
}

qsizetype T_StringList::IGetIndexOf(const QString& AValue) const
{
    const QString Lower = AValue.toLower();
    for (qsizetype I = 0; I < GetCount(); ++I)
        if (TextAt(I).toString().toLower() == Lower)
            return I;
    return -1;
}

qsizetype T_StringList::GetIndexOfMatch(const QString& AnExpr) const
{
    for (qsizetype I = 0; I < GetCount(); ++I)
        if (detail::MatchesExpr(TextAt(I), AnExpr))
            return I;
    return -1;
}

qsizetype T_StringList::CountItemsLike(const QString& AnExpr) const
{
    qsizetype Count = 0;
    for (qsizetype I = 0; I < GetCount(); ++I)
        Count += detail::MatchesExpr(TextAt(I), AnExpr) ? 1 : 0;
    return Count;
}

IString T_StringList::FirstMatchOf(const QString& AnExpr) const
{
    const qsizetype Found = GetIndexOfMatch(AnExpr);
    return Found >= 0 ? GetItem(Found) : nullptr;
}

IStringList T_StringList::MatchesOf(const QString& AnExpr) const
{
    IStringList Result = MakeStringList();
    Result->AdoptStores(*this);
    for (qsizetype I = 0; I < GetCount(); ++I)
        if (detail::MatchesExpr(TextAt(I), AnExpr))
            Result->AddTextOf(*this, I);
    Result->Settle();
    return Result;
}

bool T_StringList::ContainsKey(const QString& AKey) const
{
    // The key is escaped so its characters match literally before "=" and the value pattern.
    return HasItemLike(EscapeRegExprChars(AKey) + u"=[^=]*"_s);
}

bool T_StringList::IContainsKey(const QString& AKey) const
{
    return HasItemLike(u"(?i)"_s + EscapeRegExprChars(AKey) + u"=[^=]*"_s);
}

IString T_StringList::ValueOf(const QString& AKey) const
{
    // The first item starting with "key=" wins and its value is all that follows the prefix, e.g.
    // key "a" on "a=1=2" gives "1=2"; no such item gives MakeString()'s default.
    const QString Prefix = AKey + u'=';
    for (qsizetype I = 0; I < GetCount(); ++I)
        if (const QStringView Text = TextAt(I); Text.startsWith(Prefix))
            return MakeString(Text.sliced(Prefix.size()).toString());
    return MakeString();
}

// --- Sets: hashed texts, with the order and repetitions of the item-by-item rules

namespace {

// The texts of one set operation, compared exactly or after lower-casing; the lower-cased
// texts are kept here while the operation runs.
class TTextKeys {
public:
    explicit TTextKeys(bool ACaseSensitive)
        : FCaseSensitive(ACaseSensitive)
    { }
    // Returns AText itself when it needs no lowering, else a lowered copy kept in FLowered; the
    // view is valid only while this object and AText's list live.
    QStringView operator()(QStringView AText)
    {
        if (FCaseSensitive || IsLowerAscii(AText))
            return AText;
        FLowered.push_back(AText.toString().toLower());
        return FLowered.back();
    }

private:
    static bool IsLowerAscii(QStringView AText)
    {
        // Any non-ASCII character takes the lowering path, even one already lower-case such as
        // "é".
        return std::none_of(AText.begin(), AText.end(), [](QChar C) {
            return C.unicode() >= 0x80 || (C.unicode() >= u'A' && C.unicode() <= u'Z');
        });
    }
    bool FCaseSensitive;
    // A deque keeps stored strings in place as it grows, so earlier views stay valid.
    std::deque<QString> FLowered;
};

} // namespace

IStringList T_StringList::Union(const IStringList& AList, bool ACaseSensitive) const
{
    // Result keeps this list's repetitions; each text of AList is added only if its key is not
    // present yet, and only once, e.g. {a, a} with {a, b, b} gives {a, a, b}.
    IStringList Result = Copy();
    if (!AList)
        return Result;
    TTextKeys Key(ACaseSensitive);
    QSet<QStringView> Present;
    Present.reserve(GetCount() + AList->GetCount());
    for (qsizetype I = 0; I < GetCount(); ++I)
        Present.insert(Key(TextAt(I)));
    Result->AdoptStores(*AList);
    for (qsizetype I = 0; I < AList->GetCount(); ++I)
        if (const QStringView K = Key(AList->TextAt(I)); !Present.contains(K)) {
            Present.insert(K);
            Result->AddTextOf(*AList, I);
        }
    Result->Settle();
    return Result;
}

IStringList T_StringList::Intersection(const IStringList& AList, bool ACaseSensitive) const
{
    IStringList Result = MakeStringList();
    if (!AList)
        return Result;
    TTextKeys Key(ACaseSensitive);
    QSet<QStringView> Present;
    Present.reserve(GetCount());
    for (qsizetype I = 0; I < GetCount(); ++I)
        Present.insert(Key(TextAt(I)));
    Result->AdoptStores(*AList);
    // AList's order and repetitions are kept for texts also found here, e.g. {a} with {b, a, a}
    // gives {a, a}.
    for (qsizetype I = 0; I < AList->GetCount(); ++I)
        if (Present.contains(Key(AList->TextAt(I))))
            Result->AddTextOf(*AList, I);
    Result->Settle();
    return Result;
}

std::vector<bool> T_StringList::MinusMask(const T_StringList& AnOther, bool ACaseSensitive) const
{
    // Items of one text are chained first to last; each text of AnOther takes the next one.
    TTextKeys Key(ACaseSensitive);
    QHash<QStringView, qsizetype> Head;
    Head.reserve(GetCount());
    std::vector<qsizetype> Next(FSpans.size());
    // Walked backward so Head ends on the first item of each text and Next chains to later ones:
    // {x, y, x} gives Head[x] = 0, Next[0] = 2, Next[2] = -1.
    for (qsizetype I = GetCount() - 1; I >= 0; --I) {
        const QStringView K = Key(TextAt(I));
        const auto Found = Head.find(K);
        if (Found == Head.end()) {
            Next[static_cast<size_t>(I)] = -1;
            Head.insert(K, I);
        } else {
            Next[static_cast<size_t>(I)] = *Found;
            *Found = I;
        }
    }
    std::vector<bool> Removed(FSpans.size());
    // Each text of AnOther removes one matching item and moves Head on: with the chain above, {x,
    // x, x} removes items 0 and 2, and the third x finds -1 and removes nothing.
    for (qsizetype I = 0; I < AnOther.GetCount(); ++I) {
        const auto Found = Head.find(Key(AnOther.TextAt(I)));
        if (Found != Head.end() && *Found >= 0) {
            Removed[static_cast<size_t>(*Found)] = true;
            *Found = Next[static_cast<size_t>(*Found)];
        }
    }
    return Removed;
}

IStringList T_StringList::Minus(const IStringList& AList, bool ACaseSensitive) const
{
    if (!AList)
        return Copy();
    // Repetitions cancel one for one: {a, a, b} minus {a} gives {a, b}.
    return CopyKept(MinusMask(*AList, ACaseSensitive));
}

IStringList T_StringList::Delta(const IStringList& AList, bool ACaseSensitive) const
{
    if (!AList)
        return Copy();
    // (this Minus AList) Union (AList Minus this), without copying the middle results.
    IStringList Result = CopyKept(MinusMask(*AList, ACaseSensitive));
    // Example: {a, a, b} with {a, c}: this side keeps {a, b}, AList's side keeps {c}, and the
    // union below gives {a, b, c}.
    const std::vector<bool> TheirsRemoved = AList->MinusMask(*this, ACaseSensitive);
    TTextKeys Key(ACaseSensitive);
    QSet<QStringView> Present;
    Present.reserve(Result->GetCount() + AList->GetCount());
    for (qsizetype I = 0; I < Result->GetCount(); ++I)
        Present.insert(Key(Result->TextAt(I)));
    Result->AdoptStores(*AList);
    for (qsizetype I = 0; I < AList->GetCount(); ++I) {
        if (TheirsRemoved[static_cast<size_t>(I)])
            continue;
        if (const QStringView K = Key(AList->TextAt(I)); !Present.contains(K)) {
            Present.insert(K);
            Result->AddTextOf(*AList, I);
        }
    }
    Result->Settle();
    return Result;
}

bool T_StringList::SameList(const IStringList& AList, bool ACaseInsensitive) const
{
    // Equal only with the same count and the same texts at the same positions; a null list never
    // matches.
    if (!AList || AList->GetCount() != GetCount())
        return false;
    for (qsizetype I = 0; I < GetCount(); ++I) {
        const QStringView Mine = TextAt(I);
        const QStringView Theirs = AList->TextAt(I);
        if (ACaseInsensitive ? Mine.toString().toLower() != Theirs.toString().toLower()
                             : Mine != Theirs)
            return false;
    }
    return true;
}

// --- Formatting

IString T_StringList::Implode(const QString& ASeparator) const
{
    return MakeString(Joined(ASeparator));
}

IStringList T_StringList::FormatAll(const QString& AFormat)
{
    for (qsizetype I = 0; I < GetCount(); ++I) {
        // Object items use their own Format; span items get AFormat.arg of their text, e.g. "<%1>"
        // on "x" gives "<x>". Object changes bypass FDic, hence the Reindex.
        if (const IString* Object = ObjectAt(I))
            (*Object)->Format(AFormat);
        else
            ReplaceText(I, AFormat.arg(TextAt(I)));
    }
    Reindex();
    Settle();
    return Self();
}

IStringList T_StringList::FormatList(const QString& AsExpression)
{
    for (qsizetype I = 0; I < GetCount(); ++I) {
        if (const IString* Object = ObjectAt(I))
            (*Object)->SetVal(AsExpression.arg((*Object)->GetVal()));
        else
            ReplaceText(I, AsExpression.arg(TextAt(I))); // no object, no modifier
    }
    Reindex();
    Settle();
    return Self();
}

IStringList T_StringList::ModifyAll(const TModifyFunction& AFunc)
{
    // GetItem turns every item into an object before its Modify runs.
    for (qsizetype I = 0; I < GetCount(); ++I)
        GetItem(I)->Modify(AFunc);
    Reindex();
    return Self();
}

IStringList T_StringList::ForEach(const TStringProc& aProcedure)
{
    if (!aProcedure)
        return Self();
    // The closure may change the items' texts, or the list itself.
    for (qsizetype I = 0; I < GetCount(); ++I) {
        const IString Item = GetItem(I);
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
        // A "%" takes the item numbered by its place among the matches, a "{d}" takes item d: {x,
        // y} with "% and {0}" gives "x and x". At most GetCount() matches are replaced, and a
        // "{d}" past the end throws from GetString.
        Cursor->SetText(Match == u"%"_s ? GetString(N) : GetString(Match.at(1).digitValue()));
    }
    return Result;
}

IStringDictionary T_StringList::MakeDictionary(const QString& AKeyValueSeparator) const
{
    IStringDictionary Result = MakeStringDictionary();
    for (qsizetype I = 0; I < GetCount(); ++I) {
        const IStringList Pieces = MakeString(GetString(I))->Split(AKeyValueSeparator);
        // Every item must split into exactly two pieces: with separator "=", "k=v" is accepted
        // while "k" or "k=v=w" throws.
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
    Result->AdoptStores(*this);
    // Both ends are included: (1, 3) gives three items, and AFrom > ATo gives an empty list.
    for (qsizetype I = AFrom; I <= ATo; ++I)
        Result->AddTextOf(*this, I);
    Result->Settle();
    return Result;
}

IStringList T_StringList::SetChunk(qsizetype AFrom, qsizetype Ato, const IStringList& APart)
{
    if (Ato < AFrom)
        throw EStrUtil(u"Définition de plage invalide."_s);
    const qsizetype PartCount = APart ? APart->GetCount() : 0;
    // APart needs at least as many items as the range; all of them go in, so the list can grow.
    if (PartCount < Ato - AFrom)
        throw EStrUtil(u"La plage à remplacer est plus grande que la liste de remplacement."_s);
    if (AFrom < 0 || Ato > GetCount())
        throw EStrUtil(ChunkIndexError);
    // The new items are the part's texts; the items after the range follow them.
    const IStringList Part = APart ? APart->CopyKept({}) : MakeStringList();
    const IStringList Tail = MakeStringList();
    Tail->AdoptStores(*this);
    // The tail is saved before RemoveRange, its objects kept as the same objects while part items
    // come in as plain texts: {a, b, c, d} with (1, 3, {x, y, z}) gives {a, x, y, z, d}.
    for (qsizetype I = Ato; I < GetCount(); ++I) {
        if (const IString* Object = ObjectAt(I))
            Tail->AddObject(*Object);
        else
            Tail->AddTextOf(*this, I);
    }
    RemoveRange(AFrom, GetCount());
    AdoptStores(*Part);
    for (qsizetype I = 0; I < Part->GetCount(); ++I)
        AddTextOf(*Part, I);
    AdoptStores(*Tail);
    for (qsizetype I = 0; I < Tail->GetCount(); ++I) {
        if (const IString* Object = Tail->ObjectAt(I))
            AddObject(*Object);
        else
            AddTextOf(*Tail, I);
    }
    Settle();
    return Self();
}

IStringList T_StringList::SwapItems(qsizetype Index, qsizetype Index2)
{
    if (!HasIndex(Index) || !HasIndex(Index2))
        throw EStrUtil(u"Inversion impossible : un des indices spécifiés est en dehors des limites "
                       u"de la liste."_s);
    // Spans and objects move together; the set of texts is unchanged, so FDic needs no update.
    std::swap(FSpans[static_cast<size_t>(Index)], FSpans[static_cast<size_t>(Index2)]);
    if (!FObjects.empty())
        std::swap(FObjects[static_cast<size_t>(Index)], FObjects[static_cast<size_t>(Index2)]);
    return Self();
}

// --- Sorting

int TStringComparer::Compare(const IString& Left, const IString& Right) const
{
    if (FInlineFct)
        return FInlineFct(Left, Right);
    // A null item compares as the empty text; FType 0 sorts ascending and any other value
    // descending.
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
    // Sorts a permutation of indexes, then rebuilds both vectors from it; equal items keep their
    // order.
    std::vector<qsizetype> Order(FSpans.size());
    std::iota(Order.begin(), Order.end(), qsizetype(0));
    // A stable sort stays within bounds even when a closure's order is inconsistent.
    if (AComparer.FInlineFct) {
        // Every item is made an object first so the closure gets an IString for each.
        for (qsizetype I = 0; I < GetCount(); ++I)
            GetItem(I);
        std::stable_sort(Order.begin(), Order.end(), [&](qsizetype L, qsizetype R) {
            return AComparer.Compare(
                       FObjects[static_cast<size_t>(L)], FObjects[static_cast<size_t>(R)])
                < 0;
        });
    } else {
        std::stable_sort(Order.begin(), Order.end(), [&](qsizetype L, qsizetype R) {
            const int Sign = TextAt(L).compare(TextAt(R), Qt::CaseSensitive);
            return (AComparer.FType == 0 ? Sign : -Sign) < 0;
        });
    }
    std::vector<TSpan> Spans(FSpans.size());
    std::vector<IString> Objects(FObjects.size());
    for (size_t I = 0; I < Order.size(); ++I) {
        Spans[I] = FSpans[static_cast<size_t>(Order[I])];
        if (!FObjects.empty())
            Objects[I] = std::move(FObjects[static_cast<size_t>(Order[I])]);
    }
    FSpans = std::move(Spans);
    FObjects = std::move(Objects);
    return Self();
}

IStringList T_StringList::Sort(const TCompareFunc& CompareFct)
{
    // A null function falls back to ascending order.
    return Sort(CompareFct ? TStringComparer(CompareFct) : TStringComparer(0));
}

// --- Files and streams

IStringList T_StringList::LoadFromFile(const QString& AFileName)
{
    // Read before ClearItems, so a failed read throws with the list unchanged; the text is decoded
    // by byte-order mark or ANSI code page.
    const QString Text = detail::DecodeBytes(detail::ReadFile(AFileName), {});
    ClearItems();
    // Lines ended by CR LF, LF or CR; a final line end does not start an empty line.
    AddStore(Text);
    // Every line is a span into this one store: "a\r\nb\rc\n" gives a, b, c and "a\n\nb" gives a,
    // an empty line, b.
    const QChar* Data = FStores.back().constData();
    qsizetype Start = 0;
    const qsizetype Size = Text.size();
    for (qsizetype I = 0; I < Size; ++I) {
        const QChar C = Data[I];
        if (C != u'\r' && C != u'\n')
            continue;
        AddSpan({ Data + Start, I - Start });
        if (C == u'\r' && I + 1 < Size && Data[I + 1] == u'\n')
            ++I;
        Start = I + 1;
    }
    if (Start < Size)
        AddSpan({ Data + Start, Size - Start });
    return Self();
}

IStringList T_StringList::WriteLines(const QString& AFileName, bool AAppend)
{
    QString Text;
    // Every line, the last included, ends with CR LF.
    for (qsizetype I = 0; I < GetCount(); ++I)
        Text.append(TextAt(I)).append(u"\r\n");
    QFile File(AFileName);
    const QIODevice::OpenMode Mode
        = QIODevice::WriteOnly | (AAppend ? QIODevice::Append : QIODevice::Truncate);
    if (!File.open(Mode))
        throw EStrUtil(
            u"Impossible de créer le fichier %1 : %2"_s.arg(AFileName, File.errorString()));
    const QByteArray Bytes = detail::EncodeText(Text, TEncoding::Ansi);
    // A short write or a failed flush throws.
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
    // eolStyle 0 splits on CR, 1 on LF, any other value on CR LF; empty parts are kept, so a final
    // separator adds an empty item and an empty stream gives one empty item.
    const QString Separator = eolStyle == 0 ? u"\r"_s : eolStyle == 1 ? u"\n"_s : u"\r\n"_s;
    return Assign(Text.split(Separator));
}

IStringList T_StringList::SaveToStream(QIODevice& AStream, const QString& ASeparator)
{
    // UTF-16 LE without byte-order mark, separators between items only; a failed write throws with
    // earlier items already written.
    const QByteArray Separator = detail::Utf16LE(ASeparator);
    for (qsizetype I = 0; I < GetCount(); ++I) {
        const QByteArray Bytes = detail::Utf16LE(GetString(I));
        if ((I > 0 && AStream.write(Separator) != Separator.size())
            || AStream.write(Bytes) != Bytes.size())
            throw EStrUtil(u"Écriture du flux impossible : %1"_s.arg(AStream.errorString()));
    }
    return Self();
}

std::unique_ptr<QIODevice> T_StringList::AsStream(const QString& ASeparator) const
{
    // The caller owns the buffer, opened read-write at its start.
    auto Stream = std::make_unique<QBuffer>();
    Stream->setData(detail::EncodeText(Joined(ASeparator), TEncoding::Ansi));
    Stream->open(QIODevice::ReadWrite);
    return Stream;
}

IStringList T_StringList::ListDirectory(const QString& ADir, const QString& AMask, bool AFullPath)
{
    ClearItems();
    // ADir + "*": the part after the last separator is a prefix of the names listed.
    const qsizetype Slash = ADir.lastIndexOf(u'/');
    // Example: "/tmp/log" lists "/tmp/" for names starting with "log" in any case; "log" lists "."
    // with no path part; "/tmp/" lists every entry. Only "/" separates folders.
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
        // AMask is matched as an expression against each name; with AFullPath the folder part of
        // ADir goes in front, e.g. "/tmp/log1.txt".
        if (TString::Create(Name)->MatchesExpr(AMask))
            Add(AFullPath ? Base + Name : Name);
    }
    return Self();
}

} // namespace strtoolkit
