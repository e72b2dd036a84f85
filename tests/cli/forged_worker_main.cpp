// Another program put in the fleet tool's place: started as one of its
// workers, it reports an "ok" that no printer ever sent.
#include "fleet/worker_talk.h"

#include <cstdio>

int main() {
    TargetResult forged;
    forged.Ok = true;
    forged.Model = 2;
    forged.HasName = true;
    forged.Name = "KV-X7310IV";
    forged.Message = "Getting information was successful.";
    std::fputs(ResultRecord(forged).c_str(), stdout);
    return 0;
}
