// Compiling and running regular expressions (internal to the toolkit).
#pragma once

#include "strtoolkit/uStrUtil.h"

#include <QStringMatcher>

#include <cstdint>

struct pcre2_real_match_data_16; // NOLINT(readability-identifier-naming)

namespace strtoolkit::detail {

// A fresh engine's result: compiled anew unless it is the last expression compiled this way,
// which gives the same matches without recompiling in loops over list items.
const TRegExpr& FreshEngine(const QString& AnExpr);

// True when AnExpr is empty or matches somewhere in AText, on a fresh engine.
bool MatchesExpr(QStringView AText, const QString& AnExpr);

// True when AnExpr has no character that the engine treats specially: its matches are then the
// plain occurrences of the text, left to right, without overlap.
bool IsLiteral(const QString& AnExpr);

// Walks the matches of one expression over one subject, left to right, with one match buffer
// for the whole walk. After an empty match the next one is tried, non-empty, at the same place,
// then one character further on, so that every position is visited once. An engine error other
// than "no match" (a subject that is not valid UTF-16, a match limit reached) raises EStrUtil with
// the engine's message. The subject must outlive the matcher and stay unchanged.
class TMatcher {
public:
    TMatcher(const TRegExpr& AnExpr, QStringView ASubject);
    TMatcher(const TMatcher&) = delete;
    TMatcher& operator=(const TMatcher&) = delete;
    ~TMatcher();

    // Moves to the next match; false when there is none left.
    bool Next();
    // Moves to the first match at or after AnOffset as the walk would after a match ending there:
    // after an empty match (AfterEmpty), a non-empty one at AnOffset first, then the matches from
    // the next character on. AnOffset inside a surrogate pair counts from the pair's end.
    bool Resume(qsizetype AnOffset, bool AfterEmpty);
    // Where sub-match AGroup of the current match starts (0-based), -1 when it took no part.
    qsizetype Start(int AGroup = 0) const;
    qsizetype Length(int AGroup = 0) const;
    QString Captured(int AGroup = 0) const;

private:
    int Run(qsizetype AnOffset, uint32_t AnOptions);
    // The offset one character after AnOffset; a CR LF pair is one character when the
    // expression's newline convention says so.
    qsizetype Step(qsizetype AnOffset) const;
    [[noreturn]] void Raise(int ACode) const;

    const TRegExpr& FExpr;
    QStringView FSubject;
    pcre2_real_match_data_16* FData = nullptr;
    const size_t* FOffsets = nullptr;
    int FCount = 0; // sub-matches set by the current match, 0 when there is none
    bool FStarted = false;
    bool FChecked = false; // the subject has passed the UTF-16 check
};

// Calls AFunc with the matcher at each match of AnEngine over ASubject, in order, until it
// returns false.
template <typename TFunc>
void ForEachMatch(const TRegExpr& AnEngine, QStringView ASubject, TFunc&& AFunc)
{
    TMatcher Matcher(AnEngine, ASubject);
    while (Matcher.Next())
        if (!AFunc(static_cast<const TMatcher&>(Matcher)))
            return;
}

// Calls AFunc(start, length) with each whole match of AnEngine over ASubject, in order, until it
// returns false; a literal expression is searched as plain text, with the same matches.
template <typename TFunc>
void ForEachSpan(const TRegExpr& AnEngine, QStringView ASubject, TFunc&& AFunc)
{
    if (AnEngine.IsLiteral()) {
        const QString& Pattern = AnEngine.GetExpression();
        if (Pattern.size() == 1) {
            const QChar C = Pattern.front();
            for (qsizetype At = ASubject.indexOf(C); At >= 0; At = ASubject.indexOf(C, At + 1))
                if (!AFunc(At, qsizetype(1)))
                    return;
            return;
        }
        const QStringMatcher Matcher(Pattern);
        for (qsizetype At = Matcher.indexIn(ASubject); At >= 0;
             At = Matcher.indexIn(ASubject, At + Pattern.size()))
            if (!AFunc(At, Pattern.size()))
                return;
        return;
    }
    TMatcher Matcher(AnEngine, ASubject);
    while (Matcher.Next())
        if (!AFunc(Matcher.Start(), Matcher.Length()))
            return;
}

} // namespace strtoolkit::detail
