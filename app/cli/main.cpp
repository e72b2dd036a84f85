// didezir-cli.exe: the fleet tool's entry point.
#include "app/cli/fleet_tool.h"
#include "seam/library_search.h"

int main(int argc, char** argv) {
    seam::RestrictLibrarySearch();
    return FleetToolMain(argc, argv);
}
