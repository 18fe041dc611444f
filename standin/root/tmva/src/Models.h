// The evaluation models behind TMVA::Reader, framework-free: the input transformations, the
// flattened boosted forest, the nearest-neighbour search and the feed-forward network. The
// trainer builds the same structures from what it trained, so the file it writes and its own
// evaluation agree by construction of the format, not by a second implementation.
#pragma once

#include <cstdint>
#include <vector>

namespace TMVA::Internal {

/// x' = 2 (x - min) / (max - min) - 1 per variable; targets follow the variables in the ranges.
/// A constant range (max = min) maps to 0.
struct NormalizeTransform {
  std::vector<double> min, max;  ///< nvar + ntgt entries

  void Apply(float* x, int nvar) const;
  float InvertTarget(int target, int nvar, float value) const;
  float ApplyTarget(int target, int nvar, float value) const;
};

/// x' = M x with the stored square matrix (row-major), no centring.
struct DecorrelationTransform {
  int n = 0;
  std::vector<double> matrix;

  void Apply(float* x) const;
};

/// One transformation of the chain applied before a method.
struct Transform {
  enum class Kind { kNormalize, kDecorrelation } kind = Kind::kNormalize;
  NormalizeTransform normalize;
  DecorrelationTransform decorrelation;

  void Apply(float* x, int nvar) const;
};

/// Boosted decision trees in flat arrays. A node with var == kLeaf is a leaf holding `leaf`;
/// a Fisher node (fisher >= 0) goes right when c[nvar] + sum c[i] x[i] > cut, a plain node when
/// x[var] >= cut (> cut for old releases); `invert` flips the answer (cType 0).
struct Forest {
  static constexpr std::int32_t kLeaf = -1;
  enum class Boost { kAdaBoost, kBagging, kGrad };

  struct Node {
    std::int32_t var = kLeaf;
    float cut = 0;
    std::int32_t child[2] = {0, 0};  ///< left, right
    float leaf = 0;
    std::int32_t fisher = -1;  ///< offset of nvar + 1 coefficients in `fisherCoefficients`
    std::uint8_t invert = 0;
  };

  int nvar = 0;
  Boost boost = Boost::kAdaBoost;
  bool regression = false;
  bool strictCut = false;
  std::vector<Node> nodes;
  std::vector<std::int32_t> roots;
  std::vector<double> boostWeights;
  std::vector<double> fisherCoefficients;

  // The same trees padded to complete trees of `padDepth` levels (a leaf above the bottom
  // becomes nodes that always go left to copies of it; an inverted node has its daughters
  // swapped, so every padded node goes right when x[var] >= cut), built by Flatten when no node is a
  // Fisher node, the cut is inclusive and the trees are at most 12 deep: the descent is then a
  // fixed number of steps without data-dependent branches. -1: not padded.
  struct PadNode {
    float cut;
    std::int32_t var;
  };
  int padDepth = -1;
  std::vector<PadNode> padNodes;
  std::vector<float> padLeaf;

  /// Builds the padded arrays where possible (call once the nodes are complete).
  void Flatten();
  /// The leaf value of tree `tree` for `x`.
  float Leaf(std::size_t tree, const float* x) const;
  /// The classifier output, or the regression response before the target transformation.
  double Evaluate(const float* x) const;
};

/// k nearest neighbours in a scaled space, searched through a kd-tree built at booking.
struct NearestNeighbours {
  int nvar = 0;
  int ntgt = 0;
  int k = 20;
  bool useWeight = true;
  std::vector<float> values;   ///< n x nvar, already divided by `width`
  std::vector<float> targets;  ///< n x ntgt
  std::vector<float> weight;
  std::vector<std::uint8_t> signal;
  std::vector<double> width;   ///< per variable (1 without scaling)

  std::size_t Size() const { return weight.size(); }
  /// Scales the stored values by the widths of the central `scaleFrac` of each variable
  /// (no scaling for 0) and builds the search tree.
  void Prepare(double scaleFrac);
  /// The indices of the `count` nearest stored events to `x` (unscaled), nearest first,
  /// ties by stored index.
  void Nearest(const float* x, int count, std::vector<std::int32_t>& out) const;
  /// The same by a plain scan (the reference of the tests and benchmarks).
  void NearestByScan(const float* x, int count, std::vector<std::int32_t>& out) const;
  /// Signal fraction of the first k of the k + 2 nearest.
  double Classify(const float* x) const;
  /// Weighted mean of the targets of the first k of the k + 2 nearest.
  void Regress(const float* x, std::vector<float>& out) const;

 private:
  void Build(std::int32_t lo, std::int32_t hi, int depth);
  std::vector<std::int32_t> fOrder;    ///< kd-tree: the median of [lo, hi) sits at (lo + hi) / 2
  std::vector<std::uint8_t> fSplit;    ///< split variable at each position
};

/// A fully connected feed-forward network in TMVA's layout: every non-output layer carries a
/// bias neuron of value 1 last; weights[l] holds (n_l + 1) x n_{l+1} entries, row = from-neuron.
struct Network {
  enum class Activation { kSigmoid, kTanh, kLinear, kRadial };

  std::vector<int> sizes;  ///< neurons per layer without the bias
  std::vector<std::vector<double>> weights;
  Activation hidden = Activation::kSigmoid;
  bool outputSigmoid = false;

  /// The outputs for `x` (input-layer values) into `out` (size of the last layer).
  void Evaluate(const float* x, std::vector<double>& scratch, std::vector<double>& out) const;
};

double Activate(Network::Activation a, double x);

}  // namespace TMVA::Internal
