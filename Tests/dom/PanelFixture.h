/*
 * Gives each test a loaded, shown and once rendered panel.rml whose data model is bound to the
 * fields below. A test can set or read a field and compare it with the elements from byId or with
 * the mirrored page from onPage.
 */
#pragma once

#include "DomFixture.h"
#include "dom/ElementFormControlInput.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Event.h"

// The panel fixture document with its data model bound to plain fields.
class PanelFixture : public DomFixture {
protected:
    void SetUp() override
    {
        auto model = context.CreateDataModel("panel");
        ASSERT_TRUE(model);
        // All names are bound before LoadDocument, so the document finds them when it is loaded.
        model.Bind("title", &title);
        model.Bind("count", &count);
        model.Bind("phase", &phase);
        model.Bind("play_note", &playNote);
        model.Bind("mode", &mode);
        model.Bind("root", &root);
        model.Bind("paused", &paused);
        model.Bind("hint", &hint);
        model.Bind("width", &width);
        model.BindEventCallback(
            "start", [this](dom::DataModelHandle, dom::Event&, const dom::VariantList&) { ++starts; });
        // Keeps the arguments and target of the latest call; an earlier call's values are
        // overwritten.
        model.BindEventCallback(
            "set_labels", [this](dom::DataModelHandle, dom::Event& event, const dom::VariantList& arguments) {
                labelArguments = arguments;
                labelTarget = event.GetTargetElement();
            });
        handle = model.GetModelHandle();
        document = context.LoadDocument("panel.rml");
        ASSERT_NE(document, nullptr);
        document->Show();
        renderAndCompare();
    }

    dom::Element* byId(const std::string& id) { return document->GetElementById(id); }
    // Looks in the mirror of the page, so it shows the state of the last render, while byId reads
    // the live document.
    const dom::PageMirror::Node* onPage(const std::string& id)
    {
        return renderer.page().find("panel.rml", id);
    }

    std::string title = "Hello";
    std::int32_t count = 3;
    std::string phase = "setup";
    bool playNote = false;
    std::string mode = "ear";
    std::int32_t root = 2;
    bool paused = false;
    std::string hint = "Play this note";
    std::string width = "40dp";
    int starts = 0;
    dom::VariantList labelArguments;
    dom::Element* labelTarget = nullptr;
    dom::DataModelHandle handle;
    dom::ElementDocument* document = nullptr;
};
