/*
 * Implements the string value: a QString with fluent operations that change it in place and return
 * its own handle, or build a new string from a piece. Regular-expression work goes through Engine,
 * which returns the process-wide pool's engine when FUseCRE is set. Otherwise it returns one
 * private compiled engine, kept in lazily created extras and recompiled whenever the expression
 * differs. The extras also hold modifiers, which SetVal, Assign, AssignTo and FromDateTime run;
 * most other mutators write FVal directly. ListMatch and Split gather spans into the list's shared
 * scratch vector, and the cursor Find feeds the parser.
 */
#include "strtoolkit/RePool.h"
#include "strtoolkit/StrEncoding.h"
#include "strtoolkit/uStrUtil.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QStringMatcher>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace strtoolkit {

namespace {

qsizetype Clamp(qsizetype AValue, qsizetype ALow, qsizetype AHigh)
{
    // Assumes ALow <= AHigh: Clamp(7, 0, 5) gives 5 and Clamp(-2, 0, 5) gives 0.
    return std::max(ALow, std::min(AValue, AHigh));
}

[[noreturn]] void RaiseConversion(const QString& AText, const QString& AKind)
{
    throw EStrUtil(u"'%1' n'est pas %2 correcte."_s.arg(AText, AKind));
}

// Replaces every match of AnEngine in AText by the plain text By (no back-references).
void ReplaceMatches(const TRegExpr& AnEngine, QString& AText, const QString& By)
{
    QString Result;
    qsizetype Copied = 0;
    bool Matched = false;
    const QStringView Text(AText);
    detail::ForEachSpan(AnEngine, Text, [&](qsizetype AStart, qsizetype ALength) {
        // Memory is reserved only at the first match, so a text with no match costs no allocation
        // and is left untouched.
        if (!Matched)
            Result.reserve(AText.size());
        Matched = true;
        // Copies the gap since the previous match end, then the replacement: "a1b2" with digits
        // replaced by "-" gives "a-" then "b-", with Copied ending at 4.
        Result.append(Text.sliced(Copied, AStart - Copied)).append(By);
        Copied = AStart + ALength;
        return true;
    });
    // With no match AText keeps its value; otherwise the tail after the last match closes the
    // result.
    if (Matched) {
        Result.append(Text.sliced(Copied));
        AText = std::move(Result);
    }
}

} // namespace

IStrModifier TStrModifier::Create(TModifyFunction AFunc)
{
    return std::make_shared<TStrModifier>(PrivateTag {}, std::move(AFunc));
}

QString TStrModifier::ApplyTo(const QString& AStr, const QString& NewVal) const
{
    // A modifier without a function yields the new value, so it acts as a plain assignment.
    return FFunc ? FFunc(AStr, NewVal) : NewVal;
}

IString TStrModifier::NewString(const QString& AValue)
{
    IString Result = MakeString(AValue);
    // The modifier is attached before SetVal, so the first value already passes through it.
    Result->GetModifiers().push_back(shared_from_this());
    return Result->SetVal(AValue);
}

struct TString::TExtras {
    std::unique_ptr<TRegExpr> RegExpr;
    std::vector<IStrModifier> Mods;
};

TString::TString(PrivateTag, QString AString)
    : FVal(std::move(AString))
{ }

TString::~TString() = default;

IString TString::Create(const QString& AString)
{
    return std::make_shared<TString>(PrivateTag {}, AString);
}

const TRegExpr& TString::Engine(const QString& AnExpr)
{
    // With the pool on, the private engine is neither used nor freed.
    if (FUseCRE)
        return TRePool::Instance().GetExpr(AnExpr);
    if (!FExtras)
        FExtras = std::make_unique<TExtras>();
    std::unique_ptr<TRegExpr>& Private = FExtras->RegExpr;
    // Only one private engine is cached, so alternating two expressions recompiles on each call. A
    // reference returned earlier is invalid once another expression replaces it.
    if (!Private || Private->GetExpression() != AnExpr) {
        // The old engine is freed before the new one compiles; if compiling throws, the slot stays
        // empty and the next call compiles again.
        Private.reset();
        Private = std::make_unique<TRegExpr>(AnExpr);
    }
    return *Private;
}

