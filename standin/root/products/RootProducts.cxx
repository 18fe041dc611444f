// The one registration place of ROOT classes used as event products: the generated dictionary
// of this library registers the codecs of their collections and wrappers.
#include "TGraph.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TProfile.h"
