#ifndef cetlib_except_exception_h
#define cetlib_except_exception_h
// cet::exception: the project's exception type. It carries a category (a short name of the fault
// or component), a message built with operator<<, and optionally the exception that caused it.
// Its printed form is
//   ---- <category> BEGIN
//     <message lines, indented by two spaces>
//   ---- <category> END
// with the cause's printed form nested (indented) before the message.

#include <exception>
#include <iosfwd>
#include <list>
#include <sstream>
#include <string>
#include <type_traits>

namespace cet {

class exception : public std::exception {
public:
  using Category = std::string;
  using CategoryList = std::list<Category>;

  /// An exception of category `category` with an empty message.
  explicit exception(Category const& category);
  /// An exception of category `category` with message `message`.
  exception(Category const& category, std::string const& message);
  /// An exception caused by `cause`; the cause's categories follow this one in history().
  exception(Category const& category, std::string const& message, exception const& cause);

  exception(exception const& other);
  exception& operator=(exception const& other);
  ~exception() noexcept override;

  /// The printed form (see the banner above); valid until the exception is changed or destroyed.
  char const* what() const noexcept override;
  /// The printed form as a string.
  virtual std::string explain_self() const;

  /// This exception's own category.
  std::string category() const;
  /// This category first, then those of the causes, outermost first.
  CategoryList const& history() const;
  /// The category of the innermost cause (this category when there is none).
  std::string root_cause() const;
  /// The message without banners (the cause's printed form not included).
  std::string message() const;

  /// Appends text to the message.
  void append(std::string const& more);
  void append(char const* more);
  /// Appends the printed form of another exception to the message.
  void append(exception const& more);
  /// Appends anything printable.
  template <class T>
  void append(T const& more)
  {
    fMessage << more;
    fWhat.clear();
  }
  void append(std::ostream& (*manipulator)(std::ostream&));
  void append(std::ios_base& (*manipulator)(std::ios_base&));

private:
  std::ostringstream fMessage;
  std::string fCause;  // printed form of the cause, empty when none
  CategoryList fCategories;
  mutable std::string fWhat;
};

std::ostream& operator<<(std::ostream& os, exception const& e);

// The stream operators return the exception by its own (derived) type, so that
// `throw art::Exception(code) << "text"` throws an art::Exception.
template <class E, class T>
  requires std::is_base_of_v<exception, std::remove_cvref_t<E>> && (!std::is_const_v<std::remove_reference_t<E>>)
std::remove_reference_t<E>& operator<<(E&& e, T const& t)
{
  e.append(t);
  return e;
}

template <class E>
  requires std::is_base_of_v<exception, std::remove_cvref_t<E>> && (!std::is_const_v<std::remove_reference_t<E>>)
std::remove_reference_t<E>& operator<<(E&& e, std::ostream& (*manipulator)(std::ostream&))
{
  e.append(manipulator);
  return e;
}

template <class E>
  requires std::is_base_of_v<exception, std::remove_cvref_t<E>> && (!std::is_const_v<std::remove_reference_t<E>>)
std::remove_reference_t<E>& operator<<(E&& e, std::ios_base& (*manipulator)(std::ios_base&))
{
  e.append(manipulator);
  return e;
}

} // namespace cet

#endif
