#pragma once

#include <memory>
#include <string>

namespace dom {

class Context;
class Element;
class ElementDocument;

// Builds elements from well-formed XML markup: whole documents (<rml><head>...</head><body>
// ...</body></rml>) and inner-markup fragments. Binding attributes are compiled here, once.
class MarkupBuilder {
public:
    // Null after logging when the text does not parse or has no <body>.
    static std::unique_ptr<ElementDocument> buildDocument(Context& context, const std::string& path,
                                                          const std::string& text);
    // Replaces nothing: appends the fragment's nodes to parent. False (nothing appended) when the
    // fragment is not well-formed.
    static bool appendFragment(Element& parent, const std::string& rml, std::string& error);
    static std::unique_ptr<Element> createElement(Context& context, ElementDocument* document,
                                                  const std::string& tag);
    static std::unique_ptr<Element> createText(Context& context, ElementDocument* document,
                                               const std::string& text);
    // An app URL (fretquill://app/<path>) for a link written in the document at documentPath,
    // or "" when it points outside the assets (another scheme, or above the asset root).
    static std::string resolveUrl(const std::string& documentPath, const std::string& link);

private:
    class Builder;
};

} // namespace dom
