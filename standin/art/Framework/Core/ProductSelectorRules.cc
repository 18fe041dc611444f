#include "art/Framework/Core/ProductSelectorRules.h"

#include "canvas/Utilities/Exception.h"

#include <sstream>

namespace art {
  ProductSelectorRules::ProductSelectorRules(std::vector<std::string> const& commands, std::string const& owner)
  {
    for (auto const& command : commands) {
      auto fail = [&](char const* why) {
        throw Exception(errors::Configuration)
          << owner << ": outputCommands entry \"" << command << "\" " << why
          << "; write \"keep X\" or \"drop X\" with X \"*\" or \"friendlyType_label_instance_process\"\n";
      };
      std::istringstream in(command);
      std::string verb, pattern, extra;
      in >> verb >> pattern;
      if (verb != "keep" && verb != "drop")
        fail("does not start with keep or drop");
      if (pattern.empty())
        fail("names no products");
      if (in >> extra)
        fail("has more than two words");
      Rule rule{verb == "keep", {"*", "*", "*", "*"}};
      std::size_t field = 0, from = 0;
      while (true) {
        if (field == rule.fields.size())
          fail("has more than four fields");
        std::size_t const to = pattern.find('_', from);
        rule.fields[field++] = pattern.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (to == std::string::npos)
          break;
        from = to + 1;
      }
      fRules.push_back(std::move(rule));
    }
  }

  bool
  ProductSelectorRules::keeps(BranchDescription const& bd) const
  {
    std::array<std::string const*, 4> const names{&bd.friendlyClassName(), &bd.moduleLabel(),
                                                  &bd.productInstanceName(), &bd.processName()};
    for (auto r = fRules.rbegin(); r != fRules.rend(); ++r) {
      bool all = true;
      for (std::size_t i = 0; i < names.size() && all; ++i)
        all = matches(r->fields[i], *names[i]);
      if (all)
        return r->keep;
    }
    return false;
  }

  bool
  ProductSelectorRules::matches(std::string_view pattern, std::string_view text)
  {
    // Greedy glob with one backtrack point: the position after the last '*'.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
      if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
        ++p;
        ++t;
      }
      else if (p < pattern.size() && pattern[p] == '*') {
        star = p++;
        resume = t;
      }
      else if (star != std::string_view::npos) {
        p = star + 1;
        t = ++resume;
      }
      else
        return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
      ++p;
    return p == pattern.size();
  }
} // namespace art
