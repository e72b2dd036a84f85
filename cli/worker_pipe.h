// The pipe a worker writes its records into. The tool's end is overlapped,
// so a read can be given up once the worker is gone: a process the worker
// started (a console host, say) may inherit the other end and keep the pipe
// open long after the worker itself has ended.
#pragma once

#include <windows.h>

struct WorkerPipe {
    HANDLE Read = nullptr;  // the tool's end: overlapped, not inheritable
    HANDLE Write = nullptr; // the worker's standard output: plain, not yet inheritable
};

bool CreateWorkerPipe(WorkerPipe* pipe);
