/*
 * Pins down what a Variant gives when a caller asks for another type than the one it holds. The
 * argument of Get comes back when the value cannot be converted. Compile-time checks settle which
 * pointers may construct a Variant.
 */
#include "dom/Variant.h"

#include <gtest/gtest.h>
#include <type_traits>

using dom::Variant;

TEST(Variant, ConvertsBetweenKindsLikeAUiLibrary)
{
    EXPECT_EQ(Variant("42").Get<int>(-1), 42);
    // The fraction is cut off, not rounded: "4.7" gives 4, as 3.9 gives 3 below.
    EXPECT_EQ(Variant("4.7").Get<int>(-1), 4);
    EXPECT_EQ(Variant("x7").Get<int>(-1), -1);
    EXPECT_EQ(Variant("").Get<int>(-1), -1);
    EXPECT_EQ(Variant("99999999999").Get<int>(-1), -1) << "does not fit";
    EXPECT_EQ(Variant(3.9).Get<int>(), 3);
    EXPECT_EQ(Variant(true).Get<int>(), 1);
    EXPECT_DOUBLE_EQ(Variant("-1.5").Get<double>(), -1.5);
    EXPECT_TRUE(Variant("true").Get<bool>(false));
    // The default is the opposite of the expected answer, so a failed conversion cannot pass for a
    // good one.
    EXPECT_FALSE(Variant("0").Get<bool>(true));
    EXPECT_TRUE(Variant("maybe").Get<bool>(true)) << "default when not convertible";
    EXPECT_EQ(Variant(7).Get<std::string>(), "7");
    EXPECT_EQ(Variant(false).Get<std::string>(), "0");
    EXPECT_EQ(Variant().Get<std::string>("none"), "none");
}

// A pointer would silently become true through the bool constructor; the type refuses it.
static_assert(!std::is_constructible_v<Variant, void*>);
static_assert(!std::is_constructible_v<Variant, const int*>);
static_assert(std::is_constructible_v<Variant, const char*>);

TEST(Variant, TextStaysTextAndDictionariesKeepNamesSorted)
{
    EXPECT_EQ(Variant("hi").GetType(), Variant::Type::String);
    // Listed with "text" first, so finding "due" at the front shows sorting and not insertion
    // order.
    dom::Dictionary parameters{{"text", Variant("hi")}, {"due", Variant(true)}};
    EXPECT_EQ(parameters.begin()->first, "due") << "kept sorted by name";
}
