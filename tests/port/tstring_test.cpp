/*
 * Checks that TString copies, assigns, assigns to itself and treats empty text correctly, and that
 * the code conversion functions return their table values and fall back to defaults.
 */
#include "port/tstring.h"
#include "port/portconfig.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(TString, CopiesAssignsAndReleases) {
    char source[] = "KV-X7310V";
    TString a(source);
    // Changing source after construction shows that TString keeps its own copy.
    source[0] = 'X';
    EXPECT_STREQ("KV-X7310V", a.GetText());
    EXPECT_EQ(9, a.Length);

    TString b("old");
    b.Assign(a);
    EXPECT_STREQ("KV-X7310V", b.Text);
    EXPECT_NE(a.Text, b.Text);

    b.Assign(b);
    EXPECT_STREQ("KV-X7310V", b.Text);

    TString empty("");
    // Empty text is held as null with length 0, and assigning it to b frees b's text the same way.
    EXPECT_EQ(nullptr, empty.Text);
    EXPECT_EQ(0, empty.Length);
    b.Assign(empty);
    EXPECT_EQ(nullptr, b.Text);
    EXPECT_EQ(0, b.Length);
}

TEST(CodeConversions, OutOfTableValuesGiveTheDefaults) {
    struct Row {
        int code;
        uint32_t baud;
        uint8_t parity;
        uint8_t stopBits;
    } rows[] = {
        // code, baud, parity, stop bits
        {0, 1200, NOPARITY, ONESTOPBIT},     {1, 2400, ODDPARITY, ONE5STOPBITS},
        {2, 4800, EVENPARITY, TWOSTOPBITS},  {3, 9600, MARKPARITY, ONESTOPBIT},
        {4, 19200, SPACEPARITY, ONESTOPBIT}, {5, 38400, NOPARITY, ONESTOPBIT},
        {7, 115200, NOPARITY, ONESTOPBIT},   {8, 19200, NOPARITY, ONESTOPBIT},
        {-1, 19200, NOPARITY, ONESTOPBIT},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.baud, BaudRateFromCode(row.code)) << "code " << row.code;
        EXPECT_EQ(row.parity, ParityFromCode(row.code)) << "code " << row.code;
        EXPECT_EQ(row.stopBits, StopBitsFromCode(row.code)) << "code " << row.code;
    }
}

TEST(TStringTest, AssigningItsOwnTextOrAPartOfItCopiesBeforeReleasing) {
    TString text("KV-X7310V");
    text.Assign(text.GetText());
    EXPECT_STREQ("KV-X7310V", text.GetText());
    EXPECT_EQ(9, text.Length);
    // The pointer lies 3 characters into text's own buffer, so it must be copied before the old
    // buffer is freed, leaving length 6.
    text.Assign(text.GetText() + 3);
    EXPECT_STREQ("X7310V", text.GetText());
    EXPECT_EQ(6, text.Length);
}

} // namespace
