// The display's page (HTML and script, compiled in: no file is served from disk).
#pragma once

#include <string>

namespace evdb {
const std::string& DisplayPageHtml();
}
