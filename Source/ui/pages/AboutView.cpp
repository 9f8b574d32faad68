/*
 * Shows program details and leads from there to web pages and the bundled legal texts. The
 * constructor copies everything the page displays into members, and bindModel exposes those
 * members and connects the page's events to the navigator, the external opener and the text
 * dialog. The displayed values are set once, at construction, and this code does not change them
 * afterwards.
 */
#include "ui/pages/AboutView.h"

#include "core/Version.h"
#include "ui/framework/Navigator.h"

#include <fstream>
#include <iterator>

namespace ui {

// The services parameter is moved from, so later members read services_ instead. Members are
// initialised in the order the class declares them, so services_ must be declared before the
// members that read it, and each address before its flag. An empty user file path never counts as
// the user's, even if both paths are empty.
AboutView::AboutView(Navigator& navigator, ViewServices services)
    : View(ViewKind::Page, "about", "ui/about.rml"), navigator_(navigator), services_(std::move(services)),
      appName_(app::kProductName), version_(app::kVersion), websiteUrl_(services_.websiteUrl),
      donateUrl_(services_.donateUrl), hasWebsite_(!websiteUrl_.empty()), hasDonate_(!donateUrl_.empty()),
      copyright_("Copyright \u00a9 2026 The Fretquill developers"),
      detectionFile_(services_.detectionFile.empty() ? "detection.ini" : services_.detectionFile.string()),
      userDetectionFile_(services_.userDetectionFile.string()),
      detectionFileIsUsers_(!services_.userDetectionFile.empty() &&
                            services_.detectionFile == services_.userDetectionFile)
{
}

// The model is given the addresses of members, so this object must outlive its use of them.
void AboutView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("app_name", &appName_);
    constructor.Bind("version", &version_);
    constructor.Bind("website_url", &websiteUrl_);
    constructor.Bind("has_website", &hasWebsite_);
    constructor.Bind("has_donate", &hasDonate_);
    constructor.Bind("copyright", &copyright_);
    constructor.Bind("detection_file", &detectionFile_);
    constructor.Bind("user_detection_file", &userDetectionFile_);
    constructor.Bind("detection_file_is_users", &detectionFileIsUsers_);
    constructor.BindEventCallback("back", callback([this] { navigator_.back(); }));
    constructor.BindEventCallback("open_website", callback([this] { openExternal(websiteUrl_); }));
    constructor.BindEventCallback("open_donate", callback([this] { openExternal(donateUrl_); }));
    constructor.BindEventCallback("show_license",
                                  callback([this] { showTextFile("LICENSE.txt", "License agreement"); }));
    constructor.BindEventCallback(
        "show_notices", callback([this] { showTextFile("THIRD-PARTY-NOTICES.txt", "Third-party notices"); }));
}

// Does nothing when no opener was supplied or the address is empty, so the events may stay bound
// in either case.
void AboutView::openExternal(const std::string& target) const
{
    if (services_.openExternal && !target.empty())
        services_.openExternal(target);
}

// The dialog opens either way: with the file's contents in the mono setting, or with a message
// giving the expected path and that setting off.
void AboutView::showTextFile(const std::string& fileName, const std::string& title)
{
    const std::filesystem::path path = services_.programFolder / fileName;
    dom::Dictionary parameters{{"title", title}, {"mono", true}};
    // Binary mode passes the bytes on as stored, without line-end conversion.
    std::ifstream file(path, std::ios::binary);
    if (file) {
        parameters["text"] =
            std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } else {
        parameters["text"] = "The file " + fileName +
                             " was not found next to the application.\n\nExpected location:\n" +
                             path.string();
        parameters["mono"] = false;
    }
    navigator_.openDialog(ViewId::Message, std::move(parameters), {});
}

} // namespace ui
