// Where the toolkit reports an exception it caught in a window procedure,
// which must not unwind through the system's window code. The application
// puts its exception box here; with no handler the exception is dropped.
#pragma once

using TExceptionHandler = void (*)();

void SetToolkitExceptionHandler(TExceptionHandler handler);

// Hands the exception being handled to the handler (call inside a catch
// block).
void ReportToolkitException();
