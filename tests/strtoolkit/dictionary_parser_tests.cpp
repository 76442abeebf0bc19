// The dictionary and the parser with its cursors.
#include "error_of.h"
#include "strtoolkit/uStrUtil.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace strtoolkit;
using strtoolkit::test::ErrorOf;

namespace {

// Exercises the strtoolkit string dictionary and regular-expression parser through their handles.
// The dictionary part covers reading, writing, collapsing `%key%` formats, and loading entries
// from fields or from one INI section. The parser part covers replacing or visiting matches
// through closures and cursors. Cursors write back into the string they came from, and they keep
// that string alive once the parser is gone. Empty matches advance by whole characters.
TEST(StringDictionary, ReadWriteAndCollapse)
{
    const IStringDictionary D = MakeStringDictionary();
    // SetItem returns the dictionary itself, so the two calls chain.
    D->SetItem(u"nom"_s, MakeString(u"Lycée"_s))->SetItem(u"ville"_s, MakeString(u"Caen"_s));
    EXPECT_EQ((*D)[u"nom"_s]->GetVal(), u"Lycée"_s);
    // GetItem raises an error on a missing key, whereas TryGetValue returns false and sets Value
    // to null.
    EXPECT_FALSE(ErrorOf([&] { (void)D->GetItem(u"absent"_s); }).isEmpty());
    IString Value = MakeString();
    EXPECT_FALSE(D->TryGetValue(u"absent"_s, Value));
    EXPECT_EQ(Value, nullptr);
    // With two entries, the replacements end after %nom% and %ville%, so the second %nom% stays as
    // written.
    EXPECT_EQ(D->CollapseAsFormat(u"%nom% de %ville% (%nom%)"_s)->GetVal(),
        u"Lycée de Caen (%nom%)"_s); // stops after as many matches as entries
    EXPECT_EQ(ErrorOf([&] { D->CollapseAsFormat(u"%pays%"_s); }),
        u"Aucune clé ne correspond à pays dans le dictionnaire."_s);
    QStringList Keys;
    // Iterating the handle yields keys in no order the test relies on, hence the sort.
    for (const QString& Key : D)
        Keys.append(Key);
    Keys.sort();
    EXPECT_EQ(Keys, (QStringList { u"nom"_s, u"ville"_s }));
    QStringList Pairs = D->AsList(u"="_s)->GetAsArray();
    Pairs.sort();
    EXPECT_EQ(Pairs, (QStringList { u"nom=Lycée"_s, u"ville=Caen"_s }));
    EXPECT_TRUE(D->GetValues()->Contains(D->GetItem(u"ville"_s)));
    D->Delete(u"nom"_s);
    EXPECT_FALSE(D->HasKey(u"nom"_s));
    EXPECT_EQ(D->GetKeys()->GetAsArray(), QStringList { u"ville"_s });
}

TEST(StringDictionary, LoadFromFieldsAndINI)
{
    const IStringDictionary D = MakeStringDictionary();
    D->SetItem(u"old"_s, MakeString(u"x"_s));
    // LoadFromFields drops existing entries ("old" goes), writes 12 as "12" and a null QVariant as
    // an empty string.
    D->LoadFromFields({ { u"id"_s, 12 }, { u"nom"_s, u"Dupont"_s }, { u"vide"_s, QVariant() } });
    EXPECT_FALSE(D->HasKey(u"old"_s));
    EXPECT_EQ(D->GetItem(u"id"_s)->GetVal(), u"12"_s);
    EXPECT_EQ(D->GetItem(u"vide"_s)->GetVal(), u""_s);

    const QString Ini
        = QString::fromStdString((vex::test::makeFolder("ini") / "wssntconfig.ini").string());
    QFile File(Ini);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // The [Autre] section must be skipped, as must the ";" line. The value "Coll\xE8ge" must come
    // back as "Collège". The spaces around "=" must be trimmed, and the url must keep everything
    // after its first "=".
    File.write("[Autre]\nnom=non\n[Proxy]\nnom = Coll\xE8ge\nurl=http://h/?a=b\n; note\nvide=\n");
    File.close();
    // The section is asked for as "proxy" against "[Proxy]" in the file.
    D->LoadFromINI(Ini, u"proxy"_s);
    EXPECT_EQ(D->GetItem(u"nom"_s)->GetVal(), u"Collège"_s);
    EXPECT_EQ(D->GetItem(u"url"_s)->GetVal(), u"http://h/?a=b"_s);
    EXPECT_EQ(D->GetItem(u"vide"_s)->GetVal(), u""_s);
    EXPECT_EQ(D->GetItem(u"id"_s)->GetVal(), u"12"_s); // other keys stay
    // An absent file changes nothing: id, nom, vide and url make 4 entries.
    D->LoadFromINI(Ini + u".absent"_s, u"Proxy"_s);
    EXPECT_EQ(D->GetCount(), 4);
}

TEST(StringParser, ReplacesWithoutSearchingInsertedText)
{
    const IString S = MakeString(u"a-b-c"_s);
    const IStringParser P = S->Parser(u"-"_s, 0);
    // Each "-" becomes "--" without the inserted dashes being searched again, so the call ends,
    // and it returns the source string.
    EXPECT_EQ(P->Replace(u"--"_s), S);
    EXPECT_EQ(S->GetVal(), u"a--b--c"_s);
    EXPECT_EQ(P->GetStringToParse(), S);
    EXPECT_EQ(P->GetExpression(), u"-"_s);
}

TEST(StringParser, ParseClosuresWriteBack)
{
    const IString S = MakeString(u"x1 y22 z333"_s);
    // The closure's edits to its QString are written back: "22" becomes "2", "333" becomes "3".
    S->Parser(u"\\d+"_s)->Parse([](QString& Text) { Text = QString::number(Text.size()); });
    EXPECT_EQ(S->GetVal(), u"x1 y2 z3"_s);
    S->Parser(u"[a-z]"_s)->Parse([](const IString& Text) { Text->ToUpper(); });
    EXPECT_EQ(S->GetVal(), u"X1 Y2 Z3"_s);
    QList<qsizetype> Starts;
    S->Parser(u"\\d"_s)->Parse([&](const IStringCursor& C) { Starts.append(C->GetStartPos()); });
    // Zero-based starts of the digits in "X1 Y2 Z3".
    EXPECT_EQ(Starts, (QList<qsizetype> { 2, 5, 8 }));
    S->Parser(u"\\d"_s)->Parse(TOperativeFunc()); // nil closure: nothing happens
    EXPECT_EQ(S->GetVal(), u"X1 Y2 Z3"_s);
}

TEST(StringParser, CursorsOverSubMatchesAndEmptyMatches)
{
    const IString S = MakeString(u"k1=v1;k2=v2"_s);
    QStringList Values;
    // Match index 2 makes each cursor cover the second group: "v1", two characters, with GetEndPos
    // the position of its last character.
    for (const IStringCursor& C : S->Parser(u"(\\w+)=(\\w+)"_s, 2)) {
        Values.append(C->GetText());
        EXPECT_EQ(C->GetLength(), 2);
        EXPECT_EQ(C->GetEndPos(), C->GetStartPos() + 1);
    }
    EXPECT_EQ(Values, (QStringList { u"v1"_s, u"v2"_s }));
    // An expression that matches empty text moves on instead of looping, over whole characters,
    // whether the cursor is the whole match or a sub-match; empty matches come as in a global
    // match: after an empty one, a non-empty one at the same place, and an empty one may follow
    // a non-empty one.
    const struct {
        QString Subject, Expr;
        int MatchIndex;
        QString Expected;
    } EmptyCases[] = {
        { u"ab"_s, u"x*"_s, 0, u"-a-b-"_s },
        { u"ab"_s, u"(x*)"_s, 1, u"-a-b-"_s },
        { u"a\U0001F600b"_s, u"x*"_s, 0, u"-a-\U0001F600-b-"_s },
        { u"a\U0001F600b"_s, u"(x*)"_s, 1, u"-a-\U0001F600-b-"_s },
        { u"\U0001F600\U0001F600"_s, u"x*"_s, 0, u"-\U0001F600-\U0001F600-"_s },
        { u"ab"_s, u"|b"_s, 0, u"-a---"_s },
        { u"ab"_s, u"(|b)"_s, 1, u"-a---"_s },
        { u"aab"_s, u"a*"_s, 0, u"--b-"_s },
        { u"aab"_s, u"(a*)"_s, 1, u"--b-"_s },
        { u"a\r\nb"_s, u"(*CRLF)x*"_s, 0, u"-a-\r\n-b-"_s },
    };
    // For "aab" with "a*": "aa" becomes "-", an empty match before "b" another "-", and the empty
    // match at the end a third, giving "--b-".
    for (const auto& C : EmptyCases) {
        const IString E = MakeString(C.Subject);
        E->Parser(C.Expr, C.MatchIndex)->Replace(u"-"_s);
        EXPECT_EQ(E->GetVal(), C.Expected) << C.Subject.toStdString() << ' ' << C.MatchIndex;
    }
}

TEST(StringParser, CursorKeepsItsSourceAlive)
{
    IStringCursor Cursor;
    {
        // The parser and the string it was made from go out of scope here, leaving the cursor as
        // the only holder of its source.
        IStringParser Parser = MakeString(u"abc"_s)->Parser(u"b"_s);
        ASSERT_TRUE(Parser->MoveNext(Cursor));
    }
    // "b" at position 1 becomes "XYZ" in the source, so the end position moves to 1 + 3 - 1 = 4.
    Cursor->SetText(u"XYZ"_s);
    EXPECT_EQ(Cursor->GetSource()->GetVal(), u"aXYZc"_s);
    EXPECT_EQ(Cursor->GetEndPos(), 4);
    EXPECT_EQ(Cursor->GetText(), u"XYZ"_s);
}

} // namespace
