/*
 * Shows a message from the parameters it is opened with and turns the dialog's events into
 * navigation. onShow() copies the parameters into the bound members and marks the model dirty;
 * "close" hands back an accepted result without data, and "action" goes to the page id kept from
 * the last show.
 */
#include "ui/pages/MessageView.h"

#include "ui/framework/Navigator.h"

namespace ui {

namespace {

template <typename T> T parameter(const Parameters& parameters, const std::string& name, T absent)
{
    auto it = parameters.values.find(name);
    return it == parameters.values.end() ? absent : it->second.Get<T>(absent);
}

} // namespace

MessageView::MessageView(Navigator& navigator)
    : View(ViewKind::Dialog, "message", "ui/message.rml"), navigator_(navigator)
{
}

void MessageView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("title", &title_);
    constructor.Bind("text", &text_);
    constructor.Bind("mono", &mono_);
    constructor.Bind("action_text", &actionText_);
    constructor.BindEventCallback("close", callback([this] {
                                      navigator_.closeDialog({Result::Status::Accepted, {}});
                                  }));
    // Going to a page closes the dialogs over it.
    constructor.BindEventCallback("action", callback([this] {
                                      if (actionView_ >= 0) {
                                          navigator_.navigate(static_cast<ViewId>(actionView_), {});
                                      }
                                  }));
}

void MessageView::onShow(const Parameters& parameters)
{
    // Each show overwrites every member, so a parameter left out does not keep the value of the
    // previous message.
    title_ = parameter<std::string>(parameters, "title", "");
    text_ = parameter<std::string>(parameters, "text", "");
    mono_ = parameter<bool>(parameters, "mono", false);
    actionText_ = parameter<std::string>(parameters, "action_text", "");
    // Without a button text a passed page id is dropped; -1 makes the "action" callback do
    // nothing.
    actionView_ = actionText_.empty() ? -1 : parameter<int>(parameters, "action_view", -1);
    model().DirtyAllVariables();
}

} // namespace ui
