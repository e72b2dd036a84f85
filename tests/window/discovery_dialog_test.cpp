// The Add Port dialog's Ethernet tab with the real network search, inside
// private namespaces where simulated printers answer the broadcast.
#include "tests/ui/toolkit_fixture.h"

#include "window/add_port_form.h"
#include "window/main_form.h"
#include "ui/form.h"

#include <commctrl.h>

using ui_testing::ToolkitTest;

namespace {

using DiscoveryDialog = ToolkitTest;

TEST_F(DiscoveryDialog, EthernetTabListsThePrintersThatAnswer) {
    TFormArgs args;
    args.ClientWidth = 468;
    args.ClientHeight = 286;
    TForm main(args);
    main.Show();
    TAddPortForm dialog(main.Handle());
    dialog.Show();

    HWND tabs = dialog.PageControl1.Tabs().Handle();
    RECT r = {};
    SendMessageA(tabs, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    ASSERT_EQ(dialog.ActiveTab(), AddPortTab::Ethernet);

    std::vector<std::string> found;
    for (int i = 0; i < dialog.ComboBox41.Items().Count(); ++i) {
        found.push_back(dialog.ComboBox41.Items()[i]);
    }
    // Two printers answer; the simulated ones answer a broadcast from their
    // namespace's own address, the sender the search records. Each answer
    // is one item.
    EXPECT_EQ(found, (std::vector<std::string>{"10.232.0.2", "10.232.0.2"}));
    std::string first = dialog.ComboBox41.Text();
    EXPECT_EQ(dialog.ComboBox41.ItemIndex(), 0);
    EXPECT_EQ(dialog.Edit1.Text() + "." + dialog.Edit2.Text() + "." + dialog.Edit3.Text() + "." +
                  dialog.Edit4.Text(),
              first)
        << "the first address found is copied into the fields";
}

} // namespace
