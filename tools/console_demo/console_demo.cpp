// The utility's conversations without its window, for machines that have no
// display: finds printers with the same broadcast search as the Add Port
// dialog, then runs Get, Print Test, Set and Get on the first one found and
// prints each message box the window would have shown.
#include "app/main_logic.h"
#include "net/discovery.h"
#include "seam/message_box.h"
#include "seam/override.h"

#include <winsock2.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kModelNames[] = {"KV-X7310V", "KV-X7310IV", "KV-X7310III"};

// Stands in for the main window: MainLogic drives it through MainView, and it keeps the port list,
// selection, checked model and name caption in plain fields for Report to print.
class ConsoleView : public MainView {
  public:
    HWND OwnerWindow() override { return nullptr; }
    int AppendPortItem(const std::string& name) override {
        items.push_back(name);
        return static_cast<int>(items.size()) - 1;
    }
    void SelectPortItem(int index) override { selected = index; }
    int SelectedPortItem() override { return selected; }
    void SetControlEnabled(MainControl, bool) override {}
    bool IsModelChecked(ModelButton button) override { return button == checked; }
    void CheckModel(ModelButton button) override { checked = button; }
    void SetNameCaption(const std::string& text) override { name = text; }
    // Prints once per tenth: 0 through 9 print only at the first of them, since lastTenth starts
    // at -1, then again at 10, 20 and so on.
    void SetProgress(int position) override {
        if (position / 10 != lastTenth) {
            lastTenth = position / 10;
            std::printf("  waiting for the printer to restart: %3d%%\n", position);
            std::fflush(stdout);
        }
    }
    // Empties the thread's queue, dispatching each message, and returns as soon as none is left.
    void ProcessMessages() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    // Indexes kModelNames by the button's underlying value, so checked must map to 0, 1 or 2.
    const char* ModelName() const { return kModelNames[static_cast<int>(checked)]; }

    std::vector<std::string> items;
    int selected = -1;
    ModelButton checked = ModelButton::RadioButton5;
    std::string name;
    int lastTenth = -1;
};

void Report(ConsoleView& view, const char* what) {
    std::printf("%s: model %s, name \"%s\"\n\n", what, view.ModelName(), view.name.c_str());
    std::fflush(stdout);
}

} // namespace

int main() {
    seam::Override<seam::MessageBoxes> boxes;
    // Every message box becomes one printed line with its title in brackets and returns IDOK, so
    // nothing waits for a user and any question is answered OK.
    boxes->MessageBoxA = [](HWND, LPCSTR text, LPCSTR title, UINT) {
        std::printf("  [%s] %s\n", title, text);
        std::fflush(stdout);
        return IDOK;
    };

    ConsoleView view;
    MainLogic logic(view);
    logic.Construct();

    std::printf("Searching the local network for printers (255.255.255.255, UDP 3289)...\n");
    StartupNetwork();
    int found = SearchNics(INADDR_BROADCAST, 3);
    // None found or a failed search both end with exit code 1, after Destroy.
    if (found <= 0) {
        std::printf("No printer answered.\n");
        logic.Destroy();
        return 1;
    }
    for (int i = 0; i < found; ++i) {
        FOUNDNIC nic;
        // Only entries that GetFoundNic reports with 0 are printed.
        if (GetFoundNic(i, &nic) == 0) {
            in_addr address;
            address.s_addr = nic.Address;
            std::printf("  found %s\n", inet_ntoa(address));
        }
    }
    FOUNDNIC first;
    GetFoundNic(0, &first);
    in_addr address;
    address.s_addr = first.Address;
    const unsigned char* octets = reinterpret_cast<const unsigned char*>(&first.Address);
    // Starts from the current port's settings, so every field except the type and address keeps
    // its value.
    PORTCONFIG entry = logic.Ports.CurrentPort;
    entry.PortType = PORT_ETHERNET;
    for (int i = 0; i < 4; ++i)
        entry.IpAddress[i] = octets[i];
    logic.Ports.AddPortEntry(inet_ntoa(address), entry);
    logic.PortComboBoxChange();
    // items.back() relies on adding the port having appended an item through AppendPortItem.
    std::printf("Port %s added.\n\n", view.items.back().c_str());

    std::printf("Get\n");
    logic.GetButtonClick();
    Report(view, "after Get");

    std::printf("Print Test\n");
    logic.PrintButtonClick();
    std::printf("\n");

    // Checks the model on the view as a radio click would, so ModelName prints the new name.
    view.CheckModel(ModelButton::RadioButton3);
    std::printf("Set to %s (the printer restarts; the utility waits 75 s)\n", view.ModelName());
    logic.SetButtonClick();
    Report(view, "after Set");

    std::printf("Get\n");
    logic.GetButtonClick();
    Report(view, "after Get");

    // Destroy pairs with Construct, as on the early return above.
    logic.Destroy();
    return 0;
}
