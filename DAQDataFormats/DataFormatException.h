// The exception of the DAQ data-format code: its text names the fault, where it was raised, the
// format class and constructor concerned, and the calling thread's stack.
#pragma once

#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <string>

namespace daqdataformats {

class DataFormatException : public std::exception {
public:
  /// Composes the text at once (see constructMessage); empty strings and a line <= 0 are left out.
  DataFormatException(const std::string& pretty_function, const std::string& file_name, int line,
                      const std::string& message, std::string dataformat_class_name,
                      std::string dataformat_constructor)
    : _pretty_function(pretty_function.c_str()),
      _file_name(file_name.c_str()),
      _line(line),
      _message(message.c_str()),
      _dataformat_class_name(dataformat_class_name.c_str()),
      _dataformat_constructor(dataformat_constructor.c_str())
  {
    constructMessage();
    // The pointers described the arguments; only the composed text is kept.
    _pretty_function = _file_name = _message = _dataformat_class_name = _dataformat_constructor = nullptr;
  }
  ~DataFormatException() noexcept override = default;

  const char* what() const noexcept override { return _fullText.c_str(); }

private:
  static bool Set(const char* s) { return s != nullptr && *s != '\0'; }

  bool constructMessage()
  {
    std::string& t = _fullText;
    if (Set(_message)) t += _message;
    t += "\n DataFormatException generated";
    if (Set(_pretty_function)) t += std::string(" in function") + _pretty_function;
    if (Set(_file_name)) t += std::string(" in File ") + _file_name;
    if (_line > 0) t += " Line:" + std::to_string(_line) + ".";
    if (Set(_dataformat_class_name)) t += std::string("\nDataFormat Class: ") + _dataformat_class_name + ".";
    if (Set(_dataformat_constructor)) t += std::string(" DataFormat Constructor: ") + _dataformat_constructor + ".";
    t += ".";
    t += "\n    Stack trace:\n";
    void* frames[10];
    const int n = ::backtrace(frames, 10);
    char** symbols = n > 0 ? ::backtrace_symbols(frames, n) : nullptr;
    if (symbols != nullptr) {
      for (int i = 0; i < n; ++i) t += std::string("      ") + symbols[i] + "\n";
      std::free(symbols);
    }
    return true;
  }

  const char* _pretty_function;
  const char* _file_name;
  int _line;
  const char* _message;
  const char* _dataformat_class_name;
  const char* _dataformat_constructor;
  std::string _fullText;
};

}  // namespace daqdataformats
