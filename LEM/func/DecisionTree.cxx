/*
 * Trains, applies, saves and reloads a forest of signal/background decision trees. Train
 * standardises the variables; TrainSingle then rotates and shuffles its own copy of the records,
 * lets Grow cut up the first half and lets Prune merge cuts that the second half contradicts. The
 * Tree constructor flattens the finished nodes into an array, which classification walks instead
 * of the linked nodes. Saving passes rows through the thread-local gWrite, so the nodes' ToTree
 * needs Forest::ToFile to have set it. Rows go out children first, and FromFile relies on that
 * order to rebuild trees bottom up.
 */
#include "LEM/func/DecisionTree.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include <unistd.h>

#include "TFile.h"
#include "TRandom3.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace lem::dec {

namespace {

// One node record of the forest file; the writer's node -> entry map.
struct NodeRow {
  // The -1 defaults carry meaning: a leaf row keeps them in left, right and cutdim, and FromFile
  // recognises a leaf by left == -1. A cut row keeps them in sig and bkg, since its sums follow
  // from its leaves.
  int self = -1, left = -1, right = -1, cutdim = -1;
  double cutval = -1, sig = -1, bkg = -1;
};
// The branches point into row, so the object must stay in place while the tree is being filled.
// The map lets a cut look up the entry numbers its children received.
struct WriteContext {
  NodeRow row;
  std::map<const TreeNode*, int> entry;
};
thread_local WriteContext* gWrite = nullptr;

TMatrixD Identity() {
  TMatrixD m(7, 7);
  m.UnitMatrix();
  return m;
}

TMatrixD Mult(const TMatrixD& a, const TMatrixD& b) { return TMatrixD(a, TMatrixD::kMult, b); }

// Multiplies 15 plane rotations, one for each pair among the first six axes, so the product is
// orthogonal. Axis 6 is left alone because it carries the constant 1 that makes translations work.
TMatrixD RandomOrthoMatrix(TRandom3& gen) {
  TMatrixD U = Identity();
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 6; ++j) {
      const double theta = gen.Uniform(2 * M_PI);
      TMatrixD G = Identity();
      G(i, i) = G(j, j) = std::cos(theta);
      G(i, j) = std::sin(theta);
      G(j, i) = -std::sin(theta);
      U = Mult(G, U);
    }
  return U;
}

using List = std::vector<const Evt*>;

// All six lists hold the same records, list d sorted by variable d; the scan for the best cut
// needs that order. The lists are emptied when a cut is made, and the caller owns the returned
// node.
TreeNode* Grow(List (&lists)[kNumPIDVars], int depth) {
  const size_t n = lists[0].size();
  double S = 0, B = 0;
  for (const Evt* e : lists[0]) (e->isSig ? S : B) += e->weight;
  if (depth >= kDepthLimit || n < size_t(kMinBucketSize) || S == 0 || B == 0) return new Leaf(S, B);

  // Weighted signal times purity, summed over both sides. With S = B = 10 the uncut node scores
  // 100/20 = 5, while a perfect split scores 10 + 0 = 10.
  const auto score = [](double s, double b) { return s + b > 0 ? s * s / (s + b) : 0.; };
  double best = -std::numeric_limits<double>::infinity();
  int bestDim = -1;
  size_t bestK = 0;
  for (int d = 0; d < kNumPIDVars; ++d) {
    double s = 0, b = 0;
    // k is the number of records on the lower side, so s and b grow by one record per step and
    // both sides always hold at least one.
    for (size_t k = 1; k < n; ++k) {
      (lists[d][k - 1]->isSig ? s : b) += lists[d][k - 1]->weight;
      const double sc = score(s, b) + score(S - s, B - b);
      if (sc > best) {
        best = sc;
        bestDim = d;
        bestK = k;
      }
    }
  }
  // The cut must beat the uncut node strictly; an equal score ends in a leaf.
  if (bestDim < 0 || !(best > S * S / (S + B))) return new Leaf(S, B);

  // Halfway between the two neighbours of the split: values 1.0 and 2.0 give 1.5. A record exactly
  // on the cut goes to the upper side, as it does in Prune and Classify.
  const double cut = (lists[bestDim][bestK - 1]->vars[bestDim] + lists[bestDim][bestK]->vars[bestDim]) / 2;
  List lower[kNumPIDVars], upper[kNumPIDVars];
  for (int d = 0; d < kNumPIDVars; ++d) {
    // Appending in list order keeps every sublist sorted by its own variable, so the recursion
    // needs no new sort.
    for (const Evt* e : lists[d]) (e->vars[bestDim] < cut ? lower[d] : upper[d]).push_back(e);
    // Releases the parent's list before recursing, so that memory does not pile up with depth.
    List().swap(lists[d]);
  }
  TreeNode* left = Grow(lower, depth + 1);
  TreeNode* right = Grow(upper, depth + 1);
  return new Cut(bestDim, cut, left, right);
}

