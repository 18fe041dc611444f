#include "OnyxDAQConventions/CellUniqueId.h"

#include <cstdlib>
#include <cstring>

namespace geo {

void GetNodeNumbers(const char* name, std::vector<int>& numbers)
{
  // Longer number texts do not occur in detector descriptions; they are truncated to 15 characters.
  constexpr std::size_t kMaxDigits = 15;
  for (const char* underscore = std::strchr(name, '_'); underscore != nullptr;
       underscore = std::strchr(underscore + 1, '_')) {
    const char* begin = underscore + 1;
    const char* slash = std::strchr(begin, '/');
    std::size_t length = slash ? std::size_t(slash - begin) : std::strlen(begin);
    if (length > kMaxDigits) length = kMaxDigits;
    char buffer[kMaxDigits + 1];
    std::memcpy(buffer, begin, length);
    buffer[length] = '\0';
    numbers.push_back(std::atoi(buffer));
  }
}

CellUniqueId IdsToUniqueId(const std::vector<int>& numbers)
{
  if (numbers.size() < 6) return 0;
  CellUniqueId id = 0;
  for (std::size_t i = numbers.size() - 6; i < numbers.size(); ++i)
    id = id * 1000 + static_cast<CellUniqueId>(numbers[i]);
  return id;
}

namespace detail {
std::vector<int>& UniqueIdWorkList()
{
  static std::vector<int> numbers;
  return numbers;
}
}  // namespace detail

CellUniqueId PathToUniqueId(const char* path)
{
  std::vector<int>& numbers = detail::UniqueIdWorkList();
  numbers.clear();
  GetNodeNumbers(path, numbers);
  return IdsToUniqueId(numbers);
}

}  // namespace geo
