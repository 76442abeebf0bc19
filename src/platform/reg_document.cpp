#include "platform/reg_document.h"

#include "platform/platform.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace vex::platform {

namespace {

constexpr std::string_view header = "Windows Registry Editor Version 5.00";
constexpr std::u16string_view rootName = u"HKEY_LOCAL_MACHINE";

std::string narrow(std::u16string_view text)
{
    return toUtf8(text).value_or("?");
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

std::u16string joinPath(const std::vector<std::u16string>& path, std::size_t count)
{
    std::u16string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += u'\\';
        out += path[i];
    }
    return out;
}

std::u16string foldedPath(const std::vector<std::u16string>& path, std::size_t count)
{
    return foldCase(joinPath(path, count));
}

// ---- text of the store ----

void appendEscaped(std::string& out, std::u16string_view text)
{
    const std::string utf8 = *toUtf8(text);
    std::string_view rest = utf8;
    out += '"';
    while (true) {
        const std::size_t special = rest.find_first_of(std::string_view("\\\"\n\r\0", 5));
        out += rest.substr(0, special);
        if (special == std::string_view::npos)
            break;
        switch (rest[special]) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += "\\0"; break;
        }
        rest.remove_prefix(special + 1);
    }
    out += '"';
}

class Parser {
public:
    Parser(std::string_view text, const std::string& source)
        : text_(text)
        , source_(source)
    { }

    RegDocument run()
    {
        RegDocument doc;
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            text_.remove_prefix(3);
        bool sawHeader = false;
        RegKeyData* key = nullptr;
        bool inRoot = false;
        while (nextLine()) {
            const std::string_view line = trimRight(line_);
            if (line.empty() || line.front() == ';')
                continue;
            if (!sawHeader) {
                if (line != header)
                    fail("the header \"" + std::string(header) + "\" is missing");
                sawHeader = true;
                continue;
            }
            if (line.front() == '[') {
                key = section(doc, line, inRoot);
                continue;
            }
            if (line.front() != '"' && line.front() != '@')
                fail("unexpected text");
            if (key == nullptr)
                fail(inRoot ? "values directly under HKEY_LOCAL_MACHINE are not supported"
                            : "a value stands before any key");
            value(*key, line);
        }
        if (!sawHeader)
            fail("the header \"" + std::string(header) + "\" is missing");
        return doc;
    }

private:
    [[noreturn]] void fail(const std::string& why) const
    {
        throw PlatformError("The registry store " + source_ + " is corrupt (line "
            + std::to_string(lineNumber_) + ": " + why + "); it was left untouched.");
    }

