// TBranchElement is declared with TBranch.
#pragma once

#include "TBranch.h"
