#pragma once

#include "ui/View.h"

#include <string>

namespace ui {

class Navigator;

// The first page and the hub to every other one: product name, version and six actions.
class StartView : public View {
public:
    explicit StartView(Navigator& navigator);

    void bindModel(dom::DataModelConstructor& constructor) override;

private:
    Navigator& navigator_;
    std::string appName_;
    std::string version_;
};

} // namespace ui
