#ifndef cetlib_coded_exception_h
#define cetlib_coded_exception_h
// Older include path of cet::coded_exception.
#include "cetlib_except/coded_exception.h"
#endif
