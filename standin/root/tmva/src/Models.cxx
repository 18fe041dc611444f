#include "Models.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace TMVA::Internal {

// ---------------------------------------------------------------------------
// Transformations

void NormalizeTransform::Apply(float* x, int nvar) const {
  for (int i = 0; i < nvar; ++i) {
    const double range = max[i] - min[i];
    x[i] = range > 0 ? static_cast<float>((x[i] - min[i]) / range * 2.0 - 1.0) : 0.0f;
  }
}

float NormalizeTransform::ApplyTarget(int target, int nvar, float value) const {
  const std::size_t i = static_cast<std::size_t>(nvar + target);
  if (i >= min.size()) return value;
  const double range = max[i] - min[i];
  return range > 0 ? static_cast<float>((value - min[i]) / range * 2.0 - 1.0) : 0.0f;
}

float NormalizeTransform::InvertTarget(int target, int nvar, float value) const {
  const std::size_t i = static_cast<std::size_t>(nvar + target);
  if (i >= min.size()) return value;
  const double range = max[i] - min[i];
  return static_cast<float>((value + 1.0) / 2.0 * range + min[i]);
}

void DecorrelationTransform::Apply(float* x) const {
  double in[256];
  for (int i = 0; i < n; ++i) in[i] = x[i];
  for (int r = 0; r < n; ++r) {
    double sum = 0;
    const double* row = matrix.data() + static_cast<std::size_t>(r) * n;
    for (int c = 0; c < n; ++c) sum += row[c] * in[c];
    x[r] = static_cast<float>(sum);
  }
}

void Transform::Apply(float* x, int nvar) const {
  if (kind == Kind::kNormalize) {
    normalize.Apply(x, nvar);
  } else {
    decorrelation.Apply(x);
  }
}

// ---------------------------------------------------------------------------
// Forest

float Forest::Leaf(std::size_t tree, const float* x) const {
  const Node* base = nodes.data();
  const Node* node = base + roots[tree];
  while (node->var != kLeaf) {
    bool right;
    if (node->fisher >= 0) {
      const double* c = fisherCoefficients.data() + node->fisher;
      double f = c[nvar];
      for (int i = 0; i < nvar; ++i) f += c[i] * x[i];
      right = f > node->cut;
    } else {
      const float v = x[node->var];
      right = strictCut ? v > node->cut : v >= node->cut;
    }
    node = base + node->child[right != static_cast<bool>(node->invert)];
  }
  return node->leaf;
}

void Forest::Flatten() {
  padDepth = -1;
  if (strictCut || !fisherCoefficients.empty()) return;
  int depth = 0;
  std::vector<std::pair<std::int32_t, int>> stack;
  for (std::int32_t root : roots) {
    stack.push_back({root, 0});
    while (!stack.empty()) {
      const auto [i, d] = stack.back();
      stack.pop_back();
      depth = std::max(depth, d);
      if (nodes[i].var != kLeaf) {
        stack.push_back({nodes[i].child[0], d + 1});
        stack.push_back({nodes[i].child[1], d + 1});
      }
    }
  }
  if (depth > 12) return;
  const std::size_t inner = (std::size_t{1} << depth) - 1, leaves = std::size_t{1} << depth;
  padNodes.assign(inner * roots.size(), PadNode{HUGE_VALF, 0});
  padLeaf.assign(leaves * roots.size(), 0.0f);
  struct Item {
    std::int32_t node;
    std::size_t pad;
    int d;
  };
  std::vector<Item> work;
  for (std::size_t t = 0; t < roots.size(); ++t) {
    work.push_back({roots[t], 0, 0});
    while (!work.empty()) {
      const Item it = work.back();
      work.pop_back();
      const Node& n = nodes[it.node];
      if (it.d == depth) {
        padLeaf[t * leaves + (it.pad - inner)] = n.leaf;
        continue;
      }
      const bool leaf = n.var == kLeaf;
      if (!leaf) padNodes[t * inner + it.pad] = PadNode{n.cut, n.var};
      const bool swap = !leaf && n.invert;
      work.push_back({leaf ? it.node : n.child[swap ? 1 : 0], 2 * it.pad + 1, it.d + 1});
      work.push_back({leaf ? it.node : n.child[swap ? 0 : 1], 2 * it.pad + 2, it.d + 1});
    }
  }
  padDepth = depth;
}

