/*
 * Measures how long the web page takes to apply a batch of class changes. Page writes a grid
 * document to a temporary folder, opens the real window and runs the GLib main loop until the page
 * has loaded and applied its first batch. Each iteration then sets classes on some elements and
 * times only flushAndWait, which sends the changes and runs the loop until the page reports back.
 */
#include "dom/Context.h"
#include "dom/Log.h"
#include "platform/AssetFileInterface.h"
#include "platform/MainWindow.h"
#include "platform/WebRenderer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The real window and page with one document of many elements, for measuring how long the
// page takes to apply a batch.
class Page {
public:
    explicit Page(int elements)
        : root_(std::filesystem::temp_directory_path() / "fretquill-bench-page"), assets_(root_, log_),
          window_(assets_, log_), renderer_(log_), context_("main", assets_, renderer_, log_)
    {
        std::filesystem::create_directories(root_ / "ui");
        std::ofstream markup(root_ / "ui/grid.rml");
        markup << "<rml><head><title>grid</title></head><body>";
        for (int i = 0; i < elements; ++i)
            markup << "<div id='e" << i << "' class='cell'>" << i << "</div>";
        markup << "</body></rml>";
        markup.close();

        platform::MainWindow::Hooks hooks;
        hooks.pageMessage = [this](std::string_view text) { context_.handlePageMessage(text); };
        hooks.pageLoaded = [this] { renderer_.attach(window_.webView()); };
        ok_ = window_.create("Fretquill", std::move(hooks));
        // If create failed, both this wait and LoadDocument are skipped; document_ stays null and
        // ok() returns false.
        while (ok_ && !window_.pageLoaded())
            g_main_context_iteration(nullptr, TRUE);
        document_ = ok_ ? context_.LoadDocument("ui/grid.rml") : nullptr;
        if (document_ != nullptr) {
            document_->Show();
            flushAndWait();
        }
    }
    ~Page() { std::filesystem::remove_all(root_); }

    bool ok() const { return document_ != nullptr; }
    dom::ElementDocument& document() { return *document_; }

    // Sends what changed and waits until the page reports it applied.
    void flushAndWait()
    {
        // Read before Render, so that the report of the new batch shows as a change. TRUE lets
        // each pass sleep until an event comes; the reports arrive through the pageMessage hook.
        const auto before = context_.pageReport().appliedBatch;
        context_.Render();
        while (context_.pageReport().appliedBatch == before)
            g_main_context_iteration(nullptr, TRUE);
    }

private:
    // Members are built in this order, whatever the constructor's list says: the later ones take
    // references to the earlier ones.
    std::filesystem::path root_;
    dom::Log log_{[](dom::Log::Type, const std::string&) {}};
    platform::AssetFileInterface assets_;
    platform::MainWindow window_;
    platform::WebRenderer renderer_;
    dom::Context context_;
    dom::ElementDocument* document_ = nullptr;
    bool ok_ = false;
};

void BM_ApplyClassChanges(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // Built on the first run and shared by the later ones. Its ids run from e0 to e999, so count
    // must not exceed 1000.
    static Page page(1000);
    if (!page.ok()) {
        state.SkipWithError("no window (needs a display)");
        return;
    }
    bool on = false;
    for (auto _ : state) {
        on = !on;
        for (int i = 0; i < count; ++i)
            page.document().GetElementById("e" + std::to_string(i))->SetClass("lit", on);
        const auto start = Clock::now();
        page.flushAndWait();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_ApplyClassChanges)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
