/*
 * Stands in for the navigator in tests: it carries out no navigation and turns each request into a
 * line of text plus the parameters that came with it. The overrides all end in record(), which
 * appends to requests and overwrites lastParameters and lastSelection, so those two describe the
 * newest request alone.
 */
#pragma once

#include "ui/framework/Navigator.h"

#include <optional>
#include <string>
#include <vector>

namespace test {

// Keeps every request a view makes, as text ("navigate 3", "back", "open 6", "close 0", "quit"),
// with the parameters of the last one.
class RecordingNavigator : public ui::Navigator {
public:
    void navigate(ui::ViewId id, ui::Parameters parameters) override
    {
        record("navigate " + std::to_string(static_cast<int>(id)), std::move(parameters));
    }
    void back() override { record("back", {}); }
    void openDialog(ui::ViewId id, ui::Parameters parameters, ui::ResultCallback onClose) override
    {
        // The callback itself is dropped and never runs; only whether one was given is kept, and
        // other requests leave this flag as it was.
        lastHadCallback = static_cast<bool>(onClose);
        record("open " + std::to_string(static_cast<int>(id)), std::move(parameters));
    }
    void closeDialog(ui::Result result) override
    {
        // A result is repacked as parameters so that a closing dialog's values and selection land
        // in the same two fields as those of an opening one.
        ui::Parameters returned(std::move(result.values));
        returned.selection = std::move(result.selection);
        record("close " + std::to_string(static_cast<int>(result.status)), std::move(returned));
    }
    void quit() override { record("quit", {}); }

    std::vector<std::string> requests;
    dom::Dictionary lastParameters;
    std::optional<theory::NoteSelection> lastSelection;
    bool lastHadCallback = false;

private:
    void record(std::string request, ui::Parameters parameters)
    {
        requests.push_back(std::move(request));
        lastParameters = std::move(parameters.values);
        lastSelection = std::move(parameters.selection);
    }
};

} // namespace test
