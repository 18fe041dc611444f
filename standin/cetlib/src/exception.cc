// cet::exception: message building and the printed form.
#include "cetlib_except/exception.h"

#include <ostream>

namespace cet {
namespace {

// Indents every line of `text` by `indent`, ending each line with a newline.
void appendIndented(std::string& out, std::string const& text, std::string_view indent)
{
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    out += indent;
    out.append(text, begin, end - begin);
    out += '\n';
    begin = end + 1;
  }
}

} // namespace

exception::exception(Category const& category) : fCategories{category} {}

exception::exception(Category const& category, std::string const& message) : fCategories{category}
{
  fMessage << message;
}

exception::exception(Category const& category, std::string const& message, exception const& cause)
  : fCause(cause.explain_self()), fCategories{category}
{
  fMessage << message;
  fCategories.insert(fCategories.end(), cause.history().begin(), cause.history().end());
}

exception::exception(exception const& other)
  : std::exception(other), fCause(other.fCause), fCategories(other.fCategories)
{
  fMessage << other.fMessage.str();
}

exception& exception::operator=(exception const& other)
{
  if (this != &other) {
    fMessage.str(other.fMessage.str());
    fMessage.seekp(0, std::ios_base::end);
    fCause = other.fCause;
    fCategories = other.fCategories;
    fWhat.clear();
  }
  return *this;
}

exception::~exception() noexcept = default;

char const* exception::what() const noexcept
{
  try {
    fWhat = explain_self();
    return fWhat.c_str();
  }
  catch (...) {
    return "cet::exception (could not format the message)";
  }
}

std::string exception::explain_self() const
{
  std::string const cat = category();
  std::string out = "---- " + cat + " BEGIN\n";
  appendIndented(out, fCause, "  ");
  appendIndented(out, fMessage.str(), "  ");
  out += "---- " + cat + " END\n";
  return out;
}

std::string exception::category() const { return fCategories.front(); }

exception::CategoryList const& exception::history() const { return fCategories; }

std::string exception::root_cause() const { return fCategories.back(); }

std::string exception::message() const { return fMessage.str(); }

void exception::append(std::string const& more)
{
  fMessage << more;
  fWhat.clear();
}

void exception::append(char const* more)
{
  fMessage << more;
  fWhat.clear();
}

void exception::append(exception const& more)
{
  fMessage << more.explain_self();
  fWhat.clear();
}

void exception::append(std::ostream& (*manipulator)(std::ostream&))
{
  fMessage << manipulator;
  fWhat.clear();
}

void exception::append(std::ios_base& (*manipulator)(std::ios_base&))
{
  fMessage << manipulator;
  fWhat.clear();
}

std::ostream& operator<<(std::ostream& os, exception const& e) { return os << e.explain_self(); }

} // namespace cet
