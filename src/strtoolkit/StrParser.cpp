/*
 * Walks the matches of an expression over a shared string, one cursor per match, so that callers
 * can read or rewrite each match in place. A parser holds the string, the expression and the group
 * index. MoveNext asks the string's Find for the next match after the current cursor, so text
 * written through a cursor moves where the next search starts. The Parse overloads and Replace
 * call MoveNext until it yields a nil cursor, and begin takes the enumerator's first step for
 * range-for.
 */
#include "strtoolkit/uStrUtil.h"

namespace strtoolkit {

TStringCursor::TStringCursor(IString ASource, qsizetype APos, qsizetype ALength, QString AnExpr)
    : FSource(std::move(ASource))
    , FExpr(std::move(AnExpr))
    , FPos(APos)
    , FLen(ALength)
    , FFoundEmpty(ALength == 0)
{ }

QString TStringCursor::GetText() const
{
    // Positions are 1-based, so FPos 1 is QString index 0; mid clips a length that runs past the
    // end.
    return FSource->GetVal().mid(FPos - 1, FLen);
}

void TStringCursor::SetText(const QString& AText)
{
    // The end is taken from the old length before FLen changes, so the whole old match is
    // replaced. An empty match gives an end just before its start, so the text is inserted.
    FSource->ReplacePatch(FPos, GetEndPos(), AText);
    // The new length moves GetEndPos past the written text, which is where the next Find resumes.
    FLen = AText.size();
}

bool TCursorEnumerator::MoveNext()
{
    return FParser->MoveNext(FCurrent);
}

IStringParser TStringParser::Create(const IString& AStr, int AMatchIndex, const QString& AnExpr)
{
    return std::make_shared<TStringParser>(PrivateTag {}, AStr, AMatchIndex, AnExpr);
}

bool TStringParser::MoveNext(IStringCursor& Cursor)
{
    Cursor = FString->Find(FExpr, Cursor, FMatchIndex);
    return Cursor != nullptr;
}

void TStringParser::Parse(const TOperativeFunc& AFunc)
{
    if (!AFunc)
        return;
    for (IStringCursor Cursor; MoveNext(Cursor);)
        AFunc(Cursor);
}

void TStringParser::Parse(const TOperativeFunc2& AFunc)
{
    if (!AFunc)
        return;
    for (IStringCursor Cursor; MoveNext(Cursor);) {
        QString Text = Cursor->GetText();
        AFunc(Text);
        Cursor->SetText(Text);
    }
}

void TStringParser::Parse(const TOperativeFunc3& AFunc)
{
    if (!AFunc)
        return;
    for (IStringCursor Cursor; MoveNext(Cursor);) {
        const IString Text = MakeString(Cursor->GetText());
        AFunc(Text);
        Cursor->SetText(Text->GetVal());
    }
}

IString TStringParser::Replace(const QString& AReplacement)
{
    for (IStringCursor Cursor; MoveNext(Cursor);)
        Cursor->SetText(AReplacement);
    return FString;
}

TCursorEnumerator TStringParser::begin()
{
    TCursorEnumerator Enumerator(shared_from_this());
    Enumerator.MoveNext();
    return Enumerator;
}

} // namespace strtoolkit
