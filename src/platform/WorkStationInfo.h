#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pellucid {

// The operating system's workstation service.
class WorkstationService {
  public:
    virtual ~WorkstationService() = default;
    // True on the NT platform (GetVersionExA's platform id 2); only then is anything read.
    virtual bool isNtPlatform() const = 0;
    // The domain or workgroup the computer belongs to; nothing when the call fails.
    virtual std::optional<std::string> langroup() const = 0;
    // The user logged on for the calling process; nothing when the call fails.
    virtual std::optional<std::string> userName() const = 0;
};

// The computer's own workstation service (NetWksta calls on Windows; see the README for other systems).
std::unique_ptr<WorkstationService> makeSystemWorkstationService();

// Who is running the program, and on which domain: read once when created.
class WorkStationInfo {
  public:
    explicit WorkStationInfo(const WorkstationService& service);

    const std::string& Domain() const { return domain_; }
    const std::string& UserName() const { return userName_; }
    void Refresh();

  private:
    const WorkstationService& service_;
    bool isNt_ = false;
    std::string domain_;
    std::string userName_;
};

}  // namespace pellucid
