/*
 * Runs two tables of lookups, one for values and one for keys, through ReadRegistryValue and
 * RegistryKeyExists against interchangeable Registry objects. The parameterized fixture picks the
 * registry: a .reg file loaded on demand, or the one makeSystemRegistry returns. Plain tests then
 * cover how RegistryFile parses headers, roots and broken lines, and how the system registry
 * treats a key or file it can't open. Those last tests change state that outlives them, a real key
 * or an environment variable, so helper classes undo the change in their destructors.
 */
#include "platform/RegistryAPI.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/Failure.h"
#include "platform/RegistryFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pellucid {
namespace {

// The registry cases live in tests/data/registry/*.reg, each file below its own key of
// HKEY_LOCAL_MACHINE\SOFTWARE\PellucidTests. The same table runs against the registry file reader and, on
// Windows, against the real registry into which scripts/wine-test.sh has imported the same files.
const std::filesystem::path kFixtures = std::filesystem::path(PELLUCID_TEST_DATA) / "registry";

const std::string kDefaultText = "<default>";
const std::vector<std::uint8_t> kDefaultBytes{0xDE, 0xAD};
constexpr std::int32_t kDefaultDword = 12345;

// The default must have the type the read asks for, or it could not compare equal to the expected
// value. Other types, including the unsupported 0 and 2, get the text.
RegistryValue defaultFor(std::int16_t type) {
    if (type == registry_type::kBinary) return kDefaultBytes;
    if (type == registry_type::kDword) return kDefaultDword;
    return kDefaultText;
}

std::vector<std::uint8_t> byteRange(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 256);
    return bytes;
}

// When failure is 0 the read has to return expected. Otherwise it has to throw a Failure with that
// number, and expected is not compared.
struct ValueCase {
    const char* file;
    const char* key;  // below HKEY_LOCAL_MACHINE\SOFTWARE\PellucidTests
    const char* name;
    std::int16_t type;
    RegistryValue expected;  // a value, or the type's default
    long failure = 0;        // or the failure number raised
};

using Bytes = std::vector<std::uint8_t>;
using std::string_literals::operator""s;

