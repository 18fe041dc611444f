// Hand-written TMVA weight files for the reader tests: a header with the inputs and options,
// then whatever <Transformations> and <Weights> a case needs.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tmvatest {

struct FileParts {
  std::string method = "BDT::BDT";
  std::vector<std::string> variables = {"x", "y"};
  std::vector<std::string> spectators;
  std::vector<std::string> targets;
  std::vector<std::pair<std::string, std::string>> options;
  int nclasses = 2;
  std::string release = "4.2.1 [262657]";
  std::string transformations;
  std::string weights;
};

inline std::string Text(const FileParts& p) {
  std::string s = "<?xml version=\"1.0\"?>\n<MethodSetup Method=\"" + p.method + "\">\n";
  s += "  <GeneralInfo>\n    <Info name=\"TMVA Release\" value=\"" + p.release + "\"/>\n    <Info name=\"Creator\" value=\"hand\"/>\n  </GeneralInfo>\n";
  s += "  <Options>\n";
  for (const auto& [k, v] : p.options) s += "    <Option name=\"" + k + "\" modified=\"Yes\">" + v + "</Option>\n";
  s += "  </Options>\n";
  s += "  <Variables NVar=\"" + std::to_string(p.variables.size()) + "\">\n";
  for (std::size_t i = 0; i < p.variables.size(); ++i) {
    s += "    <Variable VarIndex=\"" + std::to_string(i) + "\" Expression=\"" + p.variables[i] + "\" Label=\"" + p.variables[i] +
         "\" Title=\"" + p.variables[i] + "\" Unit=\"\" Internal=\"" + p.variables[i] + "\" Type=\"F\" Min=\"0\" Max=\"1\"/>\n";
  }
  s += "  </Variables>\n  <Spectators NSpec=\"" + std::to_string(p.spectators.size()) + "\">\n";
  for (std::size_t i = 0; i < p.spectators.size(); ++i) {
    s += "    <Spectator SpecIndex=\"" + std::to_string(i) + "\" Expression=\"" + p.spectators[i] + "\" Label=\"" + p.spectators[i] + "\" Type=\"F\" Min=\"0\" Max=\"1\"/>\n";
  }
  s += "  </Spectators>\n  <Classes NClass=\"" + std::to_string(p.nclasses) + "\"/>\n";
  s += "  <Targets NTrgt=\"" + std::to_string(p.targets.size()) + "\">\n";
  for (std::size_t i = 0; i < p.targets.size(); ++i) {
    s += "    <Target TargetIndex=\"" + std::to_string(i) + "\" Expression=\"" + p.targets[i] + "\" Label=\"" + p.targets[i] + "\" Type=\"F\" Min=\"0\" Max=\"1\"/>\n";
  }
  s += "  </Targets>\n";
  s += p.transformations.empty() ? "  <Transformations NTransformations=\"0\"/>\n" : p.transformations;
  s += "  <MVAPdfs/>\n" + p.weights + "</MethodSetup>\n";
  return s;
}

/// Writes `text` to a file named `name` in the test's scratch directory; returns the path.
inline std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

}  // namespace tmvatest
