// The string value: pieces, patching, searching, expressions, conversions, streams.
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

// Add returns the list, so the new list can be returned straight away.
IStringList ListOf(const QStringList& ATexts)
{
    return MakeStringList()->Add(ATexts);
}

// One edit row: the starting text, the edit run on a fresh string, and the text expected from the
// string the edit returns.
struct EditCase {
    const char* Name;
    QString Input;
    std::function<IString(const IString&)> Edit;
    QString Expected;
};

TEST(StringEdits, GiveTheExpectedText)
{
    // Positions are one-based. For key=value, TruncateAfter with true cuts at the = sign and with
    // false keeps it; an = that ends the text is left in place, so key= stays key=. Only the first
    // = counts, and an absent one changes nothing. TruncateAfter(2) keeps two characters and
    // TruncateBefore(3) drops the first two. ReplaceOnce from 3 skips the b at 2 and changes the
    // one at 4.
    const EditCase Cases[] = {
        { "TruncateAfter included", u"key=value"_s,
            [](const IString& S) { return S->TruncateAfter(u"="_s, true); }, u"key"_s },
        { "TruncateAfter not included", u"key=value"_s,
            [](const IString& S) { return S->TruncateAfter(u"="_s, false); }, u"key="_s },
        { "TruncateBefore included", u"key=value"_s,
            [](const IString& S) { return S->TruncateBefore(u"="_s, true); }, u"value"_s },
        { "TruncateBefore not included", u"key=value"_s,
            [](const IString& S) { return S->TruncateBefore(u"="_s, false); }, u"=value"_s },
        { "TruncateAfter occurrence at the end", u"key="_s,
            [](const IString& S) { return S->TruncateAfter(u"="_s, true); }, u"key="_s },
        { "TruncateAfter first occurrence", u"a=b="_s,
            [](const IString& S) { return S->TruncateAfter(u"="_s, true); }, u"a"_s },
        { "TruncateAfter absent", u"key"_s,
            [](const IString& S) { return S->TruncateAfter(u"="_s, true); }, u"key"_s },
        { "TruncateAfter position", u"abcdef"_s,
            [](const IString& S) { return S->TruncateAfter(2); }, u"ab"_s },
        { "TruncateBefore position", u"abcdef"_s,
            [](const IString& S) { return S->TruncateBefore(3); }, u"cdef"_s },
        { "ReplaceOnce", u"abcb"_s,
            [](const IString& S) { return S->ReplaceOnce(u"b"_s, u"X"_s, 1); }, u"aXcb"_s },
        { "ReplaceOnce from position", u"abcb"_s,
            [](const IString& S) { return S->ReplaceOnce(u"b"_s, u"X"_s, 3); }, u"abcX"_s },
        { "ReplaceOnce absent", u"acd"_s,
            [](const IString& S) { return S->ReplaceOnce(u"b"_s, u"X"_s, 1); }, u"acd"_s },
        { "IReplaceOnce", u"abcb"_s,
            [](const IString& S) { return S->IReplaceOnce(u"B"_s, u"X"_s, 1); }, u"aXcb"_s },
        { "IReplaceAll", u"abcb"_s,
            [](const IString& S) { return S->IReplaceAll(u"b"_s, u"XY"_s, 1); }, u"aXYcXY"_s },
        { "IReplaceAll inserted text not rescanned", u"aBa"_s,
            [](const IString& S) { return S->IReplaceAll(u"b"_s, u"bb"_s, 1); }, u"abba"_s },
        { "IReplaceAll from position", u"bab"_s,
            [](const IString& S) { return S->IReplaceAll(u"B"_s, u"-"_s, 2); }, u"ba-"_s },
        { "ReplaceAll ignores the position", u"abacad"_s,
            [](const IString& S) { return S->ReplaceAll(u"a."_s, u"-"_s, 5); }, u"---"_s },
        { "ReplaceAll takes By literally", u"a1b22"_s,
            [](const IString& S) { return S->ReplaceAll(u"(\\d+)"_s, u"<\\1$1>"_s); },
            u"a<\\1$1>b<\\1$1>"_s },
        { "ReplaceRE", u"a1b22"_s, [](const IString& S) { return S->ReplaceRE(u"\\d"_s, u"#"_s); },
            u"a#b##"_s },
        { "DeleteAll", u"a1b22"_s, [](const IString& S) { return S->DeleteAll(u"\\d"_s); },
            u"ab"_s },
        { "ReplacePatch", u"abcd"_s, [](const IString& S) { return S->ReplacePatch(2, 3, u"X"_s); },
            u"aXd"_s },
        { "SetSegment", u"abcdef"_s, [](const IString& S) { return S->SetSegment(1, 3, u"XYZ"_s); },
            u"aXYZdef"_s },
        { "Insert", u"abcd"_s, [](const IString& S) { return S->Insert(u"X"_s, 2); }, u"abXcd"_s },
        { "Concat text", u"a"_s, [](const IString& S) { return S->Concat(u"b"_s); }, u"ab"_s },
        { "Concat array replaces", u"a"_s,
            [](const IString& S) {
                // An array passed to Concat replaces the value instead of appending to it, giving
                // bc rather than abc.
                return S->Concat(QStringList { u"b"_s, u"c"_s });
            },
            u"bc"_s },
        { "Concat string object", u"a"_s,
            [](const IString& S) { return S->Concat(MakeString(u"b"_s)); }, u"ab"_s },
        { "Concat list replaces", u"a"_s,
            [](const IString& S) {
                // A list passed to Concat likewise replaces the value.
                return S->Concat(ListOf({ u"b"_s, u"c"_s }));
            },
            u"bc"_s },
        { "Concat objects replaces, nil skipped", u"a"_s,
            [](const IString& S) {
                // Null entries in the vector are skipped, and the others replace the value.
                return S->Concat(
                    std::vector<IString> { MakeString(u"b"_s), nullptr, MakeString(u"c"_s) });
            },
            u"bc"_s },
        { "AssignTo sets the other through its modifiers", u"abc"_s,
            [](const IString& S) {
                const IString Target = MakeString();
                // The modifier upper-cases any value assigned to Target, so AssignTo must go
                // through it to give ABC.
                Target->Modify(
                    [](const QString&, const QString& NewVal) { return NewVal.toUpper(); });
                // AssignTo returns the source string, not the target.
                EXPECT_EQ(S->AssignTo(Target), S);
                return Target;
            },
            u"ABC"_s },
        { "ImplodeFrom array", u"x"_s,
            [](const IString& S) {
                // ImplodeFrom replaces the string's old value x with the joined texts.
                return S->ImplodeFrom({ u"a"_s, u"b"_s }, u","_s);
            },
            u"a,b"_s },
        { "ImplodeFrom list", u"x"_s,
            [](const IString& S) {
                IStringList L = MakeStringList();
                L->Add({ u"a"_s, u"b"_s });
                return S->ImplodeFrom(L, u","_s);
            },
            u"a,b"_s },
        { "FillWith", u"x"_s, [](const IString& S) { return S->FillWith(u"ab"_s, 3); },
            u"ababab"_s },
        { "FillWith none", u"x"_s, [](const IString& S) { return S->FillWith(u"ab"_s, -1); },
            u""_s },
        { "Format", u"Jean"_s, [](const IString& S) { return S->Format(u"Bonjour %1 !"_s); },
            u"Bonjour Jean !"_s },
        { "ToUpperFirstLetter", u"élève"_s,
            [](const IString& S) { return S->ToUpperFirstLetter(); }, u"Élève"_s },
        { "Substring", u"abcd"_s, [](const IString& S) { return S->Substring(0, 2); }, u"ab"_s },
        { "GetSegment", u"abcd"_s, [](const IString& S) { return S->GetSegment(2, 3); }, u"bc"_s },
        { "Prefixe longer", u"abcd"_s, [](const IString& S) { return S->Prefixe(9); }, u"abcd"_s },
        { "Suffixe", u"abcd"_s, [](const IString& S) { return S->Suffixe(2); }, u"cd"_s },
        { "Trimmed", u" \t ab c\r\n"_s, [](const IString& S) { return S->Trimmed(); }, u"ab c"_s },
        { "Reversed", u"abc"_s, [](const IString& S) { return S->Reversed(); }, u"cba"_s },
        { "Parenthesed", u"a"_s, [](const IString& S) { return S->Parenthesed(); }, u"(a)"_s },
        { "Quoted", u"l'an"_s, [](const IString& S) { return S->Quoted(); }, u"'l''an'"_s },
    };
    // Each row starts from a fresh string and reads the string its edit returns. IReplaceAll from
    // 2 on bab skips the first b. Replacing b with bb in aBa gives abba, because the inserted text
    // is not searched again. ReplaceAll ignores its position and takes its replacement literally,
    // \1 and $1 included. ReplacePatch(2, 3) replaces b and c, and Quoted doubles an inner quote.
    for (const EditCase& C : Cases) {
        const IString S = MakeString(C.Input);
        EXPECT_EQ(C.Edit(S)->GetVal(), C.Expected) << C.Name;
    }
}

