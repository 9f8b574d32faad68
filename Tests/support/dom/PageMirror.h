#pragma once

#include "dom/BatchOps.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dom {

// What the host page holds after applying batches, reduced to what tests read: the node tree of
// each document with attributes, text and form state, the documents' order and visibility, the
// font faces and the focus. It applies batches the way bridge.js does.
class PageMirror {
public:
    struct Node {
        std::uint32_t uid = 0;
        std::string tag; // "#text" for text nodes
        std::string text;
        std::map<std::string, std::string> attributes; // class and style included
        std::vector<Node*> children;
        Node* parent = nullptr;
        bool checked = false;
        std::string value;
        int selection = -1;
        double scrollLeft = 0;
        double scrollTop = 0;
        nlohmann::json state = nlohmann::json::object(); // the form fields the batches carried
    };
    struct Document {
        std::uint32_t uid = 0;
        std::string source;
        std::vector<std::string> styleSheets;
        bool shown = false;
        bool inert = false;
    };

    void apply(const nlohmann::json& batch);
    // What the browser itself does before bridge.js reports a change or scroll message: the
    // control takes the user's state (a checked radio unchecks its group), the element scrolls.
    void userInput(const nlohmann::json& message);

    // Null when unknown.
    const Node* node(std::uint32_t uid) const;
    // The first node with this "id" attribute in a document with this source path.
    const Node* find(const std::string& documentSource, const std::string& id) const;
    // Documents from bottom to top.
    const std::vector<Document>& documents() const { return documents_; }
    const Document* document(const std::string& source) const;
    // The text of a node and its descendants, concatenated.
    std::string textOf(const Node* node) const;
    bool hasClass(const Node* node, const std::string& name) const;
    std::uint32_t focus() const { return focus_; }
    const std::vector<nlohmann::json>& fonts() const { return fonts_; }
    // Ops the mirror could not apply (an unknown element, a malformed op); bridge.js skips them.
    int skippedOps() const { return skippedOps_; }
    // Serialises a node and its subtree in the batch's node format (for comparisons).
    nlohmann::json describe(const Node* node) const;

private:
    Node* build(const nlohmann::json& tree, Node* parent);
    void forget(Node* node);
    void applyOp(const nlohmann::json& op);
    void closeDocument(std::uint32_t uid);
    void showDocuments(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& inert);
    void applyToElement(BatchOp kind, const nlohmann::json& op);
    static void takeState(Node& node, const nlohmann::json& source);

    std::map<std::uint32_t, std::unique_ptr<Node>> nodes_;
    std::vector<Document> documents_;
    std::vector<nlohmann::json> fonts_;
    std::uint32_t focus_ = 0;
    int skippedOps_ = 0;
};

} // namespace dom
