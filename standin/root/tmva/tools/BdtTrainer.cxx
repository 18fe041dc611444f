// Boosted decision trees: CART trees on a grid of nCuts cuts per variable and node (Gini index
// for classification, squared error for gradient boost), optional Fisher-discriminant cuts,
// AdaBoost, Bagging and gradient boost (binomial log-likelihood for classification, least
// squares for regression).
#include <algorithm>
#include <cmath>
#include <random>

#include <Eigen/Dense>

#include "Models.h"
#include "Trainer.h"
#include "WeightFileWriter.h"

namespace mvatrain::detail {
namespace {

using TMVA::Internal::Forest;

struct BdtOptions {
  int ntrees = 800, maxDepth = 3, nCuts = 20;
  double minNodeFraction = 0.05;
  std::string boost = "AdaBoost";
  double beta = 0.5, shrinkage = 1.0, bagFraction = 0.6, purityLimit = 0.5;
  bool bagged = false, yesNoLeaf = true, fisher = false;
};

double Number(const Recipe& r, const std::string& key, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || (*end != '\0' && *end != '%')) throw TrainError("recipe \"" + r.name + "\": option " + key + " = \"" + text + "\" is not a number");
  return v;
}

BdtOptions ReadOptions(const Recipe& r, std::map<std::string, std::string>& effective) {
  effective = r.options;
  auto get = [&](const char* key, const char* fallback) { return EffectiveOption(effective, key, fallback); };
  BdtOptions o;
  o.ntrees = static_cast<int>(Number(r, "NTrees", get("NTrees", "800")));
  o.maxDepth = static_cast<int>(Number(r, "MaxDepth", get("MaxDepth", "3")));
  o.nCuts = static_cast<int>(Number(r, "nCuts", get("nCuts", "20")));
  const std::string mns = get("MinNodeSize", "5%");
  o.minNodeFraction = Number(r, "MinNodeSize", mns) / 100.0;
  o.boost = get("BoostType", r.IsRegression() ? "Grad" : "AdaBoost");
  o.beta = Number(r, "AdaBoostBeta", get("AdaBoostBeta", "0.5"));
  o.shrinkage = Number(r, "Shrinkage", get("Shrinkage", "1"));
  o.bagged = IsTrue(get("UseBaggedBoost", "False"));
  o.bagFraction = Number(r, "BaggedSampleFraction", get("BaggedSampleFraction", "0.6"));
  o.yesNoLeaf = IsTrue(get("UseYesNoLeaf", "True"));
  o.purityLimit = Number(r, "NodePurityLimit", get("NodePurityLimit", "0.5"));
  o.fisher = IsTrue(get("UseFisherCuts", "False"));
  get("SeparationType", "GiniIndex");
  get("VarTransform", "None");
  if (o.ntrees < 1 || o.maxDepth < 1 || o.nCuts < 1) throw TrainError("recipe \"" + r.name + "\": NTrees, MaxDepth and nCuts must be positive");
  if (o.boost != "AdaBoost" && o.boost != "Bagging" && o.boost != "Grad") throw TrainError("recipe \"" + r.name + "\": BoostType \"" + o.boost + "\" is not AdaBoost, Bagging or Grad");
  if (r.IsRegression() && o.boost != "Grad") throw TrainError("recipe \"" + r.name + "\": a regression needs BoostType Grad");
  if (r.targets.size() > 1) throw TrainError("recipe \"" + r.name + "\": a BDT regression has one target");
  return o;
}

struct Node {
  int var = -1;  // -1 leaf; with fisher, the node's cut is on the Fisher value
  float cut = 0;
  bool fisher = false;
  std::vector<double> coef;  // nvar + 1 (last: constant)
  int child[2] = {-1, -1};
  int depth = 0;
  double purity = 0.5;
  int nType = 0;
  float res = 0;
};
using Tree = std::vector<Node>;

// The training sample in the transformed space.
struct Sample {
  int nvar = 0;
  std::vector<float> x;       // n x nvar
  std::vector<std::int8_t> y;  // +1 signal, -1 background
  std::vector<double> t;      // regression target (transformed)
  std::vector<std::vector<float>> columns;  // the same values by variable (cache-friendly scans)
  std::size_t Size() const { return y.size(); }
  const float* Row(std::size_t i) const { return x.data() + i * nvar; }
};

double Fisher(const std::vector<double>& c, const float* x, int nvar) {
  double f = c[nvar];
  for (int i = 0; i < nvar; ++i) f += c[i] * x[i];
  return f;
}

class TreeGrower {
 public:
  TreeGrower(const Sample& s, const BdtOptions& o, bool regressionSplit, std::size_t minNode)
      : fS(s), fO(o), fRegression(regressionSplit), fMinNode(minNode) {}

