#pragma once
// art::InputTag: names a product by module label, instance name and process name.
// A string "label:instance:process" converts implicitly; missing fields are empty, and an empty
// process means "the latest process that has the product".

#include <iosfwd>
#include <string>

namespace art {
  class InputTag {
  public:
    InputTag() = default;
    /// Parses "label", "label:instance" or "label:instance:process"; more fields throw Configuration.
    InputTag(std::string const& s);
    InputTag(char const* s);
    InputTag(std::string const& label, std::string const& instance, std::string const& process = {});
    InputTag(char const* label, char const* instance, char const* process = "");

    std::string const& label() const { return fLabel; }
    std::string const& instance() const { return fInstance; }
    std::string const& process() const { return fProcess; }
    bool empty() const { return fLabel.empty() && fInstance.empty() && fProcess.empty(); }
    /// "label:instance:process" with trailing empty fields dropped.
    std::string encode() const;

    bool operator==(InputTag const&) const = default;

  private:
    std::string fLabel;
    std::string fInstance;
    std::string fProcess;
  };

  std::ostream& operator<<(std::ostream&, InputTag const&);
} // namespace art
