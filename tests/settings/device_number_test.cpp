// The stored device number read as an integer.
#include <gtest/gtest.h>

#include <climits>

#include "audio/device_choice.h"

TEST(ParseDeviceNumber, Cases) {
    struct Case {
        std::string text;  // GBK bytes
        int expected;
    };
    const Case cases[] = {
        {"", 0},
        {"3", 3},
        {" +3", 3},
        {"-1", -1},
        {"0", 0},
        {"abc", 0},
        {"3abc", 3},
        {"\xA3\xB3", 3},                    // full-width ３
        {"\xA3\xAD\xA3\xB1\xA3\xB2", -12},  // full-width －１２
        {"\xA1\xA1"
         "3",
         3},  // ideographic space, then 3
        {"\t\r\n 42", 42},
        {"+-3", 0},
        {"- 3", 0},
        {"3 4", 3},
        {"007", 7},
        {"2147483647", INT_MAX},
        // Beyond the int range the number saturates instead of wrapping round.
        {"2147483648", INT_MAX},
        {"99999999999", INT_MAX},
        {"4294967298", INT_MAX},  // would wrap to device 2
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
        {"99999999999999999999999999999999", INT_MAX},
        {"\xB0\xA1"
         "5",
         0},  // 啊5: another character before the digits
        {"5\xB0\xA1", 5},
        {"\xA3", 0},  // a lone lead byte at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(audio::parseDeviceNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}
