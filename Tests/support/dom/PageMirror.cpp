/*
 * Replays batches of page operations on a node tree in memory and answers queries about the
 * result. apply hands each operation to applyOp, which handles fonts and whole documents itself
 * and passes the rest to applyToElement. nodes_ owns the nodes by uid, while parent and children
 * are plain pointers to them. A document finds its root through its own uid, so the root node must
 * carry the same one. userInput changes the same nodes without a batch.
 */
#include "support/dom/PageMirror.h"

#include <algorithm>
#include <optional>
#include <sstream>

namespace dom {
namespace {

using json = nlohmann::json;

// Gives 0 for a field that is missing, negative or no number, so the lookup that follows finds
// nothing as long as no node has uid 0.
std::uint32_t uidOf(const json& op, const char* field)
{
    auto it = op.find(field);
    return it != op.end() && it->is_number_unsigned() ? it->get<std::uint32_t>() : 0;
}

} // namespace

// Works depth first: a node enters nodes_ after its kids, which already point to it. Uids must be
// free, as storing one that is taken destroys the node there.
PageMirror::Node* PageMirror::build(const json& tree, Node* parent)
{
    auto node = std::make_unique<Node>();
    node->uid = tree.at("n").get<std::uint32_t>();
    node->parent = parent;
    if (tree.contains("text")) {
        node->tag = "#text";
        node->text = tree.at("text").get<std::string>();
    } else {
        node->tag = tree.at("tag").get<std::string>();
        for (const auto& [name, value] : tree.at("attrs").items())
            node->attributes[name] = value.get<std::string>();
        takeState(*node, tree);
        for (const auto& kid : tree.at("kids"))
            node->children.push_back(build(kid, node.get()));
    }
    Node* raw = node.get();
    nodes_[raw->uid] = std::move(node);
    return raw;
}

// Merges: a field the source lacks keeps its earlier value. After a source with only value "a",
// one with only checked true leaves value "a" and selection -1.
void PageMirror::takeState(Node& node, const json& source)
{
    for (const char* field : {"checked", "value", "selection"})
        if (source.contains(field))
            node.state[field] = source.at(field);
    node.checked = node.state.value("checked", false);
    node.value = node.state.value("value", std::string());
    node.selection = node.state.value("selection", -1);
}

// Goes to the children first, since erase destroys the node along with its list of them. The
// parent's list is left to the caller.
void PageMirror::forget(Node* node)
{
    for (Node* child : node->children)
        forget(child);
    if (focus_ == node->uid)
        focus_ = 0;
    nodes_.erase(node->uid);
}

void PageMirror::apply(const json& batch)
{
    for (const auto& op : batch.at("ops")) {
        // Catching per operation lets the rest of the batch go on after a malformed one, though
        // what that one changed before it threw stays changed.
        try {
            applyOp(op);
        } catch (const json::exception&) {
            ++skippedOps_;
        }
    }
}

void PageMirror::applyOp(const json& op)
{
    const std::optional<BatchOp> kind = batchOpNamed(op.at("op").get<std::string>());
    if (!kind) {
        ++skippedOps_;
        return;
    }
    // No default: an operation added to the list does not compile until the mirror applies it.
    switch (*kind) {
    case BatchOp::Reset:
        nodes_.clear();
        documents_.clear();
        fonts_.clear();
        focus_ = 0;
        return;
    case BatchOp::Font:
        fonts_.push_back(op);
        return;
    case BatchOp::Create: {
        Document document;
        document.uid = op.at("doc").get<std::uint32_t>();
        document.source = op.at("src").get<std::string>();
        document.styleSheets = op.at("sheets").get<std::vector<std::string>>();
        // Built before the document is listed, so a malformed tree throws and adds no entry to
        // documents_. The new document counts as hidden until a Documents operation shows it.
        build(op.at("root"), nullptr);
        documents_.push_back(std::move(document));
        return;
    }
    case BatchOp::Close:
        closeDocument(uidOf(op, "doc"));
        return;
    case BatchOp::Documents:
        showDocuments(op.at("shown").get<std::vector<std::uint32_t>>(),
                      op.at("inert").get<std::vector<std::uint32_t>>());
        return;
    case BatchOp::Children:
    case BatchOp::Class:
    case BatchOp::Attr:
    case BatchOp::Style:
    case BatchOp::Text:
    case BatchOp::State:
    case BatchOp::Scroll:
    case BatchOp::Focus:
        applyToElement(*kind, op);
        return;
    }
}

void PageMirror::closeDocument(std::uint32_t uid)
{
    auto it =
        std::find_if(documents_.begin(), documents_.end(), [&](const Document& d) { return d.uid == uid; });
    if (it == documents_.end() || !nodes_.count(uid)) {
        ++skippedOps_;
        return;
    }
    forget(nodes_.at(uid).get());
    documents_.erase(it);
}

// With documents 1, 2, 3 and shown 3, 1 the new order is 2, 3, 1. A shown uid without a document
// is passed over uncounted.
void PageMirror::showDocuments(const std::vector<std::uint32_t>& shown,
                               const std::vector<std::uint32_t>& inert)
{
    std::vector<Document> ordered;
    for (auto& document : documents_) {
        document.shown = std::count(shown.begin(), shown.end(), document.uid) != 0;
        document.inert = std::count(inert.begin(), inert.end(), document.uid) != 0;
    }
    // Hidden documents first (their order does not matter), then the shown ones bottom to top.
    for (const auto& document : documents_)
        if (!document.shown)
            ordered.push_back(document);
    for (std::uint32_t uid : shown)
        for (const auto& document : documents_)
            if (document.uid == uid)
                ordered.push_back(document);
    documents_ = std::move(ordered);
}

void PageMirror::applyToElement(BatchOp kind, const json& op)
{
    auto it = nodes_.find(uidOf(op, "n"));
    if (it == nodes_.end()) {
        ++skippedOps_;
        return;
    }
    Node* node = it->second.get();
    switch (kind) {
    case BatchOp::Children:
        // The old subtree goes before the new one is built, so new kids may reuse its uids; in the
        // other order forget would erase the new nodes.
        for (Node* child : node->children)
            forget(child);
        node->children.clear();
        for (const auto& kid : op.at("kids"))
            node->children.push_back(build(kid, node));
        break;
    case BatchOp::Class:
        node->attributes["class"] = op.at("value").get<std::string>();
        // No attribute rather than an empty one, so describe gives the same attrs as for a node
        // built without a class.
        if (node->attributes["class"].empty())
            node->attributes.erase("class");
        break;
    case BatchOp::Attr: {
        const auto& value = op.at("value");
        // Null removes the attribute, while an empty string keeps it with an empty value.
        if (value.is_null())
            node->attributes.erase(op.at("name").get<std::string>());
        else
            node->attributes[op.at("name").get<std::string>()] = value.get<std::string>();
        break;
    }
    case BatchOp::Style:
        node->attributes["style"] = op.at("value").get<std::string>();
        if (node->attributes["style"].empty())
            node->attributes.erase("style");
        break;
    case BatchOp::Text:
        node->text = op.at("value").get<std::string>();
        break;
    case BatchOp::State:
        takeState(*node, op);
        break;
    case BatchOp::Scroll:
        node->scrollLeft = op.at("left").get<double>();
        node->scrollTop = op.at("top").get<double>();
        break;
    case BatchOp::Focus:
        focus_ = node->uid;
        break;
    default:
        // The operations on documents, applied before an element is looked up.
        ++skippedOps_;
        break;
    }
}

// Unlike apply, ignores an unknown node or message type without counting it, and lets a json type
// error reach the caller.
void PageMirror::userInput(const json& message)
{
    auto it = nodes_.find(uidOf(message, "n"));
    if (it == nodes_.end() || !message.is_object())
        return;
    Node& target = *it->second;
    std::string type = message.value("type", std::string());
    if (type == "scroll" && message.value("left", json()).is_number() &&
        message.value("top", json()).is_number()) {
        target.scrollLeft = message["left"].get<double>();
        target.scrollTop = message["top"].get<double>();
        return;
    }
    if (type != "change")
        return;
    json state = json::object();
    // The message's index is the state's selection: a change with only index 2 sets selection to 2
    // and leaves checked and value as they were.
    for (const char* field : {"index", "checked", "value"})
        if (message.contains(field))
            state[std::string(field) == "index" ? "selection" : field] = message[field];
    takeState(target, state);
    auto name = target.attributes.find("name");
    if (!target.checked || target.attributes["type"] != "radio" || name == target.attributes.end())
        return;
    // The radio group spans the target's whole document, so the walk starts from its topmost
    // ancestor.
    const Node* root = &target;
    while (root->parent)
        root = root->parent;
    std::vector<Node*> stack{nodes_.at(root->uid).get()};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        auto group = node->attributes.find("name");
        if (node != &target && node->attributes.count("type") && node->attributes.at("type") == "radio" &&
            group != node->attributes.end() && group->second == name->second)
            takeState(*node, {{"checked", false}});
        for (Node* child : node->children)
            stack.push_back(child);
    }
}

