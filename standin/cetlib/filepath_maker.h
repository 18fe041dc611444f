#ifndef cetlib_filepath_maker_h
#define cetlib_filepath_maker_h
// cet::filepath_maker and its lookup policies: turn the name of a configuration file (the top
// file, then each #include) into the path to open.

#include "cetlib/search_path.h"

#include <string>

namespace cet {

/// Returns names unchanged.
class filepath_maker {
public:
  virtual ~filepath_maker() noexcept = default;
  /// The path to open for `filename`.
  virtual std::string operator()(std::string const& filename) { return filename; }
};

/// Looks every name up on a search path (throws cet::exception("search_path") when absent).
class filepath_lookup : public filepath_maker {
public:
  /// `paths` as cet::search_path takes it (an environment variable's name or a ':' list).
  explicit filepath_lookup(std::string const& paths) : fPath(paths) {}
  std::string operator()(std::string const& filename) override;

private:
  search_path fPath;
};

/// Absolute names are used as they are; others are looked up on the search path.
class filepath_lookup_nonabsolute : public filepath_maker {
public:
  explicit filepath_lookup_nonabsolute(std::string const& paths) : fPath(paths) {}
  std::string operator()(std::string const& filename) override;

private:
  search_path fPath;
};

/// The first name is used as it is; later ones are looked up on the search path.
class filepath_lookup_after1 : public filepath_maker {
public:
  explicit filepath_lookup_after1(std::string const& paths) : fPath(paths) {}
  std::string operator()(std::string const& filename) override;
  /// Forget the first call (the next name is again used as it is).
  void reset() noexcept { fAfter1 = false; }

private:
  search_path fPath;
  bool fAfter1{false};
};

/// The first name: absolute as it is, otherwise looked up on the search path, then in ".".
/// Later names (includes): absolute as they are, otherwise looked up on the search path.
class filepath_first_absolute_or_lookup_with_dot : public filepath_maker {
public:
  explicit filepath_first_absolute_or_lookup_with_dot(std::string const& paths);
  std::string operator()(std::string const& filename) override;
  void reset() noexcept { fAfter1 = false; }

private:
  search_path fFirst;
  search_path fAfter;
  bool fAfter1{false};
};

} // namespace cet

#endif
