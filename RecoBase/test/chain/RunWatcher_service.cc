#include "RecoBase/test/chain/RunWatcher.h"

DEFINE_ART_SERVICE(chaintest::RunWatcher)