const PageMirror::Node* PageMirror::node(std::uint32_t uid) const
{
    auto it = nodes_.find(uid);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// The lowest document wins when several share a source. The pointer must not be kept across a
// batch that creates, closes, reorders or resets documents.
const PageMirror::Document* PageMirror::document(const std::string& source) const
{
    for (const auto& document : documents_)
        if (document.source == source)
            return &document;
    return nullptr;
}

const PageMirror::Node* PageMirror::find(const std::string& documentSource, const std::string& id) const
{
    const Document* document = this->document(documentSource);
    if (!document)
        return nullptr;
    std::vector<const Node*> stack{node(document->uid)};
    while (!stack.empty()) {
        const Node* current = stack.back();
        stack.pop_back();
        if (!current)
            continue;
        auto it = current->attributes.find("id");
        if (it != current->attributes.end() && it->second == id)
            return current;
        // Pushed in reverse so that the first child is popped first: the walk follows document
        // order, and the earliest match is returned.
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child)
            stack.push_back(*child);
    }
    return nullptr;
}

// A node's own text comes before its children's, so text "a", an element holding "b" and text "c"
// give "abc". Null gives an empty string.
std::string PageMirror::textOf(const Node* node) const
{
    if (!node)
        return "";
    std::string text = node->text;
    for (const Node* child : node->children)
        text += textOf(child);
    return text;
}

bool PageMirror::hasClass(const Node* node, const std::string& name) const
{
    if (!node)
        return false;
    auto it = node->attributes.find("class");
    if (it == node->attributes.end())
        return false;
    // Splitting at whitespace compares whole names: "btn active" has btn but not act.
    std::istringstream words(it->second);
    for (std::string word; words >> word;)
        if (word == name)
            return true;
    return false;
}

// Needs a node, not null, and writes the layout build reads. Taking form fields from state leaves
// out those never set, where checked, value and selection would show defaults. Scroll positions
// are not included.
json PageMirror::describe(const Node* node) const
{
    json out;
    out["n"] = node->uid;
    if (node->tag == "#text") {
        out["text"] = node->text;
        return out;
    }
    out["tag"] = node->tag;
    out["attrs"] = node->attributes;
    for (const auto& [field, value] : node->state.items())
        out[field] = value;
    json kids = json::array();
    for (const Node* child : node->children)
        kids.push_back(describe(child));
    out["kids"] = std::move(kids);
    return out;
}

} // namespace dom