IString TString::Piece(QStringView AText)
{
    IString Result = std::make_shared<TString>(PrivateTag {}, AText.toString());
    // Pieces use the pool from the start, so regex calls on them never allocate extras for a
    // private engine.
    Result->FUseCRE = true;
    return Result;
}

// --- Value and identity

IString TString::SetVal(const QString& AText)
{
    if (!FExtras || FExtras->Mods.empty()) {
        FVal = AText;
        return Self();
    }
    const QString NewVal = AText; // AText may be FVal itself
    // The first modifier sees the old value and the requested text. Each later one sees the
    // previous result, always with the same requested text.
    for (const IStrModifier& Modifier : FExtras->Mods)
        FVal = Modifier->ApplyTo(FVal, NewVal);
    return Self();
}

IString TString::Clear()
{
    FVal.clear();
    return Self();
}

QChar TString::CharAt(qsizetype APosition) const
{
    // Valid positions run from 1 to the length, so an empty string rejects every position.
    if (APosition < Low() || APosition > High())
        throw EStrUtil(u"Index demandé en dehors des limites de la chaîne."_s);
    return FVal.at(APosition - 1);
}

IString TString::Assign(const IString& AString)
{
    // A nil handle assigns the empty string, still through this string's modifiers.
    return SetVal(AString ? AString->FVal : QString());
}

IString TString::AssignTo(const IString& AString)
{
    // The target's modifiers apply, not this string's; a nil target is ignored.
    if (AString)
        AString->SetVal(FVal);
    return Self();
}

IString TString::Copy() const
{
    IString Result = MakeString(FVal);
    // The copy shares the same modifier objects, and they are attached after the value is set, so
    // the value is not run through them again. The private engine is not carried over.
    if (FExtras && !FExtras->Mods.empty())
        Result->GetModifiers() = FExtras->Mods;
    return Result;
}

bool TString::Equals(const IString& AString) const
{
    return AString && FVal == AString->FVal;
}

bool TString::IEquals(const QString& AString, bool AIgnoreAccents) const
{
    // Both sides are lower-cased before their accents are stripped.
    if (AIgnoreAccents)
        return StripAccents(FVal.toLower()) == StripAccents(AString.toLower());
    return FVal.toLower() == AString.toLower();
}

bool TString::IEquals(const IString& AString, bool AIgnoreAccents) const
{
    return AString && IEquals(AString->FVal, AIgnoreAccents);
}

// --- Building

IString TString::Concat(const QString& AText)
{
    FVal += AText;
    return Self();
}

IString TString::Concat(const IString& AString)
{
    return Concat(AString ? AString->FVal : QString());
}

IString TString::Concat(const QStringList& ATexts)
{
    // Unlike Concat of a text, this replaces the value with the joined texts instead of appending.
    FVal = ATexts.join(QString());
    return Self();
}

IString TString::Concat(const IStringList& AList)
{
    // Goes through ImplodeFrom with no separator, so it too replaces the value.
    return ImplodeFrom(AList, QString());
}

IString TString::Concat(const std::vector<IString>& AStrings)
{
    QString Result;
    // Nil entries are skipped, and the joined result replaces the value.
    for (const IString& S : AStrings)
        if (S)
            Result += S->FVal;
    FVal = Result;
    return Self();
}

IString TString::ImplodeFrom(const QStringList& ATexts, const QString& ASeparator)
{
    FVal = ATexts.join(ASeparator);
    return Self();
}

IString TString::ImplodeFrom(const IStringList& AList, const QString& ASeparator)
{
    // A nil list empties the value.
    FVal = AList ? AList->Joined(ASeparator) : QString();
    return Self();
}

IString TString::Insert(const QString& ASubString, qsizetype AtPosition)
{
    // AtPosition is a 0-based index, clamped to the string: "abc" with 10 appends, and with -3
    // prepends.
    FVal.insert(Clamp(AtPosition, 0, FVal.size()), ASubString);
    return Self();
}

IString TString::FillWith(const QString& APattern, qsizetype ARepetition)
{
    // Zero or negative counts empty the value; "ab" three times gives "ababab".
    FVal = ARepetition > 0 ? APattern.repeated(ARepetition) : QString();
    return Self();
}

