/*
 * Gives errors a number and a description, and maps other exceptions onto that same shape by
 * rethrowing them and catching by type.
 */
#include "core/Failure.h"

#include <filesystem>
#include <new>
#include <system_error>

namespace pellucid {

Failure::Failure(long number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

// Needs a non-null exception pointer. The handlers run from derived to base type; std::exception
// placed earlier would swallow the specific ones and lose their numbers.
Failure asFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::filesystem::filesystem_error& e) {
        return Failure(e.code().value(), e.code().message());
    } catch (const std::system_error& e) {
        return Failure(e.code().value(), e.code().message());
    } catch (const std::bad_alloc&) {
        return Failure(failure_number::kOutOfMemory, "Out of memory");
    } catch (const std::exception& e) {
        return Failure(failure_number::kUnexpected, e.what());
    } catch (...) {
        return Failure(failure_number::kUnexpected, "Unknown failure");
    }
}

}  // namespace pellucid
