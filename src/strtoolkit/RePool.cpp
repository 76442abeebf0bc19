// Runs regular expressions over QString text through the 16-bit PCRE2 library, which is why this
// define comes before pcre2.h. TRegExpr compiles an expression, tries to JIT-compile it, and
// records whether its newline convention treats CR LF as one newline. TMatcher walks the matches
// of one TRegExpr over one subject with a single match-data block, stepping past empty matches,
// surrogate pairs and CR LF. Each thread owns a match context whose JIT stack is created only
// after a match first exhausts the default one. TRePool keeps compiled expressions by their text,
// and FreshEngine keeps the last one per thread.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "strtoolkit/RePool.h"

#include <algorithm>
#include <iterator>
#include <pcre2.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace strtoolkit {

// The QString message is kept alongside the narrow copy that runtime_error holds.
EStrUtil::EStrUtil(const QString& AMessage)
    : std::runtime_error(AMessage.toStdString())
    , FMessage(AMessage)
{ }

namespace {

PCRE2_SPTR Units(QStringView AText)
{
    // The QString's UTF-16 units are read in place as PCRE2 16-bit units, so the pointer is valid
    // only while the text lives.
    return reinterpret_cast<PCRE2_SPTR>(AText.utf16());
}

QString ErrorMessage(int ACode)
{
    PCRE2_UCHAR Buffer[256];
    // A negative length means the code has no message or the message didn't fit, and the number is
    // shown instead.
    const int Length = pcre2_get_error_message(ACode, Buffer, std::size(Buffer));
    return Length < 0 ? u"erreur %1"_s.arg(ACode)
                      : QString::fromUtf16(reinterpret_cast<const char16_t*>(Buffer), Length);
}

// Deep expressions need more machine stack than the engine's default: each thread gets a larger
// one the first time a match runs out.
struct TJitStack {
    pcre2_jit_stack* Stack = nullptr;
    pcre2_match_context* Context = nullptr;
    TJitStack()
    {
        Context = pcre2_match_context_create(nullptr);
        // While Stack is null the callback returns null, and PCRE2 then uses its own small default
        // JIT stack. The context keeps this object's address, so the object must not move, hence
        // no copies.
        pcre2_jit_stack_assign(Context, &TJitStack::Get, this);
    }
    ~TJitStack()
    {
        pcre2_match_context_free(Context);
        pcre2_jit_stack_free(Stack);
    }
    TJitStack(const TJitStack&) = delete;
    TJitStack& operator=(const TJitStack&) = delete;
    static pcre2_jit_stack* Get(void* AThis) { return static_cast<TJitStack*>(AThis)->Stack; }
    bool Grow()
    {
        // A thread grows its stack only once; a second overflow returns false, so Run stops
        // retrying and raises the error.
        if (Stack)
            return false;
        // The new stack starts at 32 KiB and may reach 512 KiB.
        Stack = pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr);
        return Stack != nullptr;
    }
};

TJitStack& ThreadStack()
{
    thread_local TJitStack Stack;
    return Stack;
}

} // namespace

// --- TRegExpr

TRegExpr::TRegExpr(const QString& AnExpr)
    : FExpr(AnExpr)
    , FLiteral(detail::IsLiteral(AnExpr))
{
    int Error = 0;
    PCRE2_SIZE ErrorOffset = 0;
    FCode = pcre2_compile(Units(AnExpr), static_cast<PCRE2_SIZE>(AnExpr.size()), PCRE2_UTF, &Error,
        &ErrorOffset, nullptr);
    if (!FCode)
        throw EStrUtil(u"Expression régulière « %1 » incorrecte : %2 (position %3)."_s.arg(
            AnExpr, ErrorMessage(Error), QString::number(ErrorOffset)));
    // A failed JIT compile is not an error: FJit stays false and every match goes through the
    // interpreter.
    FJit = pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE) == 0;
    uint32_t Newline = 0;
    // When the pattern query fails, the library's built-in newline convention is used.
    if (pcre2_pattern_info(FCode, PCRE2_INFO_NEWLINE, &Newline) != 0)
        pcre2_config(PCRE2_CONFIG_NEWLINE, &Newline);
    // FCrLf drives Step: under these conventions, CR LF counts as one character when moving past
    // an empty match.
    FCrLf = Newline == PCRE2_NEWLINE_CRLF || Newline == PCRE2_NEWLINE_ANY
        || Newline == PCRE2_NEWLINE_ANYCRLF;
}

