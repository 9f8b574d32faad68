#pragma once

#include "dom/Element.h"

#include <string>
#include <vector>

namespace dom {

class DataModel;

enum class ModalFlag {
    None,  // shown without blocking the documents below
    Modal, // only this document receives input while it is shown
    Keep,  // keeps whatever modal state the document had
};

enum class FocusFlag {
    None,     // focus is left where it is
    Document, // the document itself takes the focus
    Keep,     // the element that last had focus in this document takes it again
    Auto,     // the first element with the "autofocus" attribute, else the document
};

// A loaded document: the <body> of an RML file, with the style sheets of its <head>. Created
// hidden by Context::LoadDocument; owned by the context until it is closed.
class ElementDocument : public Element {
public:
    ~ElementDocument() override;

    // The path the document was loaded from ("ui/start.rml").
    const std::string& GetSourceURL() const { return sourceUrl_; }
    const std::string& GetTitle() const { return title_; }

    // Showing brings the document to the front.
    void Show(ModalFlag modal = ModalFlag::None, FocusFlag focus = FocusFlag::Auto);
    void Hide();
    // Unloads the document through its context; the pointer is invalid afterwards.
    void Close();
    bool IsShown() const { return shown_; }
    bool IsModal() const { return modal_; }

    // Absolute URLs (fretquill://app/...) of the style sheets linked in the head, in order.
    const std::vector<std::string>& styleSheets() const { return styleSheets_; }
    // Inline <style> blocks of the head, with dp lengths already turned into px.
    const std::vector<std::string>& inlineStyles() const { return inlineStyles_; }
    // The data model named by the body's data-model attribute, if it existed at load.
    DataModel* dataModel() const { return model_; }

private:
    friend class Context;
    friend class Element;
    friend class DocumentSync;
    friend class MarkupBuilder;
    friend class PageEvents;
    ElementDocument(Context* context, std::string sourceUrl);

    std::string sourceUrl_;
    std::string title_;
    std::vector<std::string> styleSheets_;
    std::vector<std::string> inlineStyles_;
    DataModel* model_ = nullptr;
    std::uint32_t lastFocus_ = 0;
    bool shown_ = false;
    bool modal_ = false;
    bool sentToPage_ = false;
    bool freshBindings_ = false;
};

} // namespace dom
