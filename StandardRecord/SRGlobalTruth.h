// zev::SRGlobalTruth: truth of the whole event.
#pragma once


namespace zev {

class SRGlobalTruth {
 public:
  unsigned int nnu = 0;  ///< number of neutrino interactions in the event
};

}  // namespace zev
