// Files written by ROOT itself: ground truth for the reader. They sit beside the repository in
// ../shared/fixtures/root (ROOT_FIXTURES names the folder); a clone without that folder skips
// the tests that read them, naming the folder, instead of failing them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace roottest {

inline std::string RootFixtureDir() {
  const char* d = std::getenv("ROOT_FIXTURES");
  return d ? d : "../shared/fixtures/root";
}

}  // namespace roottest

// Opens a test that reads ROOT-written files: skips it when their folder is absent.
#define SKIP_WITHOUT_ROOT_FIXTURES()                                                  \
  if (!std::filesystem::is_directory(roottest::RootFixtureDir()))                     \
  GTEST_SKIP() << "ROOT-written fixture files not found: folder "                     \
               << std::filesystem::absolute(roottest::RootFixtureDir()).string()      \
               << " does not exist"
