// String toolkit: shared string values with a fluent interface, string lists, a string
// dictionary and a regular-expression driven parser.
//
// The I... names are shared handles (std::shared_ptr) to the T... objects: callers never delete,
// an object lives as long as a handle to it exists, and an empty handle is "nil". Positions in a
// string are 1-based UTF-16 code units unless an operation says otherwise; list indexes are
// 0-based. Operations that return the handle of the object they were called on change that
// object ("self"); the others leave it alone and return a new object.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// The engine's compiled form (UTF-16 code units), kept opaque to callers.
struct pcre2_real_code_16; // NOLINT(readability-identifier-naming)

namespace strtoolkit {

class TString;
class TStrModifier;
class T_StringList;
class TStringDictionary;
class TStringParser;
class TStringCursor;
class TStringComparer;

using IString = std::shared_ptr<TString>;
using IStrModifier = std::shared_ptr<TStrModifier>;
using IStringList = std::shared_ptr<T_StringList>;
using IStringDictionary = std::shared_ptr<TStringDictionary>;
using IStringParser = std::shared_ptr<TStringParser>;
using IStringCursor = std::shared_ptr<TStringCursor>;

// The one error type of the toolkit; Message() is the French text shown to users.
class EStrUtil : public std::runtime_error {
public:
    explicit EStrUtil(const QString& AMessage);
    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// Byte encodings of the stream and file operations. Ansi is the system's ANSI code page: read as
// UTF-8 when the bytes are valid UTF-8, else as Windows-1252; written as UTF-8.
enum class TEncoding { Ansi, Ascii, Utf8, Unicode /* UTF-16 LE */, BigEndianUnicode };

// A field of a database record, for TStringDictionary::LoadFromFields.
struct TField {
    QString Name;
    QVariant Value;
};
using TFieldSet = std::vector<TField>;

using TModifyFunction = std::function<QString(const QString& AStr, const QString& NewVal)>;
using TMatchProc = std::function<void(const QString& AMatch)>;
using TStringProc = std::function<void(const IString& AItem)>;
using TCompareFunc = std::function<int(const IString& Left, const IString& Right)>;
using TOperativeFunc = std::function<void(const IStringCursor& ACursor)>;
using TOperativeFunc2 = std::function<void(QString& AText)>;
using TOperativeFunc3 = std::function<void(const IString& AText)>;

IString MakeString(const QString& AText = {});
IStringList MakeStringList(bool AUsesDictionary = false);
IStringDictionary MakeStringDictionary();
QString EscapeRegExprChars(const QString& AText);
QString StripAccents(const QString& AText);

namespace detail {
class TMatcher;
}

// A compiled Perl-compatible expression over UTF-16 text ("(?i)" and the other inline options
// included), optimised to machine code where the platform allows.
class TRegExpr {
public:
    // Raises EStrUtil with the engine's message when AnExpr does not compile.
    explicit TRegExpr(const QString& AnExpr);
    TRegExpr(TRegExpr&& AnOther) noexcept;
    TRegExpr& operator=(TRegExpr&& AnOther) noexcept;
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;
    ~TRegExpr();

    const QString& GetExpression() const { return FExpr; }
    // True when the expression has no character the engine treats specially: its matches are
    // then the plain occurrences of its text.
    bool IsLiteral() const { return FLiteral; }

private:
    friend class detail::TMatcher;
    QString FExpr;
    pcre2_real_code_16* FCode = nullptr;
    bool FJit = false;
    bool FCrLf = false; // a CR LF pair counts as one position when moving past an empty match
    bool FLiteral = false;
};

// The process-wide pool of compiled, optimised expressions, keyed by their exact text.
class TRePool {
public:
    static TRePool& Instance();
    // Raises EStrUtil with the engine's message when AnExpr does not compile; nothing is pooled
    // then.
    const TRegExpr& GetExpr(const QString& AnExpr);
    bool Contains(const QString& AnExpr) const;

private:
    TRePool() = default;
    std::unordered_map<QString, TRegExpr> FDic;
};

class TStrModifier : public std::enable_shared_from_this<TStrModifier> {
    struct PrivateTag { };

public:
    TStrModifier(PrivateTag, TModifyFunction AFunc)
        : FFunc(std::move(AFunc))
    { }
    static IStrModifier Create(TModifyFunction AFunc);
    QString ApplyTo(const QString& AStr, const QString& NewVal) const;
    IString NewString(const QString& AValue);

private:
    TModifyFunction FFunc;
};

class TString : public std::enable_shared_from_this<TString> {
    struct PrivateTag { };

public:
    TString(PrivateTag, QString AString);
    ~TString();
    // A string with its own private engine; MakeString gives one that uses the pool.
    static IString Create(const QString& AString = {});