TEST(StringEdits, PiecesLeaveTheValueAlone)
{
    const IString S = MakeString(u"abcd"_s);
    // Substring returns a new string and leaves the source unchanged.
    const IString Piece = S->Substring(1, 2);
    EXPECT_NE(Piece, S);
    EXPECT_EQ(S->GetVal(), u"abcd"_s);
}

TEST(StringErrors, CarryTheFrenchTexts)
{
    const IString S = MakeString(u"abc"_s);
    const QString OutOfString = u"Index demandé en dehors des limites de la chaîne."_s;
    // CharAt is one-based: 0 and one past the end raise, while 1 and 3 give the first and last
    // letters of abc.
    EXPECT_EQ(ErrorOf([&] { (void)S->CharAt(0); }), OutOfString);
    EXPECT_EQ(ErrorOf([&] { (void)S->CharAt(4); }), OutOfString);
    EXPECT_EQ(ErrorOf([&] { (void)MakeString()->CharAt(1); }), OutOfString);
    EXPECT_EQ(S->CharAt(1), u'a');
    EXPECT_EQ(S->CharAt(3), u'c');
    // SetSegment raises when the range, 1 to 5 here, is longer than the two-character replacement.
    EXPECT_EQ(ErrorOf([&] { S->SetSegment(1, 5, u"XY"_s); }),
        u"La zone à remplacer est plus grande que le segment de remplacement."_s);
}