  // w: event weights (0 = not in this tree's sample); r: the response for regression splits.
  Tree Grow(const std::vector<double>& w, const std::vector<double>& r) {
    fW = &w;
    fR = &r;
    Tree tree;
    std::vector<std::uint32_t> all;
    for (std::size_t i = 0; i < fS.Size(); ++i) {
      if (w[i] > 0) all.push_back(static_cast<std::uint32_t>(i));
    }
    tree.emplace_back();
    GrowNode(tree, 0, all, 0);
    return tree;
  }

 private:
  struct Split {
    double gain = 0;
    int var = -1;
    float cut = 0;
    bool fisher = false;
    std::vector<double> coef;
  };

  double Impurity(double a, double b) const {
    // classification: a = signal weight, b = background weight (Gini: s b / (s + b));
    // regression: a = sum w, b = sum w r (minus the explained square b^2 / a).
    if (fRegression) return a > 0 ? -b * b / a : 0;
    return a + b > 0 ? a * b / (a + b) : 0;
  }

  void GrowNode(Tree& tree, int self, std::vector<std::uint32_t>& events, int depth) {
    const auto& w = *fW;
    double a = 0, b = 0;
    for (std::uint32_t i : events) {
      if (fRegression) {
        a += w[i];
        b += w[i] * (*fR)[i];
      } else {
        (fS.y[i] > 0 ? a : b) += w[i];
      }
    }
    {
      Node& n = tree[self];
      n.depth = depth;
      if (!fRegression) n.purity = a + b > 0 ? a / (a + b) : 0.5;
    }
    const bool pure = !fRegression && (a <= 0 || b <= 0);
    Split best;
    if (depth < fO.maxDepth && events.size() >= 2 * fMinNode && !pure) best = FindSplit(events, Impurity(a, b));
    if (best.var < 0) {
      tree[self].var = -1;
      return;
    }
    std::vector<std::uint32_t> left, right;
    for (std::uint32_t i : events) {
      const float* x = fS.Row(i);
      const bool goesRight = best.fisher ? Fisher(best.coef, x, fS.nvar) > best.cut : x[best.var] >= best.cut;
      (goesRight ? right : left).push_back(i);
    }
    if (left.size() < fMinNode || right.size() < fMinNode) {
      tree[self].var = -1;
      return;
    }
    events.clear();
    events.shrink_to_fit();
    Node& n = tree[self];
    n.var = best.fisher ? 0 : best.var;
    n.fisher = best.fisher;
    n.cut = best.cut;
    n.coef = std::move(best.coef);
    const int l = static_cast<int>(tree.size());
    tree.emplace_back();
    tree.emplace_back();
    tree[self].child[0] = l;
    tree[self].child[1] = l + 1;
    GrowNode(tree, l, left, depth + 1);
    GrowNode(tree, l + 1, right, depth + 1);
  }

  std::vector<double> FisherCoefficients(const std::vector<std::uint32_t>& events) const {
    const int n = fS.nvar;
    Eigen::VectorXd ms = Eigen::VectorXd::Zero(n), mb = Eigen::VectorXd::Zero(n);
    double ws = 0, wb = 0;
    for (std::uint32_t i : events) {
      const float* x = fS.Row(i);
      const double wi = (*fW)[i];
      auto& m = fS.y[i] > 0 ? ms : mb;
      for (int k = 0; k < n; ++k) m[k] += wi * x[k];
      (fS.y[i] > 0 ? ws : wb) += wi;
    }
    if (ws <= 0 || wb <= 0) return {};
    ms /= ws;
    mb /= wb;
    Eigen::MatrixXd within = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd d(n);
    for (std::uint32_t i : events) {
      const float* x = fS.Row(i);
      const auto& m = fS.y[i] > 0 ? ms : mb;
      for (int k = 0; k < n; ++k) d[k] = x[k] - m[k];
      within += ((*fW)[i] / (fS.y[i] > 0 ? ws : wb)) * d * d.transpose();
    }
    Eigen::LDLT<Eigen::MatrixXd> ldlt(within);
    if (ldlt.info() != Eigen::Success || !(ldlt.rcond() > 1e-12)) return {};
    const Eigen::VectorXd coef = ldlt.solve(ms - mb);
    std::vector<double> c(coef.data(), coef.data() + n);
    c.push_back(-coef.dot(ms + mb) / 2);
    for (double v : c) {
      if (!std::isfinite(v)) return {};
    }
    return c;
  }

