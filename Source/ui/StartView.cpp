/*
 * Binds the product name and version to the start page and maps each of its actions to a call on
 * the navigator. Five of them open another page without parameters and "exit" asks the navigator
 * to quit. The view holds no other state: both strings are copied in the constructor and not
 * changed afterwards, so nothing here has to be marked dirty.
 */
#include "ui/StartView.h"

#include "core/Version.h"
#include "ui/Navigator.h"

namespace ui {

StartView::StartView(Navigator& navigator)
    : View(ViewKind::Page, "start", "ui/start.rml"), navigator_(navigator), appName_(app::kProductName),
      version_(app::kVersion)
{
}

void StartView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("app_name", &appName_);
    constructor.Bind("version", &version_);
    constructor.BindEventCallback("start_training",
                                  callback([this] { navigator_.navigate(ViewId::Training, {}); }));
    constructor.BindEventCallback("progress",
                                  callback([this] { navigator_.navigate(ViewId::Progress, {}); }));
    constructor.BindEventCallback("audio_settings",
                                  callback([this] { navigator_.navigate(ViewId::AudioSettings, {}); }));
    constructor.BindEventCallback("reference",
                                  callback([this] { navigator_.navigate(ViewId::FretboardReference, {}); }));
    constructor.BindEventCallback("about", callback([this] { navigator_.navigate(ViewId::About, {}); }));
    constructor.BindEventCallback("exit", callback([this] { navigator_.quit(); }));
}

} // namespace ui
