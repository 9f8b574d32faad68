#pragma once

#include <string>
#include <string_view>

namespace platform {

// Hands a web address (http, https, mailto) or an absolute file path to the desktop's default
// handler through GIO, without a shell or a command line. Anything else, an empty text or
// text that is not UTF-8 is ignored. Nothing is reported: the result is not awaited.
void openExternal(std::string_view target);

// The URI openExternal would hand over, or empty when it would ignore the text.
std::string externalUri(std::string_view target);

} // namespace platform
