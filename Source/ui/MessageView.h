#pragma once

#include "ui/View.h"

#include <string>

namespace ui {

class Navigator;

// The general-purpose message dialog: a title, a text (monospace on request) and Close.
// Parameters: "title" (string), "text" (string), "mono" (bool); absent ones are empty / false.
class MessageView : public View {
public:
    explicit MessageView(Navigator& navigator);

    void onShow(const dom::Dictionary& parameters) override;
    void bindModel(dom::DataModelConstructor& constructor) override;

private:
    Navigator& navigator_;
    std::string title_;
    std::string text_;
    bool mono_ = false;
};

} // namespace ui