// Integer rows take the stored bytes in little-endian order and fill up with zeros: "One" is the
// character '1' and a zero, so 0x31 or 49, and the bytes 00 01 FE FF make 0xFFFE0100, which is
// -130816 as a signed number. Text with zeros inside needs the s suffix, since a plain literal
// would end at the first zero: "A\0\0"s has three characters.
const ValueCase kValueCases[] = {
    // Strings: whole when they fit 1024 bytes with their zero, the default when they do not.
    {"strings.reg", "Strings", "Escaped", 1, "C:\\Halvo\\ \"Stream\" files"s},
    {"strings.reg", "Strings", "Fits", 1, std::string(1023, 'x')},
    {"strings.reg", "Strings", "TooLong", 1, kDefaultText},
    {"strings.reg", "Strings", "Empty", 1, ""s},
    {"strings.reg", "Strings", "Name", 1, "Zoë O'Brien"s},
    {"strings.reg", "Strings", "Expand", 1, "%TEMP%"s},
    {"strings.reg", "Strings", "NoData", 1, kDefaultText, failure_number::kInvalidArgument},
    {"numbers.reg", "Numbers", "Letter", 1, "A\0\0"s},
    {"numbers.reg", "Numbers", "NoBytes", 1, kDefaultText, failure_number::kInvalidArgument},
    // Integers: the stored type is not compared, only whether the data fits four bytes.
    {"numbers.reg", "Numbers", "MinusOne", 4, std::int32_t{-1}},
    {"numbers.reg", "Numbers", "Version Number", 4, std::int32_t{0x00040000}},
    {"numbers.reg", "Numbers", "Bytes", 4, std::int32_t{-130816}},
    {"numbers.reg", "Numbers", "NoBytes", 4, std::int32_t{0}},
    {"numbers.reg", "Numbers", "Qword", 4, kDefaultDword},
    {"strings.reg", "Strings", "One", 4, std::int32_t{49}},
    {"strings.reg", "Strings", "Three", 4, std::int32_t{0x00636261}},
    {"strings.reg", "Strings", "Four", 4, kDefaultDword},
    // Bytes: exactly as many as returned, up to 4096.
    {"numbers.reg", "Numbers", "Bytes", 3, Bytes{0x00, 0x01, 0xFE, 0xFF}},
    {"numbers.reg", "Numbers", "Fits", 3, byteRange(4096)},
    {"numbers.reg", "Numbers", "TooLong", 3, kDefaultBytes},
    {"numbers.reg", "Numbers", "NoBytes", 3, Bytes{}},
    {"numbers.reg", "Numbers", "Qword", 3, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
    {"strings.reg", "Strings", "Multi", 3, Bytes{'A', 0, 'B', 0, 0}},
    {"strings.reg", "Strings", "One", 3, Bytes{'1', 0}},
    // Keys and names in any case, default values, removed values, missing things.
    {"keys.reg", "keys\\MIXEDCASE", "ROOT PATH", 1, "C:\\Halvo\\"s},
    {"keys.reg", "Keys\\MixedCase", "", 1, "default text"s},
    {"keys.reg", "Keys\\MixedCase", "Dropped", 1, kDefaultText},
    {"keys.reg", "Keys\\Parent\\Child\\", "Leaf", 1, "leaf"s},
    {"keys.reg", "Keys\\Empty", "Missing", 4, kDefaultDword},
    {"keys.reg", "Keys\\Gone\\Below", "x", 1, kDefaultText},
    // Only a key that opens has its requested type examined.
    {"keys.reg", "Keys\\Missing", "Leaf", 2, kDefaultText},
    {"keys.reg", "Keys\\Empty", "Missing", 2, kDefaultText, failure_number::kUnsupportedValueType},
    {"strings.reg", "Strings", "Expand", 2, kDefaultText, failure_number::kUnsupportedValueType},
    {"keys.reg", "Keys\\Empty", "Missing", 0, kDefaultText, failure_number::kUnsupportedValueType},
};

struct KeyCase {
    const char* path;  // below HKEY_LOCAL_MACHINE
    bool exists;
};

// Letter case, a trailing backslash and a doubled one inside the path make no difference. A
// leading backslash, forward slashes or a trailing space do, and the key is then not found.
const KeyCase kKeyCases[] = {
    {"SOFTWARE\\PellucidTests\\Keys\\Parent\\Child", true},
    {"SOFTWARE\\PellucidTests\\Keys\\Parent", true},  // listed only through its child
    {"software\\pellucidtests\\keys\\parent\\CHILD", true},
    {"SOFTWARE\\PellucidTests\\Keys\\Parent\\", true},
    {"SOFTWARE\\PellucidTests\\\\Keys\\Parent", true},
    {"SOFTWARE\\PellucidTests\\Keys\\Empty", true},
    {"", true},  // the root itself
    {"\\SOFTWARE\\PellucidTests\\Keys\\Parent", false},
    {"SOFTWARE/PellucidTests/Keys/Parent", false},
    {"SOFTWARE\\PellucidTests\\Keys\\Missing", false},
    {"SOFTWARE\\PellucidTests\\Keys\\Gone", false},
    {"SOFTWARE\\PellucidTests\\Keys\\Gone\\Below", false},
    {"SOFTWARE\\PellucidTests\\Keys\\Parent ", false},
};

// Text is cut to 40 characters, so the 1023-byte case stays readable, but its full length is
// given. Whatever is neither text nor bytes must hold an integer, or std::get throws.
std::string describe(const RegistryValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return "text of " + std::to_string(text->size()) + " bytes \"" + text->substr(0, 40) + "\"";
    if (const auto* bytes = std::get_if<Bytes>(&value)) return std::to_string(bytes->size()) + " bytes";
    return "integer " + std::to_string(std::get<std::int32_t>(value));
}

// Which registry a run of the table reads: a registry file per fixture, or the system's own registry.
enum class Backend { File, System };
// GoogleTest finds this by argument-dependent lookup, and PrintToStringParamName makes the test
// name's suffix from it, so the words must be unique and hold only letters, digits and
// underscores.
void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::File ? "File" : "System"); }

class RegistryTable : public ::testing::TestWithParam<Backend> {
  protected:
    // The system backend ignores the file name, since its registry holds the cases of all files.
    // The file backend parses a fixture on first use and keeps it for the other rows of the same
    // test. Returned references stay valid while more files are added, because std::map does not
    // move its elements.
    const Registry& registryFor(const std::string& file) {
        if (GetParam() == Backend::System) {
            if (!system_) system_ = makeSystemRegistry();
            return *system_;
        }
        auto found = files_.find(file);
        if (found == files_.end()) found = files_.emplace(file, RegistryFile::load(kFixtures / file)).first;
        return found->second;
    }

