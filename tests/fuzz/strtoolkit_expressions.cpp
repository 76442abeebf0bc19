// The toolkit's expression operations on any pattern, replacement and text: a pattern that does
// not compile is refused with EStrUtil, and the operations agree with one another.
#include "fuzz_support.h"
#include "strtoolkit/uStrUtil.h"

#include <algorithm>

namespace {

using namespace strtoolkit;
namespace fuzz = vex::fuzz;
using namespace Qt::StringLiterals;

// Raw input bytes as UTF-16 units, lone surrogates included.
QString units(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
            | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

QStringList texts(const IStringList& list)
{
    return list->GetAsArray();
}

// A string with its own engine: the process-wide pool would keep every pattern of the run.
IString text(const QString& value)
{
    return TString::Create(value);
}

void checkAgreement(const QString& pattern, const QString& by, const QString& subject)
{
    const QStringList matches = texts(text(subject)->ListMatch(pattern));
    const QStringList pieces = texts(text(subject)->Split(pattern));
    fuzz::check(pieces.size() == matches.size() + 1, "a split has one piece more than matches");
    QString rebuilt = pieces.front();
    for (qsizetype i = 0; i < matches.size(); ++i)
        rebuilt += matches.at(i) + pieces.at(i + 1);
    fuzz::check(rebuilt == subject, "pieces and matches rebuild the text");

    const QString replaced = text(subject)->ReplaceAll(pattern, by)->GetVal();
    fuzz::check(replaced == pieces.join(by), "replacing joins the pieces");
    fuzz::check(text(subject)->ReplaceRE(pattern, by)->GetVal() == replaced,
        "both replacing operations agree");
    fuzz::check(text(subject)->DeleteAll(pattern)->GetVal() == pieces.join(QString()),
        "deleting joins the pieces");

    if (subject.isValidUtf16()) {
        const QString first = text(subject)->FirstMatch(pattern);
        fuzz::check(first == (matches.isEmpty() ? QString() : matches.front()),
            "the first match is the first listed");
        QString found;
        const qsizetype at = text(subject)->Find(pattern, found, 1, 0);
        fuzz::check(
            (at > 0) == !matches.isEmpty() && found == first, "a search finds the first match");
        fuzz::check(text(subject)->MatchesExpr(pattern) == !matches.isEmpty() || pattern.isEmpty(),
            "a text matches when a match is listed");
    }
}

// A pattern built from a text by escaping finds exactly that text. The escaping copies "|" as it
// stands (the toolkit's rule), so a text holding one is left out.
void checkEscaping(const QString& plain, const QString& subject)
{
    if (plain.isEmpty() || plain.contains(u'|') || !plain.isValidUtf16() || !subject.isValidUtf16())
        return;
    const QString escaped = EscapeRegExprChars(plain);
    fuzz::check(text(plain)->MatchesExpr(escaped), "an escaped text matches itself");
    fuzz::check(texts(text(subject)->Split(escaped)) == subject.split(plain),
        "an escaped text splits as plain text");
    // Case rules beyond ASCII differ between the engine and Qt.
    const auto ascii = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (ascii(plain) && ascii(subject))
        fuzz::check(text(subject)->IContains(plain) == subject.contains(plain, Qt::CaseInsensitive),
            "a text is contained whatever its case");
}

// The rest only has to end without fault.
void exercise(const QString& pattern, const QString& by, const QString& subject, int group)
{
    (void)text(subject)->ILike(pattern);
    (void)text(subject)->SecondMatch(pattern);
    QString found;
    (void)text(subject)->Find(pattern, found, 1 + subject.size() / 2, group);
    // A parser on a group walks the text again from its start after each replacement, so a
    // pattern that backtracks exponentially, with a replacement that brings new matches, costs
    // minutes (a 45 s input was found): the engine's own limit, lowered, keeps these loops to
    // faults rather than slow patterns.
    const QString bounded = u"(*LIMIT_MATCH=100000)"_s + pattern;
    try {
        (void)text(subject)->Parser(bounded, group)->Replace(by);
        int seen = 0;
        text(subject)->Parser(bounded, group)->Parse([&](QString& piece) {
            piece = by;
            ++seen;
        });
    } catch (const EStrUtil&) { }
    (void)text(subject)->TruncateAfter(pattern, group == 0);
    (void)text(subject)->TruncateBefore(pattern, group == 1);
    (void)text(subject)->ReplaceOnce(pattern, by, 2);
    (void)text(subject)->IReplaceOnce(pattern, by);
    (void)text(subject)->IReplaceAll(pattern, by, 3);
    (void)text(subject)->CountSubString(pattern);
    (void)text(subject)->PositionOf(pattern, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t mode = input.byte();
    const int group = mode % 3;
    const QString pattern = QString::fromUtf8(input.part());
    const QString by = QString::fromUtf8(input.part());
    const QString subject
        = (mode & 0x80) != 0 ? units(input.rest()) : QString::fromUtf8(input.rest());

    checkEscaping(pattern, subject);
    try {
        checkAgreement(pattern, by, subject);
        exercise(pattern, by, subject, group);
    } catch (const EStrUtil& error) {
        fuzz::check(!error.Message().isEmpty(), "a refusal says why");
    }
    return 0;
}
