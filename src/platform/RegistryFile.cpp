/*
 * Reads a registry export as text and answers key and value lookups from memory. Loading hands the
 * raw bytes to a parser, which decodes them, cuts them into lines and works through these in
 * order, each key line choosing where the value lines after it are stored. Lines it cannot use are
 * noted as problems with their line number, and parsing goes on with the next. Key paths and value
 * names are stored in lower case and lowered again at lookup, so both sides must go through the
 * same normalising. An opened key refers to the values held by the registry object, which must
 * therefore outlive it.
 */
#include "platform/RegistryFile.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "core/Text.h"

namespace pellucid {

namespace {
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD and an odd last byte is dropped.
std::string utf16leToUtf8(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    // The low byte comes first: 41 00 gives 0x0041. The casts to unsigned char keep a byte such as
    // E9 from being sign-extended and filling the high byte with ones.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return fromUtf16(units);
}

// Strips blanks and tabs only. The result is a view into `text`, so it is valid only as long as
// the characters behind it.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// 1 to `maxDigits` hexadecimal digits and nothing else.
std::optional<std::uint32_t> hexNumber(std::string_view text, std::size_t maxDigits) {
    // Callers pass at most 8 digits, so the shifts below never push a digit out of the 32 bits.
    // "1F" gives 1, then 1 * 16 + 15 = 31.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const auto digit = hexDigit(c);
        if (!digit) return std::nullopt;
        value = value << 4 | *digit;
    }
    return value;
}

// A key path as the registry resolves it: separators may repeat or end the path, but may not begin it.
// Components are compared in lower case. Nothing for a path the registry refuses.
std::optional<std::string> normalisedPath(std::string_view path) {
    if (!path.empty() && path.front() == '\\') return std::nullopt;
    std::string out;
    std::size_t start = 0;
    // An empty path passes through once without adding a component and yields "", the path of the
    // root key. Empty components are skipped, so `Software\\Pellucid\` becomes
    // `software\pellucid`.
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out.push_back('\\');
            out += toLowerAscii(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// A quoted name or string from `pos` (at the opening quote); \\ and \" are escapes. Moves `pos` past the
// closing quote; nothing when the quote is not closed.
std::optional<std::string> quoted(std::string_view line, std::size_t& pos) {
    std::string out;
    for (std::size_t i = pos + 1; i < line.size(); ++i) {
        if (line[i] == '"') {
            pos = i + 1;
            return out;
        }
        // A backslash before any other character is kept as it stands. From `"a\"b"=` the result
        // is `a"b`, with `pos` left on the equals sign.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) ++i;
        out.push_back(line[i]);
    }
    return std::nullopt;
}

// String data as the ANSI registry functions return it: in the system's ANSI code page.
std::vector<std::uint8_t> ansiBytes(std::string_view utf8) {
    const std::string ansi = toSystemAnsi(utf8);
    return std::vector<std::uint8_t>(ansi.begin(), ansi.end());
}

// Roots that are recognised but not stored: their keys are passed over without a problem, while a
// root not listed here is reported.
const char* const kOtherRoots[] = {"HKEY_CURRENT_USER",
                                   "HKEY_CLASSES_ROOT",
                                   "HKEY_USERS",
                                   "HKEY_CURRENT_CONFIG",
                                   "HKCU",
                                   "HKCR",
                                   "HKU",
                                   "HKCC"};

// Holds a reference to the values and copies only the data asked for. An empty name finds the
// value written as "@" in the file.
class FileRegistryKey final : public RegistryKey {
  public:
    explicit FileRegistryKey(const RegistryFile::Values& values) : values_(values) {}

    std::optional<std::vector<std::uint8_t>> query(const std::string& name,
                                                   std::size_t bufferSize) const override {
        const auto found = values_.find(toLowerAscii(name));
        // Data of exactly `bufferSize` bytes still fits; for text the size includes the
        // terminating zero.
        if (found == values_.end() || found->second.data.size() > bufferSize) return std::nullopt;
        return found->second.data;
    }

  private:
    const RegistryFile::Values& values_;
};
}  // namespace

class RegistryFile::Parser {
  public:
    explicit Parser(RegistryFile& file) : file_(file) {}

    void run(std::string_view bytes) {
        // `lines_` is filled here once and not changed afterwards; the string views that the line
        // handlers pass around point into it and rely on that.
        splitLines(decode(bytes));
        std::size_t i = 0;
        while (i < lines_.size() && trimmed(lines_[i]).empty()) ++i;
        // An empty or blank file is no problem; it just adds no keys.
        if (i == lines_.size()) return;
        const std::string_view header = trimmed(lines_[i]);
        if (header == "Windows Registry Editor Version 5.00") {
            unicodeData_ = true;
        } else if (header != "REGEDIT4") {
            problem(i, "not a registry file");
            return;
        }
        // `line` returns the last line it used, so the increment steps over the continuation lines
        // of a hex value.
        for (++i; i < lines_.size(); ++i) i = line(i);
    }

  private:
    // Only values in BeforeKeys are reported as misplaced. OutsideMachineRoot also covers the
    // lines after a broken key line or a removed key, whose values are dropped silently.
    enum class Place { BeforeKeys, InKey, OutsideMachineRoot };

    static std::string decode(std::string_view bytes) {
        if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
            return utf16leToUtf8(bytes.substr(2));
        // `substr` shortens itself for input under three bytes. Text without either mark is taken
        // as UTF-8 unchanged.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return std::string(bytes);
    }

    void splitLines(const std::string& text) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string current = text.substr(start, end - start);
            if (!current.empty() && current.back() == '\r') current.pop_back();
            lines_.push_back(std::move(current));
            start = end + 1;
        }
    }

