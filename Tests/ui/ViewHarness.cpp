#include "ViewHarness.h"

#include "support/TestPaths.h"

#include <fstream>

namespace test {

namespace {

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
    context.Render();
    const dom::PageMirror::Node* node = renderer.page().find(document, id);
    return node ? renderer.page().textOf(node) : "<no element " + id + ">";
}

bool ViewHarness::pageHasClass(const std::string& document, const std::string& id, const std::string& name)
{
    context.Render();
    const dom::PageMirror::Node* node = renderer.page().find(document, id);
    return node && renderer.page().hasClass(node, name);
}

} // namespace test
