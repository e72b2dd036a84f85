// The overlapped reads and writes of the device workers: start the
// operation, poll it without waiting, and when the worker must stop or give
// up, cancel it and wait until the system has let go of the OVERLAPPED and
// the buffer. That wait is bounded: a driver that ignores the cancellation
// marks the worker IoAbandoned instead of hanging Close.
#pragma once

#include "port/comm_thread.h"

typedef unsigned char BYTE;

// How long a cancelled operation gets to end before it is abandoned. Well
// inside the stop limit, so that the worker has ended, or its operation is
// known abandoned, by the time Close stops waiting for it: measured on the
// tick, since 1 ms sleeps last a whole timer period on Windows.
constexpr DWORD kCancelSettleLimitMs = 2000;

// WriteFile with the worker's OVERLAPPED, polled 1 ms apart until it ends.
// Returns the bytes written, or -1 when the device refused the write (the
// call failed at once or completed with an error and nothing written);
// error then holds the system's reason.
int OverlappedWrite(TCommThread& worker, const BYTE* data, int length, DWORD* error);

// ReadFile into buffer with the worker's OVERLAPPED, polled 1 ms apart.
// Returns the bytes read, also those that came before the read ended with
// an error; 0 when none came. A read still running limitMs after it began
// (0: no limit), measured on the tick, or at a stop request is cancelled
// and settled.
int OverlappedRead(TCommThread& worker, BYTE* buffer, int size, DWORD limitMs);

// Cancels the worker's operation on its device and waits, bounded, until it
// has ended. Returns false (and sets IoAbandoned) when it never did.
bool SettleCancelled(TCommThread& worker);
// The same for another OVERLAPPED of the worker.
bool SettleCancelled(TCommThread& worker, OVERLAPPED& overlapped);
// The same for an operation started on the caller's thread: false when it
// never ended, and the system may still use the OVERLAPPED and its buffer.
bool SettleCancelled(HANDLE device, OVERLAPPED& overlapped);