    // Value and identity
    const QString& GetVal() const { return FVal; }
    IString SetVal(const QString& AText);
    IString Clear();
    bool IsEmpty() const { return FVal.isEmpty(); }
    qsizetype GetLength() const { return FVal.size(); }
    qsizetype Low() const { return 1; }
    qsizetype High() const { return FVal.size(); }
    QChar CharAt(qsizetype APosition) const;
    IString Assign(const IString& AString);
    IString AssignTo(const IString& AString);
    IString Copy() const;
    bool Equals(const QString& AString) const { return FVal == AString; }
    bool Equals(const IString& AString) const;
    bool IEquals(const QString& AString, bool AIgnoreAccents = false) const;
    bool IEquals(const IString& AString, bool AIgnoreAccents = false) const;

    // Building
    IString Concat(const QString& AText);
    IString Concat(const IString& AString);
    IString Concat(const QStringList& ATexts);
    IString Concat(const IStringList& AList);
    IString Concat(const std::vector<IString>& AStrings);
    IString ImplodeFrom(const QStringList& ATexts, const QString& ASeparator);
    IString ImplodeFrom(const IStringList& AList, const QString& ASeparator);
    IString Insert(const QString& ASubString, qsizetype AtPosition);
    IString FillWith(const QString& APattern, qsizetype ARepetition);
    // AFormat follows QString::arg: "%1" stands for the value.
    IString Format(const QString& AFormat);
    // AFormat follows QLocale::toString (e.g. "dd/MM/yyyy HH:mm").
    IString FromDateTime(const QDateTime& ADate, const QString& AFormat);

    // Case
    IString ToUpper();
    IString ToLower();
    IString ToUpperFirstLetter();

    // Pieces (new)
    IString Substring(qsizetype APos, qsizetype ALength) const; // APos is 0-based
    IString GetSegment(qsizetype AFromPos, qsizetype AToPos) const;
    IString Prefixe(qsizetype ALength) const;
    IString Suffixe(qsizetype ALength) const;
    IString Trimmed() const;
    IString Reversed() const;
    IString Parenthesed() const;
    IString Quoted() const;
    IString WithRemovedAccents() const;

    // Cutting and patching
    IString TruncateAfter(qsizetype APosition);
    IString TruncateBefore(qsizetype APosition);
    IString TruncateAfter(const QString& AnExpr, bool AExprIncluded);
    IString TruncateBefore(const QString& AnExpr, bool AExprIncluded);
    IString ReplacePatch(qsizetype AStartPos, qsizetype AnEndPos, const QString& AText);
    IString SetSegment(qsizetype AFrom, qsizetype ATo, const QString& AStr);

    // Searching (plain text)
    bool Contains(const QString& ASubString) const { return FVal.contains(ASubString); }
    bool Contains(QChar AChar) const { return FVal.contains(AChar); }
    bool IContains(const QString& ASubString) const;
    bool IContains(const IString& ASubString) const;
    bool ContainsAnyOf(const QStringList& ATexts, bool ACaseSensitive) const;
    bool ContainsAnyof(const IStringList& AList, bool ACaseSensitive) const;
    bool StartsWith(const QString& AString) const { return FVal.startsWith(AString); }
    qsizetype PositionOf(const QString& ASubString, qsizetype AFromPosition = 1) const;
    qsizetype CountSubString(const QString& ASubString) const;

    // Regular expressions
    bool MatchesExpr(const QString& AnExpr) const;
    bool Like(const QString& APattern) const { return MatchesExpr(APattern); }
    bool Like(const IString& APattern) const;
    bool ILike(const QString& APattern) const;
    bool ILike(const IString& APattern) const;
    bool HasVisibleChars() const;
    bool IsAlphanumeric() const;
    bool IsQuoted() const;
    QString FirstMatch(const QString& AnExpr);
    QString SecondMatch(const QString& AnExpr);
    IStringList ListMatch(const QString& AnExpr);
    IStringList Split(const QString& AnExpr);
    qsizetype Find(
        const QString& AnExpr, QString& Matched, qsizetype FromPos = 1, int MatchIndex = 0);
    IStringCursor Find(const QString& AnExpr, const IStringCursor& FromPos, int MatchIndex = 0);
    IStringParser Parser(const QString& AnExpr, int MatchIndex = 0);
    IStringList ReplacePatternUsingRule(const QString& AnExpr, const TMatchProc& AReplacer);

