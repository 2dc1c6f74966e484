#include "platform/RegistryAPI.h"

#include "core/Failure.h"
#include "core/Text.h"

namespace pellucid {

namespace {
// Buffer sizes of the three readable types; data that does not fit yields the caller's default.
constexpr std::size_t kStringBuffer = 1024;
constexpr std::size_t kBinaryBuffer = 4096;
constexpr std::size_t kDwordBuffer = 4;
}  // namespace

bool RegistryKeyExists(const Registry& registry, RegistryRoot root, const std::string& path) {
    return registry.openForReading(root, path) != nullptr;
}

RegistryValue ReadRegistryValue(const Registry& registry, RegistryRoot root, const std::string& path,
                                const std::string& name, std::int16_t type,
                                const RegistryValue& defaultValue) {
    RegistryValue result = defaultValue;
    const std::unique_ptr<RegistryKey> key = registry.openForReading(root, path);
    if (!key) return result;  // the type is not looked at for a key that cannot be opened

    switch (type) {
        case registry_type::kString:
            if (const auto data = key->query(name, kStringBuffer)) {
                // The returned size counts the terminating zero; a size of 0 would ask for a text of length
                // -1.
                if (data->empty())
                    throw Failure(failure_number::kInvalidArgument, "Invalid procedure call or argument");
                result = fromSystemAnsi(std::string(data->begin(), data->end() - 1));
            }
            break;
        case registry_type::kBinary:
            if (auto data = key->query(name, kBinaryBuffer)) result = std::move(*data);
            break;
        case registry_type::kDword:
            if (const auto data = key->query(name, kDwordBuffer)) {
                // Shorter data fills the low bytes of an integer that starts at 0.
                std::uint32_t value = 0;
                for (std::size_t i = 0; i < data->size(); ++i) value |= std::uint32_t{(*data)[i]} << (8 * i);
                result = static_cast<std::int32_t>(value);
            }
            break;
        default:
            throw Failure(failure_number::kUnsupportedValueType, "Unsupported value type");
    }
    return result;
}

}  // namespace pellucid