struct SearchCase {
    const char* Name;
    QString Value;
    std::function<bool(const IString&)> Test;
    bool Expected;
};

TEST(StringSearch, AnswersAsExpected)
{
    // IContains escapes the dot but not |, so a|b still works as an alternation; it also matches
    // accented letters without regard to case. Like is unanchored and case-sensitive, while ILike
    // ignores case and keeps ^ as an anchor. MatchesExpr with an empty expression answers true.
    // IsAlphanumeric needs only one word character, IsQuoted ignores surrounding spaces, and
    // IEquals strips accents only when its second argument is true.
    const SearchCase Cases[] = {
        { "IContains escapes the dot", u"axb"_s,
            [](const IString& S) { return S->IContains(u"a.b"_s); }, false },
        { "IContains keeps the bar", u"b"_s,
            [](const IString& S) { return S->IContains(u"a|b"_s); }, true },
        { "IContains ignores case", u"ÉCOLE"_s,
            [](const IString& S) { return S->IContains(u"école"_s); }, true },
        { "IContains brackets", u"x[1]"_s, [](const IString& S) { return S->IContains(u"[1]"_s); },
            true },
        { "Contains is case-sensitive", u"Abc"_s,
            [](const IString& S) { return S->Contains(u"ab"_s); }, false },
        { "ContainsAnyOf case-insensitive", u"Abc"_s,
            [](const IString& S) {
                // false here means case is ignored, so AB matches Abc; the true case below is
                // case-sensitive.
                return S->ContainsAnyOf({ u"x"_s, u"AB"_s }, false);
            },
            true },
        { "ContainsAnyOf case-sensitive", u"Abc"_s,
            [](const IString& S) {
                return S->ContainsAnyOf({ u"x"_s, u"AB"_s }, true);
            },
            false },
        { "ContainsAnyof list case-insensitive", u"Abc"_s,
            [](const IString& S) {
                // ContainsAnyof with a list follows the same flag, and a null list gives false.
                return S->ContainsAnyof(ListOf({ u"x"_s, u"AB"_s }), false);
            },
            true },
        { "ContainsAnyof list case-sensitive", u"Abc"_s,
            [](const IString& S) {
                return S->ContainsAnyof(ListOf({ u"x"_s, u"AB"_s }), true);
            },
            false },
        { "ContainsAnyof nil list", u"Abc"_s,
            [](const IString& S) { return S->ContainsAnyof(nullptr, false); }, false },
        { "StartsWith", u"abc"_s, [](const IString& S) { return S->StartsWith(u"ab"_s); }, true },
        { "MatchesExpr empty", u"abc"_s, [](const IString& S) { return S->MatchesExpr({}); },
            true },
        { "Like anywhere", u"abc"_s, [](const IString& S) { return S->Like(u"b"_s); }, true },
        { "Like case", u"abc"_s, [](const IString& S) { return S->Like(u"B"_s); }, false },
        { "ILike", u"abc"_s, [](const IString& S) { return S->ILike(u"^AB"_s); }, true },
        { "HasVisibleChars blank", u" \t "_s, [](const IString& S) { return S->HasVisibleChars(); },
            false },
        { "HasVisibleChars", u" a "_s, [](const IString& S) { return S->HasVisibleChars(); },
            true },
        { "IsAlphanumeric one word char", u"-- a --"_s,
            [](const IString& S) { return S->IsAlphanumeric(); }, true },
        { "IsQuoted", u" 'abc' "_s, [](const IString& S) { return S->IsQuoted(); }, true },
        { "IsQuoted not", u"abc"_s, [](const IString& S) { return S->IsQuoted(); }, false },
        { "Equals", u"a"_s, [](const IString& S) { return S->Equals(u"A"_s); }, false },
        { "IEquals", u"Élève"_s, [](const IString& S) { return S->IEquals(u"élève"_s); }, true },
        { "IEquals without accents", u"Élève"_s,
            [](const IString& S) { return S->IEquals(u"eleve"_s, true); }, true },
        { "IEquals keeps accents", u"Élève"_s,
            [](const IString& S) { return S->IEquals(u"eleve"_s, false); }, false },
    };
    // Each row gets a fresh string made from its Value.
    for (const SearchCase& C : Cases)
        EXPECT_EQ(C.Test(MakeString(C.Value)), C.Expected) << C.Name;
}

