// The view of a plane: which coordinate its cells measure.
#pragma once

namespace geo {

enum _plane_proj {
  kX = 0,     ///< cells measure the horizontal coordinate x
  kY = 1,     ///< cells measure the vertical coordinate y
  kXorY = 2   ///< both views (three-dimensional objects, callers that want either)
};
typedef _plane_proj View_t;

}  // namespace geo
