// What the toolkit's tests check of a failure: the French text it raised.
#pragma once

#include "strtoolkit/uStrUtil.h"

#include <QString>

namespace strtoolkit::test {

// Runs AFunc and returns the French text it raised, or "" when it raised nothing.
template <typename TFunc> QString ErrorOf(TFunc&& AFunc)
{
    try {
        AFunc();
    } catch (const EStrUtil& E) {
        return E.Message();
    }
    return {};
}

} // namespace strtoolkit::test