Tree* TrainSingle(const ThreadArgs& a) {
  // One generator per tree: the rotation, then the shuffle's seed.
  TRandom3 gen(a.seed == 0 ? 0 : uint32_t(a.seed + uint64_t(a.startIdx)));
  // The rotation must be drawn before the shuffle seed: swapping the two draws would change the
  // trees a given seed produces.
  const TMatrixD U = RandomOrthoMatrix(gen);
  // Read from right to left: shift by the mean, scale to unit variance, then rotate. The same M is
  // stored in the Tree, so classification repeats the training transform.
  const TMatrixD M = Mult(Mult(U, *a.scale), *a.trans);
  std::vector<Evt> evts;
  evts.reserve(a.evts->size());
  for (const Evt& e : *a.evts) evts.push_back(TransformEvent(e, M));
  std::mt19937_64 shuffle(uint64_t(gen.Uniform(9007199254740992.)));
  std::shuffle(evts.begin(), evts.end(), shuffle);

  // The lists point into evts, which must not be resized from here on. For an odd count the extra
  // record goes to pruning: 101 records give 50 for growing and 51 for pruning.
  const size_t half = evts.size() / 2;
  List lists[kNumPIDVars];
  for (int d = 0; d < kNumPIDVars; ++d) {
    for (size_t i = 0; i < half; ++i) lists[d].push_back(&evts[i]);
    std::stable_sort(lists[d].begin(), lists[d].end(),
                     [d](const Evt* x, const Evt* y) { return x->vars[d] < y->vars[d]; });
  }
  TreeNode* root = Grow(lists, 0);
  List prune;
  for (size_t i = half; i < evts.size(); ++i) prune.push_back(&evts[i]);
  TreeNode* pruned = root->Prune(prune);
  // Prune returns a different node only when the head itself collapsed into a new leaf; that leaf
  // holds copied sums, so the old tree can be freed.
  if (pruned != root) delete root;
  return new Tree(pruned, M, a.startIdx);
}

}  // namespace

Evt TransformEvent(const Evt& e, const TMatrixD& M) {
  double in[7];
  std::copy(e.vars, e.vars + kNumPIDVars, in);
  // The constant seventh component lets the last matrix column act as a shift.
  in[6] = 1;
  Evt out = e;
  for (int i = 0; i < kNumPIDVars; ++i) {
    double s = 0;
    for (int j = 0; j < 7; ++j) s += M(i, j) * in[j];
    out.vars[i] = s;
  }
  return out;
}

// Takes ownership of head. The nodes must already be pruned, because later changes to them would
// not reach the flat copy.
Tree::Tree(TreeNode* head, const TMatrixD& m, long startIdx) : fHead(head), fMatrix(m), fStartIdx(startIdx) {
  for (int i = 0; i < kNumPIDVars; ++i)
    for (int j = 0; j < 7; ++j) fRows[i][j] = fMatrix(i, j);
  if (fHead) fDepth = Flatten(fHead);
}

