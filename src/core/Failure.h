#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace pellucid {

// The program's one failure type: what a platform layer reports, as a number and a description.
class Failure : public std::runtime_error {
  public:
    Failure(long number, std::string description);

    long number() const { return number_; }
    const std::string& description() const { return description_; }

  private:
    long number_;
    std::string description_;
};

// Numbers for failures the program raises itself (the platform layers carry their own numbers).
namespace failure_number {
inline constexpr long kInvalidArgument = 5;  // an argument out of range, e.g. a text of negative length
inline constexpr long kOverflow = 6;         // a value that does not fit its field
inline constexpr long kOutOfMemory = 7;
inline constexpr long kFileNotFound = 53;
inline constexpr long kPathNotFound = 76;
inline constexpr long kPermissionDenied = 70;
inline constexpr long kUnsupportedValueType = 1001;
inline constexpr long kUnexpected = 51;
inline constexpr long kRunStarted = 735;       // the run's context is fixed once, at start-up
inline constexpr long kInvalidUseOfNull = 94;  // a null value read as text or a number
inline constexpr long kInvalidPropertyValue = 380;
inline constexpr long kSubscriptOutOfRange = 381;  // a grid row or column that is not there
// The database layer's own, as the program's database component numbered them.
inline constexpr long kNoCurrentRecord = 3021;
inline constexpr long kOperationNotSupported = 3251;  // e.g. Delete on a read-only result
inline constexpr long kItemNotFound = 3265;           // no field or parameter of that name
inline constexpr long kObjectClosed = 3704;
inline constexpr long kObjectOpen = 3705;
}  // namespace failure_number

// Turns whatever was thrown into the program's failure type, so that every handler reports one shape.
Failure asFailure(std::exception_ptr error);

}  // namespace pellucid
