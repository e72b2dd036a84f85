// Moves 16 MiB through a send queue and the shared send worker to a write
// step that does nothing, as a transport's Write would in worker mode, and
// reports the throughput and how often the worker had to be woken per block.
#include "port/send_worker.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// The worker's owner: it reports success for open, close and config calls and holds no data. Only
// its send block size is kept, so that GetSendBlockSize returns what each case set.
class NullTransport : public TKVCCC {
  public:
    NullTransport() : TKVCCC(0, 0) {}
    int Open() override { return 1; }
    int Write(int, const BYTE*, int, int*) override { return 0; }
    int Read(BYTE*, int, int*) override { return 0; }
    int Close() override { return 1; }
    int SendDeviceControl() override { return 0; }
    int GetDeviceInfo(void*) override { return 0; }
    int IsOpen() override { return 1; }
    int IsReady() override { return 1; }
    int GetHandle() override { return 0; }
    int SetConfig(const PORTCONFIG*) override { return 1; }
    void SetDirectMode(int) override {}
    int GetSendPending() override { return 0; }
    void ClearSend() override {}
    void ResumeSend() override {}
    void SuspendSend() override {}
    int GetSendBlockSize() override { return blockSize; }
    // A comma expression that stores the size and returns 1.
    int SetSendBlockSize(int size) override { return blockSize = size, 1; }
    int GetReceivedCount() override { return 0; }
    void ClearReceive() override {}
    void ResumeReceive() override {}
    void SuspendReceive() override {}
    int GetReceiveBlockSize() override { return 0; }
    int SetReceiveBlockSize(int) override { return 0; }
    int SetFlowControlBypass(int) override { return 0; }
    int blockSize = kDefaultSendBlockSize;
};

class NullSender : public TSendThread {
  public:
    using TSendThread::TSendThread;
    // Atomic because WritePiece runs on the worker's thread while main polls written.
    std::atomic<long long> written{0};
    std::atomic<long long> pieces{0};

  protected:
    int WritePiece(const BYTE*, int length) override {
        written += length;
        ++pieces;
        // Returns the full length, as a write that took every byte.
        return length;
    }
};

struct Result {
    double mibPerSecond;
    long long wakeUps;
    long long pieces;
};

Result Run(int blockSize, int writeSize) {
    // 16 << 20 = 16,777,216 bytes.
    const long long total = 16LL << 20;
    NullTransport owner;
    owner.blockSize = blockSize;
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    TListQueue queue;
    queue.SetLimit(kSendQueueLimit);
    std::vector<BYTE> staging(kMaxSendBlockSize);
    std::vector<BYTE> chunk(writeSize, 0x55);
    // INVALID_HANDLE_VALUE and an empty OVERLAPPED fill the device arguments; the WritePiece
    // overridden here uses neither.
    NullSender worker(&owner, INVALID_HANDLE_VALUE, OVERLAPPED{},
                      SendChannel{&lock, &queue, staging.data()});
    worker.Resume();

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    long long queued = 0;
    long long wakeUps = 0;
    while (queued < total) {
        EnterCriticalSection(&lock);
        // Appended under the same lock that the worker gets through SendChannel. A result of 0
        // means nothing was stored.
        int stored = queue.Append(0, chunk.data(), writeSize);
        LeaveCriticalSection(&lock);
        if (stored == 0) {
            SwitchToThread(); // the queue is full: a caller would retry later
            continue;
        }
        queued += stored;
        // Counted whenever Resume returns non-zero; main divides these counts by the pieces
        // written.
        if (worker.Resume() != 0)
            ++wakeUps;
    }
    // Waits until every byte has reached WritePiece, so the timing ends at the last write, not at
    // the last append.
    while (worker.written < total)
        SwitchToThread();
    QueryPerformanceCounter(&end);
    // The stop is requested only after the clock is read, so shutdown time is not part of the
    // figure.
    worker.RequestStop();
    worker.Resume();
    worker.WaitFor();
    DeleteCriticalSection(&lock);

    double seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    // For example, 16 MiB moved in 0.5 s reads as 32 MiB/s.
    return {double(total) / (1 << 20) / seconds, wakeUps, worker.pieces};
}

} // namespace

int main() {
    std::printf("send worker: 16 MiB through the queue to a null write step\n");
    std::printf("%10s %10s %10s %12s %14s\n", "block", "write", "MiB/s", "pieces",
                "wake-ups/block");
    // Pairs of {send block size, write size}: writes equal to, larger than and smaller than the
    // block.
    const int cases[][2] = {{1024, 1024}, {1024, 4096}, {4096, 4096}, {65536, 4096}};
    for (const auto& c : cases) {
        Result r = Run(c[0], c[1]);
        // When no piece was written the ratio prints 0 instead of dividing by zero.
        std::printf("%10d %10d %10.1f %12lld %14.3f\n", c[0], c[1], r.mibPerSecond, r.pieces,
                    r.pieces ? double(r.wakeUps) / double(r.pieces) : 0.0);
    }
    return 0;
}
