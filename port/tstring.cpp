#include "port/tstring.h"

#include <cstring>

TString::TString(const char* text) {
    Assign(text);
}

TString::TString(const TString& other) {
    Assign(other);
}

TString& TString::operator=(const TString& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

TString::~TString() {
    Release();
}

void TString::Assign(const TString& other) {
    if (this == &other)
        return;
    Assign(other.Text);
}

void TString::Assign(const char* text) {
    Release();
    if (!text || !*text)
        return;
    size_t length = std::strlen(text);
    Text = new char[length + 1];
    std::memcpy(Text, text, length + 1);
    Length = static_cast<int>(length);
}

void TString::Release() {
    delete[] Text;
    Text = nullptr;
    Length = 0;
}
