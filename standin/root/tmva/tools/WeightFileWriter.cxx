#include "WeightFileWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <Eigen/Dense>

namespace mvatrain::detail {

using TMVA::Internal::Transform;

std::string F(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string D(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

void Ranges(const std::vector<Event>& events, std::size_t i, bool target, double& lo, double& hi) {
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  for (const Event& e : events) {
    const double v = target ? e.targets[i] : e.values[i];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  if (events.empty()) lo = hi = 0;
}

std::string VariableList(const char* section, const char* count, const char* item, const char* index,
                         const std::vector<Variable>& vars, const std::vector<Event>& train, int kind) {
  std::string s = std::string("  <") + section + " " + count + "=\"" + std::to_string(vars.size()) + "\">\n";
  for (std::size_t i = 0; i < vars.size(); ++i) {
    double lo = 0, hi = 0;
    if (kind != 2) Ranges(train, i, kind == 1, lo, hi);
    const std::string e = Escape(vars[i].expression);
    s += std::string("    <") + item + " " + index + "=\"" + std::to_string(i) + "\" Expression=\"" + e + "\" Label=\"" + e +
         "\" Title=\"" + e + "\" Unit=\"\" Internal=\"" + e + "\" Type=\"" + vars[i].type + "\" Min=\"" + D(lo) + "\" Max=\"" + D(hi) + "\"/>\n";
  }
  return s + "  </" + section + ">\n";
}

std::string Selection(const Recipe& r, bool withTargets) {
  std::string items;
  std::size_t n = 0;
  for (const auto& v : r.variables) {
    items += "          <Input Type=\"Variable\" Label=\"" + Escape(v.expression) + "\" Expression=\"" + Escape(v.expression) + "\"/>\n";
    ++n;
  }
  if (withTargets) {
    for (const auto& v : r.targets) {
      items += "          <Input Type=\"Target\" Label=\"" + Escape(v.expression) + "\" Expression=\"" + Escape(v.expression) + "\"/>\n";
      ++n;
    }
  }
  std::string outItems = items;
  for (std::size_t p = outItems.find("<Input "); p != std::string::npos; p = outItems.find("<Input ", p)) outItems.replace(p, 7, "<Output ");
  return "      <Selection>\n        <Input NInputs=\"" + std::to_string(n) + "\">\n" + items + "        </Input>\n        <Output NOutputs=\"" +
         std::to_string(n) + "\">\n" + outItems + "        </Output>\n      </Selection>\n";
}

}  // namespace

std::string SampleDescription(const Recipe& r, std::size_t nsig, std::size_t nbkg) {
  std::string files;
  for (const auto& f : r.files) files += (files.empty() ? "" : ", ") + f;
  std::string s = r.IsRegression() ? std::to_string(nsig + nbkg) + " training events"
                                   : std::to_string(nsig) + " signal and " + std::to_string(nbkg) + " background training events";
  if (!files.empty()) s += " from " + files;
  if (!r.tree.empty()) s += " tree " + r.tree;
  if (!r.signalTree.empty()) s += " trees " + r.signalTree + " / " + r.backgroundTree;
  if (!r.classBranch.empty()) s += ", signal: " + r.classBranch + " == " + std::to_string(r.signalValue);
  if (!r.weightBranch.empty()) s += ", weights: " + r.weightBranch;
  char split[96];
  std::snprintf(split, sizeof split, "; train fraction %g, seed %llu", r.trainFraction, static_cast<unsigned long long>(r.seed));
  return s + split;
}

std::string Header(const Recipe& r, const std::string& type, const std::vector<std::pair<std::string, std::string>>& info,
                   const std::map<std::string, std::string>& options, const std::vector<Event>& train,
                   const std::string& transformations) {
  std::string s = "<?xml version=\"1.0\"?>\n<MethodSetup Method=\"" + Escape(type + "::" + r.methodName) + "\">\n  <GeneralInfo>\n";
  s += "    <Info name=\"TMVA Release\" value=\"4.2.1 [262657]\"/>\n";
  s += "    <Info name=\"Creator\" value=\"mva_train\"/>\n";
  s += "    <Info name=\"Recipe\" value=\"" + Escape(r.name) + "\"/>\n";
  s += std::string("    <Info name=\"AnalysisType\" value=\"") + (r.IsRegression() ? "Regression" : "Classification") + "\"/>\n";
  for (const auto& [k, v] : info) {
    s += "    <Info name=\"" + Escape(k) + "\" value=\"" + Escape(v) + "\"/>\n";
    if (k == "Training sample" && v.rfind("bootstrap", 0) == 0) s += "    <Info name=\"Bootstrap\" value=\"true\"/>\n";
  }
  s += "  </GeneralInfo>\n  <Options>\n";
  for (const auto& [k, v] : options) s += "    <Option name=\"" + Escape(k) + "\" modified=\"Yes\">" + Escape(v) + "</Option>\n";
  s += "  </Options>\n";
  s += VariableList("Variables", "NVar", "Variable", "VarIndex", r.variables, train, 0);
  s += VariableList("Spectators", "NSpec", "Spectator", "SpecIndex", r.spectators, train, 2);
  if (r.IsRegression()) {
    s += "  <Classes NClass=\"1\">\n    <Class Name=\"Regression\" Index=\"0\"/>\n  </Classes>\n";
  } else {
    s += "  <Classes NClass=\"2\">\n    <Class Name=\"Signal\" Index=\"0\"/>\n    <Class Name=\"Background\" Index=\"1\"/>\n  </Classes>\n";
  }
  s += VariableList("Targets", "NTrgt", "Target", "TargetIndex", r.targets, train, 1);
  s += transformations.empty() ? "  <Transformations NTransformations=\"0\"/>\n" : transformations;
  return s;
}

TransformChoice Transformations(const Recipe& r, const std::vector<Event>& train, bool normalizeTargets) {
  TransformChoice out;
  const std::string kind = r.Option("VarTransform", "None");
  const std::size_t nvar = r.variables.size();
  const bool regression = r.IsRegression();
  // Entries: one per class, then all classes (regression: one entry).
  std::vector<std::vector<Event>> groups;
  if (regression) {
    groups.push_back(train);
  } else {
    groups.resize(3);
    for (const Event& e : train) groups[e.signal ? 0 : 1].push_back(e);
    groups[2] = train;
  }
  Transform chosen;
  std::string body;
  if (kind == "None" || kind.empty()) {
    return out;
  } else if (kind == "Normalize" || kind == "N") {
    chosen.kind = Transform::Kind::kNormalize;
    const bool withTargets = regression && normalizeTargets;
    body = "    <Transform Name=\"Normalize\">\n" + Selection(r, withTargets);
    for (std::size_t c = 0; c < groups.size(); ++c) {
      body += "      <Class ClassIndex=\"" + std::to_string(c) + "\">\n        <Ranges>\n";
      std::vector<double> lo, hi;
      auto add = [&](std::size_t idx, std::size_t i, bool target) {
        double a, b;
        Ranges(groups[c], i, target, a, b);
        // The reader works on the float value of each bound.
        a = static_cast<float>(a);
        b = static_cast<float>(b);
        body += "          <Range Index=\"" + std::to_string(idx) + "\" Min=\"" + D(a) + "\" Max=\"" + D(b) + "\"/>\n";
        lo.push_back(a);
        hi.push_back(b);
        if (c + 1 == groups.size() && a == b) {
          const std::string& name = target ? r.targets[i].expression : r.variables[i].expression;
          std::cerr << "Warning: recipe \"" << r.name << "\": \"" << name << "\" is constant (" << a
                    << ") in the training sample; Normalize maps it to 0\n";
        }
      };
      for (std::size_t i = 0; i < nvar; ++i) add(i, i, false);
      if (withTargets) {
        for (std::size_t t = 0; t < r.targets.size(); ++t) add(nvar + t, t, true);
      }
      body += "        </Ranges>\n      </Class>\n";
      chosen.normalize.min = lo;
      chosen.normalize.max = hi;
    }
    body += "    </Transform>\n";
  } else if (kind == "Decorrelate" || kind == "D") {
    chosen.kind = Transform::Kind::kDecorrelation;
    body = "    <Transform Name=\"Decorrelation\">\n" + Selection(r, false);
    for (const auto& g : groups) {
      const Eigen::Index n = static_cast<Eigen::Index>(nvar);
      Eigen::VectorXd mean = Eigen::VectorXd::Zero(n);
      Eigen::MatrixXd cov = Eigen::MatrixXd::Zero(n, n);
      double wsum = 0;
      for (const Event& e : g) {
        for (Eigen::Index i = 0; i < n; ++i) mean[i] += e.weight * e.values[i];
        wsum += e.weight;
      }
      if (wsum > 0) mean /= wsum;
      for (const Event& e : g) {
        Eigen::VectorXd d(n);
        for (Eigen::Index i = 0; i < n; ++i) d[i] = e.values[i] - mean[i];
        cov += e.weight * d * d.transpose();
      }
      if (wsum > 0) cov /= wsum;
      // C^(-1/2) from the eigen decomposition; a direction without spread is left unscaled.
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(cov);
      Eigen::VectorXd inv = eig.eigenvalues();
      const double top = inv.size() ? inv.maxCoeff() : 0;
      for (Eigen::Index i = 0; i < n; ++i) inv[i] = inv[i] > 1e-12 * std::max(top, 1e-300) ? 1 / std::sqrt(inv[i]) : 1.0;
      const Eigen::MatrixXd m = eig.eigenvectors() * inv.asDiagonal() * eig.eigenvectors().transpose();
      body += "      <Matrix Rows=\"" + std::to_string(nvar) + "\" Columns=\"" + std::to_string(nvar) + "\">";
      std::vector<double> flat;
      for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j < n; ++j) {
          flat.push_back(m(i, j));
          body += (i || j ? " " : "") + D(m(i, j));
        }
      }
      body += "</Matrix>\n";
      chosen.decorrelation.n = static_cast<int>(nvar);
      chosen.decorrelation.matrix = flat;
    }
    body += "    </Transform>\n";
  } else {
    throw TrainError("recipe \"" + r.name + "\": VarTransform \"" + kind + "\" is not one of None, Normalize (N), Decorrelate (D)");
  }
  out.xml = "  <Transformations NTransformations=\"1\">\n" + body + "  </Transformations>\n";
  out.chain.push_back(chosen);
  if (chosen.kind == Transform::Kind::kNormalize && chosen.normalize.min.size() > nvar) out.normalisedTargets = true;
  return out;
}

std::vector<float> Apply(const TransformChoice& t, const Event& e) {
  std::vector<float> x = e.values;
  for (const auto& tr : t.chain) tr.Apply(x.data(), static_cast<int>(x.size()));
  return x;
}

const std::string& EffectiveOption(std::map<std::string, std::string>& effective, const char* key, const char* fallback) {
  return effective.try_emplace(key, fallback).first->second;
}

bool IsTrue(const std::string& value) { return value == "True" || value == "true" || value == "T" || value == "1"; }

void WriteText(const Recipe& r, const std::string& path, const std::string& text) {
  const std::filesystem::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw TrainError("recipe \"" + r.name + "\": cannot write \"" + path + "\"");
}

}  // namespace mvatrain::detail
