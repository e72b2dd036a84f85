// The one rule for what a transport class keeps once per class (locks,
// events, queues): the first live object of the class creates it and the
// last one deletes it, so a second object never re-initialises a lock the
// first is using, nor pulls it from under it.
//
//   TClassWide<MyState> shared;          // at namespace scope, per class
//   TClassShare<MyState> share_{shared}; // a member of each object
#pragma once

#include <mutex>

template <class State> class TClassWide {
  public:
    State& Acquire() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (live_++ == 0)
            state_ = new State();
        return *state_;
    }
    void Release() {
        std::lock_guard<std::mutex> hold(mutex_);
        if (--live_ == 0) {
            delete state_;
            state_ = nullptr;
        }
    }
    int LiveObjects() {
        std::lock_guard<std::mutex> hold(mutex_);
        return live_;
    }

  private:
    std::mutex mutex_;
    int live_ = 0;
    State* state_ = nullptr;
};

// One object's hold on its class's state, for the object's lifetime.
template <class State> class TClassShare {
  public:
    explicit TClassShare(TClassWide<State>& wide) : wide_(wide), state_(wide.Acquire()) {}
    ~TClassShare() { wide_.Release(); }
    TClassShare(const TClassShare&) = delete;
    TClassShare& operator=(const TClassShare&) = delete;

    State& operator*() const { return state_; }
    State* operator->() const { return &state_; }

  private:
    TClassWide<State>& wide_;
    State& state_;
};