TEST(StringSearch, PositionsAndCounts)
{
    const IString S = MakeString(u"abcabc"_s);
    // Positions are one-based: bc starts at 2, the next one from position 3 is at 5, and 0 means
    // not found.
    EXPECT_EQ(S->PositionOf(u"bc"_s, 1), 2);
    EXPECT_EQ(S->PositionOf(u"bc"_s, 3), 5);
    EXPECT_EQ(S->PositionOf(u"x"_s, 1), 0);
    EXPECT_EQ(MakeString(u"aaaa"_s)->CountSubString(u"aa"_s), 3); // overlapping
    EXPECT_EQ(S->CountSubString(u"abc"_s), 2);
    // An empty needle counts 0.
    EXPECT_EQ(S->CountSubString({}), 0);
}

TEST(StringExpressions, MatchesAndSplits)
{
    const IString S = MakeString(u"a1b22c333"_s);
    EXPECT_EQ(S->FirstMatch(u"\\d+"_s), u"1"_s);
    // SecondMatch gives an empty text when there is no second match.
    EXPECT_EQ(S->SecondMatch(u"\\d+"_s), u"22"_s);
    EXPECT_EQ(S->SecondMatch(u"z"_s), u""_s);
    EXPECT_EQ(S->ListMatch(u"\\d+"_s)->GetAsArray(), (QStringList { u"1"_s, u"22"_s, u"333"_s }));
    // Split drops the matches and keeps a trailing empty piece after 333. With no match, the whole
    // text is one piece.
    EXPECT_EQ(S->Split(u"\\d+"_s)->GetAsArray(), (QStringList { u"a"_s, u"b"_s, u"c"_s, u""_s }));
    EXPECT_EQ(S->Split(u"z"_s)->GetAsArray(), QStringList { u"a1b22c333"_s });
    EXPECT_EQ(MakeString(u"a;b;;c;"_s)->Split(u";"_s)->GetAsArray(),
        (QStringList { u"a"_s, u"b"_s, u""_s, u"c"_s, u""_s }));
    // Matches do not overlap: aaaa holds two aa matches, against CountSubString's three.
    EXPECT_EQ(MakeString(u"aaaa"_s)->ListMatch(u"aa"_s)->GetCount(), 2);
    QStringList Seen;
    const IStringList Matches
        = S->ReplacePatternUsingRule(u"[a-c]"_s, [&](const QString& M) { Seen.append(M); });
    EXPECT_EQ(Seen, (QStringList { u"a"_s, u"b"_s, u"c"_s }));
    EXPECT_EQ(Matches->GetAsArray(), Seen);
    EXPECT_EQ(S->GetVal(), u"a1b22c333"_s);
}

