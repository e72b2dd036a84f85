/*
 * Holds one process-wide handler, called by ReportToolkitException when it is set.
 */
#include "ui/exception_hook.h"

namespace {

TExceptionHandler gHandler = nullptr;

} // namespace

void SetToolkitExceptionHandler(TExceptionHandler handler) {
    gHandler = handler;
}

void ReportToolkitException() {
    if (gHandler) {
        gHandler();
    }
}
