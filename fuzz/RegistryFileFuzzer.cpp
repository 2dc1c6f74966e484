// The registry file reader on any bytes: parsing never fails, and every key and value that the bytes name
// reads back, as each type the program asks for, as the caller's default, a value of that type, or the one
// failure the type allows.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "core/Failure.h"
#include "core/Text.h"
#include "platform/RegistryAPI.h"
#include "platform/RegistryFile.h"

using namespace pellucid;

namespace {

// Ends the process with abort, which libFuzzer counts as a crash and so keeps the input. Nothing
// is thrown, so a call inside the try block of readEveryWay cannot be swallowed by its catch.
[[noreturn]] void violated(const char* what, const std::string& path, const std::string& name) {
    std::fprintf(stderr, "violated: %s (key \"%s\", value \"%s\")\n", what, path.c_str(), name.c_str());
    std::abort();
}

// Returns a view into the caller's characters, which must outlive it. Stripping \r lets CRLF lines
// end in their bracket; a line of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The key paths (below HKEY_LOCAL_MACHINE) and value names that the text mentions, found roughly, without
// the reader's rules; a few dozen at most.
std::map<std::string, std::set<std::string>> mentioned(std::string_view bytes) {
    std::string text;
    // After the mark FF FE the rest is taken as UTF-16, low byte first: 41 00 becomes U+0041. An
    // odd last byte is dropped, as a unit needs both i and i + 1.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8));
        text = fromUtf16(units);
    } else {
        text = bytes;
    }
    std::map<std::string, std::set<std::string>> found;
    std::string key;
    std::size_t start = 0;
    // The limit is tested before each line, so the 32nd key ends the scan before its values are
    // collected.
    while (start < text.size() && found.size() < 32) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string_view inner = line.substr(1, line.size() - 2);
            // A header that deletes a key, such as [-HKEY_LOCAL_MACHINE\A], yields "A" too, so
            // deleted keys are also looked up.
            if (!inner.empty() && inner.front() == '-') inner.remove_prefix(1);
            const std::size_t separator = inner.find('\\');
            // Whatever root is named gets cut off: [HKEY_CURRENT_USER\A\B] gives "A\B", later
            // looked up below the local machine. With no backslash the path is empty, the root key
            // itself.
            key = separator == std::string_view::npos ? "" : std::string(inner.substr(separator + 1));
            // The bare subscript inserts the key, so one without values is still tested.
            found[key];
        } else if (!line.empty() && line.front() == '"' && found[key].size() < 16) {
            // Escapes are not honoured: "a\"b" gives the name a\. A name the registry lacks is
            // still a usable probe, since the default is an accepted answer.
            const std::size_t close = line.find('"', 1);
            if (close != std::string_view::npos) found[key].insert(std::string(line.substr(1, close - 1)));
        }
    }
    return found;
}

void readEveryWay(const Registry& registry, const std::string& path, const std::string& name) {
    constexpr std::int16_t kMultiString = 7;
    const std::string textDefault = "default";
    for (const std::int16_t type :
         {registry_type::kString, registry_type::kBinary, registry_type::kDword, kMultiString}) {
        // The fallback must hold the alternative that belongs to the type, because the index check
        // below compares the result with it.
        RegistryValue fallback = textDefault;
        if (type == registry_type::kBinary) fallback = std::vector<std::uint8_t>{1, 2, 3};
        if (type == registry_type::kDword) fallback = std::int32_t{-7};
        try {
            const RegistryValue value =
                ReadRegistryValue(registry, RegistryRoot::LocalMachine, path, name, type, fallback);
            // A key that is not there gives the default whatever the type; one that is refuses other types.
            if (type == kMultiString && RegistryKeyExists(registry, RegistryRoot::LocalMachine, path))
                violated("a type the program does not read was read", path, name);
            if (value.index() != fallback.index()) violated("a value of another type came back", path, name);
            // The limits differ by one: a text of 1023 bytes passes and 1024 fails, while binary
            // data of exactly 4096 bytes passes.
            if (const auto* text = std::get_if<std::string>(&value); text && text->size() >= 1024)
                violated("a text longer than the buffer came back", path, name);
            if (const auto* data = std::get_if<std::vector<std::uint8_t>>(&value);
                data && data->size() > 4096)
                violated("bytes beyond the buffer came back", path, name);
        } catch (const Failure& failure) {
            // Binary and dword reads have no permitted failure.
            const bool allowed =
                (type == kMultiString && failure.number() == failure_number::kUnsupportedValueType) ||
                (type == registry_type::kString && failure.number() == failure_number::kInvalidArgument);
            if (!allowed) violated("an unexpected failure", path, name);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Parsing stands outside any try block, so an exception from it ends the run as a finding.
    const RegistryFile registry = RegistryFile::parse(bytes);
    if (!RegistryKeyExists(registry, RegistryRoot::LocalMachine, ""))
        violated("the root key is missing", "", "");
    for (const auto& [path, names] : mentioned(bytes)) {
        // Keys are found in any case.
        const bool exists = RegistryKeyExists(registry, RegistryRoot::LocalMachine, path);
        // Both spellings may be absent; only a disagreement between them counts.
        if (exists != RegistryKeyExists(registry, RegistryRoot::LocalMachine, toLowerAscii(path)))
            violated("a key's case changed whether it exists", path, "");
        // The empty name is tried on each path, even when the text mentions no values there.
        readEveryWay(registry, path, "");
        for (const std::string& name : names) readEveryWay(registry, path, name);
    }
    return 0;
}
