// The one rule for what a transport class keeps once per class (locks,
// events, queues): the first live object of the class creates it and the
// last one lets it go, so a second object never re-initialises a lock the
// first is using, nor pulls it from under it. Anything else that may still
// touch the state after the last object (a worker left behind in a driver
// call) takes a share of it with Keep, and the state goes with the last
// share.
//
//   TClassWide<MyState> shared;          // at namespace scope, per class
//   TClassShare<MyState> share_{shared}; // a member of each object
#pragma once

#include <memory>
#include <mutex>

template <class State> class TClassWide {
  public:
    State& Acquire() { return *AcquireShare(); }
    std::shared_ptr<State> AcquireShare() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (live_++ == 0)
            state_ = std::make_shared<State>();
        return state_;
    }
    void Release() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (--live_ == 0)
            state_.reset();
    }
    int LiveObjects() {
        std::lock_guard<std::mutex> hold(mutex_);
        return live_;
    }

  private:
    std::mutex mutex_;
    int live_ = 0;
    std::shared_ptr<State> state_;
};

// One object's hold on its class's state, for the object's lifetime.
template <class State> class TClassShare {
  public:
    explicit TClassShare(TClassWide<State>& wide) : wide_(wide), state_(wide.AcquireShare()) {}
    ~TClassShare() { wide_.Release(); }
    TClassShare(const TClassShare&) = delete;
    TClassShare& operator=(const TClassShare&) = delete;

    State& operator*() const { return *state_; }
    State* operator->() const { return state_.get(); }
    // A share that keeps the state alive past this object.
    std::shared_ptr<State> Keep() const { return state_; }

  private:
    TClassWide<State>& wide_;
    std::shared_ptr<State> state_;
};
