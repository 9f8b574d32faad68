#pragma once

#include "ui/framework/View.h"

#include <cstdint>
#include <string>

namespace ui {

class Navigator;

// The general-purpose message dialog: a title, a text (monospace on request) and Close.
// Parameters: "title" (string), "text" (string), "mono" (bool); absent ones are empty / false.
// With "action_text" (string) and "action_view" (a ViewId as int) it also offers a button that
// goes to that page, so advice such as "open the audio settings" is one click away.
class MessageView : public View {
public:
    explicit MessageView(Navigator& navigator);

    void onShow(const Parameters& parameters) override;
    void bindModel(dom::DataModelConstructor& constructor) override;

private:
    Navigator& navigator_;
    std::string title_;
    std::string text_;
    bool mono_ = false;
    std::string actionText_;
    std::int32_t actionView_ = -1;
};

} // namespace ui
