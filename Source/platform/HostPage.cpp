#include "platform/HostPage.h"

#include "platform/page_resources.h"

namespace platform {

GBytes* hostPageFile(const std::string& name)
{
    const std::string path = "/fretquill/page/" + name;
    return g_resource_lookup_data(fretquill_page_get_resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                  nullptr);
}

} // namespace platform
