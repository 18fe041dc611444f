// Every weight file the reconstruction opens exists in the build's weights/ directory and is
// read the way its consumer reads it: TMVA files booked with the consumer's variables,
// spectators and tag, ROOT MLP files loaded with the consumer's layout, FANN files opened
// with the double-precision loader. Every XML file also passes an independent parser.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <doublefann.h>
#include <gtest/gtest.h>

#include "TMVA/Reader.h"
#include "TMultiLayerPerceptron.h"

namespace {

std::string WeightsDir() {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/weights/";
}

struct TmvaFile {
  const char* path;
  const char* tag;
  std::vector<std::string> variables, spectators;
};

const std::vector<std::string> kLem = {"pidExtrap", "yexp", "qfracexp", "ediff", "calE", "enrichExp"};
const std::vector<std::string> kLemSpectators = {"isSig", "myW"};
const std::vector<std::string> kCosRej = {"anglekal", "anglecos", "cosdiry", "kaldiry", "maxy", "cosratio", "cosfwdcell",
                                          "cosbakcell", "kalfwdcell", "kalbakcell", "scatt/tracklen", "hade", "visE"};
const std::vector<std::string> kCosRejSpectators = {"slicetime", "remid", "cbdtg", "osc", "misse", "nhit", "trueE", "ntracks3d", "type", "vtx"};
const std::vector<std::string> kRemid = {"trackLength", "dedxSep", "scatSep", "measFrac"};
const std::vector<std::string> kQe1 = {"offEK", "ediff", "ediffZ"};
const std::vector<std::string> kQe2 = {"offEK", "ediff", "ediffZ", "dedx"};
const std::vector<std::string> kPi0 = {"_ncells", "_energy", "_ltrack", "_nmip", "_efrac_slide2", "_efrac_slide6", "_efrac_2sigma", "_dphi",
                                       "_dtheta", "_ebalance", "_mreco", "_Eg1", "_Eg2", "_Ng1", "_Ng2"};
const std::vector<std::string> kRvp12 = {"_ncells", "_energy", "_ltrack", "_ltrack_ncells_ratio", "_fmip", "_nmip", "_efrac_20planes",
                                         "_efrac_slide2", "_efrac_slide6", "_efrac_2sigma", "_nprongs", "_ebalance"};
std::vector<std::string> Rvp15() {
  auto v = kRvp12;
  for (const char* extra : {"_nprongs2D", "_ebalance2D", "_eiso_3"}) v.push_back(extra);
  return v;
}

const std::vector<TmvaFile>& TmvaFiles() {
  static const std::vector<TmvaFile> files = {
      {"lem/weights/TMVAClassification_BDTG.weights.xml", "BDTG", kLem, kLemSpectators},
      {"lem/weights/TMVAClassification_BDT.weights.xml", "BDT", kLem, kLemSpectators},
      {"lem/weights/TMVAClassification_BDTD.weights.xml", "BDTD", kLem, kLemSpectators},
      {"lem/weights/TMVAClassification_BDTMitFisher.weights.xml", "BDTMitFisher", kLem, kLemSpectators},
      {"lem/weights/TMVAClassification_MLP.weights.xml", "MLP", kLem, kLemSpectators},
      {"lem/weights/TMVAClassification_BDTG_CC.weights.xml", "BDTG_CC", kLem, kLemSpectators},
      {"lem/weights/TMVAClassification_MLP_CC.weights.xml", "MLP_CC", kLem, kLemSpectators},
      {"UC_Eres_BDTG.weights.xml", "BDTG",
       {"slc.calE", "sel.cosrej.anglekal", "sel.cosrej.scatt", "sel.cosrej.eratio", "sel.cosrej.kalfwdcell", "trk.cosmic[0].nhit", "sel.cosrej.ntracks3d"}, {}},
      {"TMVAClassification_KNN.weights.xml", "KNN method", kRemid, {}},
      {"TMVAClassification_KNN.nd.weights.xml", "KNN method", kRemid, {}},
      {"CC_BDTA.weights.xml", "CC_BDTA", kCosRej, kCosRejSpectators},
      {"UC_BDTA.weights.xml", "UC_BDTA", kCosRej, kCosRejSpectators},
      {"TMVAClassification_KNN_qe_1track.weights.xml", "KNN method", kQe1, {}},
      {"TMVAClassification_KNN_qe_1track.nd.weights.xml", "KNN method", kQe1, {}},
      {"TMVAClassification_KNN_qe_2track.weights.xml", "KNN method", kQe2, {}},
      {"TMVAClassification_KNN_qe_2track.nd.weights.xml", "KNN method", kQe2, {}},
      {"pi0BDT_20130114.weights.xml", "BDT method", kPi0, {}},
      {"BDT_12vars_20121102.xml", "BDT method", kRvp12, {}},
      {"BDT_15vars_20130408.xml", "BDT method", Rvp15(), {}},
  };
  return files;
}

TEST(BootstrapFiles, EveryTmvaFileBooksWithItsConsumersInputs) {
  ASSERT_EQ(TmvaFiles().size(), 19u);
  for (const TmvaFile& f : TmvaFiles()) {
    TMVA::Reader reader("!Color:Silent");
    std::vector<float> vars(f.variables.size()), specs(f.spectators.size());
    for (std::size_t i = 0; i < vars.size(); ++i) reader.AddVariable(f.variables[i], &vars[i]);
    for (std::size_t i = 0; i < specs.size(); ++i) reader.AddSpectator(f.spectators[i], &specs[i]);
    const std::string path = WeightsDir() + f.path;
    ASSERT_NO_THROW(reader.BookMVA(f.tag, path)) << path;
    const double out = reader.FindMVA(f.tag)->IsRegression() ? reader.EvaluateRegression(0u, f.tag) : reader.EvaluateMVA(f.tag);
    EXPECT_TRUE(std::isfinite(out)) << path;
  }
}

TEST(BootstrapFiles, EveryMlpFileLoadsWithItsLayout) {
  const std::string shape = "@egLLL,@egLLT,@emuLLL,@emuLLT,@epi0LLL,@epi0LLT,@epLLL,@epLLT,@enLLL,@enLLT,@epiLLL,@epiLLT,@pi0mass,@shE,@vtxgev,@gap";
  const std::string event = "egLLL,egLLT,epi0LLL,epi0LLT,epLLL,epLLT,enLLL,enLLT,epiLLL,epiLLT,pi0mass,vtxgev:18:12:6:type";
  const std::pair<const char*, std::string> files[] = {
      {"weights_shape_fd_elec.txt", shape + ",@costheta:22:12:6:type"},
      {"weights_shape_fd_elec_NoCos.txt", shape + ":22:12:6:type"},
      {"weights_shower_fd_elec.txt", "@egLLL,@egLLT,@epi0LLL,@epi0LLT,@epLLL,@epLLT,@enLLL,@enLLT,@epiLLL,@epiLLT,@shE,@gap:18:12:6:type"},
      {"weights_shape_fd_elec_E.txt", shape + ",@costheta,@nuE:22:12:6:type"},
      {"weights_shape_fd_elec_E_NoCos.txt", shape + ",@nuE:22:12:6:type"},
      {"weights_evt_fd.txt", event},
      {"weights_evt_rozi.txt", event}};
  for (const auto& [name, layout] : files) {
    TMultiLayerPerceptron mlp(layout.c_str());
    EXPECT_TRUE(mlp.LoadWeights((WeightsDir() + name).c_str())) << name;
    std::vector<double> in(mlp.GetLayerSizes().front(), 1.0);
    EXPECT_TRUE(std::isfinite(mlp.Evaluate(0, in.data()))) << name;
  }
}

TEST(BootstrapFiles, FannFilesOpenInDoublePrecision) {
  const std::pair<const char*, unsigned> files[] = {{"lem/fann.net", 4}, {"lem/fann_enrich.net", 6}};
  for (const auto& [name, inputs] : files) {
    std::unique_ptr<fann, decltype(&fann_destroy)> net(fann_create_from_file((WeightsDir() + name).c_str()), fann_destroy);
    ASSERT_TRUE(net) << name;
    EXPECT_EQ(fann_get_num_input(net.get()), inputs) << name;
    EXPECT_EQ(fann_get_num_output(net.get()), 1u) << name;
  }
}

TEST(BootstrapFiles, XmlFilesPassAnIndependentParser) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  for (const TmvaFile& f : TmvaFiles()) {
    const std::string command = "xmllint --noout '" + WeightsDir() + f.path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

}  // namespace