IString TString::Format(const QString& AFormat)
{
    // The current value is the only argument, so a format without %1 leaves just the format.
    FVal = AFormat.arg(FVal);
    return Self();
}

IString TString::FromDateTime(const QDateTime& ADate, const QString& AFormat)
{
    return SetVal(QLocale().toString(ADate, AFormat));
}

// --- Case

IString TString::ToUpper()
{
    FVal = FVal.toUpper();
    return Self();
}

IString TString::ToLower()
{
    FVal = FVal.toLower();
    return Self();
}

IString TString::ToUpperFirstLetter()
{
    // Only the first UTF-16 unit is changed; the rest keeps its case.
    if (!FVal.isEmpty())
        FVal[0] = FVal.at(0).toUpper();
    return Self();
}

// --- Pieces

IString TString::Substring(qsizetype APos, qsizetype ALength) const
{
    if (ALength <= 0)
        return MakeString();
    // A negative position starts from 0, and mid clips the length: "hello" from 3 for 10 gives
    // "lo".
    return MakeString(FVal.mid(std::max<qsizetype>(APos, 0), ALength));
}

IString TString::GetSegment(qsizetype AFromPos, qsizetype AToPos) const
{
    // Both positions are 1-based and inclusive: "hello" from 2 to 4 gives "ell". A start below 1
    // reads from 1, but the count still comes from the given bounds, so 0 to 2 gives "hel".
    const qsizetype Count = AToPos - AFromPos + 1;
    if (Count <= 0)
        return MakeString();
    return MakeString(FVal.mid(std::max<qsizetype>(AFromPos, 1) - 1, Count));
}

IString TString::Prefixe(qsizetype ALength) const
{
    return MakeString(FVal.left(std::max<qsizetype>(ALength, 0)));
}

IString TString::Suffixe(qsizetype ALength) const
{
    return MakeString(FVal.right(std::max<qsizetype>(ALength, 0)));
}

IString TString::Trimmed() const
{
    qsizetype Start = 0;
    qsizetype End = FVal.size();
    // Every unit at or below U+0020, control characters included, counts as blank; other Unicode
    // spaces are kept.
    while (Start < End && FVal.at(Start).unicode() <= u' ')
        ++Start;
    while (End > Start && FVal.at(End - 1).unicode() <= u' ')
        --End;
    return MakeString(FVal.mid(Start, End - Start));
}

IString TString::Reversed() const
{
    QString Result = FVal;
    std::reverse(Result.begin(), Result.end());
    return MakeString(Result);
}

IString TString::Parenthesed() const
{
    return MakeString(u'(' + FVal + u')');
}

IString TString::Quoted() const
{
    QString Inner = FVal;
    // Inner quotes are doubled: it's becomes 'it''s'.
    return MakeString(u'\'' + Inner.replace(u'\'', u"''"_s) + u'\'');
}

IString TString::WithRemovedAccents() const
{
    return MakeString(StripAccents(FVal));
}

// --- Cutting and patching

IString TString::TruncateAfter(qsizetype APosition)
{
    // APosition is the number of units kept; a position past the end keeps all.
    FVal.truncate(std::max<qsizetype>(APosition, 0));
    return Self();
}

IString TString::TruncateBefore(qsizetype APosition)
{
    // Keeps the text from 1-based APosition on: "hello" with 3 gives "llo". A position past the
    // end empties it.
    FVal.remove(0, Clamp(APosition - 1, 0, FVal.size()));
    return Self();
}

IString TString::TruncateAfter(const QString& AnExpr, bool AExprIncluded)
{
    // With AExprIncluded the occurrence is cut too: "a=b" with "=" gives "a", otherwise "a=".
    const qsizetype Found = AnExpr.isEmpty() ? -1 : FVal.indexOf(AnExpr);
    // An occurrence that closes the value leaves it whole, the occurrence included.
    if (Found >= 0 && Found + AnExpr.size() < FVal.size())
        FVal.truncate(AExprIncluded ? Found : Found + AnExpr.size());
    return Self();
}