    void problem(std::size_t index, const std::string& what) {
        file_.problems_.push_back("line " + std::to_string(index + 1) + ": " + what);
    }

    // Handles the line at `index` (and the lines it continues on); returns the index of its last line.
    std::size_t line(std::size_t index) {
        const std::string_view text = trimmed(lines_[index]);
        if (text.empty() || text.front() == ';') return index;
        if (text.front() == '[') {
            keyLine(index, text);
            return index;
        }
        if (text.front() == '"' || text.front() == '@') return valueLine(index, text);
        problem(index, "neither a key nor a value");
        return index;
    }

    void keyLine(std::size_t index, std::string_view text) {
        // Cleared before anything else, so that every early return below leaves the following
        // values without a key, and so that removing a key cannot leave this pointer on erased
        // values.
        current_ = nullptr;
        place_ = Place::OutsideMachineRoot;
        // A lone "[" fails here too, which guarantees the two characters that the next subtraction
        // takes off.
        if (text.back() != ']') {
            problem(index, "key without closing bracket");
            return;
        }
        std::string_view inner = text.substr(1, text.size() - 2);
        const bool remove = !inner.empty() && inner.front() == '-';
        if (remove) inner.remove_prefix(1);
        const std::size_t separator = inner.find('\\');
        const std::string_view root = inner.substr(0, separator);
        // "[HKLM]" has nothing below the root and selects the root key itself through the empty
        // path.
        const std::string_view below =
            separator == std::string_view::npos ? std::string_view{} : inner.substr(separator + 1);
        if (!equalsIgnoringCase(root, "HKEY_LOCAL_MACHINE") && !equalsIgnoringCase(root, "HKLM")) {
            bool known = false;
            for (const char* other : kOtherRoots) known = known || equalsIgnoringCase(root, other);
            if (!known) problem(index, "unknown root key");
            return;  // this registry holds HKEY_LOCAL_MACHINE only
        }
        const auto path = normalisedPath(below);
        if (!path) {
            problem(index, "invalid key path");
            return;
        }
        if (remove) {
            removeKey(*path);
            return;
        }
        // Listing a key makes its parents exist as well.
        for (std::size_t end = path->find('\\'); end != std::string::npos; end = path->find('\\', end + 1))
            file_.keys_.try_emplace(path->substr(0, end));
        // A key listed a second time keeps its earlier values and gains the new ones. The pointer
        // holds until the next key line, since value lines change only what is inside a key.
        current_ = &file_.keys_[*path];
        place_ = Place::InKey;
    }

    void removeKey(const std::string& path) {
        if (path.empty()) return;  // the root itself stays
        // The added separator limits the match to real subkeys: removing `a\b` also removes
        // `a\b\c` but leaves `a\bc`.
        const std::string below = path + '\\';
        std::erase_if(file_.keys_, [&](const auto& entry) {
            return entry.first == path || entry.first.compare(0, below.size(), below) == 0;
        });
    }

