/*
 * Keeps one cause in an atomic pointer; noting swaps a text in only while the pointer is null, so
 * the first text stays until a clear.
 */
#include "port/failure_cause.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<const char*> cause{nullptr};

const char kHeld[] = "the port is in use by another program";

} // namespace

void NoteFailureCause(const char* text) {
    const char* none = nullptr;
    cause.compare_exchange_strong(none, text);
}

void ClearFailureCause() {
    cause = nullptr;
}

const char* FailureCause() {
    const char* text = cause;
    return text ? text : "";
}

void NoteOpenFailure(unsigned long error, const char* missing) {
    // Only missing-device and access or sharing errors note a cause.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        NoteFailureCause(missing);
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        NoteFailureCause(kHeld);
        break;
    default:
        break;
    }
}
