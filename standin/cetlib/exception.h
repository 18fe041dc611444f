#ifndef cetlib_exception_h
#define cetlib_exception_h
// Older include path of cet::exception.
#include "cetlib_except/exception.h"
#endif
