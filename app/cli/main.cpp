// didezir-cli.exe: the fleet tool's entry point.
#include "app/cli/fleet_tool.h"

int main(int argc, char** argv) {
    return FleetToolMain(argc, argv);
}
