// Writes the files that JSROOT checks (test/jsroot/verify.mjs): each file X.root comes with
// X.expect.json saying what an independent reader must find in it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JsrootExpect.h"
#include "TFile.h"
#include "TObjString.h"

namespace {

void WriteStrings() {
  Expectation e;
  {
    TFile f("strings.root", "RECREATE", "", 1);
    TDirectory* env = f.mkdir("env");
    env->cd();
    const char* names[] = {"user", "hostname", "pwd"};
    for (const char* n : names) {
      TObjString(Form("value of %s", n)).Write(n);
      e.Key("env", n, 1, "TObjString");
      e.Object(std::string("env/") + n, "TObjString").Str("fString", Form("value of %s", n));
    }
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); i += 77) big[i] = '\n';
    TObjString(big.c_str()).Write("multiline");
    e.Key("env", "multiline", 1, "TObjString");
    e.Object("env/multiline", "TObjString").Str("fString", big);
    f.cd();
    e.Key("", "env", 1, "TDirectory");
    TObjString("1").Write("total");
    TObjString("2").Write("total");
    e.Key("", "total", 1, "TObjString");
    e.Key("", "total", 2, "TObjString");
    e.Object("total;1", "TObjString").Str("fString", "1");
    e.Object("total", "TObjString").Str("fString", "2");
  }
  e.Save("strings.expect.json");
}

}  // namespace

int main() {
  WriteStrings();
  std::printf("test files written\n");
  return 0;
}
