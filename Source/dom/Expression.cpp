/*
 * Parses the small expression language used in bindings and event attributes into a tree of nodes,
 * and evaluates that tree against a data model. A recursive descent Parser does all the reading,
 * with one method per precedence level, and collects the variable names it meets along the way.
 * Expression::parse takes one whole expression, while EventCall::parse reads a callback name and
 * uses the same parser for each argument. Parsing reports failure through a null result and an
 * error text. Evaluation comes later and may be repeated, since variables are looked up in the
 * model passed to each call.
 */
#include "dom/Expression.h"

#include "dom/DataModel.h"

#include <cctype>
#include <charconv>

namespace dom {

// The kind decides which fields count: Literal uses value, Variable uses text, Not uses left
// alone, and Binary uses text with both children. The parser hands out Not and Binary nodes only
// with their operands present, so evaluation dereferences them unchecked.
struct Expression::Node {
    enum class Kind { Literal, Variable, Not, Binary };
    Kind kind;
    Variant value;
    std::string text; // variable name or operator
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
};

namespace {

using Node = Expression::Node;

// Each parse method returns null only after an error has been recorded, either by itself or by a
// method it called. The text and the name set are held by view and reference, so both must outlive
// the parser.
class Parser {
public:
    Parser(std::string_view text, std::set<std::string>& names) : text_(text), names_(names) {}

    std::unique_ptr<Node> parseAll(std::string& error)
    {
        auto node = parseOr();
        skipBlanks();
        // parseOr stops at the first thing it can't use, so leftovers must be rejected here: "a b"
        // yields the node for a, then fails with "unexpected 'b'".
        if (node && pos_ != text_.size())
            fail("unexpected '" + std::string(text_.substr(pos_, 1)) + "'");
        if (!error_.empty()) {
            error = error_;
            return nullptr;
        }
        return node;
    }

    // The lowest precedence level, and the entry point for parentheses and call arguments. "a || b
    // && c == 1" groups as a || (b && (c == 1)). It leaves a following "," or ")" unread for the
    // caller.
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (left && accept("||"))
            left = binary("||", std::move(left), parseAnd());
        return left;
    }

    bool atEnd()
    {
        skipBlanks();
        return pos_ == text_.size();
    }
    // Consumes the token only on a match, though leading blanks are skipped either way. Near the
    // end of the text substr gives a shorter piece, which simply doesn't match.
    bool accept(std::string_view token)
    {
        skipBlanks();
        if (text_.substr(pos_, token.size()) != token)
            return false;
        pos_ += token.size();
        return true;
    }
    std::string name()
    {
        skipBlanks();
        std::size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_], pos_ == start))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }
    const std::string& error() const { return error_; }
    void fail(std::string message)
    {
        // The first error wins, as it is the closest to the cause; later ones tend to follow from
        // it.
        if (error_.empty())
            error_ = std::move(message);
    }

private:
    static bool isNameChar(char c, bool first)
    {
        bool letter = std::isalpha(static_cast<unsigned char>(c)) || c == '_';
        // Digits, "-" and "." may continue a name but not start one, so "item.count" and "a-1" are
        // each a single name, not an access or a subtraction.
        return first ? letter : letter || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    }

    void skipBlanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    std::unique_ptr<Node> binary(std::string op, std::unique_ptr<Node> left, std::unique_ptr<Node> right)
    {
        // A missing right operand drops the left one too, and the null result ends the caller's
        // loop.
        if (!right)
            return nullptr;
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Binary;
        node->text = std::move(op);
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseComparison();
        while (left && accept("&&"))
            left = binary("&&", std::move(left), parseComparison());
        return left;
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto left = parseUnary();
        while (left) {
            std::string op;
            // Two-character operators must come before their one-character prefixes. If "<" were
            // tried first, "a <= b" would lose its "<" and then fail on "=".
            for (std::string_view candidate : {"==", "!=", "<=", ">=", "<", ">"}) {
                if (accept(candidate)) {
                    op = candidate;
                    break;
                }
            }
            if (op.empty())
                break;
            // Chains group to the left: "3 > 2 > 1" becomes (3 > 2) > 1, not a range test.
            left = binary(op, std::move(left), parseUnary());
        }
        return left;
    }

    std::unique_ptr<Node> parseUnary()
    {
        skipBlanks();
        if (text_.substr(pos_, 1) == "!" && text_.substr(pos_, 2) != "!=") {
            ++pos_;
            // The operand is another unary, so "!!a" nests, and "!a == b" means (!a) == b.
            auto operand = parseUnary();
            if (!operand)
                return nullptr;
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->left = std::move(operand);
            return node;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> literal(Variant value)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Literal;
        node->value = std::move(value);
        return node;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        skipBlanks();
        if (pos_ == text_.size()) {
            fail("missing operand");
            return nullptr;
        }
        char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            auto inner = parseOr();
            if (inner && !accept(")")) {
                fail("missing ')'");
                return nullptr;
            }
            return inner;
        }
        if (c == '\'' || c == '"') {
            // There are no escapes: the string runs to the next quote of the same kind, so it can
            // contain the other kind.
            std::size_t end = text_.find(c, pos_ + 1);
            if (end == std::string_view::npos) {
                fail("unterminated string");
                return nullptr;
            }
            std::string value(text_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return literal(Variant(std::move(value)));
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            return parseNumber();
        std::string identifier = name();
        if (identifier.empty()) {
            fail("unexpected '" + std::string(1, c) + "'");
            return nullptr;
        }
        // The bare words true and false become boolean literals and stay out of the name set.
        if (identifier == "true" || identifier == "false")
            return literal(Variant(identifier == "true"));
        names_.insert(identifier);
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Variable;
        node->text = std::move(identifier);
        return node;
    }

    std::unique_ptr<Node> parseNumber()
    {
        std::size_t start = pos_;
        if (text_[pos_] == '-')
            ++pos_;
        while (pos_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
            ++pos_;
        std::string number(text_.substr(start, pos_ - start));
        std::int64_t whole = 0;
        // Whole numbers are tried first so that "7" stays an integer. "7.5" stops at the dot, and
        // a number too large for 64 bits is out of range; both go on to the double conversion.
        auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), whole);
        if (ec == std::errc() && ptr == number.data() + number.size())
            return literal(Variant(whole));
        double real = 0;
        auto [ptr2, ec2] = std::from_chars(number.data(), number.data() + number.size(), real);
        // The scan above takes any run of digits and dots, so the end pointer matters: "1.2.3"
        // converts only as far as "1.2" and is refused.
        if (ec2 != std::errc() || ptr2 != number.data() + number.size()) {
            fail("bad number '" + number + "'");
            return nullptr;
        }
        return literal(Variant(real));
    }

    std::string_view text_;
    std::set<std::string>& names_;
    std::size_t pos_ = 0;
    std::string error_;
};

