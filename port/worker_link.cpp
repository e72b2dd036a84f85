/*
 * Cut takes the lock exclusively, waiting out any WithOwner in progress; handed-over closes run
 * when the link is destroyed.
 */
#include "port/worker_link.h"

TWorkerLink::~TWorkerLink() {
    for (auto& close : closes_)
        close();
}

void TWorkerLink::Cut() {
    std::unique_lock<std::shared_mutex> hold(lock_);
    owner_ = nullptr;
}

void TWorkerLink::CloseAtEnd(std::function<void()> close) {
    std::lock_guard<std::mutex> hold(closesLock_);
    closes_.push_back(std::move(close));
}