// Returns the number of cuts on the longest path below node. A cut with two leaves becomes entries
// 0, 1 and 2, with left = 1 and right = 2 in entry 0, and returns 1.
int Tree::Flatten(const TreeNode* node) {
  const unsigned self = unsigned(fFlat.size());
  if (node->IsLeaf()) {
    fFlat.push_back({node->Classify(Evt()), 0, self, self});  // a leaf's answer does not depend on the record
    return 0;
  }
  const Cut* cut = static_cast<const Cut*>(node);
  fFlat.push_back({cut->fCutVal, cut->fCutDim, self + 1, 0});
  const int left = Flatten(cut->fLeft);
  // The right child's place is known only once the whole left subtree is stored. Indexing by self
  // is required, as push_back may have moved the array.
  fFlat[self].right = unsigned(fFlat.size());
  const int right = Flatten(cut->fRight);
  return 1 + std::max(left, right);
}

void Tree::Transform(const Evt& e, double out[kNumPIDVars]) const {
  for (int i = 0; i < kNumPIDVars; ++i) {
    double s = fRows[i][6];
    for (int j = 0; j < kNumPIDVars; ++j) s += fRows[i][j] * e.vars[j];
    out[i] = s;
  }
}

double Tree::Classify(const Evt& e) const {
  double t[kNumPIDVars];
  Transform(e, t);
  const FlatNode* n = fFlat.data();
  unsigned k = 0;
  while (n[k].left != k) k = t[n[k].dim] < n[k].val ? n[k].left : n[k].right;
  return n[k].val;
}

// Its square is the score Grow uses for one side. The zero test also avoids 0/0 in an empty leaf.
double Leaf::FOM() const { return fSig == 0 ? 0 : fSig / std::sqrt(fSig + fBkg); }

TreeNode* Leaf::Prune(std::vector<const Evt*>&) { return this; }

void Leaf::ToTree(TTree* tr) const {
  NodeRow& r = gWrite->row;
  r = NodeRow();
  r.self = int(tr->GetEntries());
  r.sig = fSig;
  r.bkg = fBkg;
  gWrite->entry[this] = r.self;
  tr->Fill();
}

// Owns the children even when it throws: the destructor does not run for a failed constructor, so
// they are deleted here. The negated comparisons reject NaN sums too.
Cut::Cut(int dim, double val, TreeNode* left, TreeNode* right)
    : fCutDim(dim), fCutVal(val), fLeft(left), fRight(right) {
  const char* broken = nullptr;
  if (!(fLeft->NSig() + fRight->NSig() > 0))
    broken = "fLeft->NSig()+fRight->NSig() > 0";
  else if (!(fLeft->NBkg() + fRight->NBkg() > 0))
    broken = "fLeft->NBkg()+fRight->NBkg() > 0";
  if (broken) {
    delete fLeft;
    delete fRight;
    throw cet::exception("LEM") << "decision forest: \"" << broken << "\" failed";
  }
}

Cut::~Cut() {
  delete fLeft;
  delete fRight;
}

// Adds the children in quadrature: leaves (30, 10) and (10, 30) give sqrt(22.5 + 2.5) = 5.
double Cut::FOM() const { return std::sqrt(fLeft->FOM() * fLeft->FOM() + fRight->FOM() * fRight->FOM()); }

// Works bottom up: the children are pruned with their share of the records first, so a cut whose
// children have just collapsed can collapse as well.
TreeNode* Cut::Prune(std::vector<const Evt*>& evts) {
  std::vector<const Evt*> lower, upper;
  double sL = 0, bL = 0, sR = 0, bR = 0;
  for (const Evt* e : evts) {
    const bool low = e->vars[fCutDim] < fCutVal;
    (low ? lower : upper).push_back(e);
    (low ? (e->isSig ? sL : bL) : (e->isSig ? sR : bR)) += e->weight;
  }
  std::vector<const Evt*>().swap(evts);
  TreeNode* l = fLeft->Prune(lower);
  if (l != fLeft) delete fLeft;
  fLeft = l;
  TreeNode* r = fRight->Prune(upper);
  if (r != fRight) delete fRight;
  fRight = r;
  if (fLeft->IsLeaf() && fRight->IsLeaf()) {
    // Both flags ask whether the right side is purer, cross-multiplied to avoid dividing by zero.
    // Training leaves (30, 10) and (10, 30) give 100 > 900, false; pruning sums (5, 8) and (6, 4)
    // give 48 > 20, true. They disagree, so the cut becomes Leaf(40, 40), built from training
    // sums. A side without pruning records makes pruneDir false.
    const bool trainDir = fLeft->NBkg() * fRight->NSig() > fLeft->NSig() * fRight->NBkg();
    const bool pruneDir = sR * bL > sL * bR;
    if (trainDir != pruneDir) return new Leaf(NSig(), NBkg());  // the caller releases this cut
  }
  return this;
}

