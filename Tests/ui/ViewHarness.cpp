/*
 * Runs views against a copy of the real UI assets and lets tests read back what was logged and
 * what was rendered. The constructor fills the asset root and routes log messages into logLines,
 * which problems() and logged() search. The page queries render the context and then look in the
 * renderer's page, while playInTicks() feeds audio to an engine in step with the view manager's
 * ticks.
 */
#include "ViewHarness.h"

#include "support/TestPaths.h"

#include <algorithm>
#include <fstream>

namespace test {

namespace {

// Returns its argument so the copy can happen inside the initializer list, before files is built
// on root. Without an overwrite option, the copy throws if a file is already there.
const std::filesystem::path& withTheRealUi(const std::filesystem::path& root)
{
    std::filesystem::copy(sourceDir() / "Resources" / "ui", root / "ui",
                          std::filesystem::copy_options::recursive);
    return root;
}

} // namespace

ViewHarness::ViewHarness()
    : root(withTheRealUi(assets.path())), log([this](dom::Log::Type type, const std::string& text) {
          logLines.push_back({type, text});
      }),
      files(root), context("main", files, renderer, log)
{
}

void ViewHarness::writeAsset(const std::string& path, const std::string& content) const
{
    const auto file = root / path;
    // The stream would not create missing folders itself. An existing file is replaced, so a test
    // can override a copied asset.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

std::vector<std::string> ViewHarness::problems() const
{
    std::vector<std::string> lines;
    for (const LogLine& line : logLines) {
        if (line.type == dom::Log::LT_ERROR || line.type == dom::Log::LT_ASSERT ||
            line.type == dom::Log::LT_WARNING)
            lines.push_back(line.text);
    }
    return lines;
}

bool ViewHarness::logged(const std::string& text) const
{
    for (const LogLine& line : logLines) {
        if (line.text == text)
            return true;
    }
    return false;
}

std::string ViewHarness::pageText(const std::string& document, const std::string& id)
{
    // Rendering first brings the renderer's page up to date before the lookup.
    context.Render();
    const dom::PageMirror::Node* node = renderer.page().find(document, id);
    return node ? renderer.page().textOf(node) : "<no element " + id + ">";
}

bool ViewHarness::pageHasClass(const std::string& document, const std::string& id, const std::string& name)
{
    context.Render();
    const dom::PageMirror::Node* node = renderer.page().find(document, id);
    // A missing element gives false, the same as an element without the class.
    return node && renderer.page().hasClass(node, name);
}

void playInTicks(training::TrainingEngine& engine, ui::ViewManager& manager,
                 const std::vector<float>& samples, double sampleRate_Hz)
{
    // One tick covers a twentieth of a second: at 48000 Hz that is 2400 samples, sent as four
    // blocks of 512 and one of 352. The rate must be at least 20, or start would never advance.
    const auto perTick = static_cast<std::size_t>(sampleRate_Hz / 20);
    for (std::size_t start = 0; start < samples.size(); start += perTick) {
        const std::size_t end = std::min(samples.size(), start + perTick);
        for (std::size_t block = start; block < end; block += 512) {
            engine.capture(samples.data() + block,
                           static_cast<std::int32_t>(std::min<std::size_t>(512, end - block)));
        }
        // Ticks after the audio is captured; a shorter last stretch still gets its tick, and empty
        // samples give none.
        manager.tick();
    }
}

} // namespace test
