// The one rule for class-wide state: made by the first live object of the
// class, shared by the others, deleted by the last.
#include "port/class_wide.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
    static int Made;
    static int Alive;
    Counted() {
        ++Made;
        ++Alive;
    }
    ~Counted() { --Alive; }
    int Value = 0;
};
int Counted::Made = 0;
int Counted::Alive = 0;

TEST(ClassWideTest, TheFirstObjectMakesTheStateAndTheLastDeletesIt) {
    TClassWide<Counted> wide;
    Counted::Made = Counted::Alive = 0;
    {
        TClassShare<Counted> first(wide);
        first->Value = 7;
        {
            TClassShare<Counted> second(wide);
            EXPECT_EQ(1, Counted::Made) << "a second object shares, never remakes";
            EXPECT_EQ(7, second->Value);
            EXPECT_EQ(2, wide.LiveObjects());
        }
        EXPECT_EQ(1, Counted::Alive) << "the first object still uses it";
        EXPECT_EQ(7, first->Value);
    }
    EXPECT_EQ(0, Counted::Alive);
    TClassShare<Counted> again(wide);
    EXPECT_EQ(2, Counted::Made) << "a new first object makes it afresh";
    EXPECT_EQ(0, again->Value);
}

} // namespace
