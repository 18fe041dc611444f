// Writes dict.root (objects of a generated dictionary as a key and as tree branches) and the
// expectations that JSROOT checks.
#include "../../io/test/JsrootExpect.h"
#include "DictTestClasses.h"
#include "TFile.h"
#include "TTree.h"

int main() {
  Expectation e;
  {
    TFile f("dict.root", "RECREATE");
    dictest::Record r;
    r.Fill(5);
    f.WriteObjectAny(&r, "dictest::Record", "rec");
    auto* t = new TTree("t", "records");
    dictest::Record* rp = new dictest::Record;
    t->Branch("rec", "dictest::Record", &rp, 32000, 99);
    for (int i = 1; i <= 3; ++i) {
      rp->Fill(i);
      t->Fill();
    }
    t->Write();
    delete rp;
    auto* st = new TTree("sum", "split records");
    auto* sp = new dictest::Summary;
    st->Branch("s", "dictest::Summary", &sp, 32000, 99);
    for (int i = 0; i < 3; ++i) {
      sp->run = 10 + i;
      sp->xy[0] = 0.5f * i;
      sp->xy[1] = 1.5f;
      sp->tag = std::string(size_t(i), 'q');
      sp->vals.assign(size_t(i), 2.0f);
      sp->best.fPlane = 100 + i;
      sp->view = dictest::kY;
      sp->hits.assign(size_t(i), dictest::Hit{1.5f, 7 + i, true});
      sp->tracks.clear();
      for (int k = 0; k < i; ++k) {
        dictest::Track tr;
        tr.len = 3.0f + k;
        tr.name = "trk";
        tr.dedx.assign(size_t(k + 1), 0.5f);
        tr.start.SetXYZ(k, 2, 3);
        sp->tracks.push_back(tr);
      }
      sp->trk.kalman = sp->tracks;
      sp->trk.nkalman = i;
      st->Fill();
    }
    st->Write();
    delete sp;
  }
  e.TreeAt("sum", 3)
      .Branch("s.run", std::vector<double>{10, 11, 12})
      .Raw("s.xy", "[[0,1.5],[0.5,1.5],[1,1.5]]")
      .Raw("s.tag", "[\"\",\"q\",\"qq\"]")
      .Raw("s.vals", "[[],[2],[2,2]]")
      .Branch("s.best.fPlane", std::vector<double>{100, 101, 102})
      .Branch("s.view", std::vector<double>{1, 1, 1})
      .Raw("s.hits.fPlane", "[[],[8],[9,9]]")
      .Raw("s.tracks.len", "[[],[3],[3,4]]")
      .Branch("s.trk.nkalman", std::vector<double>{0, 1, 2})
      .Raw("s.trk.kalman.len", "[[],[3],[3,4]]")
      .Raw("s.trk.kalman.dedx", "[[],[[0.5]],[[0.5],[0.5,0.5]]]")
      .Raw("s.tracks.name", "[[],[\"trk\"],[\"trk\",\"trk\"]]")
      .Raw("s.tracks.dedx", "[[],[[0.5]],[[0.5],[0.5,0.5]]]")
      .Raw("s.tracks.start.fX", "[[],[0],[0,1]]")
      .Raw("s.tracks.start.fZ", "[[],[3],[3,3]]")
      .Raw("s", "[{\"run\":10,\"hits\":[]},{\"run\":11,\"hits\":[{\"fX\":1.5,\"fPlane\":8,\"fGood\":true}]},{\"run\":12}]");
  e.Object("rec", "dictest::Record")
      .Num("fId", 5).Num("fE", 2.5).Num("fView", 1).Str("fLabel", "fffff")
      .Num("fHits.0.fX", 5).Num("fHits.0.fPlane", 5).Arr("fGrid.1", std::vector<double>{})
      .Num("fPos.fX", 5).Num("fPos.fZ", 10).Num("fN", 5).Arr("fCounted", std::vector<double>{50, 51, 52, 53, 54})
      .Arr("fArr", std::vector<double>{5, 6, 7}).Num("fBig", double(0xFFFFFFFFFFull * 5));
  e.TreeAt("t", 3).Raw("rec", "[{\"fE\":0.5,\"fLabel\":\"b\"},{\"fE\":1,\"fLabel\":\"cc\"},{\"fE\":1.5,\"fLabel\":\"ddd\"}]");
  e.Save("dict.expect.json");
  return 0;
}
