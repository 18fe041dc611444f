// shared_segment_probe: the test client of the online monitor's block "IPCT": asks for two 1-D
// and two 2-D histograms by name and prints every bin.
#include <exception>
#include <iostream>

#include "MonitorToolbox/IPC.h"
#include "TH1F.h"
#include "TH2F.h"

namespace {

void dumph1(TH1F* h)
{
  if (!h) {
    std::cout << "TH1F is NULL" << std::endl;
    return;
  }
  std::cout << "GOT TH1F " << h->GetName() << " : " << h->GetNbinsX() << std::endl;
  for (int i = 0; i < h->GetNbinsX(); ++i) std::cout << i << ": " << h->GetBinContent(i + 1) << std::endl;
}

void dumph2(TH2F* h)
{
  if (!h) {
    std::cout << "TH2F is NULL" << std::endl;
    return;
  }
  std::cout << "GOT TH2F " << h->GetName() << " : " << h->GetNbinsX() << std::endl;
  for (int i = 0; i < h->GetNbinsX(); ++i) {
    for (int j = 0; j < h->GetNbinsY(); ++j) std::cout << i << "," << j << ": " << h->GetBinContent(i + 1, j + 1) << " ";
    std::cout << std::endl;
  }
}

}  // namespace

int main()
try {
  om::IPC ipc(om::kIPC_CLIENT, "IPCT");
  TH1F* h1 = ipc.RequestTH1F("histo1ds");
  dumph1(h1);
  delete h1;
  h1 = ipc.RequestTH1F("histo1db");
  dumph1(h1);
  delete h1;
  TH2F* h2 = ipc.RequestTH2F("histo2ds");
  dumph2(h2);
  delete h2;
  h2 = ipc.RequestTH2F("hsito2db");
  dumph2(h2);
  delete h2;
  return 0;
} catch (const std::exception& e) {  // a damaged block: named, never read past its area
  std::cerr << e.what() << std::endl;
  return 1;
}
