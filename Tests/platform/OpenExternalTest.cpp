/*
 * Runs a table of targets through externalUri: http, https and mailto addresses come back
 * unchanged, an absolute path becomes a percent-encoded file URI, and the other targets give an
 * empty string.
 */
#include "platform/OpenExternal.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenExternal, OnlyWebAddressesAndAbsoluteFilesReachTheDesktop)
{
    struct Case {
        std::string target;
        std::string uri;
    };
    // The length 11 keeps the NUL and the y behind it; without it the string would end at x.
    const Case cases[] = {
        {"https://example.org/donate?a=1", "https://example.org/donate?a=1"},
        {"HTTP://example.org", "HTTP://example.org"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"/home/user/My File.txt", "file:///home/user/My%20File.txt"},
        {"", ""},
        {"relative/file.txt", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"smb://server/share", ""},
        {"; rm -rf ~", ""},
        {std::string("https://x\0y", 11), ""},
        {"https://example.org/\xff", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::externalUri(c.target), c.uri) << c.target;
}

} // namespace
