// The decision forest of the matching identification: binary trees over six variables, each grown
// on a standardised, randomly rotated copy of the records from one half of a shuffled sample and
// pruned with the other half. Its answer is the mean leaf purity over the trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TMatrixD.h"

class TTree;

namespace lem::dec {

constexpr int kNumPIDVars = 6;
constexpr int kDepthLimit = 20;
constexpr int kMinBucketSize = 20;

struct Evt {
  double vars[kNumPIDVars] = {};
  int ccnc = 0;
  int pdg = 0;
  bool isSig = false;
  double weight = 1;
};

/// (vars, 1) times the 7 x 7 matrix M; the record with the first six components as its vars.
Evt TransformEvent(const Evt& e, const TMatrixD& M);

class TreeNode {
 public:
  virtual ~TreeNode() = default;
  virtual double FOM() const = 0;
  virtual double Classify(const Evt& e) const = 0;
  virtual double NSig() const = 0;
  virtual double NBkg() const = 0;
  /// The node that takes this one's place after pruning with `evts` (emptied).
  virtual TreeNode* Prune(std::vector<const Evt*>& evts) = 0;
  virtual bool IsLeaf() const = 0;
  virtual void ToTree(TTree* tr) const = 0;
};

class Leaf : public TreeNode {
 public:
  Leaf(double sig, double bkg) : fSig(sig), fBkg(bkg) {}
  double FOM() const override;
  double Classify(const Evt&) const override { return fSig == 0 ? 0 : fSig / (fSig + fBkg); }
  double NSig() const override { return fSig; }
  double NBkg() const override { return fBkg; }
  TreeNode* Prune(std::vector<const Evt*>& evts) override;
  bool IsLeaf() const override { return true; }
  void ToTree(TTree* tr) const override;
  double fSig, fBkg;
};

class Cut : public TreeNode {
 public:
  /// Owns both children; stops (cet::exception "LEM") unless they carry signal and background.
  Cut(int dim, double val, TreeNode* left, TreeNode* right);
  ~Cut() override;
  Cut(const Cut&) = delete;
  Cut& operator=(const Cut&) = delete;
  double FOM() const override;
  double Classify(const Evt& e) const override {
    return e.vars[fCutDim] < fCutVal ? fLeft->Classify(e) : fRight->Classify(e);
  }
  double NSig() const override { return fLeft->NSig() + fRight->NSig(); }
  double NBkg() const override { return fLeft->NBkg() + fRight->NBkg(); }
  TreeNode* Prune(std::vector<const Evt*>& evts) override;
  bool IsLeaf() const override { return false; }
  void ToTree(TTree* tr) const override;
  int fCutDim;
  double fCutVal;
  TreeNode* fLeft;
  TreeNode* fRight;
};

class Tree {
 public:
  Tree(TreeNode* head, const TMatrixD& m, long startIdx = -1);
  ~Tree() { delete fHead; }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  /// fHead's answer for the record transformed by fMatrix (from the flat copy of the nodes).
  double Classify(const Evt& e) const;
  TMatrixD GetMatrix() const { return fMatrix; }
  TreeNode* fHead;
  TMatrixD fMatrix;
  long fStartIdx;  ///< the tree's position in the training order (-1 when read from a file)

 private:
  double fRows[kNumPIDVars][7];  // the first six rows of fMatrix, for classifying without its accessors
  friend class Forest;
  /// The record through the first six matrix rows.
  void Transform(const Evt& e, double out[kNumPIDVars]) const;
  /// fHead's nodes in one array, depth first: the descent reads neighbouring memory instead of
  /// following scattered nodes through virtual calls. A leaf has itself as both children (so
  /// extra steps stay on it) and its answer as val. Made with the tree; the nodes are not
  /// changed afterwards.
  struct FlatNode {
    double val;
    int dim;
    unsigned left, right;
  };
  std::vector<FlatNode> fFlat;
  int fDepth = 0;  ///< cuts on the longest path from the head
  int Flatten(const TreeNode* node);
};

class Forest {
 public:
  Forest() = default;
  ~Forest();
  Forest(Forest&& o) noexcept : fTrees(std::move(o.fTrees)) {}
  Forest& operator=(Forest&& o) noexcept;
  Forest(const Forest&) = delete;
  Forest& operator=(const Forest&) = delete;

  /// Mean over the trees (not a number for a forest without trees).
  double Classify(const Evt& e) const;

  /// nTrees trees from evts (weights changed while training, restored on return). parallel:
  /// 1.5 x the online processors as workers (at least one), the trees in finish order. Each tree
  /// draws its rotation and shuffle from its own generator, seeded seed + its start index
  /// (TRandom3(0), a fresh unique seed, when seed is 0): serial and parallel forests of one seed
  /// hold the same trees.
  static Forest Train(std::vector<Evt>& evts, unsigned nTrees, bool parallel, uint64_t seed = 0);
  void ToFile(const std::string& fname) const;
  /// Stops (cet::exception "LEM") quoting the broken condition and naming the file.
  static Forest* FromFile(const std::string& fname);

  std::vector<Tree*> fTrees;
};

struct ThreadArgs {
  const std::vector<Evt>* evts;
  const TMatrixD* scale;
  const TMatrixD* trans;
  uint64_t seed = 0;
  long startIdx = 0;
};

/// Trains one tree from a ThreadArgs; returns the Tree*.
void* thread_func(void* args);

}  // namespace lem::dec
