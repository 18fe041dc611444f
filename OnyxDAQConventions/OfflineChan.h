// An offline channel: plane and cell. A value type, ordered and hashable, so it keys both kinds of
// containers; conditions databases key per-channel validity by plane * 1000 + cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>

namespace geo {

class OfflineChan {
public:
  OfflineChan() = default;
  OfflineChan(unsigned short plane, unsigned short cell) : fPlane(plane), fCell(cell) {}

  unsigned short Plane() const { return fPlane; }
  unsigned short Cell() const { return fCell; }

  /// The conditions-database channel number: plane * 1000 + cell.
  int ToDBValidityChan() const { return int(fPlane) * 1000 + int(fCell); }
  /// Inverse of ToDBValidityChan: plane chan / 1000, cell chan % 1000, each narrowed to 16 bits.
  static OfflineChan FromDBValidityChan(int chan)
  {
    return OfflineChan(static_cast<unsigned short>(chan / 1000), static_cast<unsigned short>(chan % 1000));
  }

  bool operator<(const OfflineChan& o) const { return fPlane != o.fPlane ? fPlane < o.fPlane : fCell < o.fCell; }
  bool operator==(const OfflineChan& o) const { return fPlane == o.fPlane && fCell == o.fCell; }

  uint16_t fPlane = 0;
  uint16_t fCell = 0;
};

/// Writes "Plane <p> Cell <c>" with no line end.
inline std::ostream& operator<<(std::ostream& os, const OfflineChan& c)
{
  return os << "Plane " << c.Plane() << " Cell " << c.Cell();
}

}  // namespace geo

template <>
struct std::hash<geo::OfflineChan> {
  std::size_t operator()(const geo::OfflineChan& c) const noexcept
  {
    return static_cast<std::size_t>(c.ToDBValidityChan());
  }
};
