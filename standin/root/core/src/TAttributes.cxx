// Registers the header-only attribute classes, so that InheritsFrom("TAttLine") and
// TClass::GetClass("TAttAxis") work before any of their methods has asked for Class().
#include "TAttAxis.h"
#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"

ClassImp(TAttLine)
ClassImp(TAttFill)
ClassImp(TAttMarker)
ClassImp(TAttAxis)
