/*
 * Checks the text helpers that markup passes through: escaping, turning dp lengths into px, and
 * resolving links to asset URLs. They depend only on the strings passed in, so no context is
 * needed, and the last two are run over tables of inputs and expected results.
 */
#include "dom/Markup.h"

#include "dom/MarkupBuilder.h"

#include <gtest/gtest.h>

TEST(Markup, EscapingReplacesOnlyTheThreeMarkupCharacters)
{
    EXPECT_EQ(dom::escapeMarkup("C♯ & <b> \"q\" 'a'"), "C♯ &amp; &lt;b&gt; \"q\" 'a'");
    // Escaping does not recognise text that is already escaped, so it has to be applied exactly
    // once.
    EXPECT_EQ(dom::escapeMarkup("&amp;"), "&amp;amp;");
    EXPECT_EQ(dom::escapeMarkup(""), "");
}

TEST(Markup, DpLengthsBecomePx)
{
    // The unit changes only where dp directly follows a number and ends the word. So ".5dp" and
    // "-1.5dp" are converted, while "dpi", "3dpx" and the "#a1dp" colour stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"width: 84dp", "width: 84px"},
        {"margin-left: 72dp; width: 64dp", "margin-left: 72px; width: 64px"},
        {"width: 1512dp;margin-left: 72dp", "width: 1512px;margin-left: 72px"},
        {"padding: .5dp -1.5dp", "padding: .5px -1.5px"},
        {"width: 12px", "width: 12px"},
        {"font-family: dpi; color: #a1dp", "font-family: dpi; color: #a1dp"},
        {"width: 3dpx", "width: 3dpx"},
        {"grid-template-columns: repeat(13, 40dp)", "grid-template-columns: repeat(13, 40px)"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(dom::dpToPx(in), out) << in;
}

TEST(Markup, LinksResolveAgainstTheDocumentAndStayInsideTheAssets)
{
    // Each row holds the document path, the link and the expected URL, where an empty URL means
    // refused. Relative links start at the document's folder, so from ui/ one ".." reaches the
    // asset root and a second one climbs out of it. A leading slash starts at the root.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ui/start.rml", "start.rcss", "fretquill://app/ui/start.rcss"},
        {"ui/start.rml", "./common/base.rcss", "fretquill://app/ui/common/base.rcss"},
        {"ui/start.rml", "../images/logo.png", "fretquill://app/images/logo.png"},
        {"ui/start.rml", "/ui/fonts/a.ttf", "fretquill://app/ui/fonts/a.ttf"},
        {"", "ui/fonts/Inter-700.ttf", "fretquill://app/ui/fonts/Inter-700.ttf"},
        {"ui/start.rml", "fretquill://app/ui/x.rcss", "fretquill://app/ui/x.rcss"},
        {"ui/start.rml", "../../etc/passwd", ""},
        {"ui/start.rml", "fretquill://app/../x", ""},
        {"ui/start.rml", "https://example.com/a.css", ""},
        {"ui/start.rml", "//example.com/a.css", ""},
        {"ui/start.rml", "file:///etc/passwd", ""},
        {"ui/start.rml", "", ""},
    };
    for (const auto& [document, link, url] : cases)
        EXPECT_EQ(dom::MarkupBuilder::resolveUrl(document, link), url) << document << " + " << link;
}