    static std::string_view trimRight(std::string_view s)
    {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    bool nextLine()
    {
        if (text_.empty())
            return false;
        const std::size_t end = text_.find('\n');
        line_ = text_.substr(0, end);
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        ++lineNumber_;
        return true;
    }

    std::u16string decode(std::string_view utf8) const
    {
        auto text = fromUtf8(utf8);
        if (!text)
            fail("the text is not UTF-8");
        return *text;
    }

    RegKeyData* section(RegDocument& doc, std::string_view line, bool& inRoot) const
    {
        if (line.back() != ']')
            fail("a key line must end with \"]\"");
        const std::u16string inner = decode(line.substr(1, line.size() - 2));
        if (!inner.empty() && inner.front() == u'-')
            fail("key deletions are not supported");
        const std::u16string_view rest
            = std::u16string_view(inner).substr(std::min(inner.size(), rootName.size()));
        if (foldCase(std::u16string_view(inner).substr(0, rootName.size())) != foldCase(rootName)
            || (!rest.empty() && rest.front() != u'\\'))
            fail("only keys of HKEY_LOCAL_MACHINE are supported");
        inRoot = rest.find_first_not_of(u'\\') == std::u16string_view::npos;
        if (inRoot)
            return nullptr;
        std::vector<std::u16string> path;
        try {
            path = splitKeyPath(rest);
        } catch (const PlatformError& error) {
            fail(error.what());
        }
        doc.ensure(path);
        return doc.find(path);
    }

    // Reads a quoted string at `pos` and moves past its closing quote.
    std::u16string quoted(std::string_view line, std::size_t& pos) const
    {
        std::string out;
        ++pos; // opening quote
        while (true) {
            const std::size_t special = line.find_first_of("\"\\", pos);
            if (special == std::string_view::npos)
                fail("a quoted text is not closed");
            out += line.substr(pos, special - pos);
            pos = special + 1;
            if (line[special] == '"')
                break;
            if (pos >= line.size())
                fail("a quoted text is not closed");
            switch (line[pos++]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            default: fail("unknown escape in a quoted text");
            }
        }
        return decode(out);
    }

    void value(RegKeyData& key, std::string_view line)
    {
        std::size_t pos = 0;
        std::u16string name;
        if (line.front() == '@')
            pos = 1;
        else
            name = quoted(line, pos);
        if (pos >= line.size() || line[pos] != '=')
            fail("\"=\" expected after a value name");
        ++pos;
        std::unordered_map<std::u16string, std::size_t>& names = names_[&key];
        std::u16string folded = foldCase(name);
        const auto found = names.find(folded);
        if (pos < line.size() && line[pos] == '"') {
            std::u16string text = quoted(line, pos);
            if (pos != line.size())
                fail("unexpected text after a value");
            // A name given twice keeps its first spelling and takes the last text.
            if (found != names.end()) {
                RegValue& existing = key.values[found->second];
                existing.text = std::move(text);
                existing.raw.clear();
            } else {
                names.emplace(std::move(folded), key.values.size());
                key.values.push_back(RegValue { std::move(name), std::move(text), {} });
            }
            return;
        }
        // Another type, e.g. dword:0000002a or hex(2):41,00,\ with continuation lines.
        const std::string_view data = line.substr(pos);
        const std::size_t colon = data.find(':');
        if (colon == std::string_view::npos || colon == 0)
            fail("a value must be a quoted text or typed data");
        std::string raw(data);
        while (!raw.empty() && raw.back() == '\\') {
            if (!nextLine())
                fail("a continued value has no next line");
            raw += '\n';
            raw += trimRight(line_);
        }
        decode(raw);
        if (found != names.end()) {
            // Rare (a store edited by hand): the value moves to the end, the others shift.
            key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(found->second));
            names.clear();
            for (std::size_t i = 0; i < key.values.size(); ++i)
                names.emplace(foldCase(key.values[i].name), i);
        }
        names.emplace(std::move(folded), key.values.size());
        key.values.push_back(RegValue { std::move(name), std::nullopt, std::move(raw) });
    }

    std::string_view text_;
    // The values of each key read so far by folded name, so that a store of many values
    // reads in linear time.
    std::unordered_map<const RegKeyData*, std::unordered_map<std::u16string, std::size_t>> names_;
    std::string_view line_;
    const std::string& source_;
    int lineNumber_ = 0;
};

} // namespace

