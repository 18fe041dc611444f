// The one exception of the break-point fit library: thrown by any operation
// that cannot complete, carrying where it was thrown, why (a flag) and the
// value at fault.
#pragma once

#include <exception>
#include <string>

namespace bpfit {

class BPException : public std::exception {
public:
  enum Flag_t {
    kBAD_KE =
        1, ///< a kinetic energy or energy-loss tolerance that is not positive
    kBAD_RADL = 2, ///< a radiation length or radiation-length tolerance that is
                   ///< not positive
    kNn = 3,    ///< too few measurements (or hits of a view) for the operation
    kINDEX = 4, ///< an index or path position out of range
    kNAN = 5,   ///< a non-finite input
    kSIGX = 6,  ///< a measurement uncertainty that is not positive
    kSIGSJ = 7, ///< a scattering-angle uncertainty that is not positive
    kBAD_P =
        8, ///< a particle the kinematics do not know, or a bad step tolerance
    kBAD_BETA = 9 ///< a velocity outside (0, 1]
  };

  BPException(const char *file, int line, int flag, double value);

  /// "BPException <file>:<line> <flag name> (<flag>) value <value>".
  const char *what() const noexcept override { return fWhat.c_str(); }
  /// Writes what() as one line to standard error.
  void Print() const;
  /// The name of a flag ("kNn", ...); "kUNKNOWN" for another number.
  static const char *FlagName(int flag);

  std::string fFile;
  int fLine;
  int fFlag;
  double fValue;

private:
  std::string fWhat;
};

} // namespace bpfit

/// Throws a BPException naming this source line.
#define BP_THROW(flag, value)                                                  \
  throw ::bpfit::BPException(__FILE__, __LINE__, (flag), (value))
