// The rights a worker starts with when the system refuses the restricted
// ones: an elevated tool starts none, any other starts it with its own and
// every row it serves says so. And the checks before any worker starts:
// the tool's own program held, and an elevated tool's folder one that only
// administrators can change.
#include "fleet/worker_pool.h"
#include "fleet/worker_process.h"
#include "seam/file_security.h"
#include "seam/override.h"
#include "seam/process_rights.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// How the system answers the calls that make and use the worker's token.
enum class Lowering { Done, StaysHigh, AlreadyMedium };

struct SystemAnswers {
    bool elevated = false;
    bool tokenRefused = false;   // CreateRestrictedToken
    bool asUserRefused = false;  // CreateProcessAsUserW
    Lowering lowering = Lowering::Done;
};

// The rights seam answering as the system would; each process start is
// noted ("restricted" or "own") and, when it succeeds, made by start.
class FakeRights {
  public:
    FakeRights(const SystemAnswers& answers,
               std::function<BOOL(LPSTARTUPINFOW, LPPROCESS_INFORMATION)> start)
        : answers_(answers), start_(std::move(start)) {
        rights_->RunsElevated = [this] { return answers_.elevated; };
        // Not this test's question: an elevated tool's folder passes.
        rights_->RunsUnderWine = [] { return true; };
        rights_->CreateRestrictedToken =
            [this, real = rights_->CreateRestrictedToken](
                HANDLE existing, DWORD flags, DWORD disableCount, PSID_AND_ATTRIBUTES disable,
                DWORD deleteCount, PLUID_AND_ATTRIBUTES privileges, DWORD restrictCount,
                PSID_AND_ATTRIBUTES restricting, PHANDLE made) -> BOOL {
            if (answers_.tokenRefused) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            return real(existing, flags, disableCount, disable, deleteCount, privileges,
                        restrictCount, restricting, made);
        };
        rights_->SetTokenInformation = [this](HANDLE, TOKEN_INFORMATION_CLASS, LPVOID,
                                              DWORD) -> BOOL {
            if (answers_.lowering == Lowering::Done)
                return TRUE;
            SetLastError(ERROR_PRIVILEGE_NOT_HELD);
            return FALSE;
        };
        rights_->GetTokenInformation = [this, real = rights_->GetTokenInformation](
                                           HANDLE token, TOKEN_INFORMATION_CLASS what,
                                           LPVOID info, DWORD size, PDWORD needed) -> BOOL {
            if (what != TokenIntegrityLevel)
                return real(token, what, info, size, needed);
            return Label(answers_.lowering == Lowering::StaysHigh ? L"S-1-16-12288"
                                                                  : L"S-1-16-8192",
                         info, size, needed);
        };
        rights_->CreateProcess = [this](HANDLE token, LPWSTR, BOOL, DWORD,
                                        LPSTARTUPINFOW startup,
                                        LPPROCESS_INFORMATION process) -> BOOL {
            Starts.push_back(token ? "restricted" : "own");
            if (token && answers_.asUserRefused) {
                SetLastError(ERROR_PRIVILEGE_NOT_HELD);
                return FALSE;
            }
            return start_(startup, process);
        };
    }

    std::vector<std::string> Starts;

  private:
    static BOOL Label(const wchar_t* level, LPVOID info, DWORD size, PDWORD needed) {
        PSID sid = nullptr;
        ConvertStringSidToSidW(level, &sid);
        const DWORD length = GetLengthSid(sid);
        *needed = sizeof(TOKEN_MANDATORY_LABEL) + length;
        if (!info || size < *needed) {
            LocalFree(sid);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        auto* label = static_cast<TOKEN_MANDATORY_LABEL*>(info);
        label->Label.Sid = label + 1;
        label->Label.Attributes = SE_GROUP_INTEGRITY;
        CopySid(length, label->Label.Sid, sid);
        LocalFree(sid);
        return TRUE;
    }

    SystemAnswers answers_;
    std::function<BOOL(LPSTARTUPINFOW, LPPROCESS_INFORMATION)> start_;
    seam::Override<seam::ProcessRights> rights_;
};

// A started process as StartWorker sees one: this process's own handles.
BOOL PretendStarted(LPSTARTUPINFOW, LPPROCESS_INFORMATION process) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                    &process->hProcess, 0, FALSE, DUPLICATE_SAME_ACCESS);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                    &process->hThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return TRUE;
}

void CloseWorker(WorkerProcess& worker) {
    for (HANDLE h : {worker.Process, worker.Thread, worker.Output, worker.Input})
        if (h)
            CloseHandle(h);
}

WorkerOrders GetOrders() {
    WorkerOrders orders;
    orders.Op = CliCommand::Get;
    orders.First = "127.0.0.9";
    return orders;
}

