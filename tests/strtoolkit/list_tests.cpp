// The string list: content, removal, sets, chunks, sorting, files and streams.
#include "error_of.h"
#include "strtoolkit/uStrUtil.h"
#include "test_environment.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace strtoolkit;
using strtoolkit::test::ErrorOf;

namespace {

// Builds a list from plain texts. AIndexed asks MakeStringList for a list with a lookup index,
// which HasDictionary then reports.
IStringList ListOf(const QStringList& ATexts, bool AIndexed = false)
{
    IStringList List = MakeStringList(AIndexed);
    List->Add(ATexts);
    return List;
}

// Joins AName onto the folder that makeFolder gives for lists, and converts the path to a QString
// for the toolkit.
QString Path(const char* AName)
{
    return QString::fromStdString((vex::test::makeFolder("lists") / AName).string());
}

// One row of the set table: the two inputs, the case flag passed to every set operation, and the
// four expected results in order.
struct SetCase {
    const char* Name;
    QStringList Left;
    QStringList Right;
    bool CaseSensitive;
    QStringList Minus, Union, Intersection, Delta;
};

TEST(StringListSets, KeepOrderAndRepetitions)
{
    // Set results keep order and repetitions. Minus removes one left item per matching right item:
    // a,a,b minus a is a,b. Union appends only the right items absent from the left: a,a with a,c
    // gives a,a,c. Intersection lists the right items found in the left, repeats included: y,y,z
    // against x,y gives y,y. Delta joins both one-sided differences: x, then the extra y and z.
    const SetCase Cases[] = {
        { "repetitions", { u"a"_s, u"a"_s, u"b"_s }, { u"a"_s }, true, { u"a"_s, u"b"_s },
            { u"a"_s, u"a"_s, u"b"_s }, { u"a"_s }, { u"a"_s, u"b"_s } },
        { "union keeps own repetitions", { u"a"_s, u"a"_s }, { u"a"_s, u"c"_s }, true, { u"a"_s },
            { u"a"_s, u"a"_s, u"c"_s }, { u"a"_s }, { u"a"_s, u"c"_s } },
        { "delta", { u"a"_s, u"b"_s }, { u"b"_s, u"c"_s }, true, { u"a"_s },
            { u"a"_s, u"b"_s, u"c"_s }, { u"b"_s }, { u"a"_s, u"c"_s } },
        { "case-insensitive", { u"A"_s, u"b"_s, u"B"_s }, { u"a"_s, u"b"_s, u"b"_s, u"b"_s }, false,
            {}, { u"A"_s, u"b"_s, u"B"_s }, { u"a"_s, u"b"_s, u"b"_s, u"b"_s }, { u"b"_s } },
        { "case-sensitive", { u"A"_s, u"b"_s }, { u"a"_s, u"b"_s }, true, { u"A"_s },
            { u"A"_s, u"b"_s, u"a"_s }, { u"b"_s }, { u"A"_s, u"a"_s } },
        { "intersection repeats the other list", { u"x"_s, u"y"_s }, { u"y"_s, u"y"_s, u"z"_s },
            true, { u"x"_s }, { u"x"_s, u"y"_s, u"z"_s }, { u"y"_s, u"y"_s },
            { u"x"_s, u"y"_s, u"z"_s } },
    };
    for (const SetCase& C : Cases) {
        const IStringList L = ListOf(C.Left);
        const IStringList R = ListOf(C.Right);
        EXPECT_EQ(L->Minus(R, C.CaseSensitive)->GetAsArray(), C.Minus) << C.Name;
        EXPECT_EQ(L->Union(R, C.CaseSensitive)->GetAsArray(), C.Union) << C.Name;
        EXPECT_EQ(L->Intersection(R, C.CaseSensitive)->GetAsArray(), C.Intersection) << C.Name;
        EXPECT_EQ(L->Delta(R, C.CaseSensitive)->GetAsArray(), C.Delta) << C.Name;
        EXPECT_EQ(L->GetAsArray(), C.Left) << C.Name; // sets are new lists
    }
}

TEST(StringListSets, SameListComparesWithoutCaseWhenAsked)
{
    const IStringList Upper = ListOf({ u"A"_s, u"b"_s });
    const IStringList Lower = ListOf({ u"a"_s, u"b"_s });
    // SameList's flag works the opposite way to the set operations' flag: true here ignores case,
    // so A,b equals a,b only when it is true.
    EXPECT_TRUE(Upper->SameList(Lower, true));
    EXPECT_FALSE(Upper->SameList(Lower, false));
    EXPECT_TRUE(Upper->SameList(ListOf({ u"A"_s, u"b"_s }), false));
    // Lists of different lengths differ even when case is ignored.
    EXPECT_FALSE(Upper->SameList(ListOf({ u"A"_s }), true));
}

TEST(StringListRemoval, RemovesTheRightItems)
{
    const IStringList L = ListOf({ u"a1"_s, u"A2"_s, u"b"_s });
    // DeleteAll with true ignores case and removes both a1 and A2; with false it removes only a1.
    // Copy keeps L intact between the two calls.
    EXPECT_EQ(L->Copy()->DeleteAll(u"^a"_s, true)->GetAsArray(), QStringList { u"b"_s });
    EXPECT_EQ(
        L->Copy()->DeleteAll(u"^a"_s, false)->GetAsArray(), (QStringList { u"A2"_s, u"b"_s }));
    const IStringList Twice = ListOf({ u"x"_s, u"X"_s });
    // Delete with true removes only the first case-blind match, x, and leaves X.
    EXPECT_EQ(Twice->Delete(u"X"_s, true)->GetAsArray(), QStringList { u"X"_s });
    EXPECT_EQ(ListOf({ u"a"_s, u""_s, u"b"_s, u""_s })->RemoveEmptyItems()->GetAsArray(),
        (QStringList { u"a"_s, u"b"_s }));
    // TruncateAfter and TruncateBefore take zero-based indexes here: after 0 keeps only a, and
    // before 2 keeps only c.
    EXPECT_EQ(
        ListOf({ u"a"_s, u"b"_s, u"c"_s })->TruncateAfter(0)->GetAsArray(), QStringList { u"a"_s });
    EXPECT_EQ(ListOf({ u"a"_s, u"b"_s, u"c"_s })->TruncateBefore(2)->GetAsArray(),
        QStringList { u"c"_s });
}

TEST(StringListRemoval, PopRemovesThePoppedPosition)
{
    const IStringList L = MakeStringList(true);
    const IString Shared = MakeString(u"s"_s);
    // The same object is added at both ends, so Pop must remove one position, not every item
    // holding that object.
    L->Add(Shared);
    L->Add(u"middle"_s);
    L->Add(Shared);
    EXPECT_EQ(L->First(), Shared);
    EXPECT_EQ(L->Last(), Shared);
    // Pop(false) takes the last position, which leaves the shared object at index 0.
    EXPECT_EQ(L->Pop(false), Shared);
    ASSERT_EQ(L->GetCount(), 2);
    EXPECT_EQ(L->GetItem(0), Shared); // the first occurrence stays
    EXPECT_EQ(L->GetString(1), u"middle"_s);
    EXPECT_TRUE(L->Contains(u"s"_s));
    // Pop(true) takes the first position, so no s remains.
    EXPECT_EQ(L->Pop(true), Shared);
    EXPECT_FALSE(L->Contains(u"s"_s));
    L->Clear();
    // Pop, First and Last on an empty list give null instead of raising.
    EXPECT_EQ(L->Pop(), nullptr);
    EXPECT_EQ(L->First(), nullptr);
    EXPECT_EQ(L->Last(), nullptr);
    EXPECT_TRUE(L->IsEmpty());
}

TEST(StringListIndex, StaysInStepWithTheItems)
{
    const IStringList L = ListOf({ u"a"_s, u"b"_s }, true);
    EXPECT_TRUE(L->HasDictionary());
    // AddIfNotExists returns -1 for an existing text and the new index otherwise. A false third
    // argument compares without case, so C is refused because c is already there.
    EXPECT_EQ(L->AddIfNotExists(u"a"_s), -1);
    EXPECT_EQ(L->AddIfNotExists(u"c"_s), 2);
    EXPECT_EQ(L->AddIfNotExists(u"C"_s, false), -1);
    const IString Object = MakeString(u"d"_s);
    // An object passed in is stored as it is, so GetItem(3) is that same handle.
    EXPECT_EQ(L->AddIfNotExists(Object), 3);
    EXPECT_EQ(L->GetItem(3), Object); // the object itself, not a copy
    EXPECT_EQ(L->AddIfNotExists(MakeString(u"D"_s), false), -1);
    EXPECT_EQ(L->AddIfNotExists(MakeString(u"D"_s), true), 4);
    L->Delete(4);
    L->Delete(u"a"_s);
    EXPECT_FALSE(L->Contains(u"a"_s));
    // After the two deletes the list is b, c, d, so index 0 holds b and index 1 holds c. The
    // checks on b and c show that the index drops texts that were overwritten.
    L->SetString(0, u"z"_s);
    EXPECT_FALSE(L->Contains(u"b"_s));
    EXPECT_TRUE(L->Contains(u"z"_s));
    L->SetItem(1, MakeString(u"y"_s));
    EXPECT_TRUE(L->Contains(u"y"_s));
    EXPECT_FALSE(L->Contains(u"c"_s));
    L->ModifyAll([](const QString& S, const QString&) { return S + u'!'; });
    EXPECT_TRUE(L->Contains(u"y!"_s));
    // Concat through an item changes it without going through the list, yet Contains finds y!? and
    // not y!, so the index follows edits made on item objects.
    L->ForEach([](const IString& Item) { Item->Concat(u"?"_s); });
    EXPECT_TRUE(L->Contains(u"y!?"_s));
    EXPECT_FALSE(L->Contains(u"y!"_s));
    L->Clear();
    EXPECT_FALSE(L->Contains(u"y!"_s));
}

TEST(StringListSearch, KeysValuesAndMatches)
{
    const IStringList L = ListOf({ u"monkey=1"_s, u"key=v=w"_s, u"Other=2"_s });
    // ValueOf cuts at the first = only, so the value keeps its own =. An absent key gives a string
    // with an empty value.
    EXPECT_EQ(L->ValueOf(u"key"_s)->GetVal(), u"v=w"_s);
    EXPECT_EQ(L->ValueOf(u"none"_s)->GetVal(), u""_s);
    // ContainsKey finds key inside monkey=1, so the key need not start the item. IContainsKey is
    // the case-blind form.
    EXPECT_TRUE(ListOf({ u"monkey=1"_s })->ContainsKey(u"key"_s));
    EXPECT_FALSE(L->ContainsKey(u"other"_s));
    EXPECT_TRUE(L->IContainsKey(u"other"_s));
    // GetIndexOfMatch and CountItemsLike take expressions: ^key matches only the second item, and
    // every item contains =.
    EXPECT_EQ(L->GetIndexOfMatch(u"^key"_s), 1);
    EXPECT_EQ(L->CountItemsLike(u"="_s), 3);
    EXPECT_EQ(L->FirstMatchOf(u"2$"_s), L->GetItem(2));
    EXPECT_EQ(L->MatchesOf(u"key"_s)->GetCount(), 2);
    EXPECT_EQ(L->IGetIndexOf(u"OTHER=2"_s), 2);
    EXPECT_EQ(L->GetIndexOf(u"OTHER=2"_s), -1);
    // Contains on an object compares identity, so a new object with the same text is not found.
    EXPECT_TRUE(L->Contains(L->GetItem(0)));
    EXPECT_FALSE(L->Contains(MakeString(u"monkey=1"_s)));
    // ToString joins the items with ;, and GetStringDef returns the default for an index past the
    // end.
    EXPECT_EQ(L->ToString(), u"monkey=1;key=v=w;Other=2"_s);
    EXPECT_EQ(L->GetStringDef(9, u"d"_s), u"d"_s);
}

TEST(StringListFormatting, CollapseAsFormatAndDictionary)
{
    const IStringList L = ListOf({ u"a"_s, u"b"_s, u"c"_s });
    // Each % takes the next item in order and {0} names an item by index, giving a-b-a.
    EXPECT_EQ(L->CollapseAsFormat(u"%-%-{0}"_s)->GetVal(), u"a-b-a"_s);
    EXPECT_EQ(L->CollapseAsFormat(u"{2}%%%%"_s)->GetVal(), u"cbc%%"_s);
    // FormatList assigns through the items' modifiers, FormatAll writes the value directly.
    const IString Marked = MakeString(u"a"_s);
    // Modify runs at once on the current value, so Marked already holds a! before it joins the
    // list.
    Marked->Modify([](const QString&, const QString& NewVal) { return NewVal + u'!'; });
    const IStringList Formatted = MakeStringList(true);
    Formatted->Add(Marked);
    Formatted->Add(u"b"_s);
    // FormatList returns the list itself and assigns [a!] through Marked's modifier, which appends
    // ! again. FormatAll then writes its result directly, so no further ! appears, and the index
    // follows both changes.
    EXPECT_EQ(Formatted->FormatList(u"[%1]"_s), Formatted);
    EXPECT_EQ(Formatted->GetAsArray(), (QStringList { u"[a!]!"_s, u"[b]"_s }));
    EXPECT_TRUE(Formatted->Contains(u"[b]"_s));
    EXPECT_EQ(
        Formatted->FormatAll(u"(%1)"_s)->GetAsArray(), (QStringList { u"([a!]!)"_s, u"([b])"_s }));
    EXPECT_TRUE(Formatted->Contains(u"([b])"_s));
    EXPECT_EQ(Formatted->GetItem(0), Marked);
    EXPECT_EQ(ListOf({ u"a"_s })->FormatAll(u"[%1]"_s)->GetAsArray(), QStringList { u"[a]"_s });
    // Each item is split at =. The later k replaces the earlier one, so there are two keys and k
    // maps to 3.
    const IStringDictionary D = ListOf({ u"k=1"_s, u"j=2"_s, u"k=3"_s })->MakeDictionary(u"="_s);
    EXPECT_EQ(D->GetCount(), 2);
    EXPECT_EQ(D->GetItem(u"k"_s)->GetVal(), u"3"_s);
    const QString Malformed = u"Impossible de transformer cette liste de chaîne en dictionnaire : "
                              u"contenu au format incorrect."_s;
    // An item with two separators, or with none, raises the same message.
    for (const QString& Bad : { u"a=b=c"_s, u"abc"_s })
        EXPECT_EQ(ErrorOf([&] {
            ListOf({ u"k=1"_s, Bad })->MakeDictionary(u"="_s);
        }),
            Malformed)
            << Bad.toStdString();
}

TEST(StringListChunks, GetSetAndSwap)
{
    const IStringList L = ListOf({ u"a"_s, u"b"_s, u"c"_s });
    EXPECT_TRUE(L->GetChunk(1, 1)->IsEmpty());
    EXPECT_EQ(L->GetChunk(0, 1)->GetAsArray(), (QStringList { u"a"_s, u"b"_s }));
    EXPECT_TRUE(L->GetChunk(2, 0)->IsEmpty());
    const QString OutOfList = u"Index(s) demandé(s) en dehors des limites de la liste."_s;
    // GetChunk and SetChunk share the out-of-range text for bad indexes, negative ones included.
    EXPECT_EQ(ErrorOf([&] { L->GetChunk(0, 3); }), OutOfList);
    EXPECT_EQ(ErrorOf([&] { L->GetChunk(-1, 2); }), OutOfList);
    // SetChunk raises for a start after the end, for a replacement list shorter than the range,
    // and for a range past the list. After all three failures the list is unchanged.
    EXPECT_EQ(ErrorOf([&] { L->SetChunk(2, 1, ListOf({ u"x"_s })); }),
        u"Définition de plage invalide."_s);
    EXPECT_EQ(ErrorOf([&] { L->SetChunk(0, 2, ListOf({ u"x"_s })); }),
        u"La plage à remplacer est plus grande que la liste de remplacement."_s);
    EXPECT_EQ(ErrorOf([&] { L->SetChunk(2, 5, ListOf({ u"x"_s, u"y"_s, u"z"_s })); }), OutOfList);
    EXPECT_EQ(L->GetAsArray(), (QStringList { u"a"_s, u"b"_s, u"c"_s }));
    // The range 0 to 2 covers a and b here. The three-item replacement takes their place, so the
    // list grows by one.
    L->SetChunk(0, 2, ListOf({ u"x"_s, u"y"_s, u"z"_s }));
    EXPECT_EQ(L->GetAsArray(), (QStringList { u"x"_s, u"y"_s, u"z"_s, u"c"_s }));
    L->SwapItems(0, 3);
    EXPECT_EQ(L->GetAsArray(), (QStringList { u"c"_s, u"y"_s, u"z"_s, u"x"_s }));
    EXPECT_EQ(ErrorOf([&] { L->SwapItems(0, 4); }),
        u"Inversion impossible : un des indices spécifiés est en dehors des limites de la "
        u"liste."_s);
    EXPECT_FALSE(ErrorOf([&] { (void)L->GetItem(4); }).isEmpty());
    // ReindexAs builds a list from the given indexes, repeats allowed: 3, 3, 0 pick x, x, c.
    EXPECT_EQ(L->ReindexAs({ 3, 3, 0 })->GetAsArray(), (QStringList { u"x"_s, u"x"_s, u"c"_s }));
}

TEST(StringListSort, OrdersByTypeComparerAndClosure)
{
    const IStringList L = ListOf({ u"b"_s, u"a"_s, u"B"_s, u"c"_s });
    // Sort(0) orders case-sensitively, putting uppercase B before a; Sort(1) gives the reverse
    // order.
    EXPECT_EQ(L->Sort(0)->GetAsArray(), (QStringList { u"B"_s, u"a"_s, u"b"_s, u"c"_s }));
    EXPECT_EQ(L->Sort(1)->GetAsArray(), (QStringList { u"c"_s, u"b"_s, u"a"_s, u"B"_s }));
    // A closure comparer returns a negative, zero or positive int, like QString::compare.
    L->Sort([](const IString& X, const IString& Y) {
        return X->GetVal().compare(Y->GetVal(), Qt::CaseInsensitive);
    });
    EXPECT_EQ(L->GetString(3), u"c"_s);
    // A closure without a consistent order must not break the list.
    ListOf({ u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s,
               u"11"_s, u"12"_s, u"13"_s, u"14"_s, u"15"_s, u"16"_s, u"17"_s, u"18"_s })
        ->Sort([](const IString&, const IString&) { return -1; });
}

TEST(StringListLoops, RangeForAndChangesDuringTheLoop)
{
    const IStringList L = ListOf({ u"a"_s, u"b"_s, u"c"_s });
    QString Seen;
    // Clearing the list during iteration ends the loop after the current item, so only a is seen.
    for (const IString& Item : L) {
        Seen += Item->GetVal();
        if (Item->GetVal() == u"a"_s)
            L->Clear();
    }
    EXPECT_EQ(Seen, u"a"_s);
    const IStringList Growing = ListOf({ u"a"_s });
    // Items added during the loop are visited too: each pass appends one until there are 50, and
    // the loop runs over all of them.
    for (const IString& Item : Growing) {
        if (Growing->GetCount() < 50)
            Growing->Add(Item->GetVal() + u'b');
        EXPECT_FALSE(Item->GetVal().isEmpty()); // the list's handles moved meanwhile
    }
    EXPECT_EQ(Growing->GetCount(), 50);
    // ForEach hands each item in order; a closure that empties the list ends the walk.
    const IStringList Walked = ListOf({ u"a"_s, u"b"_s, u"c"_s });
    QStringList Order;
    // ForEach returns the list, so the call can be chained or compared.
    EXPECT_EQ(Walked->ForEach([&](const IString& Item) {
        Order.append(Item->GetVal());
        if (Item->GetVal() == u"b"_s)
            Walked->Clear();
        EXPECT_FALSE(Item->GetVal().isEmpty()); // the handle outlives its removal
    }),
        Walked);
    EXPECT_EQ(Order, (QStringList { u"a"_s, u"b"_s }));
    Walked->ForEach(TStringProc()); // nil closure: nothing happens
    const IStringList Same = ListOf({ u"x"_s });
    // Assigning a list to itself leaves its content in place. AddRange of itself adds its items
    // once more, and the added items are the same objects.
    Same->Assign(Same);
    EXPECT_EQ(Same->GetAsArray(), QStringList { u"x"_s });
    Same->AddRange(Same);
    EXPECT_EQ(Same->GetCount(), 2);
    EXPECT_EQ(Same->GetItem(0), Same->GetItem(1));
}

TEST(StringListStorage, TextsOutliveTheirSourceAndObjectsStayThemselves)
{
    // Pieces keep their texts whatever becomes of the string they were cut from.
    IString Source = MakeString(u"a;bb;;ccc"_s);
    // The Split and ListMatch results are taken before Source is changed and dropped; the checks
    // below show that both lists kept their own texts.
    const IStringList Pieces = Source->Split(u";"_s);
    const IStringList Matches = Source->ListMatch(u"c+|b+"_s);
    Source->Concat(u";d"_s)->ToUpperFirstLetter();
    Source->ReplaceAll(u"b"_s, u"X"_s);
    // reset drops the test's own handle on Source.
    Source.reset();
    EXPECT_EQ(Pieces->GetAsArray(), (QStringList { u"a"_s, u"bb"_s, u""_s, u"ccc"_s }));
    EXPECT_EQ(Matches->GetAsArray(), (QStringList { u"bb"_s, u"ccc"_s }));

    // An item's object is made once; changing it changes the item, wherever the item moves.
    const IString B = Pieces->GetItem(1);
    EXPECT_EQ(Pieces->GetItem(1), B);
    B->Concat(u"!"_s);
    EXPECT_EQ(Pieces->GetString(1), u"bb!"_s);
    EXPECT_EQ(Pieces->Implode(u","_s)->GetVal(), u"a,bb!,,ccc"_s);
    Pieces->Delete(0);
    // After deleting a, the descending sort gives ccc, bb! and the empty text, and B is still the
    // object at index 1.
    Pieces->Sort(1);
    EXPECT_EQ(Pieces->GetAsArray(), (QStringList { u"ccc"_s, u"bb!"_s, u""_s }));
    EXPECT_EQ(Pieces->GetItem(1), B);
    EXPECT_TRUE(Pieces->Contains(B));
    // Copy makes new objects, so clearing B leaves the copy's bb! alone.
    const IStringList Copied = Pieces->Copy();
    EXPECT_FALSE(Copied->Contains(B)); // a copy holds new objects
    B->Clear();
    EXPECT_EQ(Copied->GetString(1), u"bb!"_s);

    // Many pieces of a long text, most of them removed: the rest keep their texts and objects.
    QStringList Numbers;
    for (int I = 0; I < 20000; ++I)
        Numbers.append(QString::number(I));
    // A single split gives twenty thousand pieces.
    const IStringList Long = MakeString(Numbers.join(u';'))->Split(u";"_s);
    const IString Kept = Long->GetItem(14321);
    // [1-9] matches any number holding a nonzero digit, so only 0 survives. Kept stays readable
    // after its item is removed.
    Long->DeleteAll(u"[1-9]"_s)->Add(u"end"_s);
    EXPECT_EQ(Long->GetAsArray(), (QStringList { u"0"_s, u"end"_s }));
    EXPECT_EQ(Kept->GetVal(), u"14321"_s);

    // A list used as a queue for long keeps its texts in order.
    const IStringList Queue = MakeStringList(true);
    QStringList Popped;
    // Each pass adds a text of 40 repeats and pops on two passes out of three, so 3000 adds minus
    // 2000 pops leave 1000. Pop() with no argument takes the front here, so the first popped text
    // is 0 and the 1000 kept are 2000 to 2999.
    for (int I = 0; I < 3000; ++I) {
        Queue->Add(QString::number(I).repeated(40));
        if (I % 3 != 0)
            Popped.append(Queue->Pop()->GetVal().left(1));
    }
    EXPECT_EQ(Queue->GetCount(), 1000);
    EXPECT_EQ(Queue->GetString(999), u"2999"_s.repeated(40));
    EXPECT_TRUE(Queue->Contains(u"2999"_s.repeated(40)));
    EXPECT_FALSE(Queue->Contains(u"0"_s.repeated(40)));
    EXPECT_EQ(Popped.front(), u"0"_s);
}

struct EolCase {
    const char* Name;
    QByteArray Bytes;
    // 0 splits lines on CR, 1 on LF and 2 on CR LF, as the cases below use them.
    int EolStyle;
    QStringList Expected;
};

TEST(StringListStreams, LoadFromStreamByMarkAndEolStyle)
{
    // Builds UTF-16 bytes: the mark for the chosen order, then the two bytes of each code unit in
    // that order.
    const auto Utf16 = [](const QString& AText, bool ABigEndian) {
        QByteArray Bytes = ABigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar C : AText) {
            const char Hi = static_cast<char>(C.unicode() >> 8);
            const char Lo = static_cast<char>(C.unicode() & 0xFF);
            Bytes.append(ABigEndian ? Hi : Lo).append(ABigEndian ? Lo : Hi);
        }
        return Bytes;
    };
    // A final line end yields a trailing empty item, and the LF style leaves a CR at the end of
    // the line. An empty stream still yields one empty item. Unmarked bytes that are not UTF-8 are
    // read as ANSI.
    const EolCase Cases[] = {
        { "CR LF, last empty", "a\r\nb\r\n", 2, { u"a"_s, u"b"_s, u""_s } },
        { "CR", "a\rb", 0, { u"a"_s, u"b"_s } },
        { "LF", "a\nb\n", 1, { u"a"_s, u"b"_s, u""_s } },
        { "LF style keeps CR", "a\r\nb", 1, { u"a\r"_s, u"b"_s } },
        { "UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9\r\nb", 2, { u"é"_s, u"b"_s } },
        { "UTF-16 LE mark", Utf16(u"é\r\nb"_s, false), 2, { u"é"_s, u"b"_s } },
        { "UTF-16 BE mark", Utf16(u"é\nb"_s, true), 1, { u"é"_s, u"b"_s } },
        { "ANSI", "\xE9\rb", 0, { u"é"_s, u"b"_s } },
        { "empty", "", 2, { u""_s } },
    };
    for (const EolCase& C : Cases) {
        QBuffer Buffer;
        Buffer.setData(C.Bytes);
        Buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(MakeStringList()->LoadFromStream(Buffer, C.EolStyle)->GetAsArray(), C.Expected)
            << C.Name;
    }
}