IString TString::TruncateBefore(const QString& AnExpr, bool AExprIncluded)
{
    const qsizetype Found = AnExpr.isEmpty() ? -1 : FVal.indexOf(AnExpr);
    // With AExprIncluded the occurrence is removed as well: "a=b" with "=" gives "b", otherwise
    // "=b".
    if (Found >= 0)
        FVal.remove(0, AExprIncluded ? Found + AnExpr.size() : Found);
    return Self();
}

IString TString::ReplacePatch(qsizetype AStartPos, qsizetype AnEndPos, const QString& AText)
{
    // AStartPos is 1-based and AnEndPos inclusive, so they become 0-based half-open bounds:
    // "hello" from 2 to 4 with "X" gives "hXo". From 3 to 2 inserts before position 3.
    const qsizetype Before = Clamp(AStartPos - 1, 0, FVal.size());
    const qsizetype After = Clamp(AnEndPos, 0, FVal.size());
    if (After >= Before) {
        FVal.replace(Before, After - Before, AText);
    } else {
        FVal = FVal.left(Before) + AText + FVal.mid(After);
    }
    return Self();
}

IString TString::SetSegment(qsizetype AFrom, qsizetype ATo, const QString& AStr)
{
    // Replaces the 0-based half-open range [AFrom, ATo) with AStr, which may not be shorter than
    // the range: "hello", 1, 3, "XY" gives "hXYlo".
    if (AStr.size() < ATo - AFrom)
        throw EStrUtil(u"La zone à remplacer est plus grande que le segment de remplacement."_s);
    QString Result = FVal.left(Clamp(AFrom, 0, FVal.size())) + AStr;
    // When ATo reaches the end, nothing follows AStr.
    if (ATo < FVal.size())
        Result += FVal.mid(std::max<qsizetype>(ATo, 0));
    FVal = Result;
    return Self();
}

// --- Searching

bool TString::IContains(const QString& ASubString) const
{
    // The text is escaped so its characters match literally under case-insensitive matching; Next
    // reports whether a first match exists.
    return detail::TMatcher(detail::FreshEngine(u"(?i)"_s + EscapeRegExprChars(ASubString)), FVal)
        .Next();
}

bool TString::IContains(const IString& ASubString) const
{
    return IContains(ASubString ? ASubString->FVal : QString());
}

bool TString::ContainsAnyOf(const QStringList& ATexts, bool ACaseSensitive) const
{
    return std::any_of(ATexts.cbegin(), ATexts.cend(),
        [&](const QString& T) { return ACaseSensitive ? Contains(T) : IContains(T); });
}

bool TString::ContainsAnyof(const IStringList& AList, bool ACaseSensitive) const
{
    return AList && ContainsAnyOf(AList->GetAsArray(), ACaseSensitive);
}

qsizetype TString::PositionOf(const QString& ASubString, qsizetype AFromPosition) const
{
    // Returns a 1-based position: indexOf's -1 becomes 0 when absent, and an empty needle also
    // gives 0. "banana" searched for "na" from 4 gives 5.
    if (ASubString.isEmpty())
        return 0;
    return FVal.indexOf(ASubString, std::max<qsizetype>(AFromPosition, 1) - 1) + 1;
}

qsizetype TString::CountSubString(const QString& ASubString) const
{
    if (ASubString.isEmpty())
        return 0;
    const QStringMatcher Matcher(ASubString);
    qsizetype Count = 0;
    // Restarting one unit after each hit counts overlaps, so "aaa" holds "aa" twice.
    for (qsizetype At = Matcher.indexIn(FVal); At >= 0; At = Matcher.indexIn(FVal, At + 1))
        ++Count;
    return Count;
}

// --- Regular expressions

bool TString::MatchesExpr(const QString& AnExpr) const
{
    return detail::MatchesExpr(FVal, AnExpr);
}

bool TString::Like(const IString& APattern) const
{
    return MatchesExpr(APattern ? APattern->FVal : QString());
}

bool TString::ILike(const QString& APattern) const
{
    return MatchesExpr(u"(?i)"_s + APattern);
}

bool TString::ILike(const IString& APattern) const
{
    return ILike(APattern ? APattern->FVal : QString());
}

bool TString::HasVisibleChars() const
{
    return !MatchesExpr(u"^\\s*$"_s);
}

bool TString::IsAlphanumeric() const
{
    return MatchesExpr(u"\\w+"_s);
}