TEST(StringExpressions, FindWalksMatchesFromAPosition)
{
    const IString S = MakeString(u"k1=v1;k2=v2"_s);
    QString Matched;
    // The last argument picks the group: group 2 gives v1, found at position 4. From position 5
    // the next match is k2=v2, where group 1 gives k2 at 7. A miss returns -1 and clears Matched.
    EXPECT_EQ(S->Find(u"(\\w+)=(\\w+)"_s, Matched, 1, 2), 4);
    EXPECT_EQ(Matched, u"v1"_s);
    EXPECT_EQ(S->Find(u"(\\w+)=(\\w+)"_s, Matched, 5, 1), 7);
    EXPECT_EQ(Matched, u"k2"_s);
    EXPECT_EQ(S->Find(u"z"_s, Matched, 1, 0), -1);
    EXPECT_EQ(Matched, u""_s);
    // Cursor Find starts after the given cursor, or at the beginning with a null one. Start
    // positions are one-based, so the digits 1 are found at 2 and 5.
    const IStringCursor First = S->Find(u"\\d"_s, IStringCursor(), 0);
    ASSERT_TRUE(First);
    EXPECT_EQ(First->GetStartPos(), 2);
    const IStringCursor Second = S->Find(u"\\d"_s, First, 0);
    ASSERT_TRUE(Second);
    EXPECT_EQ(Second->GetStartPos(), 5);
    EXPECT_EQ(Second->GetSource(), S);
}

TEST(StringExpressions, InvalidExpressionIsRaisedAndNotPooled)
{
    const QString Bad = u"(unclosed"_s;
    const IString Pooled = MakeString(u"abc"_s);
    // A bad expression is raised with the expression and the engine's reason, and it is not left
    // in the shared pool.
    const QString Error = ErrorOf([&] { Pooled->Split(Bad); });
    EXPECT_TRUE(Error.contains(Bad)) << Error.toStdString();
    EXPECT_TRUE(Error.contains(u"missing closing parenthesis"_s)) << Error.toStdString();
    EXPECT_FALSE(TRePool::Instance().Contains(Bad));
    EXPECT_FALSE(ErrorOf([&] { Pooled->ReplaceAll(Bad, u"x"_s); }).isEmpty());
    EXPECT_FALSE(ErrorOf([&] { (void)Pooled->MatchesExpr(Bad); }).isEmpty());
    // TString::Create strings start without the pool (see the CRE test), so this call covers the
    // unpooled compile path.
    const IString Private = TString::Create(u"abc"_s);
    EXPECT_FALSE(ErrorOf([&] { Private->FirstMatch(Bad); }).isEmpty());
    // The engines still work afterwards.
    EXPECT_EQ(Private->FirstMatch(u"b"_s), u"b"_s);
    EXPECT_EQ(Pooled->FirstMatch(u"c"_s), u"c"_s);
    // A good expression used by a MakeString string is in the pool after use.
    EXPECT_TRUE(TRePool::Instance().Contains(u"c"_s));
}

