// The kd-tree search against a plain scan of the same events: the same neighbours in the same
// order, ties (many equal coordinates) included; the padded forest against the node walk.
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Models.h"

namespace {

using TMVA::Internal::Forest;
using TMVA::Internal::NearestNeighbours;

TEST(NearestNeighbours, KdTreeFindsWhatAScanFinds) {
  struct Case {
    const char* name;
    int nvar, nevents, count;
    double scaleFrac;
    bool grid;  // integer coordinates: many equal distances
  };
  const Case cases[] = {{"continuous", 4, 3000, 22, 0.8, false}, {"grid_ties", 3, 2000, 12, 0.0, true},
                        {"one_variable", 1, 500, 7, 0.0, true}, {"fewer_than_asked", 2, 5, 9, 0.0, false}};
  for (const Case& c : cases) {
    std::mt19937_64 rng(11);
    std::normal_distribution<float> g;
    std::uniform_int_distribution<int> cell(0, 6);
    NearestNeighbours knn;
    knn.nvar = c.nvar;
    for (int e = 0; e < c.nevents; ++e) {
      for (int v = 0; v < c.nvar; ++v) knn.values.push_back(c.grid ? static_cast<float>(cell(rng)) : g(rng));
      knn.weight.push_back(1);
      knn.signal.push_back(e % 2);
    }
    knn.Prepare(c.scaleFrac);
    std::vector<std::int32_t> tree, scan;
    for (int q = 0; q < 200; ++q) {
      std::vector<float> x(c.nvar);
      for (float& v : x) v = c.grid ? static_cast<float>(cell(rng)) : g(rng);
      knn.Nearest(x.data(), c.count, tree);
      knn.NearestByScan(x.data(), c.count, scan);
      ASSERT_EQ(tree, scan) << c.name << " query " << q;
    }
  }
}

// A forest with leaves at several depths and inverted nodes: the padded descent and the node
// walk give the same leaf for every input.
TEST(Forest, PaddedDescentMatchesTheNodeWalk) {
  Forest f;
  f.nvar = 2;
  f.boost = Forest::Boost::kAdaBoost;
  // Tree: root x0 >= 0 (inverted); left: leaf 1; right: x1 >= 0.5 -> leaves 2, 3.
  auto node = [](std::int32_t var, float cut, std::int32_t l, std::int32_t r, bool invert) {
    Forest::Node n;
    n.var = var;
    n.cut = cut;
    n.child[0] = l;
    n.child[1] = r;
    n.invert = invert;
    return n;
  };
  auto leaf = [](float v) {
    Forest::Node n;
    n.leaf = v;
    return n;
  };
  f.nodes = {node(0, 0, 1, 2, true), leaf(1), node(1, 0.5f, 3, 4, false), leaf(2), leaf(3), leaf(-5)};
  f.roots = {0, 5};
  f.boostWeights = {1, 0.5};
  f.Flatten();
  ASSERT_EQ(f.padDepth, 2);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int i = 0; i < 1000; ++i) {
    const float x[2] = {i % 10 == 0 ? 0.0f : u(rng), i % 7 == 0 ? 0.5f : u(rng)};
    const double walked = (f.Leaf(0, x) * 1.0 + f.Leaf(1, x) * 0.5) / 1.5;
    EXPECT_EQ(f.Evaluate(x), walked) << x[0] << " " << x[1];
  }
}

// Forests of every padded depth with a tail of trees beyond the last full group of eight: the
// padded sum equals the node walk's, with and without boost weights.
TEST(Forest, PaddedSumOfEveryDepthMatchesTheNodeWalk) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  for (int depth = 0; depth <= 12; ++depth) {
    for (const Forest::Boost boost : {Forest::Boost::kAdaBoost, Forest::Boost::kGrad}) {
      Forest f;
      f.nvar = 3;
      f.boost = boost;
      // Each tree: a spine of `depth` nodes going either way, a leaf off each, two at the bottom.
      std::function<std::int32_t(int)> grow = [&](int d) {
        const auto self = static_cast<std::int32_t>(f.nodes.size());
        f.nodes.emplace_back();
        if (d == depth) {
          f.nodes[self].leaf = u(rng);
          return self;
        }
        const std::int32_t spine = grow(d + 1), side = grow(depth);
        const bool spineRight = rng() % 2;
        Forest::Node& n = f.nodes[self];
        n.var = static_cast<std::int32_t>(rng() % 3);
        n.cut = u(rng);
        n.invert = rng() % 2;
        n.child[spineRight ? 1 : 0] = spine;
        n.child[spineRight ? 0 : 1] = side;
        return self;
      };
      for (int t = 0; t < 11; ++t) {
        f.roots.push_back(grow(0));
        f.boostWeights.push_back(0.5 + t);
      }
      f.Flatten();
      ASSERT_EQ(f.padDepth, depth);
      for (int i = 0; i < 200; ++i) {
        const float x[3] = {u(rng), u(rng), u(rng)};
        double sum = 0, norm = 0;
        for (std::size_t t = 0; t < f.roots.size(); ++t) {
          if (boost == Forest::Boost::kGrad) {
            sum += f.Leaf(t, x);
          } else {
            sum += f.boostWeights[t] * f.Leaf(t, x);
            norm += f.boostWeights[t];
          }
        }
        const double walked = boost == Forest::Boost::kGrad ? 2.0 / (1.0 + std::exp(-2.0 * sum)) - 1.0 : sum / norm;
        ASSERT_EQ(f.Evaluate(x), walked) << "depth " << depth << " input " << i;
      }
    }
  }
}

}  // namespace
