// The pipe a worker writes its records into: under a name nobody can guess
// and take first, and open to the tool's own user only.
#include "fleet/worker_process.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Every name WorkerPipeName returns must begin with this prefix, and the tests below check the
// rest of the name as its random part.
const std::wstring kPrefix = L"\\\\.\\pipe\\didezir-cli-";

// The first GetTokenInformation call, with no buffer, only learns the size; the second fills a
// buffer of that size with a TOKEN_USER, whose SID the pipe's access list must name.
std::vector<BYTE> OwnUser() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    return user;
}

// What the worker writes, as the tool reads it.
std::string Carried(HANDLE read, HANDLE write, const std::string& text) {
    // The read is overlapped and waits on its event until it completes; if ReadFile fails at once,
    // got stays 0 and an empty string comes back, and text past 64 bytes is cut off.
    DWORD put = 0;
    if (!WriteFile(write, text.data(), static_cast<DWORD>(text.size()), &put, nullptr))
        return "write failed";
    char buffer[64];
    DWORD got = 0;
    OVERLAPPED io = {};
    io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ReadFile(read, buffer, sizeof buffer, nullptr, &io) && GetLastError() != ERROR_IO_PENDING)
        got = 0;
    else
        GetOverlappedResult(read, &io, &got, TRUE);
    CloseHandle(io.hEvent);
    return std::string(buffer, got);
}

// Four names, each with 32 lowercase hex digits after the prefix (32 × 4 bits = 128), and no
// random part repeats.
TEST(WorkerPipe, NamesHaveA128BitRandomPart) {
    std::set<std::wstring> seen;
    for (int i = 0; i < 4; ++i) {
        const std::wstring name = WorkerPipeName();
        ASSERT_EQ(0u, name.find(kPrefix));
        const std::wstring part = name.substr(kPrefix.size());
        EXPECT_EQ(32u, part.size());
        EXPECT_EQ(std::wstring::npos, part.find_first_not_of(L"0123456789abcdef"));
        EXPECT_TRUE(seen.insert(part).second) << "a name came twice";
    }
}

TEST(WorkerPipe, ATakenNameIsSkippedForTheNext) {
    // Both names are drawn before the squatter takes the first, and the lambda hands them out in
    // order, so next reaching 2 shows the first was passed over and the second used.
    const std::vector<std::wstring> names = {WorkerPipeName(), WorkerPipeName()};
    // Someone who got the name first, and would read what the worker writes.
    HANDLE squatter = CreateNamedPipeW(names[0].c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE,
                                       PIPE_UNLIMITED_INSTANCES, 0, 4096, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, squatter);
    size_t next = 0;
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreateOutputPipe([&] { return names.at(next++); }, &read, &write));
    EXPECT_EQ(2u, next);
    EXPECT_EQ("result\n", Carried(read, write, "result\n")) << "the tool's end, not the squatter's";
    CloseHandle(read);
    CloseHandle(write);
    CloseHandle(squatter);
}

TEST(WorkerPipe, OnlyTheToolsOwnUserIsAdmitted) {
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreateOutputPipe(WorkerPipeName, &read, &write));
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(DWORD(ERROR_SUCCESS),
              GetSecurityInfo(read, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor));
    // A null list, unlike an empty one, grants access to everyone, so it is ruled out before its
    // entries are read.
    ASSERT_NE(nullptr, dacl) << "a null list admits everybody";
    ASSERT_EQ(1, dacl->AceCount);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
    std::vector<BYTE> user = OwnUser();
    EXPECT_TRUE(EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
    // The list points into the descriptor, so freeing the descriptor frees both.
    LocalFree(descriptor);
    CloseHandle(read);
    CloseHandle(write);
}

} // namespace
