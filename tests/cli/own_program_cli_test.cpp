// The fleet tool's own program file, renamed away and replaced by another
// program while the tool runs: the tool starts workers from its own path,
// so it must find out and start none. The tool is a copy in a folder of the
// test's own; the program put in its place reports a forged "ok".
#include "tests/cli/cli_process.h"
#include "tests/cli/json_object.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const char kNotHeld[] =
    "The worker for this printer was not started: this tool could not hold its own program "
    "file, or that file is no longer the program that runs.";

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// A folder of the test's own with a copy of the tool in it.
std::wstring CopyOfTheTool(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring tool = folder + L"\\didezir-cli.exe";
    DeleteFileW((tool + L".old").c_str());
    EXPECT_TRUE(CopyFileW(Wide(CliPath()).c_str(), tool.c_str(), FALSE)) << GetLastError();
    return tool;
}

// What the one who took the name does: the tool's file to another name,
// the forger to the tool's.
void Replace(const std::wstring& tool) {
    EXPECT_TRUE(MoveFileExW(tool.c_str(), (tool + L".old").c_str(), 0)) << GetLastError();
    EXPECT_TRUE(CopyFileW(Wide(ForgedWorkerPath()).c_str(), tool.c_str(), FALSE))
        << GetLastError();
}

TEST(OwnProgram, ReplacedWhileTheToolRunsItStartsNoWorker) {
    struct Row {
        const wchar_t* folder;
        const char* what;
        // Someone opened the file with delete access before the tool
        // started, so the tool cannot hold it; else the file is renamed
        // while the tool is still suspended, before it holds it.
        bool openedBefore;
    };
    // folder, what, opened before the start
    const Row rows[] = {
        {L"didezir-own-opened", "opened to be renamed before the tool started", true},
        {L"didezir-own-early", "renamed before the tool held it", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring tool = CopyOfTheTool(row.folder);
        HANDLE opened = INVALID_HANDLE_VALUE;
        if (row.openedBefore)
            opened = CreateFileW(tool.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        const std::string input = "127.0.0.9\n";
        // The list comes a while after the start: the file is replaced
        // while the tool waits for it, once it has tried to hold it (a
        // start takes well under a second; should it take longer, the file
        // is only replaced earlier, which the other row covers).
        const DWORD replaceAfterMs = row.openedBefore ? 2000 : 0;
        StartedProgram run(Narrow(tool), "get --json --targets -",
                           row.openedBefore ? 0 : CREATE_SUSPENDED, &input,
                           replaceAfterMs + 2000);
        ASSERT_TRUE(run.Started());
        Sleep(replaceAfterMs);
        Replace(tool);
        if (!row.openedBefore)
            ResumeThread(run.Thread());
        const CliRun result = run.Wait(60000);
        if (opened != INVALID_HANDLE_VALUE)
            CloseHandle(opened);
        EXPECT_EQ(1u, result.Status) << result.Err;
        JsonObject row0;
        ASSERT_EQ(1u, result.OutLines().size()) << result.Out;
        ASSERT_TRUE(ParseJsonObject(result.OutLines()[0], &row0)) << result.Out;
        EXPECT_EQ("127.0.0.9", row0["target"].Text);
        EXPECT_EQ(JsonValue::False, row0["ok"].Type) << result.Out;
        EXPECT_EQ(kNotHeld, row0["message"].Text);
        DeleteFileW(tool.c_str());
        DeleteFileW((tool + L".old").c_str());
    }
}

} // namespace