TRegExpr::TRegExpr(TRegExpr&& AnOther) noexcept
    : FExpr(std::move(AnOther.FExpr))
    , FCode(std::exchange(AnOther.FCode, nullptr))
    , FJit(AnOther.FJit)
    , FCrLf(AnOther.FCrLf)
    , FLiteral(AnOther.FLiteral)
{ }

TRegExpr& TRegExpr::operator=(TRegExpr&& AnOther) noexcept
{
    if (this != &AnOther) {
        // The old code is freed before the other's is taken. The self-move check keeps an object
        // from freeing the code it is about to keep.
        pcre2_code_free(FCode);
        FExpr = std::move(AnOther.FExpr);
        FCode = std::exchange(AnOther.FCode, nullptr);
        FJit = AnOther.FJit;
        FCrLf = AnOther.FCrLf;
        FLiteral = AnOther.FLiteral;
    }
    return *this;
}

TRegExpr::~TRegExpr()
{
    pcre2_code_free(FCode);
}

namespace detail {

const TRegExpr& FreshEngine(const QString& AnExpr)
{
    thread_local std::optional<TRegExpr> Last;
    // Only the last expression per thread is kept, so a different text replaces it. The returned
    // reference lasts until the next FreshEngine call with another expression on the same thread.
    // Resetting first frees the old code even if the new compile throws.
    if (!Last || Last->GetExpression() != AnExpr) {
        Last.reset();
        Last.emplace(AnExpr);
    }
    return *Last;
}

bool MatchesExpr(QStringView AText, const QString& AnExpr)
{
    // An empty expression counts as matching without being compiled.
    return AnExpr.isEmpty() || TMatcher(FreshEngine(AnExpr), AText).Next();
}

bool IsLiteral(const QString& AnExpr)
{
    // An empty expression is not literal, so ForEachSpan never searches the plain text for an
    // empty pattern.
    static const QString Special = u"\\^$.|?*+()[]{}"_s;
    if (AnExpr.isEmpty())
        return false;
    for (const QChar C : AnExpr)
        if (Special.contains(C))
            return false;
    return true;
}

// --- TMatcher

TMatcher::TMatcher(const TRegExpr& AnExpr, QStringView ASubject)
    : FExpr(AnExpr)
    , FSubject(ASubject)
{
    // The match data is sized from the pattern's capture count, so the offset vector holds a
    // start-end pair for every group.
    FData = pcre2_match_data_create_from_pattern(FExpr.FCode, nullptr);
    if (!FData)
        throw std::bad_alloc();
    FOffsets = pcre2_get_ovector_pointer(FData);
}

TMatcher::~TMatcher()
{
    pcre2_match_data_free(FData);
}

int TMatcher::Run(qsizetype AnOffset, uint32_t AnOptions)
{
    const auto Length = static_cast<PCRE2_SIZE>(FSubject.size());
    const auto Offset = static_cast<PCRE2_SIZE>(AnOffset);
    // An offset past the end is reported as no match rather than as the engine's bad-offset error.
    if (Offset > Length)
        return PCRE2_ERROR_NOMATCH;
    TJitStack& Stack = ThreadStack();
    // The subject is checked once; the later searches of the walk skip that check, and take the
    // engine's fast entry when the expression was optimised and the options allow it.
    if (FChecked)
        AnOptions |= PCRE2_NO_UTF_CHECK;
    // The JIT entry skips UTF checks, so it is used only once the subject has passed a check.
    // Anchored searches go through pcre2_match, since the JIT code was compiled without anchoring.
    const bool Fast = FChecked && FExpr.FJit && (AnOptions & PCRE2_ANCHORED) == 0;
    const auto Once = [&] {
        return Fast ? pcre2_jit_match(FExpr.FCode, Units(FSubject), Length, Offset,
                   AnOptions & ~PCRE2_NO_UTF_CHECK, FData, Stack.Context)
                    : pcre2_match(FExpr.FCode, Units(FSubject), Length, Offset, AnOptions, FData,
                        Stack.Context);
    };
    int Result = Once();
    // On a JIT stack overflow, the thread's stack is grown once and the same search is run again.
    if (Result == PCRE2_ERROR_JIT_STACKLIMIT && Stack.Grow())
        Result = Once();
    if (Result < 0 && Result != PCRE2_ERROR_NOMATCH)
        Raise(Result);
    // FChecked is set only after a match or a clean "no match"; any other result has already
    // thrown.
    FChecked = true;
    return Result;
}

void TMatcher::Raise(int ACode) const
{
    QString Reason = ErrorMessage(ACode);
    // For UTF-16 errors, the engine's start character gives the offset of the invalid unit, which
    // is appended as the position.
    if (ACode <= PCRE2_ERROR_UTF16_ERR1 && ACode >= PCRE2_ERROR_UTF16_ERR3)
        Reason += u" (position %1)"_s.arg(pcre2_get_startchar(FData));
    throw EStrUtil(
        u"Recherche de l'expression « %1 » impossible : %2."_s.arg(FExpr.GetExpression(), Reason));
}

qsizetype TMatcher::Step(qsizetype AnOffset) const
{
    const qsizetype Size = FSubject.size();
    qsizetype Next = AnOffset + 1;
    // Example: with FCrLf, Step(0) on "\r\nx" gives 2. Without it, the same call gives 1.
    if (Next < Size && FExpr.FCrLf && FSubject[Next - 1] == u'\r' && FSubject[Next] == u'\n')
        ++Next;
    else if (Next < Size && FSubject[Next].isLowSurrogate() && FSubject[Next - 1].isHighSurrogate())
        ++Next;
    return Next;
}

bool TMatcher::Next()
{
    if (!FStarted)
        return Resume(0, false);
    if (FCount == 0)
        return false;
    // The walk resumes at the end of the current match; an empty match there sets AfterEmpty, so
    // the same place is retried for a non-empty match.
    return Resume(static_cast<qsizetype>(FOffsets[1]), FOffsets[0] == FOffsets[1]);
}

bool TMatcher::Resume(qsizetype AnOffset, bool AfterEmpty)
{
    FStarted = true;
    // A negative offset is clamped to 0.
    qsizetype Offset = std::max<qsizetype>(AnOffset, 0);
    // A search never starts between the two halves of a surrogate pair.
    if (Offset > 0 && Offset < FSubject.size() && FSubject[Offset].isLowSurrogate()
        && FSubject[Offset - 1].isHighSurrogate())
        ++Offset;
    int Result = 0;
    if (!AfterEmpty) {
        Result = Run(Offset, 0);
    } else {
        // Tracing a* over "ba": the first match is empty at 0. The anchored non-empty retry at 0
        // fails on b, so Step gives 1 and "a" matches at 1..2. Resume(2, false) then finds an
        // empty match at 2. Its anchored retry fails, Step gives 3, which is past the end, so the
        // walk ends.
        Result = Run(Offset, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
        if (Result == PCRE2_ERROR_NOMATCH)
            Result = Run(Step(Offset), 0);
    }
    // A result of zero or below leaves FCount at 0, so Start returns -1 and a following Next
    // returns false.
    FCount = Result > 0 ? Result : 0;
    return FCount > 0;
}

qsizetype TMatcher::Start(int AGroup) const
{
    // Group g's start and end sit at positions 2g and 2g+1 of the offset vector.
    if (AGroup < 0 || AGroup >= FCount || FOffsets[2 * AGroup] == PCRE2_UNSET)
        return -1;
    return static_cast<qsizetype>(FOffsets[2 * AGroup]);
}

qsizetype TMatcher::Length(int AGroup) const
{
    const qsizetype From = Start(AGroup);
    // A group that took no part has length 0.
    return From < 0 ? 0 : static_cast<qsizetype>(FOffsets[2 * AGroup + 1]) - From;
}

QString TMatcher::Captured(int AGroup) const
{
    const qsizetype From = Start(AGroup);
    return From < 0 ? QString() : FSubject.sliced(From, Length(AGroup)).toString();
}

} // namespace detail

TRePool& TRePool::Instance()
{
    // The pool is built on the first call and shared by every caller in the process.
    static TRePool Pool;
    return Pool;
}

const TRegExpr& TRePool::GetExpr(const QString& AnExpr)
{
    if (auto Found = FDic.find(AnExpr); Found != FDic.end())
        return Found->second;
    // The expression is compiled before insertion, so one that throws leaves nothing in the pool.
    TRegExpr Compiled(AnExpr);
    return FDic.emplace(AnExpr, std::move(Compiled)).first->second;
}

bool TRePool::Contains(const QString& AnExpr) const
{
    return FDic.count(AnExpr) != 0;
}

} // namespace strtoolkit