bool TString::IsQuoted() const
{
    return MatchesExpr(u" *'[^']*' *"_s);
}

QString TString::FirstMatch(const QString& AnExpr)
{
    detail::TMatcher Matcher(Engine(AnExpr), FVal);
    // No match and an empty match both return an empty string.
    return Matcher.Next() ? Matcher.Captured(0) : QString();
}

QString TString::SecondMatch(const QString& AnExpr)
{
    QString Result;
    int Seen = 0;
    detail::ForEachMatch(Engine(AnExpr), FVal, [&](const detail::TMatcher& M) {
        // Returning true skips the first match; returning false at the second stops the walk.
        if (++Seen < 2)
            return true;
        Result = M.Captured(0);
        return false;
    });
    return Result;
}

IStringList TString::ListMatch(const QString& AnExpr)
{
    const TRegExpr& Re = Engine(AnExpr);
    const QChar* Data = FVal.constData();
    // The scratch vector serves every list build, so spans must reach FromSpans before another
    // list is made. The spans point into FVal's buffer, which must not change while they are
    // gathered.
    std::vector<T_StringList::TSpan>& Spans = T_StringList::Scratch();
    detail::ForEachSpan(Re, FVal, [&](qsizetype AStart, qsizetype ALength) {
        Spans.push_back({ Data + AStart, ALength });
        return true;
    });
    return T_StringList::FromSpans(FVal, Spans);
}

IStringList TString::Split(const QString& AnExpr)
{
    const TRegExpr& Re = Engine(AnExpr);
    const QChar* Data = FVal.constData();
    std::vector<T_StringList::TSpan>& Spans = T_StringList::Scratch();
    qsizetype PieceStart = 0;
    detail::ForEachSpan(Re, FVal, [&](qsizetype AStart, qsizetype ALength) {
        // Each match closes the piece before it: "a;b;" split on ";" gives "a", "b" and a final
        // empty piece.
        Spans.push_back({ Data + PieceStart, AStart - PieceStart });
        PieceStart = AStart + ALength;
        return true;
    });
    // The tail after the last match is always added, so a text with no match yields one item, the
    // whole text.
    Spans.push_back({ Data + PieceStart, FVal.size() - PieceStart });
    return T_StringList::FromSpans(FVal, Spans);
}

qsizetype TString::Find(const QString& AnExpr, QString& Matched, qsizetype FromPos, int MatchIndex)
{
    Matched.clear();
    // FromPos is 1-based, and values below 1 search from the start.
    const qsizetype From = std::max<qsizetype>(FromPos, 1);
    qsizetype Result = -1;
    detail::ForEachMatch(Engine(AnExpr), FVal, [&](const detail::TMatcher& M) {
        const qsizetype Start = M.Start(MatchIndex);
        // Every match is walked from the start; a group that did not take part (start -1) or that
        // starts before From is passed over.
        if (Start < 0 || Start + 1 < From)
            return true;
        Matched = M.Captured(MatchIndex);
        // The 0-based group start becomes 1-based, and -1 stays the result when nothing qualifies.
        Result = Start + 1;
        return false;
    });
    return Result;
}

IStringCursor TString::Find(const QString& AnExpr, const IStringCursor& FromPos, int MatchIndex)
{
    // The match must start after the cursor's end, and empty matches are walked as the list
    // operations walk them: after an empty match, a non-empty one at the same place comes first,
    // then the search moves on by one character. The cursor remembers whether its match was
    // empty, since writing its text changes its length.
    const qsizetype After = FromPos ? std::max<qsizetype>(FromPos->GetEndPos(), 0) : 0;
    // GetEndPos is 1-based and inclusive, which equals the 0-based index just past the match: a
    // cursor at 3 with length 2 resumes at index 4.
    const bool AfterEmpty = FromPos && FromPos->FFoundEmpty;
    const TRegExpr& Re = Engine(AnExpr);
    // The whole match can resume the search at After; for a group, every match is walked from the
    // start and filtered by the group's own start.
    if (MatchIndex == 0) {
        detail::TMatcher M(Re, FVal);
        if (!M.Resume(After, AfterEmpty))
            return nullptr;
        // M.Start is 0-based, and cursors store 1-based starts.
        return std::make_shared<TStringCursor>(Self(), M.Start() + 1, M.Length(), AnExpr);
    }
    IStringCursor Result;
    detail::ForEachMatch(Re, FVal, [&](const detail::TMatcher& M) {
        const qsizetype Start = M.Start(MatchIndex);
        const qsizetype Length = M.Length(MatchIndex);
        // A group that did not take part has a negative start and is skipped. An empty group at
        // the place of the previous empty match is skipped so that the walk advances.
        if (Start < After || (AfterEmpty && Length == 0 && Start == After))
            return true;
        Result = std::make_shared<TStringCursor>(Self(), Start + 1, Length, AnExpr);
        return false;
    });
    return Result;
}

