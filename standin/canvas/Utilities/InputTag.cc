#include "canvas/Utilities/InputTag.h"

#include "canvas/Utilities/Exception.h"

#include <ostream>

namespace art {
  InputTag::InputTag(std::string const& s)
  {
    std::string fields[3];
    std::size_t n = 0, start = 0;
    while (true) {
      auto const colon = s.find(':', start);
      if (n == 3)
        throw Exception(errors::Configuration)
          << "InputTag \"" << s << "\" has more than three ':'-separated fields (label:instance:process)\n";
      fields[n++] = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (colon == std::string::npos)
        break;
      start = colon + 1;
    }
    fLabel = std::move(fields[0]);
    fInstance = std::move(fields[1]);
    fProcess = std::move(fields[2]);
  }

  InputTag::InputTag(char const* s) : InputTag(std::string(s ? s : "")) {}

  InputTag::InputTag(std::string const& label, std::string const& instance, std::string const& process)
    : fLabel(label), fInstance(instance), fProcess(process)
  {}

  InputTag::InputTag(char const* label, char const* instance, char const* process)
    : fLabel(label ? label : ""), fInstance(instance ? instance : ""), fProcess(process ? process : "")
  {}

  std::string
  InputTag::encode() const
  {
    std::string r = fLabel;
    if (!fInstance.empty() || !fProcess.empty())
      r += ':' + fInstance;
    if (!fProcess.empty())
      r += ':' + fProcess;
    return r;
  }

  std::ostream&
  operator<<(std::ostream& os, InputTag const& t)
  {
    return os << "InputTag:  label = " << t.label() << ", instance = " << t.instance()
              << ", process = " << t.process();
  }
} // namespace art
