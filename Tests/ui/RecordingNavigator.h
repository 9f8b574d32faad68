/*
 * Stands in for the navigator in view tests: each override turns its call into a short text and
 * hands it to record(), and nothing is opened, closed or left. Ids and statuses appear as their
 * enum numbers, so reordering those enums changes the expected texts.
 */
#pragma once

#include "ui/Navigator.h"

#include <string>
#include <vector>

namespace test {

// Keeps every request a view makes, as text ("navigate 3", "back", "open 6", "close 0", "quit"),
// with the parameters of the last one.
class RecordingNavigator : public ui::Navigator {
public:
    void navigate(ui::ViewId id, dom::Dictionary parameters) override
    {
        record("navigate " + std::to_string(static_cast<int>(id)), std::move(parameters));
    }
    void back() override { record("back", {}); }
    void openDialog(ui::ViewId id, dom::Dictionary parameters, ui::ResultCallback onClose) override
    {
        // The callback itself is dropped, and other requests leave this flag as it was.
        lastHadCallback = static_cast<bool>(onClose);
        record("open " + std::to_string(static_cast<int>(id)), std::move(parameters));
    }
    void closeDialog(ui::Result result) override
    {
        record("close " + std::to_string(static_cast<int>(result.status)), std::move(result.values));
    }
    void quit() override { record("quit", {}); }

    std::vector<std::string> requests;
    dom::Dictionary lastParameters;
    bool lastHadCallback = false;

private:
    void record(std::string request, dom::Dictionary parameters)
    {
        requests.push_back(std::move(request));
        // Overwritten each time, so back and quit leave it empty.
        lastParameters = std::move(parameters);
    }
};

} // namespace test