namespace {

/// The padded descent of every tree with the depth known at compile time, so that the levels and
/// the eight lanes unroll and the lanes' indices stay in registers. The leaves are summed in tree
/// order, as the plain descent does.
template <int Depth, bool Grad>
void SumPaddedLeaves(const Forest& f, const float* x, double& sum, double& norm) {
  constexpr std::size_t inner = (std::size_t{1} << Depth) - 1, leaves = std::size_t{1} << Depth;
  const std::size_t ntrees = f.roots.size();
  const float* leaf = f.padLeaf.data();
  const double* w = f.boostWeights.data();
  auto add = [&](std::size_t t, std::size_t i) {
    const float v = leaf[t * leaves + (i - inner)];
    if constexpr (Grad) {
      sum += v;
    } else {
      sum += w[t] * v;
      norm += w[t];
    }
  };
  auto step = [x](const Forest::PadNode* n, std::size_t i) {
    return 2 * i + 1 + (x[n[i].var] >= n[i].cut);
  };
  // Eight trees at a time: their descents are independent, so their loads overlap.
  constexpr std::size_t kLanes = 8;
  std::size_t t = 0;
  for (; t + kLanes <= ntrees; t += kLanes) {
    const Forest::PadNode* base = f.padNodes.data() + t * inner;
    std::size_t idx[kLanes] = {};
#pragma GCC unroll 12
    for (int level = 0; level < Depth; ++level) {
#pragma GCC unroll 8
      for (std::size_t l = 0; l < kLanes; ++l) idx[l] = step(base + l * inner, idx[l]);
    }
    for (std::size_t l = 0; l < kLanes; ++l) add(t + l, idx[l]);
  }
  for (; t < ntrees; ++t) {
    const Forest::PadNode* a = f.padNodes.data() + t * inner;
    std::size_t i = 0;
    for (int level = 0; level < Depth; ++level) i = step(a, i);
    add(t, i);
  }
}

/// SumPaddedLeaves of the forest's depth, one of D.
template <int... D>
void SumPaddedLeaves(const Forest& f, const float* x, double& sum, double& norm, std::integer_sequence<int, D...>) {
  const bool grad = f.boost == Forest::Boost::kGrad;
  auto one = [&](auto depth) {
    if (grad)
      SumPaddedLeaves<decltype(depth)::value, true>(f, x, sum, norm);
    else
      SumPaddedLeaves<decltype(depth)::value, false>(f, x, sum, norm);
  };
  ((f.padDepth == D ? one(std::integral_constant<int, D>{}) : void()), ...);
}

}  // namespace

double Forest::Evaluate(const float* x) const {
  const std::size_t ntrees = roots.size();
  if (padDepth >= 0) {
    double sum = 0, norm = 0;
    SumPaddedLeaves(*this, x, sum, norm, std::make_integer_sequence<int, 13>{});  // Flatten pads 0-12 levels
    if (boost == Boost::kGrad) {
      if (regression) return sum + (boostWeights.empty() ? 0.0 : boostWeights[0]);
      return 2.0 / (1.0 + std::exp(-2.0 * sum)) - 1.0;
    }
    return std::fabs(norm) > 1e-300 ? sum / norm : 0.0;
  }
  double sum = 0, norm = 0;
  for (std::size_t t = 0; t < ntrees; ++t) {
    sum += boostWeights[t] * Leaf(t, x);
    norm += boostWeights[t];
  }
  return std::fabs(norm) > 1e-300 ? sum / norm : 0.0;
}

// ---------------------------------------------------------------------------
// Nearest neighbours

