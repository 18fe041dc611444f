#pragma once
// art::ProductSelectorRules: which products an output module writes, from its "outputCommands":
// a list of "keep X" / "drop X". X is "*" or "friendlyType_label_instance_process"; each field
// may hold the wildcards '*' (any run of characters) and '?' (one character), an empty field
// matches only an empty name, and missing trailing fields are "*". The last command that matches
// a product decides; a product no command matches is dropped. Without the key the list is
// ["keep *"].

#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace art {
  class ProductSelectorRules {
  public:
    /// Parses the commands; a malformed one is art::Exception(Configuration) naming it and
    /// `owner` (the module, for the message).
    ProductSelectorRules(std::vector<std::string> const& commands, std::string const& owner);

    /// Whether the product of `bd` is selected (written).
    bool keeps(BranchDescription const& bd) const;

    /// Whether `text` matches the glob `pattern` ('*' any run, '?' one character).
    static bool matches(std::string_view pattern, std::string_view text);

  private:
    struct Rule {
      bool keep;
      std::array<std::string, 4> fields; // friendly type, label, instance, process
    };
    std::vector<Rule> fRules;
  };
} // namespace art
