// Writes two shower records as an unsplit object branch "shower" of a tree "showers" to
// "shower_products.root" for the JSROOT check (shower_products.expect.json).
#include "RecoQWShower/QWShower.h"
#include "TFile.h"
#include "TTree.h"

int main()
{
  TFile f("shower_products.root", "RECREATE");
  TTree& tree = *new TTree("showers", "shower records");  // owned by the file
  qwshower::QWShower shower;
  tree.Branch("shower", &shower, 32000, 0);

  shower.SetWindowSize(2);
  shower.SetPlaneDedx(0, 0.25);
  shower.SetPlaneDedx(1, 0.5);
  shower.SetPlaneProb(1, 0.75, 6);
  shower.SetDedxLongLL(-1.5, 0);
  shower.SetANN(4, 0.125);
  shower.SetNodes({TVector3(1, 2, 3)}, {0.5}, {geo::OfflineChan(4, 10)}, {geo::OfflineChan(5, 20)});
  shower.SetClosetEdge(3);
  shower.SetEnergy(2.0);
  tree.Fill();

  shower = qwshower::QWShower();  // empty lists
  shower.SetEnergy(0.5);
  tree.Fill();
  tree.Write();
  f.Close();
  return 0;
}