TEST(StringConversions, BooleansAndNumbers)
{
    // Pairs each text with what AsBoolean and IsBoolean should give. The two disagree on words:
    // vrai and non both read true but are not booleans, while f, v, True, -1 and 0 are. FAUX and
    // the empty text read false.
    struct {
        QString Value;
        bool AsBool;
        bool IsBool;
    } const Cases[] = {
        { u"FAUX"_s, false, false },
        { u"f"_s, false, true },
        { u"non"_s, true, false },
        { u"vrai"_s, true, false },
        { u"v"_s, true, true },
        { u""_s, false, false },
        { u"-1"_s, true, true },
        { u"True"_s, true, true },
        { u"0"_s, false, true },
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(MakeString(C.Value)->AsBoolean(), C.AsBool) << C.Value.toStdString();
        EXPECT_EQ(MakeString(C.Value)->IsBoolean(), C.IsBool) << C.Value.toStdString();
    }
    EXPECT_EQ(MakeString(u"-42"_s)->AsInteger(), -42);
    EXPECT_TRUE(MakeString(u"12"_s)->IsNumeric());
    EXPECT_FALSE(MakeString(u"12a"_s)->IsNumeric());
    EXPECT_EQ(MakeString(u"12a"_s)->AsIntegerDef(7), 7);
    // AsInteger raises with the text quoted, while AsIntegerDef returns its default.
    EXPECT_EQ(ErrorOf([] { (void)MakeString(u"12a"_s)->AsInteger(); }),
        u"'12a' n'est pas une valeur entière correcte."_s);
    EXPECT_DOUBLE_EQ(MakeString(u"2.5"_s)->AsFloat(), 2.5);
    EXPECT_DOUBLE_EQ(MakeString(u"x"_s)->AsFloatDef(1.5), 1.5);
    // AsHex writes each character's code in hex, two digits per ASCII letter. MD5 gives an
    // uppercase hex digest.
    EXPECT_EQ(MakeString(u"AB"_s)->AsHex(), u"4142"_s);
    EXPECT_EQ(MakeString(u"abc"_s)->MD5(), u"900150983CD24FB0D6963F7D28E17F72"_s);
}

TEST(StringConversions, Dates)
{
    // Format letters are read in any case. yy takes the year as written, so 24 stays year 24 with
    // no century added.
    EXPECT_EQ(MakeString(u"25/12/2024"_s)->AsDate(u"dd/mm/yyyy"_s), QDate(2024, 12, 25));
    EXPECT_EQ(MakeString(u"24-12-25"_s)->AsDate(u"yy-mm-dd"_s), QDate(24, 12, 25));
    EXPECT_EQ(MakeString(u"2024.03.07"_s)->AsDate(u"YYYY.MM.DD"_s), QDate(2024, 3, 7));
    const QString BadFormat = u"Format de date incorrect. Conversion impossible."_s;
    // A format that lacks the day, the month or the year raises the same message.
    const std::pair<QString, QString> Lacking[] = { { u"12/2024"_s, u"mm/yyyy"_s },
        { u"25/2024"_s, u"dd/yyyy"_s }, { u"25/12"_s, u"dd/mm"_s } };
    for (const auto& [Value, Format] : Lacking)
        EXPECT_EQ(ErrorOf([&] { (void)MakeString(Value)->AsDate(Format); }), BadFormat)
            << Format.toStdString();
    // A non-digit in a field and a day that does not exist in the month both raise.
    EXPECT_FALSE(
        ErrorOf([] { (void)MakeString(u"2x/12/2024"_s)->AsDate(u"dd/mm/yyyy"_s); }).isEmpty());
    EXPECT_FALSE(
        ErrorOf([] { (void)MakeString(u"31/02/2024"_s)->AsDate(u"dd/mm/yyyy"_s); }).isEmpty());
    // AsDateTime reads the ISO form with a T.
    EXPECT_EQ(MakeString(u"2024-12-25T10:30:00"_s)->AsDateTime(),
        QDateTime(QDate(2024, 12, 25), QTime(10, 30)));
    const IString Stamp = MakeString();
    // FromDateTime uses Qt's format letters, MM for months and HH for hours.
    Stamp->FromDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4)), u"dd/MM/yyyy HH:mm"_s);
    EXPECT_EQ(Stamp->GetVal(), u"02/01/2024 03:04"_s);
}

TEST(StringConversions, Times)
{
    // Hours and minutes may be split by h or :, and minutes and seconds may be left out. Four
    // parts give midnight from AsTime rather than an error, and the default from AsTimeDef. A
    // non-number or an hour of 25 gives the default, and AsTime raises on xh30.
    EXPECT_EQ(MakeString(u"14h30"_s)->AsTime(), QTime(14, 30));
    EXPECT_EQ(MakeString(u"9"_s)->AsTime(), QTime(9, 0));
    EXPECT_EQ(MakeString(u"1:2:3"_s)->AsTime(), QTime(1, 2, 3));
    EXPECT_EQ(MakeString(u"1:2:3:4"_s)->AsTime(), QTime(0, 0));
    EXPECT_EQ(MakeString(u"1:2:3:4"_s)->AsTimeDef(QTime(5, 0)), QTime(5, 0));
    EXPECT_EQ(MakeString(u"xh30"_s)->AsTimeDef(QTime(6, 0)), QTime(6, 0));
    EXPECT_EQ(MakeString(u"25h00"_s)->AsTimeDef(QTime(7, 0)), QTime(7, 0));
    EXPECT_FALSE(ErrorOf([] { (void)MakeString(u"xh30"_s)->AsTime(); }).isEmpty());
}