    // Replacing
    IString ReplaceAll(const QString& AnExpr, const QString& By, qsizetype FromPosition = 1);
    IString DeleteAll(const QString& AnExpr);
    IString ReplaceRE(const QString& AnExpr, const QString& By);
    IString ReplaceOnce(const QString& AnExpr, const QString& By, qsizetype FromPosition = 1);
    IString IReplaceOnce(const QString& AnExpr, const QString& By, qsizetype FromPosition = 1);
    IString IReplaceAll(const QString& AnExpr, const QString& By, qsizetype FromPosition = 1);

    // Conversions
    int AsInteger() const;
    int AsIntegerDef(int ADefault) const;
    bool IsNumeric() const;
    double AsFloat() const;
    double AsFloatDef(double ADefault) const;
    QDateTime AsDateTime() const;
    QDate AsDate(const QString& AFormat);
    QTime AsTime();
    QTime AsTimeDef(QTime ADefault);
    bool AsBoolean() const;
    bool IsBoolean() const;
    QString AsHex() const;
    QString MD5() const;
    QByteArray ANSI_Encoded() const;
    QByteArray UTF8_Encoded() const { return FVal.toUtf8(); }

    // Modifiers
    std::vector<IStrModifier>& GetModifiers();
    IString Modify(const TModifyFunction& AFunc);

    // Compiled expressions: SetCRE turns the pool on whatever Value is.
    bool GetCRE() const { return FUseCRE; }
    IString SetCRE(bool Value);

    // Streams and files
    std::unique_ptr<QIODevice> AsStream(std::optional<TEncoding> AnEncoding = std::nullopt) const;
    IString SaveToStream(QIODevice& AStream);
    IString SaveToFile(const QString& AFileName);
    IString LoadFromStream(QIODevice& AStream, std::optional<TEncoding> AEncoding = std::nullopt);
    IString LoadFromFile(
        const QString& AFileName, std::optional<TEncoding> AEncoding = std::nullopt);

private:
    friend class TStrModifier;
    friend class TStringCursor;
    friend class T_StringList; // makes the items' objects from their texts
    friend IString MakeString(const QString&);
    IString Self() { return shared_from_this(); }
    bool HasModifiers() const;
    // The engine that holds AnExpr: the pooled one or the private one (Algorithms of selection).
    const TRegExpr& Engine(const QString& AnExpr);
    // A new pooled string holding AText, for pieces cut out of this one.
    static IString Piece(QStringView AText);
    IString PlainReplaceOnce(const QString& AnExpr, const QString& By, qsizetype FromPosition,
        Qt::CaseSensitivity ACase);

    QString FVal;
    // The private engine and the modifiers, created on first use: most strings never need them,
    // and a small object keeps lists of many pieces quick to build.
    struct TExtras;
    std::unique_ptr<TExtras> FExtras;
    bool FUseCRE = false;
};

class TStringComparer {
public:
    explicit TStringComparer(int AType = 0)
        : FType(AType)
    { }
    explicit TStringComparer(TCompareFunc AFunc)
        : FInlineFct(std::move(AFunc))
    { }
    int Compare(const IString& Left, const IString& Right) const;

private:
    friend class T_StringList; // sorts texts without objects when no closure decides
    int FType = 0;
    TCompareFunc FInlineFct;
};

// Walks a list by index, so that a loop body that changes the list never reads freed memory.
template <typename TList> class TIndexIterator {
public:
    struct Sentinel { };
    TIndexIterator(const TList* AList, qsizetype AIndex)
        : FList(AList)
        , FIndex(AIndex)
    { }
    // A handle of its own: the loop body may add to the list, which moves the list's handles.
    IString operator*() const { return FList->GetItem(FIndex); }
    TIndexIterator& operator++()
    {
        ++FIndex;
        return *this;
    }
    bool operator!=(Sentinel) const { return FIndex < FList->GetCount(); }

private:
    const TList* FList;
    qsizetype FIndex;
};

class T_StringList : public std::enable_shared_from_this<T_StringList> {
    struct PrivateTag { };

public:
    using iterator = TIndexIterator<T_StringList>;
    T_StringList(PrivateTag, bool AUsesDictionary)
        : FUseDic(AUsesDictionary)
    { }
    static IStringList Create(bool AUsesDictionary = false);

