// The stack protector's run-time support every program links: a canary of
// its own in each process, no CryptoAPI provider loaded for it, and an
// overrun still ending in a trap that the last-chance handler sees, with its
// line on standard error.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr DWORD kProbeLimitMs = 30000;

struct ProbeRun {
    DWORD ExitCode = 0;
    std::string Output; // standard output and standard error together, without CRs
};

ProbeRun RunProbe(const char* what) {
    ProbeRun run;
    std::string command = std::string("\"Z:") + STACK_GUARD_PROBE + "\" " + what;
    for (char& c : command) {
        if (c == '/')
            c = '\\';
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << command;
    if (started) {
        if (WaitForSingleObject(process.hProcess, kProbeLimitMs) == WAIT_TIMEOUT) {
            ADD_FAILURE() << what << ": the probe did not end";
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        GetExitCodeProcess(process.hProcess, &run.ExitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        // All the probe wrote is in the pipe once it has ended. Read only
        // that: a process it started may still hold the write end.
        char buffer[512];
        DWORD waiting = 0, got = 0;
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
               ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            for (DWORD i = 0; i < got; ++i) {
                if (buffer[i] != '\r')
                    run.Output += buffer[i];
            }
        }
    }
    CloseHandle(readEnd);
    return run;
}

// The canary libssp falls back to when no random number can be had.
std::string TerminatorCanary() {
    return sizeof(void*) == 4 ? "ff0a0000" : "ff0a000000000000";
}

TEST(StackGuard, EachProcessDrawsACanaryOfItsOwn) {
    ProbeRun first = RunProbe("guard");
    ProbeRun second = RunProbe("guard");
    ASSERT_EQ(first.ExitCode, 0u);
    ASSERT_EQ(second.ExitCode, 0u);
    for (const ProbeRun* run : {&first, &second}) {
        EXPECT_NE(run->Output, "0\n") << "the canary was never drawn";
        EXPECT_NE(run->Output, TerminatorCanary() + "\n") << "no random canary";
    }
    EXPECT_NE(first.Output, second.Output);
}

TEST(StackGuard, TheCanaryBringsNoCryptoApi) {
    ProbeRun run = RunProbe("crypto");
    EXPECT_EQ(run.ExitCode, 0u);
    EXPECT_EQ(run.Output, "");
}

TEST(StackGuard, AnOverrunEndsTheProcessInATrapWithItsLine) {
    struct Row {
        const char* What;
        const char* Line;
    } rows[] = {
        {"smash", "*** stack smashing detected ***: terminated"},
        {"overflow", "*** buffer overflow detected ***: terminated"},
    };
    for (const Row& row : rows) {
        ProbeRun run = RunProbe(row.What);
        EXPECT_EQ(run.ExitCode, static_cast<DWORD>(STATUS_ILLEGAL_INSTRUCTION)) << row.What;
        EXPECT_NE(run.Output.find(row.Line), std::string::npos) << row.What << ": " << run.Output;
    }
}

} // namespace
