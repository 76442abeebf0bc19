// Compiling and running regular expressions (internal to the toolkit).
#pragma once

#include "strtoolkit/uStrUtil.h"

#include <QStringMatcher>

namespace strtoolkit::detail {

// A compiled, optimised engine for AnExpr; raises EStrUtil with the engine's message.
QRegularExpression Compile(const QString& AnExpr);
// A fresh engine's result: compiled anew unless it is the last expression compiled this way,
// which gives the same matches without recompiling in loops over list items.
const QRegularExpression& FreshEngine(const QString& AnExpr);

// True when AnExpr has no character that the engine treats specially: its matches are then the
// plain occurrences of the text, left to right, without overlap.
bool IsLiteral(const QString& AnExpr);

// Calls AFunc with each match of AnEngine over ASubject, in order, until it returns false.
template <typename TFunc>
void ForEachMatch(const QRegularExpression& AnEngine, const QString& ASubject, TFunc&& AFunc)
{
    QRegularExpressionMatchIterator It = AnEngine.globalMatch(ASubject);
    while (It.hasNext())
        if (!AFunc(It.next()))
            return;
}

// Calls AFunc(start, length) with each whole match of AnEngine over ASubject, in order, until it
// returns false; a literal expression is searched as plain text, with the same matches.
template <typename TFunc>
void ForEachSpan(const QRegularExpression& AnEngine, const QString& ASubject, TFunc&& AFunc)
{
    const QString& Pattern = AnEngine.pattern();
    if (IsLiteral(Pattern)) {
        const QStringMatcher Matcher(Pattern);
        for (qsizetype At = Matcher.indexIn(ASubject); At >= 0;
             At = Matcher.indexIn(ASubject, At + Pattern.size()))
            if (!AFunc(At, Pattern.size()))
                return;
        return;
    }
    ForEachMatch(AnEngine, ASubject, [&](const QRegularExpressionMatch& M) {
        return AFunc(M.capturedStart(0), M.capturedLength(0));
    });
}

} // namespace strtoolkit::detail
