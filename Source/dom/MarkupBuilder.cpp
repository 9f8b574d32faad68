/*
 * Builds the element tree from markup parsed by tinyxml2, either a whole document or a fragment
 * added to an existing element. Both paths go through Builder, which walks the XML recursively: it
 * creates an element, applies its attributes and bindings, inserts it, fills in its children and
 * then sets its form state. XML that does not parse stops the build before an element is made or
 * changed; a bad binding or style sheet link is logged and the rest goes on. Style sheet links are
 * normalised to app URLs and collected on the document.
 */
#include "dom/MarkupBuilder.h"

#include "dom/Binding.h"
#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/ElementFormControlInput.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Log.h"
#include "dom/Markup.h"

#include <tinyxml2.h>
#include <vector>

namespace dom {
namespace {

constexpr std::string_view kAppUrl = "fretquill://app/";

bool isBlank(const char* text)
{
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// Splits at ';' and at the first ':' of each piece, so "width: 10dp;" sets width to "10dp". Pieces
// without a colon, a name or a value are skipped.
void parseStyle(Element& element, const std::string& style)
{
    std::size_t pos = 0;
    while (pos < style.size()) {
        std::size_t end = style.find(';', pos);
        if (end == std::string::npos)
            end = style.size();
        std::string declaration = style.substr(pos, end - pos);
        std::size_t colon = declaration.find(':');
        auto trim = [](std::string text) {
            std::size_t first = text.find_first_not_of(" \t\r\n");
            std::size_t last = text.find_last_not_of(" \t\r\n");
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        if (colon != std::string::npos) {
            std::string name = trim(declaration.substr(0, colon));
            std::string value = trim(declaration.substr(colon + 1));
            if (!name.empty() && !value.empty())
                element.SetProperty(name, value);
        }
        pos = end + 1;
    }
}

} // namespace

// where_ is held by reference and names the source in log messages, so the string passed in must
// outlive the builder. document_ may be null for a fragment whose parent has no document.
class MarkupBuilder::Builder {
public:
    Builder(Context& context, ElementDocument* document, const std::string& where)
        : context_(context), document_(document), where_(where)
    {
    }

    void attributes(Element& element, const tinyxml2::XMLElement& source)
    {
        for (const auto* attribute = source.FirstAttribute(); attribute; attribute = attribute->Next()) {
            std::string name = attribute->Name();
            std::string value = attribute->Value();
            if (name == "class")
                element.SetClassNames(value);
            else if (name == "style")
                parseStyle(element, value);
            else
                element.SetAttribute(name, value);
            // data-model is kept as a plain attribute; no binding is made for it.
            if (!Binding::isBindingAttribute(name) || name == "data-model")
                continue;
            std::string error;
            auto binding = Binding::fromAttribute(element, name, value, error);
            if (binding)
                addBinding(element, std::move(binding));
            else
                context_.log().Message(Log::LT_ERROR, "%s: bad binding %s=\"%s\": %s", where_.c_str(),
                                       name.c_str(), value.c_str(), error.c_str());
        }
    }

    void children(Element& parent, const tinyxml2::XMLNode& source)
    {
        for (const auto* node = source.FirstChild(); node; node = node->NextSibling()) {
            if (const auto* element = node->ToElement()) {
                auto child = MarkupBuilder::createElement(context_, document_, element->Name());
                attributes(*child, *element);
                // insertChild takes ownership, so the work goes on through the pointer it returns.
                // finish comes after children because a select needs its options first.
                Element* added = parent.insertChild(std::move(child), -1);
                children(*added, *element);
                finish(*added);
            } else if (const auto* text = node->ToText()) {
                if (isBlank(text->Value()))
                    continue;
                auto child = MarkupBuilder::createText(context_, document_, text->Value());
                std::string error;
                // Null with an empty error means plain text without a binding; null with an error
                // is logged. The text element is inserted in each case.
                auto binding = Binding::fromText(text->Value(), error);
                if (binding)
                    addBinding(*child, std::move(binding));
                else if (!error.empty())
                    context_.log().Message(Log::LT_ERROR, "%s: bad text binding \"%s\": %s", where_.c_str(),
                                           text->Value(), error.c_str());
                parent.insertChild(std::move(child), -1);
            }
        }
    }

private:
    void addBinding(Element& element, std::unique_ptr<Binding> binding)
    {
        element.bindings_.push_back(std::move(binding));
        if (document_)
            document_->freshBindings_ = true;
    }

    // Form state taken from the markup once the element's children exist.
    void finish(Element& element)
    {
        if (auto* select = dynamic_cast<ElementFormControlSelect*>(&element)) {
            // The first option marked selected wins, even if disabled; without one, the first
            // option not disabled is taken. With a disabled option followed by two plain ones,
            // chosen is 1. It stays -1 when neither search finds an option.
            int chosen = -1;
            for (int i = 0; i < select->GetNumOptions(); ++i)
                if (chosen < 0 && select->GetOption(i)->HasAttribute("selected"))
                    chosen = i;
            for (int i = 0; chosen < 0 && i < select->GetNumOptions(); ++i)
                if (!select->GetOption(i)->HasAttribute("disabled"))
                    chosen = i;
            select->selection_ = chosen;
        } else if (auto* input = dynamic_cast<ElementFormControlInput*>(&element)) {
            input->checked_ = input->HasAttribute("checked");
            input->value_ = input->GetAttribute("value", "");
        }
    }

    Context& context_;
    ElementDocument* document_;
    const std::string& where_;
};

namespace {

std::string describeError(const tinyxml2::XMLDocument& xml)
{
    const char* text = xml.ErrorStr();
    return std::string(text ? text : "parse error") + " (line " + std::to_string(xml.ErrorLineNum()) + ")";
}

} // namespace

std::unique_ptr<Element> MarkupBuilder::createElement(Context& context, ElementDocument* document,
                                                      const std::string& tag)
{
    if (tag == "select")
        return std::unique_ptr<Element>(new ElementFormControlSelect(&context, document, tag));
    if (tag == "input")
        return std::unique_ptr<Element>(new ElementFormControlInput(&context, document, tag));
    return std::unique_ptr<Element>(new Element(&context, document, tag));
}

std::unique_ptr<Element> MarkupBuilder::createText(Context& context, ElementDocument* document,
                                                   const std::string& text)
{
    // An XML element name cannot start with '#', so this tag never clashes with one from markup.
    std::unique_ptr<Element> node(new Element(&context, document, "#text"));
    node->text_ = text;
    return node;
}

std::unique_ptr<ElementDocument> MarkupBuilder::buildDocument(Context& context, const std::string& path,
                                                              const std::string& text)
{
    tinyxml2::XMLDocument xml;
    if (xml.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        context.log().Message(Log::LT_ERROR, "Could not parse document '%s': %s", path.c_str(),
                              describeError(xml).c_str());
        return nullptr;
    }
    const tinyxml2::XMLElement* root = xml.RootElement();
    const tinyxml2::XMLElement* body = root && std::string(root->Name()) == "body" ? root : nullptr;
    const tinyxml2::XMLElement* head = root ? root->FirstChildElement("head") : nullptr;
    if (!body && root)
        body = root->FirstChildElement("body");
    if (!body) {
        context.log().Message(Log::LT_ERROR, "Document '%s' has no body", path.c_str());
        return nullptr;
    }
    std::unique_ptr<ElementDocument> document(new ElementDocument(&context, path));
    for (const auto* item = head ? head->FirstChildElement() : nullptr; item;
         item = item->NextSiblingElement()) {
        std::string tag = item->Name();
        // GetText is null when an element does not begin with text, so empty title and style
        // elements are passed over.
        if (tag == "title" && item->GetText()) {
            document->title_ = item->GetText();
        } else if (tag == "link" && item->Attribute("href")) {
            // Links are resolved against this document's own path; an empty result means that the
            // link was refused, and the document is built without it.
            std::string url = resolveUrl(path, item->Attribute("href"));
            if (url.empty())
                context.log().Message(Log::LT_WARNING, "%s: style sheet '%s' is outside the assets; ignored",
                                      path.c_str(), item->Attribute("href"));
            else
                document->styleSheets_.push_back(url);
        } else if (tag == "style" && item->GetText()) {
            // Style elements have dp turned into px here; style attributes reach SetProperty
            // unchanged.
            document->inlineStyles_.push_back(dpToPx(item->GetText()));
        }
    }
    Builder builder(context, document.get(), path);
    // The document stands for the body element: it takes the body's attributes, and the body's
    // children go directly under it.
    builder.attributes(*document, *body);
    builder.children(*document, *body);
    return document;
}

bool MarkupBuilder::appendFragment(Element& parent, const std::string& rml, std::string& error)
{
    tinyxml2::XMLDocument xml;
    // XML allows one root only, while a fragment may hold several siblings or bare text. The
    // wrapper adds no line break, so line numbers in errors match rml.
    std::string wrapped = "<fragment>" + rml + "</fragment>";
    if (xml.Parse(wrapped.data(), wrapped.size()) != tinyxml2::XML_SUCCESS) {
        error = describeError(xml);
        return false;
    }
    Context& context = *parent.GetContext();
    std::string where =
        parent.GetOwnerDocument() ? parent.GetOwnerDocument()->GetSourceURL() : std::string("markup");
    Builder builder(context, parent.GetOwnerDocument(), where);
    builder.children(parent, *xml.RootElement());
    return true;
}

// Returns the app URL for a link, or an empty string when it is refused. From "ui/main.rml",
// "../css/a.css" is joined to "ui/../css/a.css" and reduced to "css/a.css" behind the prefix.
std::string MarkupBuilder::resolveUrl(const std::string& documentPath, const std::string& link)
{
    // Must come before the ':' test, which would refuse the prefix. The rest is resolved from the
    // root.
    if (link.compare(0, kAppUrl.size(), kAppUrl) == 0)
        return resolveUrl("", link.substr(kAppUrl.size()));
    // A ':' marks another scheme and a leading "//" another host. The empty test also makes
    // link[0] valid below.
    if (link.empty() || link.find(':') != std::string::npos || link.compare(0, 2, "//") == 0)
        return "";
    std::vector<std::string> parts;
    std::string combined =
        link[0] == '/' ? link.substr(1) : documentPath.substr(0, documentPath.rfind('/') + 1) + link;
    if (documentPath.find('/') == std::string::npos && link[0] != '/')
        combined = link;
    std::size_t pos = 0;
    while (pos <= combined.size()) {
        std::size_t end = combined.find('/', pos);
        if (end == std::string::npos)
            end = combined.size();
        std::string part = combined.substr(pos, end - pos);
        // Going up with nothing left to drop would leave the root, so the whole link is refused
        // rather than clamped. Empty parts and "." vanish, so "a//./b" gives "a/b".
        if (part == "..") {
            if (parts.empty())
                return "";
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    if (parts.empty())
        return "";
    std::string url(kAppUrl);
    for (std::size_t i = 0; i < parts.size(); ++i)
        url += (i ? "/" : "") + parts[i];
    return url;
}

} // namespace dom
