#ifndef cetlib_search_path_h
#define cetlib_search_path_h
// cet::search_path: an ordered list of directories in which files are looked up by name.

#include <string>
#include <vector>

namespace cet {

class search_path {
public:
  /// `pathList` with neither ':' nor '/' names an environment variable holding the list (an unset or
  /// empty variable gives an empty list); otherwise `pathList` is the ':'-separated list itself.
  /// Empty entries are dropped.
  explicit search_path(std::string const& pathList);

  /// Number of directories.
  std::size_t size() const noexcept { return fDirs.size(); }
  bool empty() const noexcept { return fDirs.empty(); }
  /// The k-th directory; precondition k < size().
  std::string const& operator[](std::size_t k) const { return fDirs.at(k); }

  /// The first existing dir + "/" + name; an existing absolute name is returned as it is.
  /// Throws cet::exception("search_path") when not found (an empty name is never found).
  std::string find_file(std::string const& name) const;
  /// As find_file(name), but returns false (leaving `result` unchanged) instead of throwing.
  bool find_file(std::string const& name, std::string& result) const;

  /// The directories joined by ':'.
  std::string to_string() const;
  /// The environment variable the list came from, or "" when given directly.
  std::string const& showenv() const noexcept { return fEnvName; }

private:
  std::string fEnvName;
  std::vector<std::string> fDirs;
};

} // namespace cet

#endif
