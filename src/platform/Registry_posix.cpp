#include <cstdlib>

#include "platform/RegistryAPI.h"
#include "platform/RegistryFile.h"

namespace pellucid {

// This system has no registry: HKEY_LOCAL_MACHINE is the registry file named by PELLUCID_HKLM.
std::unique_ptr<Registry> makeSystemRegistry() {
    const char* file = std::getenv("PELLUCID_HKLM");
    return std::make_unique<RegistryFile>(
        RegistryFile::load(file && *file ? file : "/etc/pellucid/hklm.reg"));
}

}  // namespace pellucid