IStringParser TString::Parser(const QString& AnExpr, int MatchIndex)
{
    return TStringParser::Create(Self(), MatchIndex, AnExpr);
}

IStringList TString::ReplacePatternUsingRule(const QString& AnExpr, const TMatchProc& AReplacer)
{
    IStringList Result = ListMatch(AnExpr);
    // AReplacer only sees each match's text. The string is not changed, and the matches are
    // returned as a list.
    if (AReplacer)
        for (const IString& Match : *Result)
            AReplacer(Match->GetVal());
    return Result;
}

// --- Replacing

IString TString::ReplaceAll(const QString& AnExpr, const QString& By, qsizetype FromPosition)
{
    Q_UNUSED(FromPosition); // kept for callers: every match is replaced
    // By is inserted literally. With the pool off, the private engine is recompiled when AnExpr
    // differs from its last expression.
    ReplaceMatches(Engine(AnExpr), FVal, By);
    return Self();
}

IString TString::DeleteAll(const QString& AnExpr)
{
    return ReplaceAll(AnExpr, QString(), 1);
}

IString TString::ReplaceRE(const QString& AnExpr, const QString& By)
{
    // Uses detail::FreshEngine rather than this string's Engine.
    ReplaceMatches(detail::FreshEngine(AnExpr), FVal, By);
    return Self();
}

IString TString::PlainReplaceOnce(
    const QString& AnExpr, const QString& By, qsizetype FromPosition, Qt::CaseSensitivity ACase)
{
    if (AnExpr.isEmpty())
        return Self();
    // FromPosition is 1-based; only the first occurrence at or after it is replaced.
    const qsizetype Found = FVal.indexOf(AnExpr, std::max<qsizetype>(FromPosition, 1) - 1, ACase);
    if (Found >= 0)
        FVal.replace(Found, AnExpr.size(), By);
    return Self();
}

IString TString::ReplaceOnce(const QString& AnExpr, const QString& By, qsizetype FromPosition)
{
    return PlainReplaceOnce(AnExpr, By, FromPosition, Qt::CaseSensitive);
}

IString TString::IReplaceOnce(const QString& AnExpr, const QString& By, qsizetype FromPosition)
{
    return PlainReplaceOnce(AnExpr, By, FromPosition, Qt::CaseInsensitive);
}

IString TString::IReplaceAll(const QString& AnExpr, const QString& By, qsizetype FromPosition)
{
    if (AnExpr.isEmpty())
        return Self();
    // Text before FromPosition is copied untouched, and each search restarts after the previous
    // occurrence, so replacements are never rescanned: "AaA" with "a" replaced by "b" from 2 gives
    // "Abb".
    qsizetype From = Clamp(FromPosition - 1, 0, FVal.size());
    QString Result = FVal.left(From);
    for (qsizetype Found = FVal.indexOf(AnExpr, From, Qt::CaseInsensitive); Found >= 0;
         Found = FVal.indexOf(AnExpr, From, Qt::CaseInsensitive)) {
        Result.append(QStringView(FVal).sliced(From, Found - From)).append(By);
        From = Found + AnExpr.size();
    }
    Result.append(QStringView(FVal).sliced(From));
    FVal = Result;
    return Self();
}

// --- Conversions

int TString::AsInteger() const
{
    bool Ok = false;
    // Surrounding whitespace is ignored and toInt reads base 10, so "12 " gives 12 and "1.5"
    // raises.
    const int Result = FVal.trimmed().toInt(&Ok);
    if (!Ok)
        RaiseConversion(FVal, u"une valeur entière"_s);
    return Result;
}

