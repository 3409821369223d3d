// What typed or pasted text an input field accepts (no window needed).
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "window/input_router.h"

using Engine::InputField;

namespace {

// Each row is one table-driven case: the test sets up a field from the type and limit, passes the
// current and typed text to the filter, and compares the result with the expected text.
struct FilterCase {
    // Becomes the test's name suffix, so it must be unique and use only letters, digits or
    // underscores.
    const char* id;
    InputField::ContentType type;
    // 0 means no limit. Otherwise UTF-8 bytes count: at limit 4, "abc" leaves one byte, too few
    // for a two-byte letter.
    int limit;
    const char* current;
    const char* typed;
    // Only the part to add, without the current text: "ab" plus "cdef" at limit 4 gives "cd".
    const char* accepted;
};

class FieldFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FieldFilter, AcceptsOnlyWhatTheFieldAllows) {
    const FilterCase& c = GetParam();
    Engine::Engine engine;
    auto& field = engine.CreateObject("Field").AddComponent<InputField>();
    field.contentType = c.type;
    field.characterLimit = c.limit;
    EXPECT_EQ(Window::FilterForField(field, c.current, c.typed), c.accepted);
}

using CT = InputField::ContentType;
// The accented literal is split before "9" because a hex escape would otherwise take in that
// digit.
INSTANTIATE_TEST_SUITE_P(
    Window, FieldFilter,
    ::testing::Values(
        FilterCase{"PlainTextPassesWhole", CT::Standard, 0, "", "hello w\xC3\xB6rld",
                   "hello w\xC3\xB6rld"},
        FilterCase{"ControlCharactersDropped", CT::Standard, 0, "", "a\nb\tc\x7F", "abc"},
        FilterCase{"PasswordKeepsSymbols", CT::Password, 0, "", "p@ss w0rd!", "p@ss w0rd!"},
        FilterCase{"IntegerDigitsOnly", CT::IntegerNumber, 0, "", "-12a3.4", "-1234"},
        FilterCase{"IntegerMinusOnlyFirst", CT::IntegerNumber, 0, "5", "-6", "6"},
        FilterCase{"AlphanumericAsciiOnly", CT::Alphanumeric, 0, "",
                   "ab_c d\xC3\xA9"
                   "9",
                   "abcd9"},
        FilterCase{"EmailNoSpaces", CT::EmailAddress, 0, "", "a b@c.de", "ab@c.de"},
        FilterCase{"LimitCutsAtCharacters", CT::Standard, 4, "ab", "cdef", "cd"},
        FilterCase{"LimitNeverSplitsASequence", CT::Standard, 4, "abc", "\xC3\xA9x", ""},
        FilterCase{"FullFieldTakesNothing", CT::Standard, 2, "ab", "c", ""}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace
