// The printer's command bytes as they must appear on the wire, written out
// once for every test that checks a wire sequence.
#pragma once

#include <string>

namespace wire_bytes {

inline const std::string kIdentify("\x10\x14\x12\x00\x03", 5);
inline const std::string kEnterSetup("\x1D\x28\x45\x03\x00\x01\x49\x4E", 8);
inline const std::string kLeaveSetup("\x1D\x28\x45\x04\x00\x02\x4F\x55\x54", 9);
inline const std::string kReadModel("\x1D\x28\x45\x02\x00\x06\x7F", 7);
inline const std::string kReadName("\x1D\x49\x43", 3);
inline const std::string kTestText("Printer Model Setting Utility Test Print.\n\0", 43);

// Write model with the model value n (0 V, 1 III, 2 IV).
inline std::string WriteModel(int n) {
    return std::string("\x1D\x28\x45\x04\x00\x05\x7F", 7) + char(n) + '\0';
}

} // namespace wire_bytes
