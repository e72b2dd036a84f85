// What a worker transport shares with the workers of one open: the way back
// to the transport, and what a worker left behind in a driver call may still
// touch after Close gave up on it (the class's queues, the device handle or
// socket). Close cuts the way back, so such a worker never reaches a
// transport that may be gone; the queues stay while it holds its share, and
// the device is closed only once the last share goes, when no thread can use
// the handle any more and the system cannot give its value to another open.
#pragma once

#include "port/comm_thread.h"
#include "port/kvccc.h"

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class TWorkerLink {
  public:
    TWorkerLink(TKVCCC* owner, std::shared_ptr<void> keep)
        : owner_(owner), keep_(std::move(keep)) {}
    // Runs the closes handed over, then lets the kept state go.
    ~TWorkerLink();
    TWorkerLink(const TWorkerLink&) = delete;
    TWorkerLink& operator=(const TWorkerLink&) = delete;

    // Runs work with the transport unless Close has cut the way back; false
    // then. Both workers may be inside at once; Cut waits for them.
    template <class Work> bool WithOwner(Work&& work) {
        std::shared_lock<std::shared_mutex> hold(lock_);
        if (!owner_)
            return false;
        work(*owner_);
        return true;
    }
    // From Close, once the workers were stopped or given up on.
    void Cut();
    // A close that must wait until no worker holds the link any more.
    void CloseAtEnd(std::function<void()> close);

  private:
    std::shared_mutex lock_;
    TKVCCC* owner_; // written by Close under lock_, read by the workers
    std::shared_ptr<void> keep_;
    std::mutex closesLock_;
    std::vector<std::function<void()>> closes_;
};

// The worker's transport call, through its link when it has one (a worker
// made outside a worker transport has none and calls its owner directly).
template <class Work> bool WithTransport(TCommThread& worker, Work&& work) {
    if (worker.Link)
        return worker.Link->WithOwner(work);
    work(*static_cast<TKVCCC*>(worker.Owner));
    return true;
}
