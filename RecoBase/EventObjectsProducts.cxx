// Event-file registration of the reconstruction objects as framework products (made when the
// library loads): their collections, pointers to them, the filter list and the associations the
// reconstruction stages put between slices, prongs, tracks, showers, vertices and their records.
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/PID.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/IO/Root/Dictionary.h"

namespace {
const bool kRegistered = [] {
  art::io::registerCollection<rb::Cluster>();
  art::io::registerCollection<rb::Prong>();
  art::io::registerCollection<rb::Track>();
  art::io::registerCollection<rb::Shower>();
  art::io::registerCollection<rb::Vertex>();
  art::io::registerCollection<rb::HoughResult>();
  art::io::registerCollection<rb::PID>();
  art::io::registerCollection<rb::Energy>();
  art::io::registerWrapper<rb::FilterList<rb::Cluster>>();
  art::io::registerAssns<rb::Cluster, rb::Prong>();
  art::io::registerAssns<rb::Cluster, rb::Track>();
  art::io::registerAssns<rb::Cluster, rb::Shower>();
  art::io::registerAssns<rb::Cluster, rb::Vertex>();
  art::io::registerAssns<rb::Cluster, rb::HoughResult>();
  art::io::registerAssns<rb::Cluster, rb::PID>();
  art::io::registerAssns<rb::Cluster, rb::Energy>();
  art::io::registerAssns<rb::Vertex, rb::Prong>();
  art::io::registerAssns<rb::Prong, rb::Shower>();
  art::io::registerAssns<rb::Track, rb::PID>();
  art::io::registerAssns<rb::Track, rb::Energy>();
  art::io::registerAssns<rb::Cluster, rb::CellHit>();
  return true;
}();
}  // namespace
