#pragma once

#include "dom/DataModelConstructor.h"
#include "dom/ElementDocument.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dom {

class DataModel;
class FileInterface;
class Log;
class Renderer;

// What the page last reported about itself (after applying a batch).
struct PageReport {
    bool ready = false;                      // the host page's script has started
    std::int64_t appliedBatch = -1;          // "seq" of the last batch the page applied
    std::vector<std::string> shownDocuments; // source paths of the shown documents, bottom first
    std::uint64_t focusReports = 0;          // how often the page said the focus moved
};

// The UI context: documents, data models, the event entry point for the page and the flush that
// produces one mutation batch per main-loop pass. Main thread only.
class Context {
public:
    // files, renderer and log must outlive the context.
    Context(std::string name, FileInterface& files, Renderer& renderer, Log& log);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::string& GetName() const { return name_; }
    Log& log() const { return log_; }
    FileInterface& files() const { return files_; }

    // Documents. LoadDocument reads the file through the file interface, parses it and returns
    // the (hidden) document, or null after logging why. The body's data-model attribute attaches
    // the document to that model, which must exist already.
    ElementDocument* LoadDocument(const std::string& path);
    void UnloadDocument(ElementDocument* document);
    int GetNumDocuments() const { return static_cast<int>(documents_.size()); }
    ElementDocument* GetDocument(int index) const;
    // The first loaded document with this source path, or null.
    ElementDocument* GetDocument(const std::string& sourceUrl) const;

    // Data models. CreateDataModel returns a false constructor when the name is taken.
    DataModelConstructor CreateDataModel(const std::string& name);
    DataModelConstructor GetDataModel(const std::string& name) const;
    bool RemoveDataModel(const std::string& name);

    // Scale of the window (1 on a standard screen, 2 on a doubled one). Lengths in dp become
    // the same number of px on the page, whose px are already density-independent.
    void SetDensityIndependentPixelRatio(float ratio) { dpRatio_ = ratio; }
    float GetDensityIndependentPixelRatio() const { return dpRatio_; }

    // Registers a font face for the page (an @font-face rule sent with the next batch). path is
    // relative to the asset root; weight 0 means the face's own. Fallback faces join the default
    // font stack. Returns false for an empty path or family.
    bool LoadFontFace(const std::string& path, const std::string& family, int weight,
                      const std::string& style, bool fallback);

    // The element that has the keyboard focus, or null.
    Element* GetFocusElement() const;
    // An element of any loaded document by its batch number, or null.
    Element* elementByUid(std::uint32_t uid) const;

    // Evaluates the bindings of every dirty data model into the documents.
    void Update();
    // Update, then hands every change since the last call to the renderer as one batch (nothing
    // is sent when nothing changed). Call once per main-loop pass. Returns the batch's "seq", or
    // -1 when nothing was sent.
    std::int64_t Render();

    // One message from the page (JSON text). Validated: malformed JSON, unknown types, unknown
    // or hidden elements and wrong field types are logged and dropped. Updates the element's
    // state first (selection, checked, value, scroll offset), then dispatches the event.
    // Returns whether the message was accepted.
    bool handlePageMessage(std::string_view json);
    const PageReport& pageReport() const { return pageReport_; }

    // Forgets what the page has been sent: the next batch rebuilds the page from scratch (after
    // the page reported it was (re)loaded).
    void resync();

private:
    friend class Element;
    friend class ElementDocument;
    friend class DocumentSync;
    friend class MarkupBuilder;
    friend class PageEvents;

    struct FontFace {
        std::string url;
        std::string family;
        int weight;
        std::string style;
        bool fallback;
    };

    std::uint32_t registerElement(Element* element);
    void unregisterElement(std::uint32_t uid);
    void markDirty(Element* element) { dirtyElements_.push_back(element->uid()); }
    void focus(Element* element);
    void bringToFront(ElementDocument* document);
    void removeFromFront(ElementDocument* document);
    void endDispatch();
    // Documents below the topmost shown modal document receive no input.
    bool acceptsInput(const ElementDocument* document) const;
    static void applyBindings(Element& element, const DataModel& model);
    // Logs bindings that read variables the model does not have (typos in documents).
    void checkBindings(const Element& element, const DataModel& model) const;

    std::string name_;
    FileInterface& files_;
    Renderer& renderer_;
    Log& log_;
    std::vector<std::unique_ptr<ElementDocument>> documents_;
    std::vector<ElementDocument*> closing_;   // closed during an event, unloaded after it
    std::vector<std::uint32_t> closedOnPage_; // documents the page must drop
    std::map<std::string, std::unique_ptr<DataModel>> models_;
    std::unordered_map<std::uint32_t, Element*> elements_;
    std::vector<std::uint32_t> dirtyElements_;
    std::vector<FontFace> fonts_;
    std::vector<std::uint32_t> shownOrder_; // shown documents, bottom first
    std::uint32_t nextUid_ = 1;
    std::uint32_t focus_ = 0;
    std::int64_t nextBatch_ = 0;
    PageReport pageReport_;
    float dpRatio_ = 1.0f;
    std::size_t fontsSent_ = 0;
    bool documentsChanged_ = false;
    bool focusChanged_ = false;
    bool resetPending_ = true;
    int dispatchDepth_ = 0;
};

} // namespace dom
