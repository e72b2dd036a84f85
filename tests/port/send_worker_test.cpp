/*
 * Drives TSendThread through ScriptedSender, whose WritePiece is replaced by a test lambda playing
 * the device. The fixture owns the queue, its critical section and the staging buffer, and hands
 * them to the worker through SendChannel. It does what a transport's Write and ClearSend do: it
 * appends to or clears the queue under the lock, then calls Resume or RequestAbort. The worker's
 * notices arrive through the owner's OnSent hook and collect in a mutex-guarded global vector. The
 * tests cover piece sizing, partial writes, aborts, parking, stopping and a wake-up racing a park.
 */
#include "port/send_worker.h"
#include "tests/port/recording_transport.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

using testing_support::Eventually;

struct SentNotice {
    // As the tests below trace, count is the bytes of the current piece written so far, and
    // complete is 1 once the whole piece is out.
    int tag, count, complete;
    bool operator==(const SentNotice& o) const {
        return tag == o.tag && count == o.count && complete == o.complete;
    }
};

// RecordSent runs on the worker's thread, so the notices have a mutex of their own, apart from the
// queue's critical section.
std::mutex noticesLock;
std::vector<SentNotice> notices;

void RecordSent(int, int tag, int count, int complete) {
    std::lock_guard<std::mutex> hold(noticesLock);
    notices.push_back({tag, count, complete});
}

class ScriptedSender : public TSendThread {
  public:
    ScriptedSender(TKVCCC* owner, const SendChannel& channel,
                   std::function<int(const BYTE*, int)> write)
        : TSendThread(owner, INVALID_HANDLE_VALUE, OVERLAPPED{}, channel),
          write_(std::move(write)) {}

  protected:
    // The lambda's return is the number of bytes accepted; a count below length is a partial
    // write.
    int WritePiece(const BYTE* data, int length) override { return write_(data, length); }

  private:
    std::function<int(const BYTE*, int)> write_;
};

// A send queue, its lock and staging buffer, a worker and the bytes that
// reached the fake device.
class SendWorker : public ::testing::Test {
  protected:
    // The vector is global, so each test empties it before its worker can report anything.
    SendWorker() : owner(0) {
        InitializeCriticalSection(&lock);
        owner.OnSent = RecordSent;
        std::lock_guard<std::mutex> hold(noticesLock);
        notices.clear();
    }
    ~SendWorker() override {
        // The worker is stopped before the critical section it shares is deleted.
        Stop();
        DeleteCriticalSection(&lock);
    }

    void Start(std::function<int(const BYTE*, int)> write) {
        worker = new ScriptedSender(&owner, SendChannel{&lock, &queue, staging.data()},
                                    std::move(write));
        worker->Resume();
    }
    // True when the worker's thread ended within a bounded time.
    bool Stop() {
        if (!worker)
            return true;
        // The Resume after RequestStop wakes a worker parked on an empty queue so that it sees the
        // stop.
        worker->RequestStop();
        worker->Resume();
        if (!worker->WaitFor(5000))
            return false; // left running: deleting it would pull it from under its thread
        delete worker;
        worker = nullptr;
        return true;
    }
    // What a transport's Write does in worker mode.
    void Queue(const std::vector<BYTE>& bytes) {
        EnterCriticalSection(&lock);
        queue.Append(0, bytes.data(), static_cast<int>(bytes.size()));
        LeaveCriticalSection(&lock);
        // Resume comes after the lock is released, so the woken worker can take the lock at once.
        worker->Resume();
    }
    // What ClearSend does.
    void ClearSend() {
        EnterCriticalSection(&lock);
        queue.Clear();
        LeaveCriticalSection(&lock);
        // After Clear, RequestAbort tells the worker to give up the block it is partway through.
        worker->RequestAbort();
    }
    std::vector<SentNotice> Notices() {
        std::lock_guard<std::mutex> hold(noticesLock);
        return notices;
    }
    int InFlight() {
        EnterCriticalSection(&lock);
        int n = queue.InFlight;
        LeaveCriticalSection(&lock);
        return n;
    }

    RecordingTransport owner;
    CRITICAL_SECTION lock;
    TListQueue queue;
    // This is the staging buffer handed to the worker through SendChannel, sized for the largest
    // send block.
    std::vector<BYTE> staging = std::vector<BYTE>(kMaxSendBlockSize);
    ScriptedSender* worker = nullptr;
    std::mutex deviceLock;
    std::vector<BYTE> device;
};

std::vector<BYTE> Pattern(int n) {
    std::vector<BYTE> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST_F(SendWorker, WritesPiecesOfAtMostTheBlockSizeAndReportsEach) {
    // 250 bytes at block size 100 go out as pieces of 100, 100 and 50, each with a complete
    // notice, and InFlight returns to 0 at the end.
    owner.BlockSize = 100;
    std::vector<int> pieces;
    Start([&](const BYTE* data, int length) {
        std::lock_guard<std::mutex> hold(deviceLock);
        pieces.push_back(length);
        device.insert(device.end(), data, data + length);
        return length;
    });
    auto bytes = Pattern(250);
    Queue(bytes);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> hold(deviceLock);
        return device.size() == 250;
    }));
    ASSERT_TRUE(Eventually([&] { return Notices().size() == 3; }));
    EXPECT_EQ(bytes, device);
    EXPECT_EQ((std::vector<int>{100, 100, 50}), pieces);
    EXPECT_EQ((std::vector<SentNotice>{{0, 100, 1}, {0, 100, 1}, {0, 50, 1}}), Notices());
    ASSERT_TRUE(Eventually([&] { return InFlight() == 0; }));
}