int TString::AsIntegerDef(int ADefault) const
{
    bool Ok = false;
    const int Result = FVal.trimmed().toInt(&Ok);
    return Ok ? Result : ADefault;
}

bool TString::IsNumeric() const
{
    bool Ok = false;
    (void)FVal.trimmed().toInt(&Ok);
    return Ok;
}

double TString::AsFloat() const
{
    bool Ok = false;
    // Parsed with the default locale, so the decimal separator follows its settings.
    const double Result = QLocale().toDouble(FVal.trimmed(), &Ok);
    if (!Ok)
        RaiseConversion(FVal, u"une valeur à virgule flottante"_s);
    return Result;
}

double TString::AsFloatDef(double ADefault) const
{
    bool Ok = false;
    const double Result = QLocale().toDouble(FVal.trimmed(), &Ok);
    return Ok ? Result : ADefault;
}

QDateTime TString::AsDateTime() const
{
    const QLocale Locale;
    const QString Text = FVal.trimmed();
    // Tries the locale's short date-time format, then its short date at the start of the day, then
    // ISO 8601, and raises only when all three fail.
    QDateTime Result = Locale.toDateTime(Text, QLocale::ShortFormat);
    if (!Result.isValid()) {
        const QDate Date = Locale.toDate(Text, QLocale::ShortFormat);
        if (Date.isValid())
            Result = Date.startOfDay();
    }
    if (!Result.isValid())
        Result = QDateTime::fromString(Text, Qt::ISODate);
    if (!Result.isValid())
        RaiseConversion(FVal, u"une date et heure"_s);
    return Result;
}

QDate TString::AsDate(const QString& AFormat)
{
    // The format is matched case-insensitively and only locates the fields by offset: "dd/mm/yyyy"
    // reads the day at 0, the month at 3 and the year at 6.
    QString F = AFormat.toLower();
    int Year = -1;
    int Month = -1;
    int Day = -1;
    const auto Field = [this](qsizetype AnIndex, qsizetype ALength) {
        return MakeString(FVal.mid(AnIndex, ALength))->AsInteger();
    };
    if (const qsizetype A = F.indexOf(u"yyyy"_s); A >= 0) {
        Year = Field(A, 4);
        // Masking "yyyy" keeps the "yy" search from finding a second year inside it.
        F.replace(u"yyyy"_s, u"----"_s);
    }
    if (const qsizetype B = F.indexOf(u"yy"_s); B >= 0)
        Year = Field(B, 2);
    if (const qsizetype C = F.indexOf(u"mm"_s); C >= 0) {
        Month = Field(C, 2);
        F.replace(C, 2, u"--"_s);
    }
    if (const qsizetype D = F.indexOf(u"dd"_s); D >= 0)
        Day = Field(D, 2);
    // A format lacking any field raises here; a field that is not an integer has already raised
    // through AsInteger.
    if (Year == -1 || Month == -1 || Day == -1)
        throw EStrUtil(u"Format de date incorrect. Conversion impossible."_s);
    const QDate Result(Year, Month, Day);
    if (!Result.isValid())
        RaiseConversion(FVal, u"une date"_s);
    return Result;
}

QTime TString::AsTime()
{
    // Parts may be separated by ':' or 'h', and missing trailing parts are 0: "14h30" gives
    // 14:30:00.
    const IStringList Pieces = Split(u":|h"_s);
    int Parts[3] = { 0, 0, 0 };
    const qsizetype Count = Pieces->GetCount();
    // More than three pieces gives midnight rather than raising.
    if (Count < 1 || Count > 3)
        return QTime(0, 0);
    for (qsizetype I = 0; I < Count; ++I)
        Parts[I] = Pieces->GetItem(I)->AsInteger();
    const QTime Result(Parts[0], Parts[1], Parts[2]);
    if (!Result.isValid())
        RaiseConversion(FVal, u"une heure"_s);
    return Result;
}

