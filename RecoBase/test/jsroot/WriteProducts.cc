// Writes the analysis-facing data-model records as object branches of a tree "edm" (one record per
// entry, unsplit) to "edm_products.root", for the JSROOT check (edm_products.expect.json).
#include "RecoBase/test/io/EdmProducts.h"
#include "TFile.h"
#include "TTree.h"

int main()
{
  TFile f("edm_products.root", "RECREATE");
  // The file owns the tree and deletes it at Close.
  TTree& tree = *new TTree("edm", "data-model records");
  const art::ProductID hitsId(11), slicesId(12), prongsId(13), tracksId(14);
  const std::vector<rb::CellHit> hits = edmio::Hits();
  const std::vector<rb::Cluster> slices = edmio::Slices(hitsId, hits);
  const std::vector<rb::Track> tracks = edmio::Tracks(hitsId, hits);
  const std::vector<rb::Vertex> vertices = edmio::Vertices(slicesId, prongsId, tracksId);
  const std::vector<sim::Particle> particles = edmio::Particles();
  const std::vector<sim::FLSHitList> deposits = edmio::Deposits();
  rb::CellHit hit;
  rb::Cluster slice;
  rb::Track track;
  rb::Vertex vertex;
  sim::Particle particle;
  sim::FLSHit deposit;
  tree.Branch("hit", &hit, 32000, 0);
  tree.Branch("slice", &slice, 32000, 0);
  tree.Branch("track", &track, 32000, 0);
  tree.Branch("vertex", &vertex, 32000, 0);
  tree.Branch("particle", &particle, 32000, 0);
  tree.Branch("deposit", &deposit, 32000, 0);
  for (int i = 0; i < 2; ++i) {
    hit = hits[3 * i];
    slice = slices[i];
    track = tracks[0];
    vertex = vertices[0];
    particle = particles[i];
    deposit = deposits[0].fHits[i];
    tree.Fill();
  }
  tree.Write();
  f.Close();
  return 0;
}
