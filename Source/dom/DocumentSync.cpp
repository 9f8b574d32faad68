/*
 * Turns the changes gathered in a Context into one JSON batch of ops for the page. New documents
 * go out as whole trees through describe, which also marks their elements as sent and clears the
 * changes the tree already covers. Elements the page already has are updated from the dirty list,
 * first their children and then their other properties. Building a batch consumes the pending
 * state, so a batch that is built but not delivered is not produced again unless the context is
 * resynced.
 */
#include "dom/DocumentSync.h"

#include "dom/BatchOps.h"
#include "dom/Binding.h"
#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/Markup.h"
#include "dom/MarkupBuilder.h"

#include <optional>

namespace dom {
namespace {

bool startsWith(const std::string& text, std::string_view prefix)
{
    // A text shorter than the prefix compares unequal, so it needs no length check.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The attribute as the page gets it, or nothing when it must not reach the page.
std::optional<std::string> pageAttribute(const Element& element, const std::string& name,
                                         const std::string& value)
{
    // Class and style are left out here because describe and the batch write them from their own
    // stores. The data-fq- prefix is reserved for the flags set below, so markup cannot set them
    // itself.
    if (Binding::isBindingAttribute(name) || startsWith(name, "on") || startsWith(name, "data-fq-") ||
        name == "class" || name == "style" || name == "checked" || name == "selected")
        return std::nullopt;
    if (name == "src" || name == "href") {
        const ElementDocument* document = element.GetOwnerDocument();
        // Relative addresses are resolved against the document's source path; one that resolves to
        // nothing is withheld.
        std::string url = MarkupBuilder::resolveUrl(document ? document->GetSourceURL() : "", value);
        if (url.empty())
            return std::nullopt;
        return url;
    }
    return value;
}

std::string styleText(const std::vector<std::pair<std::string, std::string>>& style)
{
    std::string text;
    // The pairs width 10dp and color red become "width: 10px; color: red".
    for (const auto& [name, value] : style)
        text += (text.empty() ? "" : "; ") + name + ": " + dpToPx(value);
    return text;
}

} // namespace

// Describes an element and its subtree, parents before children. With consume set, the caller must
// put the result into the batch, because the changes it covers are forgotten.
nlohmann::json DocumentSync::describe(Element& element, bool consume)
{
    nlohmann::json node;
    node["n"] = element.uid_;
    if (consume) {
        element.sent_ = true;
        // The scroll mark survives, so the offset still goes out as an op of its own after the
        // tree exists.
        element.dirty_ &= Element::DirtyScroll;
        element.changedAttributes_.clear();
    }
    if (element.IsTextNode()) {
        node["text"] = element.text_;
        return node;
    }
    node["tag"] = element.tag_;
    nlohmann::json attributes = nlohmann::json::object();
    for (const auto& [name, value] : element.attributes_)
        if (auto pageValue = pageAttribute(element, name, value))
            attributes[name] = *pageValue;
    if (!element.classes_.empty())
        attributes["class"] = element.GetClassNames();
    if (!element.style_.empty())
        attributes["style"] = styleText(element.style_);
    if (element.hiddenByIf_)
        attributes["data-fq-hidden"] = "";
    if (element.hiddenByVisible_)
        attributes["data-fq-invisible"] = "";
    if (element.wantsWheel_)
        attributes["data-fq-wheel"] = "";
    // Lets script focus the document root without adding it to the tab order; a tabindex from the
    // markup wins.
    if (element.document_ == &element && !element.attributes_.count("tabindex"))
        attributes["tabindex"] = "-1";
    node["attrs"] = std::move(attributes);
    element.describeState(node);
    nlohmann::json kids = nlohmann::json::array();
    for (const auto& child : element.children_)
        kids.push_back(describe(*child, consume));
    node["kids"] = std::move(kids);
    return node;
}

// Op order matters: the page must know an element before another op names it. Returns null when
// there is nothing to send.
nlohmann::json DocumentSync::buildBatch(Context& context)
{
    nlohmann::json ops = nlohmann::json::array();
    if (context.resetPending_) {
        context.resetPending_ = false;
        ops.push_back({{"op", batchOpName(BatchOp::Reset)}});
        // A reset page has no fonts and no documents, so every font is sent again, pending closes
        // are pointless and each document is created anew below.
        context.fontsSent_ = 0;
        context.closedOnPage_.clear();
        context.documentsChanged_ = true;
        context.focusChanged_ = context.focus_ != 0;
        for (const auto& document : context.documents_)
            document->sentToPage_ = false;
        // Offsets are marked again because the rebuilt elements start unscrolled.
        for (const auto& [uid, element] : context.elements_)
            if (element->scrollLeft_ != 0 || element->scrollTop_ != 0)
                element->markDirty(Element::DirtyScroll);
    }
    for (std::uint32_t uid : context.closedOnPage_)
        ops.push_back({{"op", batchOpName(BatchOp::Close)}, {"doc", uid}});
    context.closedOnPage_.clear();
    // fontsSent_ counts the faces already sent: with 3 registered and 2 sent, only the third goes
    // out.
    for (; context.fontsSent_ < context.fonts_.size(); ++context.fontsSent_) {
        const auto& font = context.fonts_[context.fontsSent_];
        ops.push_back({{"op", batchOpName(BatchOp::Font)},
                       {"family", font.family},
                       {"url", font.url},
                       {"weight", font.weight},
                       {"style", font.style},
                       {"fallback", font.fallback}});
    }
    for (const auto& document : context.documents_) {
        if (document->sentToPage_)
            continue;
        document->sentToPage_ = true;
        ops.push_back({{"op", batchOpName(BatchOp::Create)},
                       {"doc", document->uid()},
                       {"src", document->GetSourceURL()},
                       {"title", document->GetTitle()},
                       {"sheets", document->styleSheets()},
                       {"styles", document->inlineStyles()},
                       {"root", describe(*document, true)}});
    }

    // Takes the list over and then clears it, since a moved-from vector has no guaranteed content.
    std::vector<std::uint32_t> dirty = std::move(context.dirtyElements_);
    context.dirtyElements_.clear();
    // Yields null for an element that is gone, not yet on the page, or already covered by a
    // description. A uid listed twice is handled once, as its flags are zero the second time.
    auto pending = [&](std::uint32_t uid) -> Element* {
        Element* element = context.elementByUid(uid);
        return element && element->sent_ && element->dirty_ ? element : nullptr;
    };
    // Structure first, so that later ops can name the new elements.
    for (std::uint32_t uid : dirty) {
        Element* element = pending(uid);
        if (!element || !(element->dirty_ & Element::DirtyChildren))
            continue;
        // Cleared before the remaining flags are handled, so the second pass sees only what the
        // new child list does not cover.
        element->dirty_ &= ~Element::DirtyChildren;
        nlohmann::json kids = nlohmann::json::array();
        for (const auto& child : element->children_)
            kids.push_back(describe(*child, true));
        ops.push_back({{"op", batchOpName(BatchOp::Children)}, {"n", uid}, {"kids", std::move(kids)}});
    }
    // Scroll ops wait until content, styles and shown documents are in place, because a browser
    // limits an offset to the content present.
    std::vector<nlohmann::json> late;
    for (std::uint32_t uid : dirty) {
        Element* element = pending(uid);
        if (!element)
            continue;
        unsigned flags = element->dirty_;
        element->dirty_ = 0;
        if (flags & Element::DirtyClasses)
            ops.push_back(
                {{"op", batchOpName(BatchOp::Class)}, {"n", uid}, {"value", element->GetClassNames()}});
        if (flags & Element::DirtyAttributes) {
            for (const auto& name : element->changedAttributes_) {
                auto it = element->attributes_.find(name);
                std::optional<std::string> value;
                // Tests the name alone by passing an empty value. src and href are exempt because
                // they can be refused for their value, and the page must then hear of it.
                bool filtered =
                    !pageAttribute(*element, name, "").has_value() && name != "src" && name != "href";
                if (filtered)
                    continue;
                if (it != element->attributes_.end())
                    value = pageAttribute(*element, name, it->second);
                // A removed attribute, or an address that no longer resolves, is sent as null.
                ops.push_back({{"op", batchOpName(BatchOp::Attr)},
                               {"n", uid},
                               {"name", name},
                               {"value", value ? nlohmann::json(*value) : nlohmann::json(nullptr)}});
            }
            element->changedAttributes_.clear();
        }
        if (flags & Element::DirtyFlags) {
            // One mark covers all three flags, so each is sent with its current state: an empty
            // string for on, null for off.
            auto flag = [&](const char* name, bool on) {
                ops.push_back({{"op", batchOpName(BatchOp::Attr)},
                               {"n", uid},
                               {"name", name},
                               {"value", on ? nlohmann::json("") : nlohmann::json(nullptr)}});
            };
            flag("data-fq-hidden", element->hiddenByIf_);
            flag("data-fq-invisible", element->hiddenByVisible_);
            flag("data-fq-wheel", element->wantsWheel_);
        }
        if (flags & Element::DirtyStyle)
            ops.push_back(
                {{"op", batchOpName(BatchOp::Style)}, {"n", uid}, {"value", styleText(element->style_)}});
        if (flags & Element::DirtyText)
            ops.push_back({{"op", batchOpName(BatchOp::Text)}, {"n", uid}, {"value", element->text_}});
        if (flags & Element::DirtyState) {
            nlohmann::json op = {{"op", batchOpName(BatchOp::State)}, {"n", uid}};
            element->describeState(op);
            ops.push_back(std::move(op));
        }
        if (flags & Element::DirtyScroll)
            late.push_back({{"op", batchOpName(BatchOp::Scroll)},
                            {"n", uid},
                            {"left", element->scrollLeft_},
                            {"top", element->scrollTop_}});
    }

    if (context.documentsChanged_) {
        context.documentsChanged_ = false;
        nlohmann::json shown = nlohmann::json::array();
        nlohmann::json inert = nlohmann::json::array();
        // Keeps the bottom-first order; documents under a shown modal one are listed as shown and
        // also as inert.
        for (std::uint32_t uid : context.shownOrder_) {
            shown.push_back(uid);
            if (!context.acceptsInput(static_cast<ElementDocument*>(context.elementByUid(uid))))
                inert.push_back(uid);
        }
        ops.push_back({{"op", batchOpName(BatchOp::Documents)},
                       {"shown", std::move(shown)},
                       {"inert", std::move(inert)}});
    }
    for (auto& op : late)
        ops.push_back(std::move(op));
    // Focus comes last, when its element exists and its document has been shown; an element that
    // is not on the page gets no op.
    if (context.focusChanged_) {
        context.focusChanged_ = false;
        Element* focused = context.elementByUid(context.focus_);
        if (focused && focused->sent_)
            ops.push_back({{"op", batchOpName(BatchOp::Focus)}, {"n", context.focus_}});
    }
    // Returns before the number is taken, so an empty pass leaves no gap in the sequence.
    if (ops.empty())
        return nullptr;
    return {{"seq", context.nextBatch_++}, {"ops", std::move(ops)}};
}

} // namespace dom