QTime TString::AsTimeDef(QTime ADefault)
{
    // The piece count is checked first, so more than three pieces gives ADefault instead of
    // AsTime's midnight.
    const qsizetype Count = Split(u":|h"_s)->GetCount();
    if (Count < 1 || Count > 3)
        return ADefault;
    // Conversion errors from AsTime become ADefault.
    try {
        return AsTime();
    } catch (const EStrUtil&) {
        return ADefault;
    }
}

bool TString::AsBoolean() const
{
    const QString L = FVal.toLower();
    // Every text other than these false spellings, in any case, is true: "no" and "2" both give
    // true.
    return !(L.isEmpty() || L == u"false"_s || L == u"faux"_s || L == u"0"_s || L == u"f"_s);
}

bool TString::IsBoolean() const
{
    static const QStringList Values
        = { u"true"_s, u"false"_s, u"t"_s, u"f"_s, u"0"_s, u"1"_s, u"-1"_s, u"v"_s };
    // The lower-cased value is compared, so "TRUE" counts.
    return Values.contains(FVal.toLower());
}

QString TString::AsHex() const
{
    QString Result;
    Result.reserve(FVal.size() * 2);
    static const char16_t Digits[] = u"0123456789ABCDEF";
    for (const QChar C : FVal) {
        // Only the low byte of each UTF-16 unit is written, as two upper-case digits: "A" gives
        // "41".
        const auto Low = C.unicode() & 0xFF;
        Result += QChar(Digits[Low >> 4]);
        Result += QChar(Digits[Low & 0xF]);
    }
    return Result;
}

QString TString::MD5() const
{
    // The hash is over the UTF-8 bytes, written as 32 upper-case hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(FVal.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QByteArray TString::ANSI_Encoded() const
{
    return detail::EncodeText(FVal, TEncoding::Ansi);
}

// --- Modifiers and compiled expressions

bool TString::HasModifiers() const
{
    return FExtras && !FExtras->Mods.empty();
}

std::vector<IStrModifier>& TString::GetModifiers()
{
    // Creates the extras on demand so that callers can push modifiers onto a new string.
    if (!FExtras)
        FExtras = std::make_unique<TExtras>();
    return FExtras->Mods;
}

IString TString::Modify(const TModifyFunction& AFunc)
{
    GetModifiers().push_back(TStrModifier::Create(AFunc));
    // The new modifier is applied once at once, with the current value as both arguments. A nil
    // function is still recorded and later acts as a plain assignment in SetVal.
    if (AFunc)
        FVal = AFunc(FVal, FVal);
    return Self();
}

IString TString::SetCRE(bool Value)
{
    Q_UNUSED(Value); // any call turns the pool on
    FUseCRE = true;
    return Self();
}

// --- Streams and files

std::unique_ptr<QIODevice> TString::AsStream(std::optional<TEncoding> AnEncoding) const
{
    auto Stream = std::make_unique<QBuffer>();
    // Without an encoding the bytes are ANSI. The buffer is opened for reading and writing at
    // position 0.
    Stream->setData(detail::EncodeText(FVal, AnEncoding.value_or(TEncoding::Ansi)));
    Stream->open(QIODevice::ReadWrite);
    return Stream;
}

IString TString::SaveToStream(QIODevice& AStream)
{
    const QByteArray Bytes = detail::Utf16LE(FVal);
    // A write that returns fewer bytes than asked, or -1, raises with the device's error text.
    if (AStream.write(Bytes) != Bytes.size())
        throw EStrUtil(u"Écriture du flux impossible : %1"_s.arg(AStream.errorString()));
    return Self();
}

IString TString::SaveToFile(const QString& AFileName)
{
    IStringList List = MakeStringList();
    // Goes through a one-item list, so the file is written the way a list writes its lines.
    List->Add(Self());
    List->SaveToFile(AFileName);
    return Self();
}

IString TString::LoadFromStream(QIODevice& AStream, std::optional<TEncoding> AEncoding)
{
    // The loaded text bypasses the modifiers.
    FVal = detail::DecodeBytes(detail::ReadAll(AStream), AEncoding);
    return Self();
}

IString TString::LoadFromFile(const QString& AFileName, std::optional<TEncoding> AEncoding)
{
    FVal = detail::DecodeBytes(detail::ReadFile(AFileName), AEncoding);
    return Self();
}

} // namespace strtoolkit
