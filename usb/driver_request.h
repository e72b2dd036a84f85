// One request to the maker's USB driver on a channel handle, shared by the
// transport and its workers.
#pragma once

#include <windows.h>

// A closed handle fails without a call. returned (may be null) gets the
// reply's length, never more than outSize.
BOOL UsbDriverRequest(HANDLE channel, DWORD code, const void* in, DWORD inSize, void* out,
                      DWORD outSize, DWORD* returned = nullptr);
