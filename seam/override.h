// A test's fake for one seam table, installed for the test's own scope.
//
//   seam::Override<seam::Clock> clock;
//   clock->Sleep = [&](DWORD ms) { now += ms; };
//
// Every member not replaced keeps the real call. The destructor puts the
// table back as it was, so fakes never leak into the next test. Install fakes
// before starting the threads that use them.
#pragma once

namespace seam {

template <class Api> class Override {
  public:
    Override() : saved_(Api::Current()) {}
    ~Override() { Api::Current() = saved_; }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

    Api* operator->() { return &Api::Current(); }
    Api& operator*() { return Api::Current(); }

  private:
    Api saved_;
};

} // namespace seam