TEST(StringListStreams, SaveToStreamAndAsStream)
{
    const IStringList L = ListOf({ u"a"_s, u"é"_s });
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    // The separator goes only between items. AsStream, with its own separator, gives UTF-8 bytes.
    L->SaveToStream(Buffer, u";"_s);
    EXPECT_EQ(Buffer.data(), QByteArray("a\0;\0\xE9\0", 6));
    EXPECT_EQ(L->AsStream(u", "_s)->readAll(), u"a, é"_s.toUtf8());
}

TEST(StringListFiles, SaveAppendLoad)
{
    const QString File = Path("list.txt");
    // SaveToFile writes UTF-8 with CR LF after every line, the last one included. AppendToFile
    // adds its lines after the existing ones.
    ListOf({ u"un"_s, u"élève"_s })->SaveToFile(File);
    ListOf({ u"trois"_s })->AppendToFile(File);
    QFile Saved(File);
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(Saved.readAll(), u"un\r\nélève\r\ntrois\r\n"_s.toUtf8());
    EXPECT_EQ(MakeStringList()->LoadFromFile(File)->GetAsArray(),
        (QStringList { u"un"_s, u"élève"_s, u"trois"_s }));

    const QString Mixed = Path("mixed.txt");
    QFile Raw(Mixed);
    ASSERT_TRUE(Raw.open(QIODevice::WriteOnly));
    // A file mixing CR LF, LF and CR, and ending with a byte that is not valid UTF-8, still loads
    // as four lines.
    Raw.write("a\r\nb\nc\rd\xE9");
    Raw.close();
    EXPECT_EQ(MakeStringList()->LoadFromFile(Mixed)->GetAsArray(),
        (QStringList { u"a"_s, u"b"_s, u"c"_s, u"dé"_s }));

    const QString Fresh = Path("fresh.txt");
    // AppendToFile creates the file when it does not exist. Loading a missing file raises.
    ListOf({ u"x"_s })->AppendToFile(Fresh);
    EXPECT_EQ(MakeStringList()->LoadFromFile(Fresh)->GetAsArray(), QStringList { u"x"_s });
    EXPECT_FALSE(ErrorOf([&] { MakeStringList()->LoadFromFile(Path("none.txt")); }).isEmpty());
}

