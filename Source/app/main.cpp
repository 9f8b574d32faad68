#include <cstdio>

#include "app/Version.h"

int main()
{
    std::printf("%s %s\n", app::kProductName, app::kVersion);
    return 0;
}
