// Starting the tool's workers and the pipes they talk through. Any program
// of this tool's own starts with exactly the handles it is meant to
// have. A plain CreateProcess with inheritance hands the child every
// inheritable handle of the parent, sockets included (Winsock makes them
// inheritable), and a socket a child holds stays open after the parent
// closed it: a printer's port that keeps listening, a pipe that never ends.
#pragma once

#include "fleet/result_records.h"
#include "fleet/worker_talk.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Starts command with standard output and error (and input) as given
// (each may be null), inheriting those and the handles in extra, and nothing
// else where the system lets a parent say so (Vista and later, and Wine).
// flags are added to the creation flags (CREATE_SUSPENDED, CREATE_NO_WINDOW
// ...). The wide call, so a program in any folder starts whatever the code
// page. With a token, the child runs with that token's rights.
bool StartChild(std::wstring command, HANDLE output, HANDLE error, const std::vector<HANDLE>& extra,
                PROCESS_INFORMATION* process, DWORD flags = 0, HANDLE input = nullptr,
                HANDLE token = nullptr);
// The same for a UTF-8 command line.
bool StartChild(const std::string& command, HANDLE output, HANDLE error,
                const std::vector<HANDLE>& extra, PROCESS_INFORMATION* process, DWORD flags = 0,
                HANDLE input = nullptr);

// A started worker: suspended, in the job, its standard input and output
// pipes open at the tool's end.
struct WorkerProcess {
    HANDLE Process = nullptr;
    HANDLE Thread = nullptr; // resume it once the tool holds the rest
    HANDLE Output = nullptr; // its records: overlapped, so a read can be given up
    HANDLE Input = nullptr;  // its next targets; closed, it ends
    // The system refused it restricted rights and the tool, not elevated,
    // started it with its own: every row it serves says so.
    bool OwnRights = false;
};

// Holds this program's own file open without delete sharing for the rest
// of the process's life: workers are started from that path, so nobody may
// rename it and put another program in its place meanwhile. True only when
// the file could be held and is the one this process runs from (someone
// who opened it with delete access before the tool started can still
// rename it; someone who renamed it already has put another in its place).
// Until it has returned true, no worker starts.
bool HoldOwnProgram();

// Why no worker may start now, or null when they may: the own program is
// not held, or the tool runs elevated from a folder that others than
// administrators can change.
const char* WhyNoWorkerMayStart();

// The job every worker goes into; closing its last handle ends them all.
HANDLE CreateWorkerJob();

// Starts this program as a worker for orders, with the restricted rights of
// restricted_token.h; stopEvent is inherited. Where the system refuses
// those, an elevated tool starts none; any other starts it with its own
// rights, says so once on standard error and marks worker->OwnRights.
// False with the reason for the worker's target in *why.
bool StartWorker(const WorkerOrders& orders, HANDLE stopEvent, HANDLE job,
                 WorkerProcess* worker, const char** why);

// A new name for a worker's pipe, with a random 128-bit part nobody can
// guess and take first.
std::wstring WorkerPipeName();

// The worker's output pipe under the names nextName gives, a name already
// taken skipped for the next: read is the tool's end (overlapped, not
// inheritable, only the tool's own user may open the name), write the
// worker's standard output (plain, not yet inheritable).
bool CreateOutputPipe(const std::function<std::wstring()>& nextName, HANDLE* read,
                      HANDLE* write);

extern const char kWorkerNotStarted[];
extern const char kWorkerOutsideJob[];
extern const char kOwnProgramNotHeld[];
extern const char kOwnFolderChangeable[];
extern const char kNoRestrictedRights[];
extern const char kRanWithOwnRights[];

// Adds to a row's detail that its worker ran with the tool's own rights.
void NoteRanWithOwnRights(TargetResult* result);
