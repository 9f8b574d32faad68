/*
 * Drives the about page through clicks and reads back what it shows. In most tests a real
 * ViewManager opens the page and its message dialogs, and a callback records the addresses that
 * would go to the browser. Navigation and dialogs are only queued by a request, so processPending
 * has to run before the result is looked at. The last test hands the view a recording navigator
 * instead, to see the bare requests it makes.
 */
#include "ui/pages/AboutView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "core/Version.h"
#include "dom/ElementDocument.h"
#include "support/TempDir.h"
#include "ui/framework/ViewManager.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;
using ui::ViewId;

namespace {

const std::string website = "https://example.org/";
const std::string donate = "https://example.org/give";

// The about page with the program's real views, a website and a donation page; LICENSE.txt and
// the notices are looked up in a folder of the test's own.
class AboutViewTest : public testing::Test {
protected:
    // The context has to be set before the first page is opened, and currentPage can be used only
    // once processPending has carried out the navigation.
    AboutViewTest()
    {
        manager.setContext(&harness.context);
        manager.navigate(ViewId::About, {});
        manager.processPending();
    }

    // Called after the constructor has already opened the page, which works because the page looks
    // for the file when its button is clicked. Binary mode keeps CRLF line endings unchanged.
    void writeProgramFile(const std::string& name, const std::string& content) const
    {
        std::ofstream(programFolder / name, std::ios::binary) << content;
    }
    // The assertion on a missing element leaves only this helper, not the calling test. Pending
    // work is processed here so that a dialog opened by the click exists when the caller checks
    // it.
    void click(const std::string& id)
    {
        dom::Element* element = manager.currentPage()->document()->GetElementById(id);
        ASSERT_NE(element, nullptr) << id;
        element->Click();
        manager.processPending();
    }
    std::string dialogText(const std::string& id) { return harness.pageText("ui/message.rml", id); }
    bool messageIsMono() { return harness.pageHasClass("ui/message.rml", "message-text", "mono"); }