TEST_F(SendWorker, PartialWritesAreReportedIncompleteAndTheRestFollows) {
    owner.BlockSize = 64;
    Start([&](const BYTE* data, int length) {
        // At most 10 bytes per call, so the 25-byte piece goes out as 10, 10 and 5. The notices
        // count 10, 20 and 25, and only the last is complete.
        int part = length > 10 ? 10 : length;
        std::lock_guard<std::mutex> hold(deviceLock);
        device.insert(device.end(), data, data + part);
        return part;
    });
    auto bytes = Pattern(25);
    Queue(bytes);
    ASSERT_TRUE(Eventually([&] { return Notices().size() == 3; }));
    EXPECT_EQ((std::vector<SentNotice>{{0, 10, 0}, {0, 20, 0}, {0, 25, 1}}), Notices());
    std::lock_guard<std::mutex> hold(deviceLock);
    EXPECT_EQ(bytes, device);
}

TEST_F(SendWorker, ClearSendAbandonsTheBlockAfterTheCurrentPiece) {
    owner.BlockSize = 1024;
    // Manual-reset events: inWrite signals that the first write has begun, and release holds that
    // write until ClearSend has run.
    HANDLE inWrite = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> writes{0};
    Start([&](const BYTE*, int length) {
        ++writes;
        SetEvent(inWrite);
        WaitForSingleObject(release, 5000);
        return length / 2; // never the whole piece, so only the abort ends the block
    });
    Queue(Pattern(1000));
    Queue(Pattern(500));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inWrite, 5000));
    // ClearSend runs while the first write is blocked, so the 500-byte block is cleared before it
    // is reached. After the release the half-written piece is not retried, which leaves exactly
    // one write.
    ClearSend();
    SetEvent(release);
    // AbortBlock returning to 0 shows that the worker has handled the abort.
    ASSERT_TRUE(Eventually([&] { return worker->AbortBlock == 0 && InFlight() == 0; }));
    EXPECT_EQ(1, writes.load());
    EXPECT_EQ(0, queue.GetByteCount());
    CloseHandle(inWrite);
    CloseHandle(release);
}

TEST_F(SendWorker, StopWhileParkedEnds) {
    Start([](const BYTE*, int length) { return length; });
    // Nothing is queued, so Suspended becoming nonzero means the worker has parked.
    ASSERT_TRUE(Eventually([&] { return worker->Suspended != 0; }));
    EXPECT_TRUE(Stop()) << "a parked worker must see the stop";
}

TEST_F(SendWorker, WorkerNeverStartedStillEnds) {
    // This worker is never resumed, yet RequestStop and WaitFor must still let it set Finished.
    worker = new ScriptedSender(&owner, SendChannel{&lock, &queue, staging.data()},
                                [](const BYTE*, int length) { return length; });
    worker->RequestStop();
    worker->WaitFor();
    EXPECT_NE(0, worker->Finished.load());
}

// A wake-up that arrives between the worker's empty-queue check and its
// parking must not be lost: every byte queued is written, many times over.
TEST_F(SendWorker, WakeUpRacingAParkIsNeverLost) {
    std::atomic<int> written{0};
    Start([&](const BYTE*, int length) {
        written += length;
        return length;
    });
    const int rounds = 3000;
    for (int i = 0; i < rounds; ++i) {
        Queue({static_cast<BYTE>(i)});
        // Each byte gets its own bounded wait, so a lost wake-up fails at that byte instead of
        // hanging. Yielding every third round shifts the timing between queueing and parking.
        ASSERT_TRUE(Eventually([&] { return written.load() == i + 1; }, 3000))
            << "byte " << i << " was never written";
        if (i % 3 == 0)
            SwitchToThread();
    }
}

TEST_F(SendWorker, CloseRightAfterAWriteEnds) {
    for (int i = 0; i < 200; ++i) {
        // Stop deleted the last worker, so each round starts a new one; Stop must succeed right
        // after a write is queued.
        Start([](const BYTE*, int length) { return length; });
        Queue(Pattern(10));
        ASSERT_TRUE(Stop()) << "round " << i;
    }
}

TEST_F(SendWorker, HeldWorkerWritesNothingUntilReleased) {
    std::atomic<int> written{0};
    Start([&](const BYTE*, int length) {
        written += length;
        return length;
    });
    // While the worker is held, an append made without Resume must write nothing during the 50 ms
    // sleep. Only Resume lets the 5 bytes out.
    worker->Suspend(); // from another thread: park at the next check
    EnterCriticalSection(&lock);
    queue.Append(0, Pattern(5).data(), 5);
    LeaveCriticalSection(&lock);
    Sleep(50);
    EXPECT_EQ(0, written.load());
    worker->Resume();
    ASSERT_TRUE(Eventually([&] { return written.load() == 5; }));
}

} // namespace
