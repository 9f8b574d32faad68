/*
 * Pins down how a Variant converts when it is read as another type, and that the argument of Get
 * comes back when it cannot.
 */
#include "dom/Variant.h"

#include <gtest/gtest.h>

using dom::Variant;

TEST(Variant, ConvertsBetweenKindsLikeAUiLibrary)
{
    EXPECT_EQ(Variant("42").Get<int>(-1), 42);
    // The fraction is cut off, not rounded: 4.7 gives 4, and 3.9 below gives 3.
    EXPECT_EQ(Variant("4.7").Get<int>(-1), 4);
    EXPECT_EQ(Variant("x7").Get<int>(-1), -1);
    EXPECT_EQ(Variant("").Get<int>(-1), -1);
    // The largest 32-bit int is 2147483647, so the default is returned instead of a wrapped or
    // clamped number.
    EXPECT_EQ(Variant("99999999999").Get<int>(-1), -1) << "does not fit";
    EXPECT_EQ(Variant(3.9).Get<int>(), 3);
    EXPECT_EQ(Variant(true).Get<int>(), 1);
    EXPECT_DOUBLE_EQ(Variant("-1.5").Get<double>(), -1.5);
    EXPECT_TRUE(Variant("true").Get<bool>(false));
    // The default is the opposite of the expected result, so a failed conversion cannot pass
    // unnoticed.
    EXPECT_FALSE(Variant("0").Get<bool>(true));
    EXPECT_TRUE(Variant("maybe").Get<bool>(true)) << "default when not convertible";
    EXPECT_EQ(Variant(7).Get<std::string>(), "7");
    EXPECT_EQ(Variant(false).Get<std::string>(), "0");
    EXPECT_EQ(Variant().Get<std::string>("none"), "none");
}

TEST(Variant, UntypedPointerConvertsToNothingElse)
{
    int target = 0;
    Variant pointer(static_cast<void*>(&target));
    EXPECT_EQ(pointer.GetType(), Variant::Type::VoidPtr);
    EXPECT_EQ(pointer.Get<void*>(), &target);
    EXPECT_EQ(pointer.Get<std::string>("no"), "no");
    EXPECT_EQ(pointer.Get<int>(-1), -1);
    EXPECT_EQ(Variant("text").Get<void*>(), nullptr);

    dom::Dictionary parameters{{"text", Variant("hi")}, {"selection", Variant(static_cast<void*>(&target))}};
    EXPECT_EQ(parameters.begin()->first, "selection") << "kept sorted by name";
}