TEST(WorkerRights, AnElevatedToolNeverGivesAWorkerItsOwnRights) {
    ASSERT_TRUE(HoldOwnProgram());
    struct Row {
        const char* what;
        SystemAnswers answers;
        std::vector<std::string> starts; // the starts tried, in order
        bool started;
        bool ownRights;
        const char* why; // when not started
    };
    using L = Lowering;
    const std::vector<std::string> restricted = {"restricted"}, own = {"own"},
                                   both = {"restricted", "own"}, none = {};
    // what, the system's answers, starts tried, started, own rights, why not
    const Row rows[] = {
        {"restricted rights given", {false, false, false, L::Done}, restricted, true, false,
         nullptr},
        {"restricted rights given, elevated", {true, false, false, L::Done}, restricted, true,
         false, nullptr},
        {"token refused", {false, true, false, L::Done}, own, true, true, nullptr},
        {"token refused, elevated", {true, true, false, L::Done}, none, false, false,
         kNoRestrictedRights},
        {"start with the token refused", {false, false, true, L::Done}, both, true, true,
         nullptr},
        {"start with the token refused, elevated", {true, false, true, L::Done}, restricted,
         false, false, kNoRestrictedRights},
        {"integrity stays high", {false, false, false, L::StaysHigh}, own, true, true, nullptr},
        {"integrity stays high, elevated", {true, false, false, L::StaysHigh}, none, false,
         false, kNoRestrictedRights},
        {"integrity already medium, elevated", {true, false, false, L::AlreadyMedium},
         restricted, true, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeRights fake(row.answers, PretendStarted);
        WorkerProcess worker;
        const char* why = nullptr;
        const bool started = StartWorker(GetOrders(), nullptr, nullptr, &worker, &why);
        EXPECT_EQ(row.started, started);
        EXPECT_EQ(row.starts, fake.Starts);
        if (started) {
            EXPECT_EQ(row.ownRights, worker.OwnRights);
            CloseWorker(worker);
        } else {
            EXPECT_STREQ(row.why, why);
        }
    }
}

// Through the pool: the row of an elevated tool's target says why no worker
// ran; the row a worker with the tool's own rights served says so in its
// detail. That worker here is a command that writes one result record.
TEST(WorkerRights, EachRowSaysWhatRightsItsWorkerHad) {
    ASSERT_TRUE(HoldOwnProgram());
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring record = std::wstring(L"\"") + system +
                                L"\\cmd.exe\" /c echo result 0 -1 - x4661696c6564 5 1 0 x6f6e65";
    auto startRecordWriter = [&](LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) {
        std::wstring command = record;
        return CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE,
                              CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, startup,
                              process);
    };
    struct Row {
        const char* what;
        bool elevated;
        const char* message;
        std::string detail;
    };
    // what, elevated, the row's message and detail
    const Row rows[] = {
        {"elevated", true, kNoRestrictedRights, ""},
        {"not elevated", false, "Failed", std::string("one; ") + kRanWithOwnRights},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeRights fake({row.elevated, true, false, Lowering::Done}, startRecordWriter);
        HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::vector<TargetResult> results;
        WorkerPool::Callbacks callbacks;
        callbacks.Result = [&](const TargetResult& r) { results.push_back(r); };
        {
            WorkerPool pool(CliCommand::Get, -1, 1, 0, stop, callbacks);
            Target target;
            target.Name = "127.0.0.9";
            pool.Start({target});
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pool.Done(), 20000));
            pool.Finish();
        }
        CloseHandle(stop);
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(row.message, results[0].Message);
        EXPECT_EQ(row.detail, results[0].Detail);
    }
}

// Elevated, workers start only from a folder that only administrators can
// change; under Wine, where every file is the one user's, not asked.
TEST(WorkerRights, AnElevatedToolStartsWorkersOnlyFromAnAdministratorsFolder) {
    ASSERT_TRUE(HoldOwnProgram());
    struct Row {
        const char* what;
        bool elevated;
        bool wine;
        const wchar_t* sddl; // every folder's and the program's
        const char* why;
    };
    const wchar_t* adminsOnly = L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
    const wchar_t* usersWrite = L"O:BAD:(A;;FA;;;BA)(A;OICI;0x1301bf;;;BU)";
    // what, elevated, under Wine, the access lists, why no worker may start
    const Row rows[] = {
        {"elevated, administrators' folder", true, false, adminsOnly, nullptr},
        {"elevated, a folder users may change", true, false, usersWrite, kOwnFolderChangeable},
        {"not elevated, a folder users may change", false, false, usersWrite, nullptr},
        {"elevated under Wine, a folder users may change", true, true, usersWrite, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        seam::Override<seam::ProcessRights> rights;
        rights->RunsElevated = [&] { return row.elevated; };
        rights->RunsUnderWine = [&] { return row.wine; };
        seam::Override<seam::FileSecurity> security;
        security->GetNamedSecurityInfoW = [&](LPCWSTR, SECURITY_INFORMATION, PSID* owner,
                                              PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
            ConvertStringSecurityDescriptorToSecurityDescriptorW(row.sddl, SDDL_REVISION_1,
                                                                 descriptor, nullptr);
            BOOL present = FALSE, defaulted = FALSE;
            GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
            GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
            return static_cast<DWORD>(ERROR_SUCCESS);
        };
        EXPECT_STREQ(row.why, WhyNoWorkerMayStart());
    }
}

} // namespace
