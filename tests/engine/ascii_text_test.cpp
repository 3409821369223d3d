// Trimming and hex encoding, shared by the settings file, the HTTP headers, the scripts and
// the chain's hex text of keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/ascii.h"

namespace {

using Engine::Ascii::HexCase;
using Engine::Ascii::HexEncode;
using Engine::Ascii::Trim;

TEST(AsciiText, TrimDropsBlanksAtBothEndsOnly) {
    struct Case {
        std::string_view in, out;
    };
    // Only space, tab, CR and LF are stripped. The last row keeps a vertical tab and a form feed
    // in place, so a trim built on isspace would fail it.
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"a", "a"},
        {"  a b  ", "a b"},
        {"\tHTTP/1.1 200\r\n", "HTTP/1.1 200"},
        {"x\r", "x"},
        {"a\t \tb", "a\t \tb"},
        {"\va\f", "\va\f"},
    };
    for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.out) << '"' << c.in << '"';
}

TEST(AsciiText, HexEncodesEveryByteInEitherCase) {
    std::string all;
    // Where char is signed, values from 128 up turn negative here, so the encoder has to read each
    // one as an unsigned byte to get the right digits.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string lower = HexEncode(all);
    const std::string upper = HexEncode(all, HexCase::Upper);
    // Two digits per byte. This is an assert because the loop below indexes up to 511.
    ASSERT_EQ(lower.size(), 512u);
    const char* digits = "0123456789abcdef";
    const char* DIGITS = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // High nibble first: for b = 171, 171 >> 4 is 10 and 171 & 15 is 11, so positions 342 and
        // 343 hold "ab".
        EXPECT_EQ(lower[2 * b], digits[b >> 4]);
        EXPECT_EQ(lower[2 * b + 1], digits[b & 15]);
        EXPECT_EQ(upper[2 * b], DIGITS[b >> 4]);
        EXPECT_EQ(upper[2 * b + 1], DIGITS[b & 15]);
    }
    EXPECT_EQ(HexEncode(std::vector<std::uint8_t>{0xde, 0xad, 0x01}, HexCase::Upper), "DEAD01");
    EXPECT_EQ(HexEncode(std::string_view()), "");
}

}  // namespace
