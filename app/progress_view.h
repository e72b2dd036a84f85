// What Set's wait needs of the program that runs it: a bar to move, and the
// program's own messages handled meanwhile. The window moves its progress
// bar; the fleet tool writes a progress line, or nothing.
#pragma once

class ProgressView {
  public:
    virtual ~ProgressView() = default;

    // 0 to 100.
    virtual void SetProgress(int position) = 0;
    // Whether anyone sees the progress; when nobody does, Set's wait need
    // not wake for each step of it.
    virtual bool ShowsProgress() { return true; }

    // Lets the program handle its pending messages (Set's wait).
    virtual void ProcessMessages() = 0;
};