void NearestNeighbours::Prepare(double scaleFrac) {
  const std::size_t n = Size();
  width.assign(static_cast<std::size_t>(nvar), 1.0);
  if (scaleFrac > 0 && n > 0) {
    std::vector<float> column(n);
    for (int v = 0; v < nvar; ++v) {
      for (std::size_t e = 0; e < n; ++e) column[e] = values[e * nvar + v];
      std::sort(column.begin(), column.end());
      const double tail = (1.0 - scaleFrac) / 2.0;
      const std::size_t lo = std::min(n - 1, static_cast<std::size_t>(tail * n));
      const std::size_t hi = std::min(n - 1, static_cast<std::size_t>((1.0 - tail) * n));
      const double w = static_cast<double>(column[hi]) - column[lo];
      // A constant variable keeps its scale: it adds nothing to any distance.
      width[v] = w > 0 ? w : 1.0;
    }
    for (std::size_t e = 0; e < n; ++e) {
      for (int v = 0; v < nvar; ++v) values[e * nvar + v] = static_cast<float>(values[e * nvar + v] / width[v]);
    }
  }
  fOrder.resize(n);
  std::iota(fOrder.begin(), fOrder.end(), 0);
  fSplit.assign(n, 0);
  Build(0, static_cast<std::int32_t>(n), 0);
}

void NearestNeighbours::Build(std::int32_t lo, std::int32_t hi, int depth) {
  if (hi - lo <= 1) return;
  // Split on the variable of widest spread in this range (deterministic: first of equals).
  int best = 0;
  float bestSpread = -1;
  for (int v = 0; v < nvar; ++v) {
    float a = values[static_cast<std::size_t>(fOrder[lo]) * nvar + v], b = a;
    for (std::int32_t i = lo + 1; i < hi; ++i) {
      const float x = values[static_cast<std::size_t>(fOrder[i]) * nvar + v];
      a = std::min(a, x);
      b = std::max(b, x);
    }
    if (b - a > bestSpread) bestSpread = b - a, best = v;
  }
  const std::int32_t mid = lo + (hi - lo) / 2;
  std::nth_element(fOrder.begin() + lo, fOrder.begin() + mid, fOrder.begin() + hi,
                   [&](std::int32_t p, std::int32_t q) {
                     const float a = values[static_cast<std::size_t>(p) * nvar + best];
                     const float b = values[static_cast<std::size_t>(q) * nvar + best];
                     return a < b || (a == b && p < q);
                   });
  fSplit[mid] = static_cast<std::uint8_t>(best);
  Build(lo, mid, depth + 1);
  Build(mid + 1, hi, depth + 1);
}

namespace {

// The `count` best (distance, index) pairs, kept sorted; ties go to the lower index.
struct Best {
  struct Entry {
    double d;
    std::int32_t i;
    bool operator<(const Entry& o) const { return d < o.d || (d == o.d && i < o.i); }
  };
  std::vector<Entry> entries;
  int count;

  double Worst() const {
    return static_cast<int>(entries.size()) < count ? HUGE_VAL : entries.back().d;
  }
  void Offer(double d, std::int32_t i) {
    const Entry e{d, i};
    if (static_cast<int>(entries.size()) == count) {
      if (!(e < entries.back())) return;
      entries.pop_back();
    }
    entries.insert(std::upper_bound(entries.begin(), entries.end(), e), e);
  }
};

}  // namespace

void NearestNeighbours::Nearest(const float* x, int count, std::vector<std::int32_t>& out) const {
  double q[256];
  for (int v = 0; v < nvar; ++v) q[v] = x[v] / width[v];
  Best best{{}, count};
  best.entries.reserve(static_cast<std::size_t>(count) + 1);
  // Iterative descent with an explicit stack of ranges.
  struct Range {
    std::int32_t lo, hi;
    double bound;  ///< squared distance from q to the range's half-space
  };
  Range stack[128];
  int top = 0;
  stack[top++] = {0, static_cast<std::int32_t>(Size()), 0.0};
  while (top > 0) {
    const Range r = stack[--top];
    if (r.lo >= r.hi || r.bound > best.Worst()) continue;
    const std::int32_t mid = r.lo + (r.hi - r.lo) / 2;
    const std::int32_t e = fOrder[mid];
    const float* p = values.data() + static_cast<std::size_t>(e) * nvar;
    double d = 0;
    for (int v = 0; v < nvar; ++v) {
      const double diff = q[v] - p[v];
      d += diff * diff;
    }
    best.Offer(d, e);
    if (r.hi - r.lo == 1) continue;
    const int s = fSplit[mid];
    const double delta = q[s] - p[s];
    const double plane = delta * delta;
    // Near side is searched first (pushed last); the far side carries the plane's bound.
    const Range left{r.lo, mid, delta < 0 ? r.bound : std::max(r.bound, plane)};
    const Range right{mid + 1, r.hi, delta < 0 ? std::max(r.bound, plane) : r.bound};
    if (delta < 0) {
      stack[top++] = right;
      stack[top++] = left;
    } else {
      stack[top++] = left;
      stack[top++] = right;
    }
  }
  out.clear();
  for (const auto& entry : best.entries) out.push_back(entry.i);
}