  Split FindSplit(const std::vector<std::uint32_t>& events, double parent) {
    const auto& w = *fW;
    Split best;
    const int ncand = fS.nvar + (fO.fisher && fS.nvar > 1 ? 1 : 0);
    std::vector<double> coef;
    if (ncand > fS.nvar) coef = FisherCoefficients(events);
    std::vector<double> v(events.size());
    // The node's weights and classes (or responses) once, contiguous, for every variable's scan.
    std::vector<double> wk(events.size()), rk(events.size());
    std::vector<std::uint8_t> sk(events.size());
    for (std::size_t k = 0; k < events.size(); ++k) {
      const std::uint32_t i = events[k];
      wk[k] = w[i];
      sk[k] = fS.y[i] > 0;
      rk[k] = fRegression ? w[i] * (*fR)[i] : 0.0;
    }
    std::vector<float> cuts;
    std::vector<double> ha, hb;
    std::vector<std::size_t> hn;
    for (int var = 0; var < ncand; ++var) {
      const bool fisher = var == fS.nvar;
      if (fisher && coef.empty()) continue;
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      if (fisher) {
        for (std::size_t k = 0; k < events.size(); ++k) v[k] = Fisher(coef, fS.Row(events[k]), fS.nvar);
      } else {
        const float* column = fS.columns[var].data();
        for (std::size_t k = 0; k < events.size(); ++k) v[k] = column[events[k]];
      }
      for (double x : v) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      if (!(hi > lo)) continue;
      cuts.clear();
      for (int c = 1; c <= fO.nCuts; ++c) {
        const float cut = static_cast<float>(lo + (hi - lo) * c / (fO.nCuts + 1));
        if (cuts.empty() || cut > cuts.back()) cuts.push_back(cut);
      }
      const std::size_t nb = cuts.size() + 1;
      ha.assign(nb, 0);
      hb.assign(nb, 0);
      hn.assign(nb, 0);
      const double toBin = (fO.nCuts + 1) / (hi - lo);
      const std::size_t m = cuts.size();
      for (std::size_t k = 0; k < events.size(); ++k) {
        // bin = number of cuts the event passes to the right (>= plain, > Fisher): estimated
        // from the grid, then made exact against the cut values themselves.
        const double x = v[k];
        std::size_t bin = std::min(m, static_cast<std::size_t>(std::max(0.0, (x - lo) * toBin)));
        if (fisher) {
          while (bin < m && cuts[bin] < x) ++bin;
          while (bin > 0 && !(cuts[bin - 1] < x)) --bin;
        } else {
          const float xf = static_cast<float>(x);
          while (bin < m && cuts[bin] <= xf) ++bin;
          while (bin > 0 && cuts[bin - 1] > xf) --bin;
        }
        if (fRegression) {
          ha[bin] += wk[k];
          hb[bin] += rk[k];
        } else {
          (sk[k] ? ha[bin] : hb[bin]) += wk[k];
        }
        ++hn[bin];
      }
      double ra = 0, rb = 0;
      std::size_t rn = 0;
      double ta = 0, tb = 0;
      for (std::size_t bin = 0; bin < nb; ++bin) ta += ha[bin], tb += hb[bin];
      // Cut c (index c - 1) sends bins >= c right; scan from the top.
      for (std::size_t c = nb - 1; c >= 1; --c) {
        ra += ha[c];
        rb += hb[c];
        rn += hn[c];
        const std::size_t ln = events.size() - rn;
        if (rn >= fMinNode && ln >= fMinNode) {
          const double gain = parent - Impurity(ra, rb) - Impurity(ta - ra, tb - rb);
          if (gain > best.gain * (1 + 1e-12) && gain > 1e-12 * std::fabs(parent) + 1e-300) {
            best.gain = gain;
            best.var = var;
            best.cut = cuts[c - 1];
            best.fisher = fisher;
          }
        }
      }
    }
    if (best.fisher) best.coef = coef;
    return best;
  }

