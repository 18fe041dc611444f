#include "TolvBeam/TolvBeam.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace tolvbeam_ns {

std::string TolvBeam::ResolveURL(const std::string& url)
{
  std::string path = url;
  if (path.rfind("file://", 0) == 0)
    path.erase(0, 7);
  else if (path.rfind("file:", 0) == 0)
    path.erase(0, 5);
  else if (path.find("://") != std::string::npos)
    throw tolvdh_util_ns::WebAPIException(
        "TolvBeam: URL '" + url +
        "' is not a spill file; only \"file:\" URLs and plain paths are served (no network)");
  if (path.empty()) throw tolvdh_util_ns::WebAPIException("TolvBeam: empty spill-file URL");

  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::path(path).is_absolute() || fs::exists(path, ec)) return path;
  if (const char* search = std::getenv("FW_SEARCH_PATH")) {
    std::stringstream dirs(search);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      if (dir.empty()) continue;
      const fs::path candidate = fs::path(dir) / path;
      if (fs::exists(candidate, ec)) return candidate.string();
    }
  }
  throw tolvdh_util_ns::WebAPIException("TolvBeam: spill file '" + path + "' of URL '" + url +
                                        "' not found in the working directory or FW_SEARCH_PATH");
}

std::unique_ptr<BeamFolder> TolvBeam::getBeamFolder(std::string bundle, std::string url,
                                                    double window)
{
  return std::make_unique<BeamFolder>(std::move(bundle), ResolveURL(url), window);
}

}  // namespace tolvbeam_ns
