/*
 * Reads registry keys through the ANSI functions of the Windows API. The registry object opens a
 * key for reading and returns a key object that owns the handle and closes it when destroyed. A
 * query on that object fills a buffer of the size the caller chose; a failed API call comes back
 * as a null pointer or an empty optional.
 */
#include <windows.h>

#include "core/Text.h"
#include "platform/RegistryAPI.h"

namespace pellucid {

namespace {
class Win32RegistryKey final : public RegistryKey {
  public:
    explicit Win32RegistryKey(HKEY key) : key_(key) {}
    ~Win32RegistryKey() override { RegCloseKey(key_); }
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

    std::optional<std::vector<std::uint8_t>> query(const std::string& name,
                                                   std::size_t bufferSize) const override {
        std::vector<std::uint8_t> buffer(bufferSize);
        DWORD size = static_cast<DWORD>(bufferSize);
        const std::string ansiName = toSystemAnsi(name);
        // The value's type is not asked for. A 10-byte value read into a buffer of 4 fails with
        // ERROR_MORE_DATA and gives nothing, not its first 4 bytes.
        if (RegQueryValueExA(key_, ansiName.c_str(), nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        // On success size holds the bytes read, so a 4-byte value in a buffer of 256 is returned
        // as 4 bytes.
        buffer.resize(size);
        return buffer;
    }

  private:
    HKEY key_;
};

class Win32Registry final : public Registry {
  public:
    std::unique_ptr<RegistryKey> openForReading(RegistryRoot root, const std::string& path) const override {
        HKEY rootKey = HKEY_LOCAL_MACHINE;
        switch (root) {
            case RegistryRoot::LocalMachine:
                rootKey = HKEY_LOCAL_MACHINE;
                break;
        }
        HKEY key = nullptr;
        const std::string ansiPath = toSystemAnsi(path);
        if (RegOpenKeyExA(rootKey, ansiPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
        return std::make_unique<Win32RegistryKey>(key);
    }
};
}  // namespace

std::unique_ptr<Registry> makeSystemRegistry() { return std::make_unique<Win32Registry>(); }

}  // namespace pellucid
