// One successful Get and one discovered interface as the tool reports
// them, for tests to start from.
#pragma once

#include "fleet/result_records.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

inline TargetResult GetResult() {
    TargetResult r;
    r.Target = "10.0.0.5";
    r.Op = CliCommand::Get;
    r.Ok = true;
    r.Model = 2;
    r.HasName = true;
    r.Name = "KV-X7310IV";
    r.Message = "Getting information was successful.";
    r.Ms = 1234;
    return r;
}

inline NicReport SampleNic() {
    NicReport nic;
    nic.Address = "10.232.1.1";
    const uint8_t mac[6] = {0x00, 0x80, 0x92, 0xab, 0xcd, 0xef};
    std::copy(mac, mac + 6, nic.Mac);
    nic.Name = "NQ-E7310";
    nic.Hardware = 0x0210;
    nic.Software = 0x0105;
    return nic;
}

// Text as the lines a reader sees, line ends dropped.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
