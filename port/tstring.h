// An owned, NUL-terminated narrow text with its length.
#pragma once

class TString {
  public:
    TString() = default;
    explicit TString(const char* text);
    TString(const TString& other);
    TString& operator=(const TString& other);
    ~TString();

    // Releases the current text and copies other's.
    void Assign(const TString& other);
    void Assign(const char* text);
    const char* GetText() const { return Text; }

    char* Text = nullptr; // null when empty
    int Length = 0;       // characters without the terminator

  private:
    void Release();
};
