// cet::search_path, the file-path makers and cet::getenv.
#include "cetlib/search_path.h"
#include "cetlib/filepath_maker.h"
#include "cetlib/getenv.h"

#include "cetlib_except/exception.h"

#include <cstdlib>
#include <sys/stat.h>

namespace cet {
namespace {

bool fileExists(std::string const& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isAbsolute(std::string const& name) { return !name.empty() && name.front() == '/'; }

std::vector<std::string> splitList(std::string const& list)
{
  std::vector<std::string> dirs;
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    if (end > begin) dirs.emplace_back(list, begin, end - begin);
    begin = end + 1;
  }
  return dirs;
}

} // namespace

search_path::search_path(std::string const& pathList)
{
  if (pathList.find_first_of(":/") == std::string::npos) {
    fEnvName = pathList;
    char const* value = std::getenv(pathList.c_str());
    if (value) fDirs = splitList(value);
  }
  else {
    fDirs = splitList(pathList);
  }
}

bool search_path::find_file(std::string const& name, std::string& result) const
{
  if (name.empty()) return false;
  if (isAbsolute(name)) {
    if (!fileExists(name)) return false;
    result = name;
    return true;
  }
  for (auto const& dir : fDirs) {
    std::string candidate = dir;
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (fileExists(candidate)) {
      result = std::move(candidate);
      return true;
    }
  }
  return false;
}

std::string search_path::find_file(std::string const& name) const
{
  std::string result;
  if (!find_file(name, result)) {
    exception e("search_path");
    e << "Can't find file \"" << name << "\" in search path";
    if (!fEnvName.empty()) e << " " << fEnvName;
    e << " (" << (fDirs.empty() ? std::string("empty") : to_string()) << ")\n";
    throw e;
  }
  return result;
}

std::string search_path::to_string() const
{
  std::string out;
  for (auto const& dir : fDirs) {
    if (!out.empty()) out += ':';
    out += dir;
  }
  return out;
}

std::string getenv(std::string const& name)
{
  char const* value = std::getenv(name.c_str());
  if (!value) throw exception("getenv") << "Can't find an environment variable named \"" << name << "\"\n";
  return value;
}

std::string filepath_lookup::operator()(std::string const& filename) { return fPath.find_file(filename); }

std::string filepath_lookup_nonabsolute::operator()(std::string const& filename)
{
  return isAbsolute(filename) ? filename : fPath.find_file(filename);
}

std::string filepath_lookup_after1::operator()(std::string const& filename)
{
  if (!fAfter1) {
    fAfter1 = true;
    return filename;
  }
  return fPath.find_file(filename);
}

namespace {
std::string withDot(std::string const& paths)
{
  search_path const sp(paths);
  std::string list = sp.to_string();
  return list.empty() ? std::string("./") : list + ":.";
}
} // namespace

filepath_first_absolute_or_lookup_with_dot::filepath_first_absolute_or_lookup_with_dot(std::string const& paths)
  : fFirst(withDot(paths)), fAfter(paths)
{}

std::string filepath_first_absolute_or_lookup_with_dot::operator()(std::string const& filename)
{
  if (isAbsolute(filename)) {
    fAfter1 = true;
    return filename;
  }
  if (!fAfter1) {
    fAfter1 = true;
    return fFirst.find_file(filename);
  }
  return fAfter.find_file(filename);
}

} // namespace cet