    // The data is parsed even when no key is current, so that malformed values are reported under
    // other roots as well and their continuation lines are consumed.
    std::size_t valueLine(std::size_t index, std::string_view text) {
        std::size_t pos = 0;
        std::string name;
        if (text.front() == '@') {
            pos = 1;
        } else if (auto quotedName = quoted(text, pos)) {
            name = std::move(*quotedName);
        } else {
            problem(index, "value name without closing quote");
            return index;
        }
        std::string_view data = trimmed(text.substr(pos));
        if (data.empty() || data.front() != '=') {
            problem(index, "value without '='");
            return index;
        }
        data = trimmed(data.substr(1));

        std::size_t last = index;
        std::optional<Value> value;
        if (data == "-") {
            if (current_) current_->erase(toLowerAscii(name));
            return index;
        }
        if (!data.empty() && data.front() == '"') {
            std::size_t end = 0;
            auto string = quoted(data, end);
            // Only blanks may follow the closing quote. The zero is added because a query must
            // return a string together with its terminator.
            if (string && trimmed(data.substr(end)).empty()) value = Value{kRegSz, ansiBytes(*string + '\0')};
        } else if (startsWithIgnoringCase(data, "dword:")) {
            if (const auto number = hexNumber(data.substr(6), 8)) {
                value = Value{kRegDword, {}};
                // Stored low byte first, as ReadRegistryValue puts it together again:
                // dword:00000102 becomes 02 01 00 00.
                for (int shift = 0; shift < 32; shift += 8)
                    value->data.push_back(static_cast<std::uint8_t>(*number >> shift));
            }
        } else if (startsWithIgnoringCase(data, "hex")) {
            value = hexValue(data, last);
        }
        if (!value) {
            problem(index, "value data not understood");
            // When a byte in a continued list is bad, `last` has already moved past the
            // continuation lines, so they are not reported one by one.
            return last;
        }
        if (place_ == Place::BeforeKeys) problem(index, "value before the first key");
        // A name that occurs twice in a key keeps the later data.
        if (current_) (*current_)[toLowerAscii(name)] = std::move(*value);
        return last;
    }

    // "hex:01,02" (binary) or "hex(N):.." (type N in hexadecimal), continued on the next line after a '\'.
    std::optional<Value> hexValue(std::string_view data, std::size_t& last) {
        std::uint32_t type = kRegBinary;
        // Index of the expected colon, just after "hex". For "hex(2):" the bracket closes at 5,
        // the type is 2 and the colon is expected at 6.
        std::size_t colon = 3;
        if (data.size() > 3 && data[3] == '(') {
            const std::size_t close = data.find(')');
            if (close == std::string_view::npos) return std::nullopt;
            const auto number = hexNumber(data.substr(4, close - 4), 8);
            if (!number) return std::nullopt;
            type = *number;
            colon = close + 1;
        }
        if (colon >= data.size() || data[colon] != ':') return std::nullopt;

        std::string list(trimmed(data.substr(colon + 1)));
        // A backslash on the file's last line has nothing to continue on; it stays in the list and
        // makes its token fail.
        while (!list.empty() && list.back() == '\\' && last + 1 < lines_.size()) {
            list.pop_back();
            list += trimmed(lines_[++last]);
        }
        std::string bytes;
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            const std::string_view token = trimmed(std::string_view(list).substr(start, end - start));
            const bool lastToken = end == list.size();
            // An empty token between two commas is refused, as in "01,,02". An empty list is
            // accepted and gives a value without data.
            if (!token.empty() || !lastToken) {  // a trailing comma is fine
                const auto byte = hexNumber(token, 2);
                if (!byte) return std::nullopt;
                bytes.push_back(static_cast<char>(*byte));
            }
            start = end + 1;
        }
        // A version 5 file holds string types as UTF-16LE, a version 4 file as UTF-8 (here).
        if (type == kRegSz || type == kRegExpandSz || type == kRegMultiSz)
            return Value{type, ansiBytes(unicodeData_ ? utf16leToUtf8(bytes) : bytes)};
        // Any other type keeps its bytes as listed, with no check that their number suits the
        // type. For the string types above no zero is added: the terminator has to be in the list.
        return Value{type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    }

    RegistryFile& file_;
    std::vector<std::string> lines_;
    bool unicodeData_ = false;
    Place place_ = Place::BeforeKeys;
    // Where value lines are stored; set only while `place_` is InKey, null otherwise.
    Values* current_ = nullptr;
};

RegistryFile RegistryFile::parse(std::string_view fileBytes) {
    RegistryFile file;
    file.keys_.try_emplace("");  // the root key always exists
    Parser(file).run(fileBytes);
    return file;
}

RegistryFile RegistryFile::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives the same result as an empty one: the root key alone, and
    // no problem noted.
    if (!in) return parse({});
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes);
}

std::unique_ptr<RegistryKey> RegistryFile::openForReading(RegistryRoot, const std::string& path) const {
    const auto normalised = normalisedPath(path);
    if (!normalised) return nullptr;
    const auto found = keys_.find(*normalised);
    if (found == keys_.end()) return nullptr;
    return std::make_unique<FileRegistryKey>(found->second);
}

}  // namespace pellucid
