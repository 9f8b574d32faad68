/*
 * Checks how request addresses of the app's own scheme become a kind and a path, which addresses
 * are refused, and which content type a path gets from its extension.
 */
#include "platform/AppScheme.h"

#include <gtest/gtest.h>

namespace {

using Kind = platform::AppRequest::Kind;

TEST(AppScheme, MapsTheHostPageItsFilesAndAssets)
{
    struct Case {
        const char* uri;
        Kind kind;
        const char* path;
    };
    // The query and the fragment are dropped and percent escapes decoded. Decoded dots are not
    // collapsed, so the path may still contain "..", and whoever opens it must check where it
    // leads.
    const Case cases[] = {
        {"fretquill://app/", Kind::HostPage, ""},
        {"fretquill://app/?x=1", Kind::HostPage, ""},
        {"fretquill://app/.host/bridge.js", Kind::HostFile, "bridge.js"},
        {"fretquill://app/ui/start.rcss", Kind::Asset, "ui/start.rcss"},
        {"fretquill://app/ui/fonts/Inter%20Bold.otf#x", Kind::Asset, "ui/fonts/Inter Bold.otf"},
        {"fretquill://app/ui/%2e%2e/x", Kind::Asset, "ui/../x"},
    };
    for (const auto& c : cases) {
        const auto request = platform::parseAppRequest(c.uri);
        ASSERT_TRUE(request) << c.uri;
        EXPECT_EQ(request->kind, c.kind) << c.uri;
        EXPECT_EQ(request->path, c.path) << c.uri;
    }
}

TEST(AppScheme, RefusesOtherOriginsAndBrokenPaths)
{
    // Besides a wrong scheme or host, these lack the slash after the host, decode to a NUL, have a
    // cut or non-hex escape, or name a folder.
    for (const char* uri : {"https://app/ui/start.rml", "fretquill://evil/ui/start.rml", "fretquill://app",
                            "file:///etc/passwd", "fretquill://app/ui/a%00.rml", "fretquill://app/ui/a%2",
                            "fretquill://app/ui/a%zz", "fretquill://app/ui/"})
        EXPECT_FALSE(platform::parseAppRequest(uri)) << uri;
}

TEST(AppScheme, StyleSheetsAreServedAsCss)
{
    EXPECT_EQ(platform::contentTypeFor("ui/start.rcss"), "text/css; charset=utf-8");
    EXPECT_EQ(platform::contentTypeFor("ui/fonts/Inter-700.otf"), "font/otf");
    // A path without an extension falls back to plain bytes.
    EXPECT_EQ(platform::contentTypeFor("ui/noextension"), "application/octet-stream");
}

} // namespace
