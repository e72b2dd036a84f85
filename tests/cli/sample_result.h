// One successful Get as the tool reports it, for tests to start from.
#pragma once

#include "cli/result_records.h"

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