std::vector<std::u16string> splitKeyPath(std::u16string_view path)
{
    while (!path.empty() && path.front() == u'\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == u'\\')
        path.remove_suffix(1);
    if (path.empty())
        throw PlatformError("A registry key path is empty.");
    std::vector<std::u16string> components;
    while (true) {
        const std::size_t end = path.find(u'\\');
        const std::u16string_view name = path.substr(0, end);
        const bool bad = name.empty() || name == u"." || name == u".."
            || std::any_of(name.begin(), name.end(),
                [](char16_t c) { return isControl(c) || c == u'[' || c == u']'; })
            || !toUtf8(name);
        if (bad)
            throw PlatformError("The registry key name \"" + narrow(name) + "\" is not allowed.");
        components.emplace_back(name);
        if (end == std::u16string_view::npos)
            break;
        path.remove_prefix(end + 1);
    }
    return components;
}

void checkValueName(std::u16string_view name)
{
    const bool bad = std::any_of(name.begin(), name.end(), [](char16_t c) {
        return isControl(c) || c == u'"';
    }) || !toUtf8(name);
    if (bad)
        throw PlatformError("The registry value name \"" + narrow(name) + "\" is not allowed.");
}

RegDocument RegDocument::parse(std::string_view text, const std::string& source)
{
    return Parser(text, source).run();
}

std::string RegDocument::serialise() const
{
    std::string out(header);
    out += '\n';
    for (const auto& [folded, key] : keys_) {
        out += "\n[HKEY_LOCAL_MACHINE\\";
        out += toUtf8(key.path).value();
        out += "]\n";
        for (const RegValue& value : key.values) {
            if (value.name.empty())
                out += '@';
            else
                appendEscaped(out, value.name);
            out += '=';
            if (value.text)
                appendEscaped(out, *value.text);
            else
                out += value.raw;
            out += '\n';
        }
    }
    return out;
}

RegKeyData* RegDocument::find(const std::vector<std::u16string>& path)
{
    const auto it = keys_.find(foldedPath(path, path.size()));
    return it == keys_.end() ? nullptr : &it->second;
}

const RegKeyData* RegDocument::find(const std::vector<std::u16string>& path) const
{
    const auto it = keys_.find(foldedPath(path, path.size()));
    return it == keys_.end() ? nullptr : &it->second;
}

bool RegDocument::ensure(const std::vector<std::u16string>& path)
{
    bool created = false;
    std::u16string parent; // keeps the case the parent was first written with
    for (std::size_t count = 1; count <= path.size(); ++count) {
        auto [it, inserted] = keys_.try_emplace(foldedPath(path, count));
        if (inserted) {
            it->second.path = parent.empty() ? path[count - 1] : parent + u'\\' + path[count - 1];
            created = true;
        }
        parent = it->second.path;
    }
    return created;
}

bool RegDocument::remove(const std::vector<std::u16string>& path)
{
    const std::u16string folded = foldedPath(path, path.size());
    const auto it = keys_.find(folded);
    if (it == keys_.end())
        return false;
    keys_.erase(it);
    const std::u16string prefix = folded + u'\\';
    std::erase_if(keys_, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    return true;
}

std::vector<std::u16string> RegDocument::subKeyNames(const std::vector<std::u16string>& path) const
{
    const std::u16string prefix = foldedPath(path, path.size()) + u'\\';
    std::vector<std::u16string> names;
    for (const auto& [folded, key] : keys_) {
        if (folded.starts_with(prefix) && folded.find(u'\\', prefix.size()) == std::u16string::npos)
            names.push_back(key.path.substr(key.path.rfind(u'\\') + 1));
    }
    return names;
}

const RegValue* RegDocument::findValue(const RegKeyData& key, std::u16string_view name)
{
    const std::u16string folded = foldCase(name);
    for (const RegValue& value : key.values) {
        if (foldCase(value.name) == folded)
            return &value;
    }
    return nullptr;
}

bool RegDocument::setValue(RegKeyData& key, std::u16string_view name, std::u16string_view text)
{
    auto* existing = const_cast<RegValue*>(findValue(key, name));
    if (existing == nullptr) {
        key.values.push_back(RegValue { std::u16string(name), std::u16string(text), {} });
        return true;
    }
    if (existing->text && *existing->text == text)
        return false;
    existing->text = std::u16string(text);
    existing->raw.clear();
    return true;
}

bool RegDocument::setRaw(RegKeyData& key, std::u16string_view name, std::string_view raw)
{
    auto* existing = const_cast<RegValue*>(findValue(key, name));
    if (existing == nullptr) {
        key.values.push_back(RegValue { std::u16string(name), std::nullopt, std::string(raw) });
        return true;
    }
    if (!existing->text && existing->raw == raw)
        return false;
    existing->text.reset();
    existing->raw = std::string(raw);
    return true;
}

bool RegDocument::removeValue(RegKeyData& key, std::u16string_view name)
{
    const std::u16string folded = foldCase(name);
    const auto it = std::find_if(key.values.begin(), key.values.end(),
        [&](const RegValue& value) { return foldCase(value.name) == folded; });
    if (it == key.values.end())
        return false;
    key.values.erase(it);
    return true;
}

std::optional<std::uint32_t> RegDocument::dwordOf(const RegValue& value)
{
    // As a ".reg" export writes it: eight hexadecimal digits.
    constexpr std::string_view prefix = "dword:";
    const std::string_view raw = value.raw;
    if (value.text || raw.size() != prefix.size() + 8 || !raw.starts_with(prefix))
        return std::nullopt;
    std::uint32_t number = 0;
    const auto [end, error]
        = std::from_chars(raw.data() + prefix.size(), raw.data() + raw.size(), number, 16);
    if (error != std::errc() || end != raw.data() + raw.size())
        return std::nullopt;
    return number;
}

bool RegDocument::setDword(RegKeyData& key, std::u16string_view name, std::uint32_t number)
{
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(number));
    auto* existing = const_cast<RegValue*>(findValue(key, name));
    if (existing == nullptr) {
        key.values.push_back(RegValue { std::u16string(name), std::nullopt, data });
        return true;
    }
    if (!existing->text && existing->raw == data)
        return false;
    existing->text.reset();
    existing->raw = data;
    return true;
}

} // namespace vex::platform