// Children go first, so their entry numbers exist when the cut's row needs them: two leaves in
// rows 0 and 1, their cut in row 2. The shared row is filled only afterwards, since the children
// overwrite it.
void Cut::ToTree(TTree* tr) const {
  fLeft->ToTree(tr);
  fRight->ToTree(tr);
  NodeRow& r = gWrite->row;
  r = NodeRow();
  r.self = int(tr->GetEntries());
  r.left = gWrite->entry.at(fLeft);
  r.right = gWrite->entry.at(fRight);
  r.cutdim = fCutDim;
  r.cutval = fCutVal;
  gWrite->entry[this] = r.self;
  tr->Fill();
}

Forest::~Forest() {
  for (Tree* t : fTrees) delete t;
}

Forest& Forest::operator=(Forest&& o) noexcept {
  if (this != &o) {
    for (Tree* t : fTrees) delete t;
    fTrees = std::move(o.fTrees);
  }
  return *this;
}

double Forest::Classify(const Evt& e) const {
  if (fTrees.empty()) return std::numeric_limits<double>::quiet_NaN();
  // Eight trees descend side by side, a fixed number of steps (the deepest of the eight; leaves
  // keep their place), so the eight chains of loads overlap instead of waiting on one another.
  // The leaves' answers are summed in tree order.
  constexpr std::size_t kLanes = 8;
  double sum = 0;
  std::size_t i = 0;
  for (; i + kLanes <= fTrees.size(); i += kLanes) {
    double t[kLanes][kNumPIDVars];
    const Tree::FlatNode* n[kLanes];
    unsigned k[kLanes] = {};
    int steps = 0;
    for (std::size_t l = 0; l < kLanes; ++l) {
      const Tree* tree = fTrees[i + l];
      tree->Transform(e, t[l]);
      n[l] = tree->fFlat.data();
      steps = std::max(steps, tree->fDepth);
    }
    // The side chosen by arithmetic, not by a branch: the cuts' outcomes are not predictable.
    const auto step = [](const Tree::FlatNode* nodes, const double* vars, unsigned k) {
      const Tree::FlatNode& node = nodes[k];
      // goLeft = 1 turns the mask into all ones and the result into left; 0 leaves right. With
      // left 1 and right 4: 4 ^ (5 & mask) is 1 or 4. In a leaf both are its own index, so it
      // stays put.
      const unsigned goLeft = vars[node.dim] < node.val;
      return node.right ^ ((node.left ^ node.right) & (0u - goLeft));
    };
    for (int s = 0; s < steps; ++s) {
#pragma GCC unroll 8
      for (std::size_t l = 0; l < kLanes; ++l) k[l] = step(n[l], t[l], k[l]);
    }
    for (std::size_t l = 0; l < kLanes; ++l) sum += n[l][k[l]].val;
  }
  // The remainder below eight: 20 trees make two groups of eight and four single descents.
  for (; i < fTrees.size(); ++i) sum += fTrees[i]->Classify(e);
  return sum / double(fTrees.size());
}

void* thread_func(void* args) { return TrainSingle(*static_cast<const ThreadArgs*>(args)); }