  const Sample& fS;
  const BdtOptions& fO;
  bool fRegression;
  std::size_t fMinNode;
  const std::vector<double>* fW = nullptr;
  const std::vector<double>* fR = nullptr;
};

// Leaf values the reader takes: nType or purity (AdaBoost, Bagging) or res (Grad).
void AddTree(Forest& f, const Tree& tree, bool grad, bool yesNoLeaf) {
  const auto base = static_cast<std::int32_t>(f.nodes.size());
  f.roots.push_back(base);
  for (const Node& n : tree) {
    Forest::Node out;
    if (n.var < 0) {
      out.var = Forest::kLeaf;
      out.leaf = grad ? n.res : yesNoLeaf ? static_cast<float>(n.nType) : static_cast<float>(n.purity);
    } else {
      out.var = n.var;
      out.cut = n.cut;
      out.child[0] = base + n.child[0];
      out.child[1] = base + n.child[1];
      if (n.fisher) {
        out.fisher = static_cast<std::int32_t>(f.fisherCoefficients.size());
        f.fisherCoefficients.insert(f.fisherCoefficients.end(), n.coef.begin(), n.coef.end());
      }
    }
    f.nodes.push_back(out);
  }
}

void WriteNode(std::string& s, const Tree& tree, int i, const char* pos, int nvar, int indent) {
  const Node& n = tree[i];
  s.append(indent, ' ');
  s += std::string("<Node pos=\"") + pos + "\" depth=\"" + std::to_string(n.depth) + "\"";
  if (n.fisher) {
    s += " NCoef=\"" + std::to_string(nvar + 1) + "\"";
    for (int c = 0; c <= nvar; ++c) s += " fC" + std::to_string(c) + "=\"" + D(n.coef[c]) + "\"";
    s += " IVar=\"-1\"";
  } else {
    s += " NCoef=\"0\" IVar=\"" + std::to_string(n.var) + "\"";
  }
  s += " Cut=\"" + F(n.var < 0 ? 0.0f : n.cut) + "\" cType=\"1\" res=\"" + F(n.res) + "\" rms=\"0\" purity=\"" + D(n.purity) +
       "\" nType=\"" + std::to_string(n.nType) + "\"";
  if (n.var < 0) {
    s += "/>\n";
    return;
  }
  s += ">\n";
  WriteNode(s, tree, n.child[0], "l", nvar, indent + 2);
  WriteNode(s, tree, n.child[1], "r", nvar, indent + 2);
  s.append(indent, ' ');
  s += "</Node>\n";
}

double Uniform(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

int Poisson1(std::mt19937_64& rng) {
  const double limit = std::exp(-1.0);
  int k = 0;
  double p = Uniform(rng);
  while (p > limit) {
    ++k;
    p *= Uniform(rng);
  }
  return k;
}

}  // namespace

void TrainBDT(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& report, const std::string& extraInfo) {
  std::map<std::string, std::string> effective;
  const BdtOptions o = ReadOptions(r, effective);
  const bool regression = r.IsRegression();
  const bool grad = o.boost == "Grad";
  const TransformChoice transform = Transformations(r, train, true);

  Sample s;
  s.nvar = static_cast<int>(r.variables.size());
  for (const Event& e : train) {
    const std::vector<float> x = Apply(transform, e);
    s.x.insert(s.x.end(), x.begin(), x.end());
    s.y.push_back(e.signal ? 1 : -1);
    if (regression) {
      const float t = transform.Targets() ? transform.Targets()->ApplyTarget(0, s.nvar, e.targets[0]) : e.targets[0];
      s.t.push_back(t);
    }
  }
  const std::size_t n = s.Size();
  s.columns.assign(static_cast<std::size_t>(s.nvar), std::vector<float>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (int v = 0; v < s.nvar; ++v) s.columns[v][i] = s.x[i * s.nvar + v];
  }
  const auto minNode = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(o.minNodeFraction * n)));
  std::mt19937_64 rng(r.seed);

  Forest forest;
  forest.nvar = s.nvar;
  forest.regression = regression;
  forest.boost = grad ? Forest::Boost::kGrad : o.boost == "Bagging" ? Forest::Boost::kBagging : Forest::Boost::kAdaBoost;
  std::vector<Tree> trees;

  std::vector<double> w(n), base(n), response(n, 0.0), F(n, 0.0);
  double wsum = 0;
  for (std::size_t i = 0; i < n; ++i) wsum += base[i] = train[i].weight;
  std::vector<double> ada = base;
  double initial = 0;
  if (grad && regression) {
    double sw = 0;
    for (std::size_t i = 0; i < n; ++i) initial += base[i] * s.t[i], sw += base[i];
    initial = sw > 0 ? initial / sw : 0;
    initial = static_cast<double>(static_cast<float>(initial));
    std::fill(F.begin(), F.end(), initial);
  }
  TreeGrower grower(s, o, grad, minNode);
  for (int t = 0; t < o.ntrees; ++t) {
    if (grad) {
      for (std::size_t i = 0; i < n; ++i) {
        response[i] = regression ? s.t[i] - F[i] : 2.0 * s.y[i] / (1.0 + std::exp(2.0 * s.y[i] * F[i]));
        w[i] = base[i] * (o.bagged ? (Uniform(rng) < o.bagFraction ? 1.0 : 0.0) : 1.0);
      }
    } else if (o.boost == "Bagging") {
      for (std::size_t i = 0; i < n; ++i) w[i] = base[i] * Poisson1(rng);
    } else {
      w = ada;
    }
    Tree tree = grower.Grow(w, response);
    // Leaf values from the events of this tree's sample.
    std::vector<double> la(tree.size(), 0), lb(tree.size(), 0), lw(tree.size(), 0);
    std::vector<int> leafOf(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
      int k = 0;
      const float* x = s.Row(i);
      while (tree[k].var >= 0) {
        const Node& nd = tree[k];
        const bool right = nd.fisher ? Fisher(nd.coef, x, s.nvar) > nd.cut : x[nd.var] >= nd.cut;
        k = nd.child[right];
      }
      leafOf[i] = k;
      if (w[i] <= 0) continue;
      if (grad) {
        const double ri = response[i];
        la[k] += w[i] * ri;
        lb[k] += regression ? w[i] : w[i] * std::fabs(ri) * (2 - std::fabs(ri));
      }
    }
    for (std::size_t k = 0; k < tree.size(); ++k) {
      Node& nd = tree[k];
      nd.nType = nd.var < 0 ? (nd.purity > o.purityLimit ? 1 : -1) : 0;
      if (grad && nd.var < 0) nd.res = static_cast<float>(lb[k] > 0 ? o.shrinkage * la[k] / lb[k] : 0.0);
    }
    double boostWeight = 1;
    bool last = false;
    if (grad) {
      boostWeight = t == 0 && regression ? initial : 1.0;
      for (std::size_t i = 0; i < n; ++i) F[i] += tree[leafOf[i]].res;
    } else if (o.boost == "AdaBoost") {
      double err = 0, all = 0;
      for (std::size_t i = 0; i < n; ++i) {
        all += ada[i];
        if (tree[leafOf[i]].nType != s.y[i]) err += ada[i];
      }
      err = all > 0 ? err / all : 0.5;
      if (err >= 0.5 && t > 0) break;  // no better than chance: boosting is over
      const double e = std::clamp(err, 1e-6, 0.5 - 1e-9);
      const double factor = std::pow((1 - e) / e, o.beta);
      boostWeight = std::log(factor);
      double after = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (tree[leafOf[i]].nType != s.y[i]) ada[i] *= factor;
        after += ada[i];
      }
      for (double& a : ada) a *= all / after;
      last = err <= 1e-6;
    }
    forest.boostWeights.push_back(boostWeight);
    AddTree(forest, tree, grad, o.yesNoLeaf);
    trees.push_back(std::move(tree));
    if (last) break;
  }

  forest.Flatten();

  // The file.
  std::vector<std::pair<std::string, std::string>> info = {{"Training sample", extraInfo}};
  std::string text = Header(r, "BDT", info, effective, train, transform.xml);
  text += "  <MVAPdfs/>\n  <Weights NTrees=\"" + std::to_string(trees.size()) + "\" AnalysisType=\"" + (regression ? "1" : "0") + "\">\n";
  for (std::size_t t = 0; t < trees.size(); ++t) {
    text += "    <BinaryTree type=\"DecisionTree\" boostWeight=\"" + D(forest.boostWeights[t]) + "\" itree=\"" + std::to_string(t) + "\">\n";
    WriteNode(text, trees[t], 0, "s", s.nvar, 6);
    text += "    </BinaryTree>\n";
  }
  text += "  </Weights>\n</MethodSetup>\n";
  WriteText(r, r.output, text);

  // The trainer's own evaluation, as the reader computes it.
  auto evaluate = [&](const Event& e) {
    const std::vector<float> x = Apply(transform, e);
    const double v = forest.Evaluate(x.data());
    if (!regression) return v;
    const float out = static_cast<float>(v);
    return static_cast<double>(transform.Targets() ? transform.Targets()->InvertTarget(0, s.nvar, out) : out);
  };
  for (const Event& e : train) report.trainOutputs.push_back(evaluate(e));
  for (const Event& e : test) report.testOutputs.push_back(evaluate(e));
}

}  // namespace mvatrain::detail
