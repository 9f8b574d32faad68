/*
 * Checks the small expression language used in bindings and event attributes, without a document
 * or a renderer. Parsing gives an object, or null together with an error text, and the object then
 * reads its variables from a model when it is evaluated. The fixture binds its own members to that
 * model, so the expected results rest on their starting values: mode "ear", count 3 and paused
 * false.
 */
#include "dom/Expression.h"

#include "dom/DataModel.h"

#include <gtest/gtest.h>

using dom::Variant;

namespace {

class ExpressionTest : public ::testing::Test {
protected:
    ExpressionTest()
    {
        // bind() is given addresses, so it is called in the constructor body, when the members
        // declared after the model already exist.
        model.bind("mode", &mode);
        model.bind("count", &count);
        model.bind("paused", &paused);
        model.bind("empty", &empty);
    }

    Variant eval(const std::string& text)
    {
        std::string error;
        auto expression = dom::Expression::parse(text, error);
        EXPECT_NE(expression, nullptr) << text << ": " << error;
        // EXPECT does not end the test, so a failed parse returns an empty Variant here instead of
        // using a null pointer.
        return expression ? expression->evaluate(model) : Variant();
    }

    dom::DataModel model{"m"};
    std::string mode = "ear";
    std::int32_t count = 3;
    bool paused = false;
    std::string empty;
};

} // namespace

TEST_F(ExpressionTest, EvaluatesTheSmallLanguage)
{
    // Values of different kinds can be equal: with count 3, both count == '3' and count == 3.0
    // hold. Text compares by order, so 'b' > 'a' is true. The minus in count > -1 belongs to the
    // number, as the language has no arithmetic.
    const std::pair<const char*, bool> cases[] = {
        {"mode == 'ear'", true},
        {"mode == \"fretboard\"", false},
        {"mode != 'ear'", false},
        {"!paused", true},
        {"!!paused", false},
        {"count > 2 && count <= 3", true},
        {"count < 3 || paused", false},
        {"count >= 3", true},
        {"count == '3'", true},
        {"count == 3.0", true},
        {"count > -1", true},
        {"!(mode == 'ear' && count == 3)", false},
        {"paused || mode == 'ear' && count == 0", false},
        {"empty", false},
        {"mode", true},
        {"true && !false", true},
        {"'b' > 'a'", true},
        {"unknown == ''", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(dom::Expression::truthy(eval(text)), expected) << text;
    // A bare name yields the variable's own value and type. Turning a result into a bool is the
    // separate step done by truthy().
    EXPECT_EQ(eval("count").Get<int>(), 3);
    EXPECT_EQ(eval("mode").Get<std::string>(), "ear");
}

TEST_F(ExpressionTest, RejectsWhatIsNotAnExpression)
{
    // The whole text has to be used up: "count)" and "a b" both begin with a valid expression and
    // are still rejected for what follows it.
    for (const char* text : {"", "mode ==", "(count", "count)", "'open", "count + 1", "a b", "==", "1.2.3"}) {
        // A fresh string for each text, so that an earlier message cannot pass for this one's
        // error.
        std::string error;
        EXPECT_EQ(dom::Expression::parse(text, error), nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST_F(ExpressionTest, NamesTheVariablesItReads)
{
    std::string error;
    // In quotes 'count' is a piece of text and not a variable, so it is missing from the names.
    // paused is listed even though it stands behind a negation.
    auto expression = dom::Expression::parse("mode == 'x' || !paused && 'count' == 'y'", error);
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->names(), (std::set<std::string>{"mode", "paused"}));
}

TEST_F(ExpressionTest, EventCallsParseNameAndArguments)
{
    std::string error;
    // A name without parentheses counts as a call with no arguments.
    auto bare = dom::EventCall::parse("start", error);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->name(), "start");
    EXPECT_TRUE(bare->arguments(model).empty());

    // Spaces around the name and the arguments are skipped. Arguments are full expressions: paused
    // is false, so !paused arrives as true.
    auto call = dom::EventCall::parse(" set_labels( 'notes' , count, !paused ) ", error);
    ASSERT_NE(call, nullptr) << error;
    EXPECT_EQ(call->name(), "set_labels");
    EXPECT_EQ(call->arguments(model), (dom::VariantList{Variant("notes"), Variant(3), Variant(true)}));

    // An unclosed list, a trailing comma, text after the call and a missing name are each refused.
    for (const char* text : {"", "f(", "f('a',)", "f() x", "(a)"})
        EXPECT_EQ(dom::EventCall::parse(text, error), nullptr) << text;
}