Forest Forest::Train(std::vector<Evt>& evts, unsigned nTrees, bool parallel, uint64_t seed) {
  // Only half the records grow a tree, so doubled weights keep its leaf sums near those of the
  // full sample. The division at the end undoes this.
  for (Evt& e : evts) e.weight *= 2;
  TMatrixD S(7, 7), T = Identity();
  S.Zero();
  S(6, 6) = 1;
  double W = 0;
  for (const Evt& e : evts) W += e.weight;
  for (int i = 0; i < kNumPIDVars; ++i) {
    // A value of magnitude 10 or more adds nothing to sx and sxx while its weight stays in W, so
    // it counts as 0 in the mean and variance.
    double sx = 0, sxx = 0;
    for (const Evt& e : evts)
      if (std::abs(e.vars[i]) < 10) sx += e.weight * e.vars[i], sxx += e.weight * e.vars[i] * e.vars[i];
    // Two records of equal weight with values 1 and 3 give m = 2 and v = 5 - 4 = 1, and are mapped
    // to -1 and 1.
    const double m = W != 0 ? sx / W : 0, v = W != 0 ? sxx / W - m * m : 0;
    T(i, 6) = -m;
    if (v > 0) {
      S(i, i) = 1 / std::sqrt(v);
    } else {
      S(i, i) = 1;
      std::cerr << "decision forest: variable " << i << " has variance " << v << " <= 0: scale 1 used" << std::endl;
    }
  }

  Forest forest;
  // The arguments hold pointers to evts, S and T, so these must stay unchanged until the last
  // worker has been joined.
  const auto argsFor = [&](long idx) { return ThreadArgs{&evts, &S, &T, seed, idx}; };
  if (!parallel) {
    for (unsigned i = 0; i < nTrees; ++i) {
      const ThreadArgs a = argsFor(long(i));
      forest.fTrees.push_back(static_cast<Tree*>(thread_func(const_cast<ThreadArgs*>(&a))));
      std::cout << "." << std::flush;
    }
  } else {
    // Held by unique_ptr so that the address given to the thread survives growth of the vector.
    // The release store to done, paired with the acquire load, makes result visible to the
    // collecting loop.
    struct Worker {
      ThreadArgs args;
      Tree* result = nullptr;
      std::atomic<bool> done{false};
      std::thread th;
    };
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Eight processors give 12 workers; a failed sysconf (-1) counts as 0 and gives one.
    const unsigned maxWorkers = std::max(1u, unsigned(double(std::max(0L, online)) * 1.5));
    std::vector<std::unique_ptr<Worker>> workers;
    unsigned running = 0, started = 0;
    while (forest.fTrees.size() < nTrees || running > 0) {
      while (running < maxWorkers && started < nTrees) {
        auto w = std::make_unique<Worker>();
        w->args = argsFor(long(started++));
        Worker* wp = w.get();
        w->th = std::thread([wp] {
          wp->result = static_cast<Tree*>(thread_func(&wp->args));
          wp->done.store(true, std::memory_order_release);
        });
        workers.push_back(std::move(w));
        ++running;
      }
      // Polled without pause, as a non-blocking join would be; trees kept in finish order.
      for (auto& w : workers)
        if (w->th.joinable() && w->done.load(std::memory_order_acquire)) {
          // After the join the thread is no longer joinable, so later passes skip this worker and
          // its tree is collected once.
          w->th.join();
          forest.fTrees.push_back(w->result);
          --running;
          std::cout << "." << std::flush;
        }
      std::this_thread::yield();
    }
  }
  std::cout << std::endl;
  for (Evt& e : evts) e.weight /= 2;
  return forest;
}

void Forest::ToFile(const std::string& fname) const {
  TFile f(fname.c_str(), "RECREATE");
  if (f.IsZombie()) throw cet::exception("LEM") << "decision forest: cannot create " << fname;
  WriteContext ctx;
  // Points at a local object, so it is reset once the nodes are written.
  gWrite = &ctx;
  TTree* tr = new TTree("tree", "tree");
  tr->Branch("this", &ctx.row.self, "this/I", 32000);
  tr->Branch("left", &ctx.row.left, "left/I", 32000);
  tr->Branch("right", &ctx.row.right, "right/I", 32000);
  tr->Branch("cutdim", &ctx.row.cutdim, "cutdim/I", 32000);
  tr->Branch("cutval", &ctx.row.cutval, "cutval/D", 32000);
  tr->Branch("sig", &ctx.row.sig, "sig/D", 32000);
  tr->Branch("bkg", &ctx.row.bkg, "bkg/D", 32000);
  for (size_t i = 0; i < fTrees.size(); ++i) {
    fTrees[i]->fHead->ToTree(tr);
    char name[32];
    // Numbered in forest order, the same order in which the head rows appear; FromFile pairs
    // matrices and trees by it.
    std::snprintf(name, sizeof name, "mat_%u", unsigned(i));
    f.cd();
    TMatrixD m = fTrees[i]->fMatrix;
    m.Write(name);
  }
  f.cd();
  tr->Write();
  gWrite = nullptr;
  f.Close();
}