TEST(StripAccents, FollowsTheTableExactly)
{
    // Only the listed Latin letters lose their accents; ligatures, Ñ, Ð, Þ, ß, signs and Œ are
    // left alone.
    EXPECT_EQ(StripAccents(u"ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÒÓÔÕÖØÙÚÛÜÝŸ"_s), u"AAAAAACEEEEIIIIOOOOOOUUUUYY"_s);
    EXPECT_EQ(StripAccents(u"àáâãäåçèéêëìíîïòóôõöøùúûüýÿ"_s), u"aaaaaaceeeeiiiioooooouuuuyy"_s);
    const QString Unchanged = u"ÆæÑñÐðÞþß×÷Œœ abc"_s;
    EXPECT_EQ(StripAccents(Unchanged), Unchanged);
    EXPECT_EQ(MakeString(u"Élève"_s)->WithRemovedAccents()->GetVal(), u"Eleve"_s);
    // Every listed sign gets a backslash except |, which is why IContains keeps alternation.
    EXPECT_EQ(EscapeRegExprChars(u"$()*+-.?[\\]^{}|a"_s),
        u"\\$\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\{\\}|a"_s);
}

TEST(StringModifiers, ApplyInOrderOnAssignment)
{
    const IString S = MakeString(u"ab"_s);
    // Modify applies the new modifier to the current value at once, so ab becomes AB.
    S->Modify([](const QString&, const QString& NewVal) { return NewVal.toUpper(); });
    EXPECT_EQ(S->GetVal(), u"AB"_s);
    // The second modifier receives the value as its first argument. On SetVal both run in the
    // order they were added, upper-casing first and then the brackets, giving <CD>.
    S->Modify([](const QString& AStr, const QString&) { return u'<' + AStr + u'>'; });
    EXPECT_EQ(S->GetVal(), u"<AB>"_s);
    S->SetVal(u"cd"_s);
    EXPECT_EQ(S->GetVal(), u"<CD>"_s);
    S->Concat(u"x"_s); // direct writes are not modified
    EXPECT_EQ(S->GetVal(), u"<CD>x"_s);
    // Copy keeps the modifiers, so assigning e to it yields <E>.
    const IString Copy = S->Copy();
    Copy->Assign(MakeString(u"e"_s));
    EXPECT_EQ(Copy->GetVal(), u"<E>"_s);
    // A modifier alone can make strings: NewString runs it on the given text.
    const IStrModifier Upper = TStrModifier::Create(
        [](const QString&, const QString& NewVal) { return NewVal.toUpper(); });
    EXPECT_EQ(Upper->NewString(u"ok"_s)->GetVal(), u"OK"_s);
}

TEST(StringCompiledExpressions, SetCRETurnsThePoolOn)
{
    const IString S = TString::Create(u"x"_s);
    // A TString::Create string starts without the compiled-expression pool. SetCRE turns the pool
    // on even when passed false, and MakeString strings have it on.
    EXPECT_FALSE(S->GetCRE());
    S->SetCRE(false);
    EXPECT_TRUE(S->GetCRE());
    EXPECT_TRUE(MakeString()->GetCRE());
}

struct BomCase {
    const char* Name;
    QByteArray Bytes;
};