bool isText(const Variant& value)
{
    return value.GetType() == Variant::Type::String;
}

// Strings compare as strings; numbers and booleans as numbers; a string against a number as a
// number when the string reads as one, else both as text.
int compare(const Variant& a, const Variant& b)
{
    double x = 0;
    double y = 0;
    // Two strings are compared as text even if both look numeric, so '10' sorts before '9', while
    // '10' against the number 9 is greater.
    bool numeric = !(isText(a) && isText(b)) && a.GetInto(x) && b.GetInto(y);
    if (numeric)
        return x < y ? -1 : (x > y ? 1 : 0);
    std::string s = a.Get<std::string>();
    std::string t = b.Get<std::string>();
    return s.compare(t) < 0 ? -1 : (s == t ? 0 : 1);
}

Variant evaluateNode(const Node& node, const DataModel& model)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.value;
    case Node::Kind::Variable:
        return model.get(node.text);
    case Node::Kind::Not:
        return Variant(!Expression::truthy(evaluateNode(*node.left, model)));
    case Node::Kind::Binary:
        break;
    }
    const std::string& op = node.text;
    Variant left = evaluateNode(*node.left, model);
    // The right side is evaluated only when the left doesn't settle the result. The result is a
    // boolean, not one of the operands.
    if (op == "&&")
        return Variant(Expression::truthy(left) && Expression::truthy(evaluateNode(*node.right, model)));
    if (op == "||")
        return Variant(Expression::truthy(left) || Expression::truthy(evaluateNode(*node.right, model)));
    int order = compare(left, evaluateNode(*node.right, model));
    if (op == "==")
        return Variant(order == 0);
    if (op == "!=")
        return Variant(order != 0);
    if (op == "<")
        return Variant(order < 0);
    if (op == "<=")
        return Variant(order <= 0);
    if (op == ">")
        return Variant(order > 0);
    // Only ">=" is left, as the parser builds no other binary operators.
    return Variant(order >= 0);
}

} // namespace

// Defined here because destroying the tree needs the complete Node type, which exists only in this
// source file.
Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::parse(std::string_view text, std::string& error)
{
    std::unique_ptr<Expression> expression(new Expression());
    Parser parser(text, expression->names_);
    expression->root_ = parser.parseAll(error);
    if (!expression->root_)
        return nullptr;
    return expression;
}

Variant Expression::evaluate(const DataModel& model) const
{
    return evaluateNode(*root_, model);
}

bool Expression::truthy(const Variant& value)
{
    switch (value.GetType()) {
    case Variant::Type::None:
        return false;
    case Variant::Type::String:
        // Any non-empty string counts as true, including '0' and 'false' in quotes, unlike the
        // bare word false.
        return !value.Get<std::string>().empty();
    default:
        return value.Get<bool>(false);
    }
}

std::unique_ptr<EventCall> EventCall::parse(std::string_view text, std::string& error)
{
    auto call = std::make_unique<EventCall>();
    std::set<std::string> names;
    Parser parser(text, names);
    call->name_ = parser.name();
    if (call->name_.empty()) {
        error = "missing callback name";
        return nullptr;
    }
    // Parentheses are optional: "save" and "save()" both give a call without arguments.
    if (parser.accept("(") && !parser.accept(")")) {
        do {
            std::unique_ptr<Expression> argument(new Expression());
            argument->root_ = parser.parseOr();
            // The parser has already recorded the error, so leaving the loop is enough; the checks
            // below then skip ahead to returning it. "save(1,)" ends this way, with "unexpected
            // ')'".
            if (!argument->root_)
                break;
            call->arguments_.push_back(std::move(argument));
        } while (parser.accept(","));
        if (parser.error().empty() && !parser.accept(")"))
            parser.fail("missing ')'");
    }
    if (parser.error().empty() && !parser.atEnd())
        parser.fail("unexpected text after the call");
    if (!parser.error().empty()) {
        error = parser.error();
        return nullptr;
    }
    return call;
}

// Values come back in the order the arguments were written, read from the model at the time of
// this call.
VariantList EventCall::arguments(const DataModel& model) const
{
    VariantList values;
    for (const auto& argument : arguments_)
        values.push_back(argument->evaluate(model));
    return values;
}

} // namespace dom
