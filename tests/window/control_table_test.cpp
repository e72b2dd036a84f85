// Both windows written out control by control (tests/ui/control_table.h) and
// set beside the tables kept in tests/window/control_tables: the same
// controls, bounds, fonts, states and tab order at every display scale.
#include "tests/ui/control_table.h"
#include "tests/ui/layout_check.h"
#include "tests/window/window_fixture.h"

using ui_testing::WindowTest;

namespace {

TEST_F(WindowTest, BothWindowsMatchTheirKeptControlTablesAtEveryScale) {
    Open({true, true});
    // the dpi the windows are moved to, in turn
    for (int dpi : {96, 144, 192, 96}) {
        ui_testing::MoveToScreenOfDpi(Main->Handle(), dpi);
        ui_testing::MoveToScreenOfDpi(Dialog->Handle(), dpi);
        // window, the name its table is kept under
        struct Row {
            TForm* Form;
            const char* Name;
        } rows[] = {
            {Main.get(), "main"},
            {Dialog.get(), "addport"},
        };
        for (const Row& row : rows) {
            std::string name =
                std::string("window/control_tables/") + row.Name + "-" + std::to_string(dpi) + ".txt";
            std::vector<std::string> now = ui_testing::ControlTable(row.Form->Handle());
            std::vector<std::string> kept = ui_testing::KeptTable(name, now);
            ASSERT_FALSE(kept.empty()) << name << " is missing";
            EXPECT_EQ(ui_testing::TableDifferences(kept, now), std::vector<std::string>()) << name;
        }
    }
}

} // namespace
