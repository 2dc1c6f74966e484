/*
 * Keeps the domain and user name; a failed read leaves the earlier value, and off the NT platform
 * both stay empty.
 */
#include "platform/WorkStationInfo.h"

namespace pellucid {

WorkStationInfo::WorkStationInfo(const WorkstationService& service) : service_(service) {
    isNt_ = service_.isNtPlatform();
    if (isNt_) Refresh();
}

void WorkStationInfo::Refresh() {
    if (!isNt_) return;
    if (auto domain = service_.langroup()) domain_ = std::move(*domain);
    if (auto user = service_.userName()) userName_ = std::move(*user);
}

}  // namespace pellucid
