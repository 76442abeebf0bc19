#include "strtoolkit/RePool.h"

using namespace Qt::StringLiterals;

namespace strtoolkit {

EStrUtil::EStrUtil(const QString& AMessage)
    : std::runtime_error(AMessage.toStdString())
    , FMessage(AMessage)
{ }

namespace detail {

QRegularExpression Compile(const QString& AnExpr)
{
    QRegularExpression Engine(AnExpr);
    if (!Engine.isValid())
        throw EStrUtil(u"Expression régulière « %1 » incorrecte : %2 (position %3)."_s.arg(
            AnExpr, Engine.errorString(), QString::number(Engine.patternErrorOffset())));
    Engine.optimize();
    return Engine;
}

const QRegularExpression& FreshEngine(const QString& AnExpr)
{
    thread_local std::optional<QRegularExpression> Last;
    if (!Last || Last->pattern() != AnExpr) {
        Last.reset();
        Last = Compile(AnExpr);
    }
    return *Last;
}

bool IsLiteral(const QString& AnExpr)
{
    static const QString Special = u"\\^$.|?*+()[]{}"_s;
    if (AnExpr.isEmpty())
        return false;
    for (const QChar C : AnExpr)
        if (Special.contains(C))
            return false;
    return true;
}

} // namespace detail

TRePool& TRePool::Instance()
{
    static TRePool Pool;
    return Pool;
}

const QRegularExpression& TRePool::GetExpr(const QString& AnExpr)
{
    if (auto Found = FDic.find(AnExpr); Found != FDic.end())
        return Found->second;
    return FDic.emplace(AnExpr, detail::Compile(AnExpr)).first->second;
}

bool TRePool::Contains(const QString& AnExpr) const
{
    return FDic.count(AnExpr) != 0;
}

} // namespace strtoolkit
