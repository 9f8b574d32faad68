#pragma once

#include "dom/Context.h"
#include "dom/DirectoryFileInterface.h"
#include "dom/DocumentSync.h"
#include "dom/Log.h"
#include "support/dom/RecordingRenderer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// A context over Tests/dom/fixtures with a recording renderer and a captured log.
class DomFixture : public ::testing::Test {
protected:
    DomFixture()
        : files(std::string(FRETQUILL_SOURCE_DIR) + "/Tests/dom/fixtures"),
          log([this](dom::Log::Type type, const std::string& text) {
              logged.push_back({type, text});
          }),
          context("main", files, renderer, log)
    {
    }

    // A message from the page, after the page itself did what the user asked (checked a box,
    // scrolled), as the browser does before bridge.js reports it.
    bool send(const nlohmann::json& message)
    {
        renderer.page().userInput(message);
        return context.handlePageMessage(message.dump());
    }

    // Renders and checks that the page mirror matches the C++ tree of every document.
    void renderAndCompare()
    {
        context.Render();
        ASSERT_EQ(renderer.page().skippedOps(), 0);
        for (int i = 0; i < context.GetNumDocuments(); ++i) {
            dom::ElementDocument* document = context.GetDocument(i);
            const auto* mirrored = renderer.page().node(document->uid());
            ASSERT_NE(mirrored, nullptr);
            EXPECT_EQ(renderer.page().describe(mirrored), describe(*document));
        }
    }

    static nlohmann::json describe(dom::Element& element)
    {
        return dom::DocumentSync::describe(element, false);
    }

    bool loggedContaining(const std::string& part) const
    {
        for (const auto& entry : logged)
            if (entry.second.find(part) != std::string::npos)
                return true;
        return false;
    }

    dom::DirectoryFileInterface files;
    dom::RecordingRenderer renderer;
    std::vector<std::pair<dom::Log::Type, std::string>> logged;
    dom::Log log;
    dom::Context context;
};
