// Compiling regular expressions (internal to the toolkit).
#pragma once

#include "strtoolkit/uStrUtil.h"

namespace strtoolkit::detail {

// A compiled, optimised engine for AnExpr; raises EStrUtil with the engine's message.
QRegularExpression Compile(const QString& AnExpr);
// A fresh engine's result: compiled anew unless it is the last expression compiled this way,
// which gives the same matches without recompiling in loops over list items.
const QRegularExpression& FreshEngine(const QString& AnExpr);

} // namespace strtoolkit::detail

namespace strtoolkit::detail {

// Calls AFunc with each match of AnEngine over ASubject, in order, until it returns false.
template <typename TFunc>
void ForEachMatch(const QRegularExpression& AnEngine, const QString& ASubject, TFunc&& AFunc)
{
    QRegularExpressionMatchIterator It = AnEngine.globalMatch(ASubject);
    while (It.hasNext())
        if (!AFunc(It.next()))
            return;
}

} // namespace strtoolkit::detail
