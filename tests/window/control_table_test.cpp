// Both windows written out control by control (tests/ui/control_table.h) and
// set beside the tables kept in tests/window/control_tables: the same
// controls, bounds, fonts, states and tab order at every display scale.
#include "tests/ui/control_table.h"
#include "tests/ui/layout_check.h"
#include "tests/window/window_fixture.h"

using ui_testing::WindowTest;

namespace {

// Each window's table, kept under window/control_tables/NAME-SCALE.txt.
void ExpectKeptTable(TForm& form, const std::string& name, const std::string& scale) {
    ui_testing::ExpectKeptTable(form.Handle(),
                                "window/control_tables/" + name + "-" + scale + ".txt");
}

TEST_F(WindowTest, BothWindowsMatchTheirKeptControlTablesAtEveryScale) {
    Open({true, true});
    ExpectKeptTable(*Main, "main", "made-at-96");
    ExpectKeptTable(*Dialog, "addport", "made-at-96");
    // the dpi the windows are moved to, in turn
    for (int dpi : {144, 192, 96}) {
        ui_testing::MoveToScreenOfDpi(Main->Handle(), dpi);
        ui_testing::MoveToScreenOfDpi(Dialog->Handle(), dpi);
        ExpectKeptTable(*Main, "main", std::to_string(dpi));
        ExpectKeptTable(*Dialog, "addport", std::to_string(dpi));
    }
}

} // namespace