    // The order of these members matters: the manager uses the harness context, the folder's path
    // and the vector its callback fills, so it is made last and destroyed first.
    test::ViewHarness harness;
    test::TempDir programFolder{"about-program"};
    std::vector<std::string> opened;
    ui::ViewManager manager{nullptr, [] {},
                            ui::ViewServices{programFolder.path(),
                                             [this](const std::string& url) { opened.push_back(url); },
                                             website, donate}};
};

TEST_F(AboutViewTest, ShowsProductVersionWebsiteCopyrightAndDetectionFile)
{
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_EQ(harness.pageText("ui/about.rml", "app-name"), "Fretquill");
    EXPECT_EQ(harness.pageText("ui/about.rml", "version"), std::string("Version ") + app::kVersion);
    EXPECT_EQ(harness.pageText("ui/about.rml", "website"), website);
    EXPECT_THAT(harness.pageText("ui/about.rml", "copyright"), testing::HasSubstr("Fretquill"));
    // The fixture sets no detectionFile in its services, and the page then shows the bare file
    // name.
    EXPECT_EQ(harness.pageText("ui/about.rml", "detection-file"), "detection.ini");
}

TEST_F(AboutViewTest, WebsiteAndDonationOpenInTheDesktopsBrowser)
{
    click("website");
    click("open-website");
    click("open-donate");
    // The link and the button lead to the same address, so the website is recorded twice before
    // the donation page.
    EXPECT_THAT(opened, ElementsAre(website, website, donate));
    EXPECT_EQ(manager.currentPageId(), ViewId::About);
}

// The addresses are build settings, empty unless set: an empty one hides what leads to it.
TEST(AboutViewAddresses, AnEmptyAddressHidesItsLinksAndOpensNothing)
{
    // In the second case the link and the button each open the website and the donation click adds
    // nothing, which leaves two entries. In the third only the donation click is recorded.
    const struct {
        std::string website;
        std::string donate;
        std::vector<std::string> opened; // by clicks on the website link, its button and donate
    } cases[] = {
        {"", "", {}},
        {website, "", {website, website}},
        {"", donate, {donate}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("website '" + c.website + "', donate '" + c.donate + "'");
        test::ViewHarness harness;
        std::vector<std::string> opened;
        ui::ViewManager manager{nullptr, [] {},
                                ui::ViewServices{harness.root,
                                                 [&](const std::string& url) { opened.push_back(url); },
                                                 c.website, c.donate}};
        manager.setContext(&harness.context);
        manager.navigate(ViewId::About, {});
        manager.processPending();
        harness.context.Update();
        dom::ElementDocument* document = manager.currentPage()->document();
        const std::pair<const char*, bool> links[] = {{"website", !c.website.empty()},
                                                      {"open-website", !c.website.empty()},
                                                      {"open-donate", !c.donate.empty()}};
        for (const auto& [id, shown] : links) {
            dom::Element* element = document->GetElementById(id);
            ASSERT_NE(element, nullptr) << id;
            EXPECT_EQ(element->IsVisible(), shown) << id;
            // Hidden elements are clicked as well: Click still reaches the handler, so hiding
            // alone is not enough and an empty address must not be passed to the callback.
            element->Click();
        }
        EXPECT_EQ(opened, c.opened);
        // The licence button does not depend on the addresses and stays visible in each case.
        EXPECT_TRUE(document->GetElementById("show-license")->IsVisible());
        EXPECT_THAT(harness.problems(), IsEmpty());
    }
}

// The page names the detection.ini that was read by its full path; while that is the shipped one it
// says where the user's own copy goes, since an installed program's folder cannot be written.
TEST(AboutViewDetectionFile, NamesTheFileThatWasReadAndWhereTheUsersCopyGoes)
{
    const std::filesystem::path shipped = "/usr/lib/fretquill/detection.ini";
    const std::filesystem::path user = "/home/player/.config/Fretquill/detection.ini";
    // The user's path is the same in both cases and only the active file changes. When the active
    // file is the user's own, the copy hint gives way to the edit hint, so exactly one of the two
    // is visible.
    const struct {
        std::filesystem::path active;
        bool copyHint;
    } cases[] = {
        {shipped, true},
        {user, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        test::ViewHarness harness;
        ui::ViewServices services{harness.root, nullptr};
        services.detectionFile = c.active;
        services.userDetectionFile = user;
        ui::ViewManager manager{nullptr, [] {}, services};
        manager.setContext(&harness.context);
        manager.navigate(ViewId::About, {});
        manager.processPending();
        EXPECT_EQ(harness.pageText("ui/about.rml", "detection-file"), c.active.string());
        EXPECT_EQ(harness.pageText("ui/about.rml", "user-detection-file"), user.string());
        harness.context.Update();
        dom::ElementDocument* document = manager.currentPage()->document();
        EXPECT_EQ(document->GetElementById("detection-copy-hint")->IsVisible(), c.copyHint);
        EXPECT_EQ(document->GetElementById("detection-edit-hint")->IsVisible(), !c.copyHint);
        EXPECT_THAT(harness.problems(), IsEmpty());
        manager.shutdown();
    }
}

TEST_F(AboutViewTest, LicenceAndNoticesOpenByteForByteInMonospace)
{
    // CRLF pairs, angle brackets, an ampersand and quotes would come out changed if the text were
    // read in text mode with translation, or parsed as markup on its way into the dialog.
    const std::string licence = "MIT License\r\n\r\nCopyright <2026> & \"friends\"\r\n";
    writeProgramFile("LICENSE.txt", licence);
    writeProgramFile("THIRD-PARTY-NOTICES.txt", "PortAudio\nKISS FFT\n");

    click("show-license");

    ASSERT_EQ(manager.dialogs().size(), 1u);
    EXPECT_EQ(dialogText("message-title"), "License agreement");
    EXPECT_EQ(dialogText("message-text"), licence);
    EXPECT_TRUE(messageIsMono());

    // Both texts use the same message document, so the first dialog is closed before the second
    // opens; dialogText, which looks a page up by its path, then has one candidate.
    manager.findView(ViewId::Message)->document()->GetElementById("close")->Click();
    manager.processPending();
    click("show-notices");
    EXPECT_EQ(dialogText("message-title"), "Third-party notices");
    EXPECT_EQ(dialogText("message-text"), "PortAudio\nKISS FFT\n");
    EXPECT_THAT(harness.problems(), IsEmpty());
}

TEST_F(AboutViewTest, AMissingLicenceNamesItsExpectedPlaceInTheProportionalStyle)
{
    // Nothing was written to the test's folder, so the lookup fails and the dialog carries an
    // explanation with the full expected path instead of the licence.
    click("show-license");

    ASSERT_EQ(manager.dialogs().size(), 1u);
    EXPECT_EQ(dialogText("message-text"), "The file LICENSE.txt was not found next to the application.\n\n"
                                          "Expected location:\n" +
                                              (programFolder / "LICENSE.txt").string());
    EXPECT_FALSE(messageIsMono());
}

TEST(AboutViewRequests, BackAndTextFilesGoThroughTheNavigator)
{
    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    // The factory ignores the navigator the manager offers and gives the view the recording one,
    // so clicks are noted down and not carried out: the page stays open after "back" and its
    // document remains usable. Other view ids get no view.
    ui::ViewManager manager(
        [] {},
        [&](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
            if (id != ViewId::About)
                return nullptr;
            return std::make_unique<ui::AboutView>(navigator, ui::ViewServices{harness.root, {}});
        });
    manager.setContext(&harness.context);
    manager.navigate(ViewId::About, {});
    manager.processPending();
    dom::ElementDocument* document = manager.currentPage()->document();

    document->GetElementById("back")->Click();
    document->GetElementById("show-license")->Click();
    // Without an openExternal service the links do nothing rather than fail.
    document->GetElementById("open-website")->Click();

    // The website click leaves no request behind, so the last parameters are still those of the
    // licence message.
    EXPECT_THAT(navigator.requests, ElementsAre("back", "open 6"));
    EXPECT_FALSE(navigator.lastHadCallback);
    EXPECT_EQ(navigator.lastParameters.at("title"), dom::Variant("License agreement"));
    // False is the value for the explanation shown when the file is not found, as opposed to the
    // monospace licence text.
    EXPECT_EQ(navigator.lastParameters.at("mono"), dom::Variant(false));
}

} // namespace