TEST(StringListFiles, ListDirectoryFiltersByExpression)
{
    const std::filesystem::path Dir = vex::test::makeFolder("listing");
    // Opening each file for writing creates it empty. A folder named sub.txt is added to check
    // that folders are listed too.
    for (const char* Name : { "a.txt", "b.TXT", "c.log", ".hidden.txt" })
        QFile(QString::fromStdString((Dir / Name).string())).open(QIODevice::WriteOnly);
    std::filesystem::create_directory(Dir / "sub.txt");
    const QString Folder = QString::fromStdString(Dir.string()) + u'/';
    const IStringList L = MakeStringList();
    // The expression is matched against entry names, hidden ones included. The false flag gives
    // bare names, which come back in the order shown.
    L->ListDirectory(Folder, u"(?i)\\.txt$"_s, false);
    EXPECT_EQ(
        L->GetAsArray(), (QStringList { u".hidden.txt"_s, u"a.txt"_s, u"b.TXT"_s, u"sub.txt"_s }));
    // A name prefix lists the folder's matching entries under their real paths.
    L->ListDirectory(Folder + u"a"_s, u"txt"_s, true);
    EXPECT_EQ(L->GetAsArray(), QStringList { Folder + u"a.txt"_s });
    EXPECT_TRUE(QFile::exists(L->GetString(0)));
    L->ListDirectory(Folder + u"s"_s, {}, true);
    EXPECT_EQ(L->GetAsArray(), QStringList { Folder + u"sub.txt"_s });
    // A missing folder gives an empty list, not an error.
    L->ListDirectory(Folder + u"missing/"_s, {}, false);
    EXPECT_TRUE(L->IsEmpty());
}

} // namespace