    // A fatal failure in SetUp keeps the test body from running, so a registry without the
    // imported cases gives this one message instead of a long list of failed rows.
    void SetUp() override {
        if (GetParam() == Backend::System) {
            ASSERT_TRUE(
                RegistryKeyExists(registryFor(""), RegistryRoot::LocalMachine, "SOFTWARE\\PellucidTests"))
                << "the registry cases are not in this registry: run the tests through scripts/wine-test.sh";
        }
    }

  private:
    std::map<std::string, RegistryFile> files_;
    std::unique_ptr<Registry> system_;
};

// A row passes either when the read returns and both checks in the try block hold, or when it
// throws a Failure with the row's number. No check is fatal, so one bad row doesn't hide the next.
TEST_P(RegistryTable, ReadsValuesAsTheAnsiFunctionsReturnThem) {
    for (const ValueCase& c : kValueCases) {
        const std::string key = "SOFTWARE\\PellucidTests\\" + std::string(c.key);
        SCOPED_TRACE(std::string(c.file) + ": " + key + " \"" + c.name + "\" as type " +
                     std::to_string(c.type));
        const Registry& registry = registryFor(c.file);
        try {
            const RegistryValue read = ReadRegistryValue(registry, RegistryRoot::LocalMachine, key, c.name,
                                                         c.type, defaultFor(c.type));
            EXPECT_EQ(c.failure, 0) << "read " << describe(read) << " instead of failing";
            EXPECT_TRUE(read == c.expected)
                << "read " << describe(read) << ", expected " << describe(c.expected);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), c.failure) << failure.description();
            if (c.failure == failure_number::kUnsupportedValueType) {
                EXPECT_EQ(failure.description(), "Unsupported value type");
            }
        }
    }
}

TEST_P(RegistryTable, KeyExistsWhenItOpensForReading) {
    const Registry& registry = registryFor("keys.reg");
    for (const KeyCase& c : kKeyCases)
        EXPECT_EQ(RegistryKeyExists(registry, RegistryRoot::LocalMachine, c.path), c.exists)
            << "[" << c.path << "]";
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Registry, RegistryTable, ::testing::Values(Backend::File, Backend::System),
                         ::testing::PrintToStringParamName());
#else
// Only the file reader runs the tables here. The system registry has its own test below, which
// chooses the file through PELLUCID_HKLM.
INSTANTIATE_TEST_SUITE_P(Registry, RegistryTable, ::testing::Values(Backend::File),
                         ::testing::PrintToStringParamName());
#endif

// The parser notes a line it can't read and carries on, so without this check a mistake in a
// fixture would show only as a puzzling result in the tables.
TEST(RegistryFile, FixturesAreUnderstoodWhole) {
    for (const char* file : {"strings.reg", "numbers.reg", "keys.reg"})
        EXPECT_EQ(RegistryFile::load(kFixtures / file).problems(), std::vector<std::string>{}) << file;
}

// The text starts with the UTF-8 byte order mark; the W after it is no hex digit, so the last
// escape ends at BF. The hex(1) data is UTF-16LE: 41,00,42,00,00,00 is A, B and a closing zero,
// read back as "AB".
TEST(RegistryFile, AcceptsAbbreviatedRootAndUtf8VersionFiveAndSkipsOtherRoots) {
    const RegistryFile registry = RegistryFile::parse(
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n"
        "[HKLM\\Software\\A]\n\"Text\"=hex(1):41,00,42,00,00,00\n"
        "[HKEY_CURRENT_USER\\Software\\B]\n\"Ignored\"=\"1\"\n"
        "[HKEY_LOCAL_MACHINE\\Software\\C]\n\"Number\"=dword:7\n");
    EXPECT_EQ(registry.problems(), std::vector<std::string>{});
    EXPECT_EQ(ReadRegistryValue(registry, RegistryRoot::LocalMachine, "Software\\A", "Text", 1, ""s),
              RegistryValue{"AB"s});
    EXPECT_FALSE(RegistryKeyExists(registry, RegistryRoot::LocalMachine, "Software\\B"));
    EXPECT_EQ(ReadRegistryValue(registry, RegistryRoot::LocalMachine, "Software\\C", "Number", 4, 0),
              RegistryValue{7});
}

