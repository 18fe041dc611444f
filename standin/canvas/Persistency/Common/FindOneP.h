#pragma once
// The finders live with the event they query.
#include "art/Framework/Core/FindOneP.h"
