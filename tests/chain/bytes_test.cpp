// The wipe policies of the fixed-size byte types, and the scope guard for secrets held in
// ordinary objects.
#include "services/chain/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <concepts>
#include <stdexcept>
#include <string>
#include <type_traits>

using namespace Services::Chain;

// Public values compare and copy as plain bytes; secrets wipe themselves and refuse ==.
static_assert(std::equality_comparable<PublicKey>);
static_assert(std::is_trivially_copyable_v<PublicKey>);
static_assert(!std::equality_comparable<MiniSecret>);
static_assert(!std::equality_comparable<SecretKey>);
static_assert(!std::is_trivially_destructible_v<MiniSecret>);
static_assert(std::is_copy_constructible_v<SecretKey> && std::is_copy_assignable_v<SecretKey>);

TEST(WipeOnExit, WipesItsTargetOnEveryWayOut) {
    std::array<int, 4> indices{11, 22, 33, 2047};
    std::string phrase = "abandon ability able about";
    {
        const WipeOnExit wipeIndices(indices);
        const WipeOnExit wipePhrase(phrase);
    }
    EXPECT_EQ(indices, (std::array<int, 4>{}));
    EXPECT_TRUE(phrase.empty());

    std::array<int, 2> thrown{7, 8};
    std::string password = "correct horse";
    try {
        const WipeOnExit wipeThrown(thrown);
        const WipeOnExit wipePassword(password);
        password += " battery staple";  // grown (and perhaps moved) after the guard was made
        throw std::runtime_error("a step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(thrown, (std::array<int, 2>{}));
    EXPECT_TRUE(password.empty());
}

TEST(SecretBytes, CopiesAndAssignmentsCarryTheBytes) {
    MiniSecret a;
    ASSERT_TRUE(
        HexToBytes("0xe5be9a5092b81bca64be81d212e7f2f9eba183bb7a90954f7b76361f6edb5c0a", a.span()));
    MiniSecret b(a);
    EXPECT_TRUE(ConstantTimeEqual(a.span(), b.span()));
    b[0] ^= 1;
    EXPECT_FALSE(ConstantTimeEqual(a.span(), b.span()));
    b = a;
    EXPECT_TRUE(ConstantTimeEqual(a.span(), b.span()));
    EXPECT_FALSE(MiniSecret::FromSpan(std::span<const std::uint8_t>(a.data(), 31)));
}