    // Access
    qsizetype GetCount() const { return static_cast<qsizetype>(FSpans.size()); }
    // The item's object, made on the first request and kept: the same object every time.
    const IString& GetItem(qsizetype Index) const;
    IStringList SetItem(qsizetype Index, const IString& AnItem);
    // The item's text, without making its object.
    QString GetString(qsizetype Index) const;
    IStringList SetString(qsizetype Index, const QString& AStr);
    QString GetStringDef(qsizetype Index, const QString& ADefault) const;
    bool HasIndex(qsizetype AnIndex) const { return AnIndex >= 0 && AnIndex < GetCount(); }
    IString First() const;
    IString Last() const;
    bool IsEmpty() const { return FSpans.empty(); }
    iterator begin() const { return { this, 0 }; }
    iterator::Sentinel end() const { return {}; }
    const T_StringList& GetEnumerator() const { return *this; }
    QStringList GetAsArray() const;
    QString ToString() const;
    bool HasDictionary() const { return FUseDic; }

    // Adding
    qsizetype Add(const QString& AText);
    qsizetype Add(const IString& AnItem);
    IStringList Add(const QStringList& ATexts);
    IStringList AddRange(const IStringList& Values);
    qsizetype AddIfNotExists(const QString& Value, bool ACaseSensitive = true);
    qsizetype AddIfNotExists(const IString& Value, bool ACaseSensitive = true);

    // Replacing the content
    IStringList Assign(const IStringList& AList);
    IStringList Assign(const QStringList& ATexts);
    IStringList ReindexAs(const std::vector<qsizetype>& AnArrayOfIndexes);
    IStringList Copy() const;

    // Removing
    IStringList Delete(const QString& AValue, bool IgnoreCase = false);
    IStringList Delete(qsizetype AnIndex);
    IStringList DeleteAll(const QString& AValue, bool IgnoreCase = false);
    IStringList RemoveEmptyItems();
    IStringList Clear();
    IStringList TruncateAfter(qsizetype AnIndex);
    IStringList TruncateBefore(qsizetype AnIndex);
    IString Pop(bool AFirstElement = true);

    // Searching
    bool Contains(const QString& AText) const;
    bool Contains(const IString& AnItem) const;
    bool IContains(const QString& AText) const { return IGetIndexOf(AText) >= 0; }
    qsizetype GetIndexOf(const QString& AValue) const;
    qsizetype IGetIndexOf(const QString& AValue) const;
    qsizetype GetIndexOfMatch(const QString& AnExpr) const;
    bool HasItemLike(const QString& AnExpr) const { return GetIndexOfMatch(AnExpr) >= 0; }
    qsizetype CountItemsLike(const QString& AnExpr) const;
    IString FirstMatchOf(const QString& AnExpr) const;
    IStringList MatchesOf(const QString& AnExpr) const;
    bool ContainsKey(const QString& AKey) const;
    bool IContainsKey(const QString& AKey) const;
    IString ValueOf(const QString& AKey) const;

    // Sets (new lists)
    IStringList Union(const IStringList& AList, bool ACaseSensitive = true) const;
    IStringList Intersection(const IStringList& AList, bool ACaseSensitive = true) const;
    IStringList Minus(const IStringList& AList, bool ACaseSensitive = true) const;
    IStringList Delta(const IStringList& AList, bool ACaseSensitive = true) const;
    bool SameList(const IStringList& AList, bool ACaseInsensitive = false) const;

    // Formatting
    IString Implode(const QString& ASeparator) const;
    IStringList FormatAll(const QString& AFormat);
    IStringList FormatList(const QString& AsExpression);
    IStringList ModifyAll(const TModifyFunction& AFunc);
    IStringList ForEach(const TStringProc& aProcedure);
    IString CollapseAsFormat(const QString& astring) const;
    IStringDictionary MakeDictionary(const QString& AKeyValueSeparator) const;

    // Chunks
    IStringList GetChunk(qsizetype AFrom, qsizetype ATo) const;
    IStringList SetChunk(qsizetype AFrom, qsizetype Ato, const IStringList& APart);
    IStringList SwapItems(qsizetype Index, qsizetype Index2);

    // Sorting
    IStringList Sort(int AType = 0);
    IStringList Sort(const TStringComparer& AComparer);
    IStringList Sort(const TCompareFunc& CompareFct);

    // Files and streams
    IStringList LoadFromFile(const QString& AFileName);
    IStringList SaveToFile(const QString& AFileName);
    IStringList AppendToFile(const QString& AFileName);
    IStringList LoadFromStream(QIODevice& AStream, int eolStyle = 2);
    IStringList SaveToStream(QIODevice& AStream, const QString& ASeparator);
    std::unique_ptr<QIODevice> AsStream(const QString& ASeparator) const;
    IStringList ListDirectory(const QString& ADir, const QString& AMask, bool AFullPath);

private:
    friend class TString; // fills the lists it returns directly

    // Items are kept as texts: a run of code units in one of the list's stores, shared and never
    // changed, so that splitting a text or copying a list copies no text. An item's object is
    // made when it is asked for; from then on the object holds the item's text.
    struct TSpan {
        const QChar* Data = nullptr;
        qsizetype Size = 0;
    };

    IStringList Self() { return shared_from_this(); }
    // Spans gathered before the list is made, emptied: its memory serves call after call, so
    // that a large result is not built in memory fresh from the system each time.
    static std::vector<TSpan>& Scratch();
    // A new list of the texts ASpans, which lie in AStore's buffer.
    static IStringList FromSpans(const QString& AStore, std::vector<TSpan>& ASpans);
    QStringView TextAt(qsizetype AnIndex) const;
    const IString* ObjectAt(qsizetype AnIndex) const;
    void CheckIndex(qsizetype AnIndex) const;
    // The stores of AnOther become stores of this list too, so that spans of its texts may be
    // added (AddTextOf).
    void AdoptStores(const T_StringList& AnOther);
    void AddStore(const QString& AText);
    // New items at the end: a text of this list's stores, a text of its own, an object, or the
    // text of AnOther's item AnIndex as a new item (its stores adopted beforehand).
    void AddSpan(TSpan ASpan);
    void PushSpan(TSpan ASpan); // without the index
    void AddText(const QString& AText);
    void AddObject(IString AnObject);
    void AddTextOf(const T_StringList& AnOther, qsizetype AnIndex);
    // The objects' slots, made when the first object is.
    void MakeObjectSlots() const;
    void ReplaceText(qsizetype AnIndex, const QString& AText);
    void RemoveRange(qsizetype AFrom, qsizetype ATo);
    void RemoveItems(const std::vector<bool>& ARemoved);
    void ClearItems();
    // Drops the stores that no longer pay for themselves.
    void Settle();
    void Reindex();
    void IndexAdd(QStringView AText);
    void IndexAdd(const QString& AText);
    void IndexRemove(QStringView AText);
    qsizetype FindFirst(const QString& AValue, bool IgnoreCase) const;
    IStringList WriteLines(const QString& AFileName, bool AAppend);
    std::vector<bool> MinusMask(const T_StringList& AnOther, bool ACaseSensitive) const;
    // A new list of Copy of the items not removed (all when ARemoved is empty).
    IStringList CopyKept(const std::vector<bool>& ARemoved) const;
    QString Joined(QStringView ASeparator) const;

    std::vector<TSpan> FSpans;
    mutable std::vector<IString> FObjects; // empty, or one per item: nil until made
    std::vector<QString> FStores;
    qsizetype FStoreChars = 0; // total size of the stores
    qsizetype FSpanChars = 0; // total size of the spans
    bool FUseDic = false;
    // Number of items per text; kept in step by every list operation.
    QHash<QString, qsizetype> FDic;
};

class TStringDictionary : public std::enable_shared_from_this<TStringDictionary> {
    struct PrivateTag { };

public:
    using key_iterator = QHash<QString, IString>::key_iterator;
    explicit TStringDictionary(PrivateTag) { }
    static IStringDictionary Create();