TEST(RegistryFile, ReportsWhatItDoesNotUnderstandAndKeepsTheRest) {
    const RegistryFile registry = RegistryFile::parse(
        "REGEDIT4\r\n\"Orphan\"=\"1\"\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n\"Good\"=\"1\"\r\n"
        "\"Bad\"=dword:123456789\r\n\"Open=\"x\"\r\n[HKEY_NOWHERE\\X]\r\nstray text\r\n\"Empty\"= \r\n");
    EXPECT_EQ(
        registry.problems(),
        (std::vector<std::string>{"line 2: value before the first key", "line 5: value data not understood",
                                  "line 6: value without '='", "line 7: unknown root key",
                                  "line 8: neither a key nor a value", "line 9: value data not understood"}));
    EXPECT_EQ(ReadRegistryValue(registry, RegistryRoot::LocalMachine, "Software\\A", "Good", 1, ""s),
              RegistryValue{"1"s});

    // Without a header line nothing is taken in: one problem is reported and even the well-formed
    // key is not stored.
    const RegistryFile notRegistry = RegistryFile::parse("[HKEY_LOCAL_MACHINE\\Software\\A]\n");
    EXPECT_EQ(notRegistry.problems(), std::vector<std::string>{"line 1: not a registry file"});
    EXPECT_FALSE(RegistryKeyExists(notRegistry, RegistryRoot::LocalMachine, "Software\\A"));
}

#ifdef _WIN32
// A key of the real registry whose access list grants nothing, removed again at the end.
class LockedKey {
  public:
    // The value is written before the access list is emptied. An open handle keeps the rights it
    // was granted, so key_ can still change the list after new attempts to open the key are
    // refused.
    explicit LockedKey(const char* path) : path_(path) {
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS)
            return;
        const DWORD one = 1;
        RegSetValueExA(key_, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        ACL empty;
        InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        locked_ = setAccessList(&empty);
    }
    // RegDeleteKeyA goes by path and needs access to the key anew, so the list has to be lifted
    // first, through the handle that is still open.
    ~LockedKey() {
        if (!key_) return;
        setAccessList(nullptr);  // no list at all: everyone may do everything, deleting included
        RegCloseKey(key_);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, path_);
    }
    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;

    bool locked() const { return locked_; }

  private:
    // TRUE marks the list as present even when the pointer is null, and a present but null list is
    // what grants full access.
    bool setAccessList(ACL* list) {
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE);
        return RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
    }

    const char* path_;
    HKEY key_ = nullptr;
    bool locked_ = false;
};

// The stored value is 1 and the default 7, so a result of 7 shows that the key was not read.
TEST(SystemRegistry, KeyThatDoesNotOpenForReadingCountsAsMissing) {
    const char* path = "SOFTWARE\\PellucidTests\\Locked";
    const LockedKey key(path);
    ASSERT_TRUE(key.locked());

    const auto registry = makeSystemRegistry();
    EXPECT_FALSE(RegistryKeyExists(*registry, RegistryRoot::LocalMachine, path));
    EXPECT_EQ(ReadRegistryValue(*registry, RegistryRoot::LocalMachine, path, "Value", 4, 7),
              RegistryValue{7});
    EXPECT_EQ(ReadRegistryValue(*registry, RegistryRoot::LocalMachine, path, "Value", 2, 7),
              RegistryValue{7});
}
#else
// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
  public:
    // The old value is copied before setenv runs, because the text getenv points to may not
    // survive the change.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // A variable that was not set before is removed again, not left behind as an empty one.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The inner block restores the variable before the second part sets it. A path that leads to no
// file gives a registry without keys, not an error, so even the unsupported type 2 returns the
// default 7.
TEST(SystemRegistry, IsTheFileNamedByPellucidHklm) {
    {
        ScopedEnvironment file("PELLUCID_HKLM", (kFixtures / "keys.reg").string());
        EXPECT_TRUE(RegistryKeyExists(*makeSystemRegistry(), RegistryRoot::LocalMachine,
                                      "SOFTWARE\\PellucidTests\\Keys\\Empty"));
    }
    ScopedEnvironment missing("PELLUCID_HKLM", (kFixtures / "no-such-file.reg").string());
    const auto registry = makeSystemRegistry();
    EXPECT_FALSE(RegistryKeyExists(*registry, RegistryRoot::LocalMachine, "SOFTWARE"));
    EXPECT_EQ(ReadRegistryValue(*registry, RegistryRoot::LocalMachine, "SOFTWARE", "x", 2, 7),
              RegistryValue{7});
}
#endif

}  // namespace
}  // namespace pellucid