Forest* Forest::FromFile(const std::string& fname) {
  const auto fail = [&](const char* cond) {
    return cet::exception("LEM") << "decision forest " << fname << ": \"" << cond << "\" failed";
  };
  TFile f(fname.c_str());
  if (f.IsZombie()) throw fail("!f.IsZombie()");
  TTree* tr = dynamic_cast<TTree*>(f.Get("tree"));
  if (!tr) throw fail("tr");
  NodeRow row;
  tr->SetBranchAddress("this", &row.self);
  tr->SetBranchAddress("left", &row.left);
  tr->SetBranchAddress("right", &row.right);
  tr->SetBranchAddress("cutdim", &row.cutdim);
  tr->SetBranchAddress("cutval", &row.cutval);
  tr->SetBranchAddress("sig", &row.sig);
  tr->SetBranchAddress("bkg", &row.bkg);

  std::map<int, TreeNode*> open;  // nodes not yet attached to a parent
  // On a throw, frees the subtrees collected so far.
  struct Release {
    std::map<int, TreeNode*>& m;
    ~Release() {
      for (auto& [k, n] : m) delete n;
    }
  } release{open};
  for (Long64_t i = 0; i < tr->GetEntries(); ++i) {
    tr->GetEntry(i);
    TreeNode* node = nullptr;
    if (row.left == -1) {
      if (row.right != -1) throw fail("gRight == -1");
      node = new Leaf(row.sig, row.bkg);
    } else {
      if (row.right == -1) throw fail("gRight != -1");
      // A shared child would be deleted twice by its parent.
      if (row.left == row.right) throw fail("left != right");
      if (row.cutdim < 0 || row.cutdim >= kNumPIDVars) throw fail("0 <= cutdim && cutdim < 6");
      const auto l = open.find(row.left), r = open.find(row.right);
      if (l == open.end() || r == open.end()) throw fail("left && right");
      TreeNode* left = l->second;
      TreeNode* right = r->second;
      // Must come before the Cut is built: it takes the children over even when it throws, and
      // Release would otherwise free them again.
      open.erase(row.left);
      open.erase(row.right);
      try {
        node = new Cut(row.cutdim, row.cutval, left, right);
      } catch (const cet::exception& e) {
        throw cet::exception("LEM") << "decision forest " << fname << ", entry " << i << ": " << e.explain_self();
      }
    }
    const auto old = open.find(row.self);
    if (old != open.end()) delete old->second;
    open[row.self] = node;
  }
  std::cout << "Loaded " << open.size() << " trees" << std::endl;
  auto forest = std::make_unique<Forest>();
  int k = 0;
  // What remains are the heads, sorted by row number and so in writing order. A three-row tree
  // followed by a single leaf leaves keys 2 and 3, which take mat_0 and mat_1.
  for (auto& [self, node] : open) {
    char name[32];
    std::snprintf(name, sizeof name, "mat_%d", k++);
    TObject* obj = f.Get(name);  // read objects other than trees belong to the caller
    const std::unique_ptr<TMatrixD> m(dynamic_cast<TMatrixD*>(obj));
    if (!m) delete obj;
    // Without a stored matrix the tree gets the identity and cuts on the untransformed variables.
    forest->fTrees.push_back(new Tree(node, m ? *m : Identity()));
    // The Tree owns the node now; clearing the map entry keeps Release from deleting it.
    node = nullptr;
  }
  open.clear();
  return forest.release();
}

}  // namespace lem::dec