    // Raises EStrUtil when AKey is absent.
    const IString& GetItem(const QString& AKey) const;
    IStringDictionary SetItem(const QString& AKey, const IString& AValue);
    const IString& operator[](const QString& AKey) const { return GetItem(AKey); }
    bool TryGetValue(const QString& Key, IString& Value) const;
    bool HasKey(const QString& AKey) const { return FDic.contains(AKey); }
    IStringDictionary Delete(const QString& Key);
    qsizetype GetCount() const { return FDic.size(); }
    IStringList GetKeys() const;
    IStringList GetValues() const;
    // Keys, in the dictionary's own order; do not change the dictionary while walking them.
    key_iterator begin() const { return FDic.keyBegin(); }
    key_iterator end() const { return FDic.keyEnd(); }
    const TStringDictionary& GetEnumerator() const { return *this; }
    IStringList AsList(const QString& AKeyValueSeparator) const;
    IString CollapseAsFormat(const QString& AFormat) const;
    IStringDictionary LoadFromFields(const TFieldSet& AFieldSet);
    IStringDictionary LoadFromINI(const QString& IniFileName, const QString& SectionName);

private:
    IStringDictionary Self() { return shared_from_this(); }
    QHash<QString, IString> FDic;
};

class TStringCursor {
public:
    TStringCursor(IString ASource, qsizetype APos, qsizetype ALength, QString AnExpr);
    qsizetype GetStartPos() const { return FPos; }
    qsizetype GetEndPos() const { return FPos + FLen - 1; }
    qsizetype GetLength() const { return FLen; }
    QString GetText() const;
    void SetText(const QString& AText);
    const IString& GetSource() const { return FSource; }
    const QString& GetExpression() const { return FExpr; }

private:
    friend class TString;
    IString FSource;
    QString FExpr;
    qsizetype FPos;
    qsizetype FLen;
    bool FFoundEmpty; // the match was empty when found, whatever text was written since
};

class TStringParser;

class TCursorEnumerator {
public:
    struct Sentinel { };
    explicit TCursorEnumerator(IStringParser AParser)
        : FParser(std::move(AParser))
    { }
    bool MoveNext();
    const IStringCursor& GetCurrent() const { return FCurrent; }
    // Range-for support: the first step is taken by begin().
    const IStringCursor& operator*() const { return FCurrent; }
    TCursorEnumerator& operator++()
    {
        MoveNext();
        return *this;
    }
    bool operator!=(Sentinel) const { return FCurrent != nullptr; }

private:
    IStringParser FParser;
    IStringCursor FCurrent;
};

class TStringParser : public std::enable_shared_from_this<TStringParser> {
    struct PrivateTag { };

public:
    TStringParser(PrivateTag, IString AStr, int AMatchIndex, QString AnExpr)
        : FString(std::move(AStr))
        , FExpr(std::move(AnExpr))
        , FMatchIndex(AMatchIndex)
    { }
    static IStringParser Create(const IString& AStr, int AMatchIndex, const QString& AnExpr);

    const IString& GetStringToParse() const { return FString; }
    const QString& GetExpression() const { return FExpr; }
    bool MoveNext(IStringCursor& Cursor);
    void Parse(const TOperativeFunc& AFunc);
    void Parse(const TOperativeFunc2& AFunc);
    void Parse(const TOperativeFunc3& AFunc);
    IString Replace(const QString& AReplacement);
    TCursorEnumerator GetEnumerator() { return TCursorEnumerator(shared_from_this()); }
    TCursorEnumerator begin();
    TCursorEnumerator::Sentinel end() const { return {}; }

private:
    IString FString;
    QString FExpr;
    int FMatchIndex;
};

// Range-for over a handle, found by argument-dependent lookup: `for (const IString& S : List)`.
// The loop holds the handle, so a list, dictionary or parser returned by a call stays alive while
// it is walked (`for (auto& S : Text->Split(u";"_s))`).
inline T_StringList::iterator begin(const IStringList& AList)
{
    return AList->begin();
}
inline T_StringList::iterator::Sentinel end(const IStringList&)
{
    return {};
}
inline TStringDictionary::key_iterator begin(const IStringDictionary& ADictionary)
{
    return ADictionary->begin();
}
inline TStringDictionary::key_iterator end(const IStringDictionary& ADictionary)
{
    return ADictionary->end();
}
inline TCursorEnumerator begin(const IStringParser& AParser)
{
    return AParser->begin();
}
inline TCursorEnumerator::Sentinel end(const IStringParser&)
{
    return {};
}

} // namespace strtoolkit
