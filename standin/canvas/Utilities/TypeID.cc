#include "canvas/Utilities/TypeID.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
  // A parsed type name: "ns::tmpl<arg, arg> const*" -> head "ns::tmpl", args, suffix " const*".
  struct Node {
    std::string head;
    std::vector<Node> args;
    bool isTemplate = false;
    std::string suffix;
  };

  void
  trim(std::string& s)
  {
    auto const b = s.find_first_not_of(' ');
    auto const e = s.find_last_not_of(' ');
    s = b == std::string::npos ? std::string{} : s.substr(b, e - b + 1);
  }

  Node
  parse(std::string const& s, std::size_t& pos)
  {
    Node n;
    std::size_t const start = pos;
    while (pos < s.size() && s[pos] != '<' && s[pos] != ',' && s[pos] != '>')
      ++pos;
    n.head = s.substr(start, pos - start);
    if (pos < s.size() && s[pos] == '<') {
      n.isTemplate = true;
      ++pos;
      while (pos < s.size()) {
        n.args.push_back(parse(s, pos));
        if (pos < s.size() && s[pos] == ',') {
          ++pos;
          continue;
        }
        if (pos < s.size() && s[pos] == '>')
          ++pos;
        break;
      }
      std::size_t const sstart = pos;
      while (pos < s.size() && s[pos] != ',' && s[pos] != '>')
        ++pos;
      n.suffix = s.substr(sstart, pos - sstart);
      trim(n.suffix);
    }
    trim(n.head);
    return n;
  }

  std::string render(Node const& n);

  void
  fold(Node& n)
  {
    for (auto& a : n.args)
      fold(a);
    auto replacePrefix = [](std::string& h, std::string const& from, std::string const& to) {
      if (h.compare(0, from.size(), from) == 0)
        h = to + h.substr(from.size());
    };
    replacePrefix(n.head, "std::__cxx11::", "std::");
    replacePrefix(n.head, "std::__1::", "std::");
    if (n.head == "std::basic_string" && !n.args.empty() && render(n.args[0]) == "char") {
      n.head = "std::string";
      n.args.clear();
      n.isTemplate = false;
      return;
    }
    // Drop trailing default arguments of the standard containers.
    auto isDefault = [](Node const& a, char const* tmpl) {
      return a.head == tmpl;
    };
    if (n.head == "std::vector" || n.head == "std::list" || n.head == "std::deque") {
      if (n.args.size() == 2 && isDefault(n.args[1], "std::allocator"))
        n.args.pop_back();
    }
    else if (n.head == "std::set" || n.head == "std::multiset" || n.head == "std::map" ||
             n.head == "std::multimap") {
      std::size_t const keep = (n.head == "std::map" || n.head == "std::multimap") ? 2 : 1;
      while (n.args.size() > keep &&
             (isDefault(n.args.back(), "std::allocator") || isDefault(n.args.back(), "std::less")))
        n.args.pop_back();
    }
  }

  std::string
  render(Node const& n)
  {
    std::string r = n.head;
    if (n.isTemplate) {
      r += '<';
      for (std::size_t i = 0; i < n.args.size(); ++i) {
        if (i)
          r += ',';
        r += render(n.args[i]);
      }
      if (r.back() == '>')
        r += ' ';
      r += '>';
      if (!n.suffix.empty())
        r += n.suffix;
    }
    return r;
  }

  std::string
  friendlyAtom(std::string h)
  {
    if (h.compare(0, 5, "std::") == 0)
      h = h.substr(5);
    static char const* const table[][2] = {{"unsigned int", "uint"},
                                           {"unsigned long long", "ulonglong"},
                                           {"unsigned long", "ulong"},
                                           {"unsigned short", "ushort"},
                                           {"unsigned char", "uchar"},
                                           {"long long", "longlong"},
                                           {"signed char", "schar"}};
    for (auto const& row : table)
      if (h == row[0])
        return row[1];
    std::string out;
    for (char c : h)
      if (c != ' ')
        out += c;
    return out;
  }

  std::string
  friendly(Node const& n)
  {
    if (!n.isTemplate)
      return friendlyAtom(n.head);
    if ((n.head == "std::vector") && n.args.size() == 1)
      return friendly(n.args[0]) + "s";
    if (n.head == "art::Wrapper" && n.args.size() == 1)
      return friendly(n.args[0]);
    std::string r;
    for (auto const& a : n.args)
      r += friendly(a);
    return r + friendlyAtom(n.head) + friendlyAtom(n.suffix);
  }
} // namespace

namespace art::detail {
  std::string
  canonicalizeName(std::string const& demangled)
  {
    std::size_t pos = 0;
    Node n = parse(demangled, pos);
    fold(n);
    return render(n);
  }

  std::string
  canonicalClassName(std::type_info const& t)
  {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d{abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                             std::free};
    return canonicalizeName(status == 0 && d ? d.get() : t.name());
  }

  std::string
  friendlyName(std::string const& className)
  {
    std::size_t pos = 0;
    Node n = parse(className, pos);
    return friendly(n);
  }
} // namespace art::detail
