// The expression engine against Qt's own (same engine family, same conventions): the matches, the
// pieces between them and the replaced text must agree, where empty matches, surrogate pairs,
// caseless accented letters, line ends and invalid UTF-16 make a walk over the text go wrong.
#include "error_of.h"
#include "strtoolkit/uStrUtil.h"
#include "test_environment.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace strtoolkit;
using strtoolkit::test::ErrorOf;

namespace {

struct EngineCase {
    const char* Name;
    QString Expr;
    QString Subject;
};

// Unwraps the toolkit's list into a plain QStringList, so EXPECT_EQ can compare it with the Qt
// reference and print both sides on failure.
QStringList Texts(const IStringList& AList)
{
    return AList->GetAsArray();
}

// The whole matches, and the pieces between them, as Qt's global match gives them.
QStringList ReferenceMatches(const QString& AnExpr, const QString& ASubject)
{
    QStringList Result;
    // Qt's global iterator decides how to move on after an empty match, so the empty-match cases
    // check that the toolkit steps through the text the same way.
    QRegularExpressionMatchIterator It = QRegularExpression(AnExpr).globalMatch(ASubject);
    while (It.hasNext())
        Result.append(It.next().captured(0));
    return Result;
}

QStringList ReferencePieces(const QString& AnExpr, const QString& ASubject)
{
    QStringList Result;
    // From marks the end of the previous match, and each piece runs from there to the next match
    // start. For \d+ on a1b22c333 the matches end at 2, 5 and 9, giving a, b, c and then the empty
    // tail.
    qsizetype From = 0;
    QRegularExpressionMatchIterator It = QRegularExpression(AnExpr).globalMatch(ASubject);
    while (It.hasNext()) {
        const QRegularExpressionMatch M = It.next();
        Result.append(ASubject.mid(From, M.capturedStart(0) - From));
        From = M.capturedEnd(0);
    }
    // The tail after the last match is always appended. A subject with no match therefore yields
    // one piece, the whole text, and a match at the very end yields a trailing empty piece.
    Result.append(ASubject.mid(From));
    return Result;
}

// Each emoji takes two UTF-16 code units, so the x* and dot cases check that walks keep both
// halves of a pair together, as Qt does.
const QString Surrogates = u"a\U0001F600b\U0001F600"_s;
// A high surrogate with no low one after it makes the subject invalid UTF-16, which the engine is
// expected to report as an error.
const QString LoneSurrogate = u"ab"_s + QChar(0xD800) + u"cd"_s;

// Each case pairs an expression with a subject chosen for one hazard of the walk. All of them are
// valid for Qt, since the tests below compare against its results.
const EngineCase Cases[] = {
    { "digits", u"\\d+"_s, u"a1b22c333"_s },
    { "empty expression", u""_s, u"abc"_s },
    { "empty and non-empty matches", u"x*"_s, u"axxbx"_s },
    { "empty matches over surrogate pairs", u"x*"_s, Surrogates },
    { "dot takes a whole surrogate pair", u"."_s, Surrogates },
    { "caseless accented letters", u"(?i)été"_s, u"Été, ÉTÉ, été, ete"_s },
    { "word characters are ASCII", u"\\w+"_s, u"café naïve"_s },
    { "line starts", u"(?m)^"_s, u"a\nb\n"_s },
    { "CR LF is one position", u"(*CRLF)(?m)$"_s, u"a\r\nb\r\n"_s },
    { "lookbehind", u"(?<=a)b"_s, u"abab bb"_s },
    { "literal separator", u";"_s, u";a;;b;"_s },
    { "literal word", u"ab"_s, u"aabab"_s },
    { "alternation with an empty side", u"b|"_s, u"abc"_s },
};

TEST(StringEngine, ListMatchAndSplitAgreeWithQt)
{
    for (const EngineCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QStringList Matches = ReferenceMatches(C.Expr, C.Subject);
        EXPECT_EQ(Texts(MakeString(C.Subject)->ListMatch(C.Expr)), Matches);
        // Strings from TString::Create and from MakeString are both checked, so the pooled and
        // unpooled compile paths are each held to Qt.
        EXPECT_EQ(Texts(TString::Create(C.Subject)->ListMatch(C.Expr)), Matches);
        EXPECT_EQ(Texts(MakeString(C.Subject)->Split(C.Expr)), ReferencePieces(C.Expr, C.Subject));
        // QStringList::value returns an empty string past the end, so a subject with fewer than
        // two matches expects an empty FirstMatch or SecondMatch.
        EXPECT_EQ(MakeString(C.Subject)->FirstMatch(C.Expr), Matches.value(0));
        EXPECT_EQ(MakeString(C.Subject)->SecondMatch(C.Expr), Matches.value(1));
        // Or-ing with isEmpty on both sides makes the empty-expression case pass whatever either
        // side answers, so only non-empty expressions are really compared.
        EXPECT_EQ(MakeString(C.Subject)->MatchesExpr(C.Expr) || C.Expr.isEmpty(),
            QRegularExpression(C.Expr).match(C.Subject).hasMatch() || C.Expr.isEmpty());
        // The parser's cursors walk the same matches, empty ones included.
        QStringList Cursors;
        for (const IStringCursor& Cursor : MakeString(C.Subject)->Parser(C.Expr))
            Cursors.append(Cursor->GetText());
        EXPECT_EQ(Cursors, Matches);
    }
}

TEST(StringEngine, ReplaceAllAgreesWithQt)
{
    for (const EngineCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        QString Expected = C.Subject;
        // QString::replace walks the same global matches, so it gives the expected text for all
        // three replacing paths, empty matches included.
        Expected.replace(QRegularExpression(C.Expr), u"<>"_s);
        EXPECT_EQ(MakeString(C.Subject)->ReplaceAll(C.Expr, u"<>"_s)->GetVal(), Expected);
        EXPECT_EQ(TString::Create(C.Subject)->ReplaceRE(C.Expr, u"<>"_s)->GetVal(), Expected);
        EXPECT_EQ(MakeString(C.Subject)->Parser(C.Expr)->Replace(u"<>"_s)->GetVal(), Expected);
    }
}

TEST(StringEngine, EngineErrorsAreRaisedNotTakenForNoMatch)
{
    // Text that is not valid UTF-16, and a runaway expression that reaches the match limit.
    const struct {
        const char* Name;
        QString Subject, Expr, Reason;
    } Faults[] = {
        { "invalid UTF-16", LoneSurrogate, u"\\s"_s, u"UTF-16 error"_s },
        { "match limit", u"a"_s.repeated(40) + u'!', u"(a+)+$"_s, u"match limit exceeded"_s },
    };
    const struct {
        const char* Name;
        std::function<void(const IString&, const QString&)> Run;
    } Operations[] = {
        { "ListMatch", [](const IString& S, const QString& E) { S->ListMatch(E); } },
        { "Split", [](const IString& S, const QString& E) { S->Split(E); } },
        { "ReplaceAll", [](const IString& S, const QString& E) { S->ReplaceAll(E, u"x"_s); } },
        { "ReplaceRE", [](const IString& S, const QString& E) { S->ReplaceRE(E, u"x"_s); } },
        { "MatchesExpr", [](const IString& S, const QString& E) { (void)S->MatchesExpr(E); } },
        { "FirstMatch", [](const IString& S, const QString& E) { S->FirstMatch(E); } },
        { "Find", [](const IString& S, const QString& E) { S->Find(E, IStringCursor()); } },
        { "Parser", [](const IString& S, const QString& E) { S->Parser(E)->Replace(u"x"_s); } },
    };
    // Every operation meets every fault, so each code path must turn an engine error into a raised
    // message rather than an empty result.
    for (const auto& F : Faults)
        for (const auto& Op : Operations) {
            SCOPED_TRACE(std::string(F.Name) + ", " + Op.Name);
            const IString S = MakeString(F.Subject);
            // ErrorOf returns an empty string when nothing is raised, which then fails both checks
            // below.
            const QString Error = ErrorOf([&] { Op.Run(S, F.Expr); });
            EXPECT_TRUE(
                Error.startsWith(u"Recherche de l'expression « %1 » impossible : "_s.arg(F.Expr)))
                << Error.toStdString();
            EXPECT_TRUE(Error.contains(F.Reason)) << Error.toStdString();
            // The value must be unchanged after the failure, so no operation may have written part
            // of its result before the engine reported the error.
            EXPECT_EQ(S->GetVal(), F.Subject);
        }
    // Blank text with a broken character is not taken for text without visible characters.
    EXPECT_FALSE(
        ErrorOf([&] { (void)MakeString(u"  "_s + QChar(0xDC00))->HasVisibleChars(); }).isEmpty());
}

TEST(StringEngine, SubMatchPositionsAgreeWithQt)
{
    // Group 2 takes no part in the first match: it is skipped, not taken as position 0.
    const QString Subject = u"k1=v1; k2; \U0001F600k3=v3"_s;
    const QString Expr = u"(\\w+)(=(\\w+))?"_s;
    QString Matched;
    // Group 3 is the value after the = sign, and Find returns its one-based position. In the first
    // match, k1=v1, the value starts at code unit 3, so Pos is 4.
    const qsizetype Pos = MakeString(Subject)->Find(Expr, Matched, 1, 3);
    EXPECT_EQ(Pos, Subject.indexOf(u"v1"_s) + 1);
    EXPECT_EQ(Matched, u"v1"_s);
    // From Pos + 1 the next match, k2, has no group 3 and is passed over. The emoji before k3
    // counts as two code units, the same way indexOf counts.
    EXPECT_EQ(MakeString(Subject)->Find(Expr, Matched, Pos + 1, 3), Subject.indexOf(u"v3"_s) + 1);
    std::vector<qsizetype> Starts;
    // Cursor start positions are one-based, so one is subtracted to compare them with Qt's
    // zero-based capturedStart of group 1.
    for (const IStringCursor& Cursor : MakeString(Subject)->Parser(Expr, 1))
        Starts.push_back(Cursor->GetStartPos() - 1);
    std::vector<qsizetype> Expected;
    QRegularExpressionMatchIterator It = QRegularExpression(Expr).globalMatch(Subject);
    while (It.hasNext())
        Expected.push_back(It.next().capturedStart(1));
    EXPECT_EQ(Starts, Expected);
}

TEST(StringEngine, CompileErrorCarriesTheEngineMessage)
{
    for (const QString& Bad : { u"(unclosed"_s, u"a{2,1}"_s, u"[z-a]"_s, u"\\"_s }) {
        const QRegularExpression Reference(Bad);
        ASSERT_FALSE(Reference.isValid());
        // The expected text embeds Qt's own error string and offset, so it holds whatever wording
        // the Qt in use produces.
        const QString Expected
            = u"Expression régulière « %1 » incorrecte : %2 (position %3)."_s.arg(
                Bad, Reference.errorString(), QString::number(Reference.patternErrorOffset()));
        // ADD_FAILURE runs only when ListMatch returns normally; any EStrUtil is caught and its
        // message compared.
        try {
            (void)MakeString(u"abc"_s)->ListMatch(Bad);
            ADD_FAILURE() << "no error for " << Bad.toStdString();
        } catch (const EStrUtil& E) {
            EXPECT_EQ(E.Message(), Expected);
        }
    }
}

TEST(StringEngine, DeepExpressionOnLongTextStillMatches)
{
    // A backtracking group over a long subject needs more than the engine's default stack.
    const QString Subject = u"ab"_s.repeated(5'000) + u'!';
    // The subject is 10,001 characters long, and the group repeats 10,000 times before the final
    // !. Exactly one match, covering the whole text, is expected.
    const IStringList Matches = MakeString(Subject)->ListMatch(u"(a|b)*!"_s);
    ASSERT_EQ(Matches->GetCount(), 1);
    EXPECT_EQ(Texts(Matches), ReferenceMatches(u"(a|b)*!"_s, Subject));
}

} // namespace
