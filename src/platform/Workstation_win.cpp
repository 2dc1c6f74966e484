/*
 * Reads the domain and the user name through the NetWksta functions. The system allocates a record
 * for each call, the text is copied out of it, and NetBuffer frees it when the method ends.
 */
#include <windows.h>

#include <lm.h>

#include "core/Text.h"
#include "platform/WorkStationInfo.h"

namespace pellucid {

namespace {
std::string textOf(const wchar_t* text) { return text ? fromWide(text) : std::string(); }

// Frees what the network functions hand out, whatever happens to the caller.
class NetBuffer {
  public:
    NetBuffer() = default;
    ~NetBuffer() {
        // data_ is still null when a call handed out nothing.
        if (data_) NetApiBufferFree(data_);
    }
    NetBuffer(const NetBuffer&) = delete;
    NetBuffer& operator=(const NetBuffer&) = delete;
    // Meant for one call per object: a second would overwrite the pointer, and the first record
    // would never be freed.
    LPBYTE* out() { return &data_; }
    template <class Record>
    const Record& as() const {
        // Nothing checks the type here: Record must match the level asked for, 102 for
        // WKSTA_INFO_102 and 1 for WKSTA_USER_INFO_1.
        return *reinterpret_cast<const Record*>(data_);
    }

  private:
    LPBYTE data_ = nullptr;
};

class Win32WorkstationService final : public WorkstationService {
  public:
    bool isNtPlatform() const override {
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof version;
        return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }

    std::optional<std::string> langroup() const override {
        NetBuffer buffer;
        if (NetWkstaGetInfo(nullptr, 102, buffer.out()) != NERR_Success) return std::nullopt;
        return textOf(buffer.as<WKSTA_INFO_102>().wki102_langroup);
    }

    std::optional<std::string> userName() const override {
        NetBuffer buffer;
        if (NetWkstaUserGetInfo(nullptr, 1, buffer.out()) != NERR_Success) return std::nullopt;
        return textOf(buffer.as<WKSTA_USER_INFO_1>().wkui1_username);
    }
};
}  // namespace

std::unique_ptr<WorkstationService> makeSystemWorkstationService() {
    return std::make_unique<Win32WorkstationService>();
}

}  // namespace pellucid
