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
    // The copy is made before the old text goes: text may be the old text
    // itself, or a part of it.
    char* copy = nullptr;
    size_t length = text ? std::strlen(text) : 0;
    if (length > 0) {
        copy = new char[length + 1];
        std::memcpy(copy, text, length + 1);
    }
    Release();
    Text = copy;
    Length = static_cast<int>(length);
}

void TString::Release() {
    delete[] Text;
    Text = nullptr;
    Length = 0;
}