TEST(StringStreams, LoadFromStreamFollowsTheByteOrderMark)
{
    // Builds the same text in each byte order; the LE and BE loops write each code unit's two
    // bytes in opposite orders.
    const QString Text = u"Élève ok"_s;
    QByteArray Le;
    for (const QChar C : Text)
        Le.append(static_cast<char>(C.unicode() & 0xFF))
            .append(static_cast<char>(C.unicode() >> 8));
    QByteArray Be;
    for (const QChar C : Text)
        Be.append(static_cast<char>(C.unicode() >> 8))
            .append(static_cast<char>(C.unicode() & 0xFF));
    // With a mark, the encoding follows the mark. Without one, valid UTF-8 is read as UTF-8 and
    // anything else as Windows-1252.
    const BomCase Cases[] = {
        { "UTF-8 mark", "\xEF\xBB\xBF" + Text.toUtf8() },
        { "UTF-16 LE mark", "\xFF\xFE" + Le },
        { "UTF-16 BE mark", "\xFE\xFF" + Be },
        { "no mark, UTF-8", Text.toUtf8() },
        { "no mark, Windows-1252", QByteArray("\xC9l\xE8ve ok") },
    };
    for (const BomCase& C : Cases) {
        QBuffer Buffer;
        Buffer.setData(C.Bytes);
        Buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(MakeString()->LoadFromStream(Buffer)->GetVal(), Text) << C.Name;
    }
    QBuffer Explicit;
    Explicit.setData("\xEF\xBB\xBF" + Text.toUtf8());
    Explicit.open(QIODevice::ReadOnly);
    // An explicit UTF-8 encoding still skips a leading mark.
    EXPECT_EQ(MakeString()->LoadFromStream(Explicit, TEncoding::Utf8)->GetVal(), Text);
    QBuffer Cp1252;
    // These two bytes are expected to read as € and œ, so the fallback is Windows-1252 rather than
    // Latin-1.
    Cp1252.setData("\x80 \x9C");
    Cp1252.open(QIODevice::ReadOnly);
    EXPECT_EQ(MakeString()->LoadFromStream(Cp1252)->GetVal(), u"€ œ"_s);
}

TEST(StringStreams, SaveAndReloadThroughFiles)
{
    const IString S = MakeString(u"Élève"_s);
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    // SaveToStream gives the same bytes as AsStream(TEncoding::Unicode), while AsStream() with no
    // argument gives UTF-8.
    S->SaveToStream(Buffer);
    EXPECT_EQ(Buffer.data(), QByteArray::fromHex("c9006c00e80076006500"));
    const auto Stream = S->AsStream(TEncoding::Unicode);
    EXPECT_EQ(Stream->readAll(), Buffer.data());
    EXPECT_EQ(S->AsStream()->readAll(), u"Élève"_s.toUtf8());

    const QString File
        = QString::fromStdString((vex::test::makeFolder("str") / "value.txt").string());
    // SaveToFile writes UTF-8 with a final CR LF, and LoadFromFile keeps that line end in the
    // value.
    S->SaveToFile(File);
    QFile Saved(File);
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(Saved.readAll(), u"Élève\r\n"_s.toUtf8());
    EXPECT_EQ(MakeString()->LoadFromFile(File)->GetVal(), u"Élève\r\n"_s);
    EXPECT_FALSE(ErrorOf([&] { MakeString()->LoadFromFile(File + u".absent"_s); }).isEmpty());
    // ANSI_Encoded is expected to give the same bytes as the UTF-8 form here.
    EXPECT_EQ(S->ANSI_Encoded(), u"Élève"_s.toUtf8());
    EXPECT_EQ(S->UTF8_Encoded(), QByteArray("\xC3\x89l\xC3\xA8ve"));
}

TEST(StringStreams, LoadFromFileWithAnExplicitEncoding)
{
    const QString File
        = QString::fromStdString((vex::test::makeFolder("str") / "encoded.txt").string());
    const struct {
        const char* Name;
        QByteArray Bytes;
        TEncoding Encoding;
    } Cases[] = {
        { "UTF-16 LE without mark", QByteArray("\xC9\0l\0\xE8\0", 6), TEncoding::Unicode },
        { "UTF-16 BE, its mark skipped", QByteArray("\xFE\xFF\0\xC9\0l\0\xE8", 8),
            TEncoding::BigEndianUnicode },
        { "ANSI, Windows-1252", QByteArray("\xC9l\xE8"), TEncoding::Ansi },
        { "UTF-8, its mark skipped", QByteArray("\xEF\xBB\xBF\xC3\x89l\xC3\xA8"), TEncoding::Utf8 },
    };
    // Each case rewrites the same file. A mark is skipped when the encoding is given, a
    // little-endian file needs none, and the old value is replaced by what is read.
    for (const auto& C : Cases) {
        QFile Raw(File);
        ASSERT_TRUE(Raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Raw.write(C.Bytes);
        Raw.close();
        EXPECT_EQ(MakeString(u"old"_s)->LoadFromFile(File, C.Encoding)->GetVal(), u"Élè"_s)
            << C.Name;
    }
}

} // namespace
