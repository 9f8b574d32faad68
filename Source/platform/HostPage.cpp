#include "platform/HostPage.h"

extern "C" {
#include "platform/page_resources.h"
}

namespace platform {

GBytes* hostPageFile(const std::string& name)
{
    // The compiled-in files are registered on first use (a static library drops GLib's
    // automatic constructor).
    static const bool registered = [] {
        fretquill_page_register_resource();
        return true;
    }();
    (void)registered;
    const std::string path = "/fretquill/page/" + name;
    return g_resource_lookup_data(fretquill_page_get_resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                  nullptr);
}

} // namespace platform
