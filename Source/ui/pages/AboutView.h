#pragma once

#include "ui/framework/View.h"
#include "ui/framework/ViewFactory.h"

#include <string>

namespace ui {

class Navigator;

// Product, version, website, copyright and the detection file's name, with links to the website
// and the donation page (each hidden while its address is empty) and the license texts shown in
// the message dialog.
class AboutView : public View {
public:
    AboutView(Navigator& navigator, ViewServices services);

    void bindModel(dom::DataModelConstructor& constructor) override;

private:
    // Opens the message dialog with a text file from the program's folder, byte for byte.
    void showTextFile(const std::string& fileName, const std::string& title);
    void openExternal(const std::string& target) const;

    Navigator& navigator_;
    ViewServices services_;
    std::string appName_;
    std::string version_;
    std::string websiteUrl_;
    std::string donateUrl_;
    bool hasWebsite_ = false;
    bool hasDonate_ = false;
    std::string copyright_;
    std::string detectionFile_;
    std::string userDetectionFile_;
    bool detectionFileIsUsers_ = false;
};

} // namespace ui
