#include "app/StateHook.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(PaintedReport, KeepsTheBoxesTextsAndFocusOfAnObject)
{
    const json noFocus = {{"id", ""}, {"document", ""}};
    const struct {
        const char* text;
        json read;
    } cases[] = {
        {R"({"elements": {"start": [1, 2, 30, 40]}, "texts": {"start": "Start"}, "extra": 1})",
         {{"elements", {{"start", {1, 2, 30, 40}}}},
          {"texts", {{"start", "Start"}}},
          {"focus", noFocus},
          {"sincePaintMs", 0.0}}},
        {"{}",
         {{"elements", json::object()},
          {"texts", json::object()},
          {"focus", noFocus},
          {"sincePaintMs", 0.0}}},
        {R"({"focus": {"id": "start", "document": "ui/start.rml"}})",
         {{"elements", json::object()},
          {"texts", json::object()},
          {"focus", {{"id", "start"}, {"document", "ui/start.rml"}}},
          {"sincePaintMs", 0.0}}},
        // The documents the reading found shown, which the state file trusts over an older report.
        {R"({"shown": ["ui/start.rml", "ui/about.rml"]})",
         {{"elements", json::object()},
          {"texts", json::object()},
          {"focus", noFocus},
          {"shown", {"ui/start.rml", "ui/about.rml"}},
          {"sincePaintMs", 0.0}}},
        // How long the hook read the page after the paint; nonsense reads as no time.
        {R"({"sincePaintMs": 12.5})",
         {{"elements", json::object()},
          {"texts", json::object()},
          {"focus", noFocus},
          {"sincePaintMs", 12.5}}},
        {R"({"sincePaintMs": -3})",
         {{"elements", json::object()},
          {"texts", json::object()},
          {"focus", noFocus},
          {"sincePaintMs", 0.0}}},
        {R"({"sincePaintMs": "5"})",
         {{"elements", json::object()},
          {"texts", json::object()},
          {"focus", noFocus},
          {"sincePaintMs", 0.0}}},
    };
    for (const auto& c : cases) {
        const auto read = app::readPaintedReport(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(*read, c.read) << c.text;
    }
}

// A text cut inside a surrogate pair reaches us as a lone "\ud83d", which is no valid JSON.
TEST(PaintedReport, DropsAnythingElse)
{
    for (const char* text :
         {"", "{", "null", "[]", "\"{}\"", "42", "{} {}", R"({"elements": 1})", R"({"texts": ["Start"]})",
          R"({"texts": {"title": "\ud83d"}})", "undefined", R"({"focus": "start"})",
          R"({"focus": {"id": "start"}})", R"({"focus": {"id": 3, "document": "ui/start.rml"}})",
          R"({"shown": "ui/start.rml"})", R"({"shown": ["ui/start.rml", 3]})"})
        EXPECT_FALSE(app::readPaintedReport(text)) << text;
}

} // namespace