void NearestNeighbours::NearestByScan(const float* x, int count, std::vector<std::int32_t>& out) const {
  double q[256];
  for (int v = 0; v < nvar; ++v) q[v] = x[v] / width[v];
  Best best{{}, count};
  for (std::size_t e = 0; e < Size(); ++e) {
    const float* p = values.data() + e * nvar;
    double d = 0;
    for (int v = 0; v < nvar; ++v) {
      const double diff = q[v] - p[v];
      d += diff * diff;
    }
    best.Offer(d, static_cast<std::int32_t>(e));
  }
  out.clear();
  for (const auto& entry : best.entries) out.push_back(entry.i);
}

double NearestNeighbours::Classify(const float* x) const {
  thread_local std::vector<std::int32_t> found;
  Nearest(x, k + 2, found);
  double sig = 0, all = 0;
  for (int j = 0; j < k && j < static_cast<int>(found.size()); ++j) {
    const double w = useWeight ? weight[found[j]] : 1.0;
    all += w;
    if (signal[found[j]]) sig += w;
  }
  return all > 0 ? sig / all : 0.0;
}

void NearestNeighbours::Regress(const float* x, std::vector<float>& out) const {
  thread_local std::vector<std::int32_t> found;
  Nearest(x, k + 2, found);
  out.assign(static_cast<std::size_t>(ntgt), 0.0f);
  std::vector<double> sum(static_cast<std::size_t>(ntgt), 0.0);
  double all = 0;
  for (int j = 0; j < k && j < static_cast<int>(found.size()); ++j) {
    const double w = useWeight ? weight[found[j]] : 1.0;
    all += w;
    for (int t = 0; t < ntgt; ++t) sum[t] += w * targets[static_cast<std::size_t>(found[j]) * ntgt + t];
  }
  for (int t = 0; t < ntgt; ++t) out[t] = all > 0 ? static_cast<float>(sum[t] / all) : 0.0f;
}

// ---------------------------------------------------------------------------
// Network

double Activate(Network::Activation a, double x) {
  switch (a) {
    case Network::Activation::kSigmoid: return 1.0 / (1.0 + std::exp(-x));
    case Network::Activation::kTanh: return std::tanh(x);
    case Network::Activation::kLinear: return x;
    case Network::Activation::kRadial: return std::exp(-x * x / 2.0);
  }
  return x;
}

void Network::Evaluate(const float* x, std::vector<double>& scratch, std::vector<double>& out) const {
  const std::size_t nlayers = sizes.size();
  int widest = 0;
  for (int s : sizes) widest = std::max(widest, s + 1);
  scratch.resize(2 * static_cast<std::size_t>(widest));
  double* cur = scratch.data();
  double* next = cur + widest;
  for (int i = 0; i < sizes[0]; ++i) cur[i] = x[i];
  cur[sizes[0]] = 1.0;
  for (std::size_t l = 0; l + 1 < nlayers; ++l) {
    const int nin = sizes[l] + 1, nout = sizes[l + 1];
    const double* w = weights[l].data();
    for (int j = 0; j < nout; ++j) next[j] = 0;
    for (int i = 0; i < nin; ++i) {
      const double a = cur[i];
      const double* row = w + static_cast<std::size_t>(i) * nout;
      for (int j = 0; j < nout; ++j) next[j] += row[j] * a;
    }
    const bool last = l + 2 == nlayers;
    for (int j = 0; j < nout; ++j) {
      next[j] = last ? (outputSigmoid ? Activate(Activation::kSigmoid, next[j]) : next[j]) : Activate(hidden, next[j]);
    }
    next[nout] = 1.0;
    std::swap(cur, next);
  }
  out.assign(cur, cur + sizes.back());
}

}  // namespace TMVA::Internal
