// TGDMLParse: reads a GDML detector description into a new, closed TGeoManager.
//
// The text may come from outside (a run record of an event file), so the reader is strict:
// no DTD, no entities, no schema or other external fetch, at most kMaxBytes of text, and any
// element it does not know, any malformed number and any dangling reference is an error that
// names the source, the line and the element. Supported: <define> (constant, variable,
// quantity, position, rotation; numbers and arithmetic expressions of them), <materials>
// (element with <atom>, material with <D>, optional <MEE>, and <atom>, <composite> or
// <fraction>), <solids> (box only), <structure> (volume, physvol with copynumber, position,
// rotation and their refs), <setup> (world). Lengths become cm, angles degrees.
#pragma once

#include <memory>
#include <string>

class TGeoManager;

class TGDMLParse {
 public:
  /// Largest GDML text accepted (bytes).
  static constexpr size_t kMaxBytes = 16u << 20;

  /// Parses the file; on failure returns nullptr and sets `error` ("<file> line N: ...").
  static std::unique_ptr<TGeoManager> ParseFile(const std::string& filename, std::string& error);
  /// Parses GDML text; `source` names it in messages.
  static std::unique_ptr<TGeoManager> ParseText(const std::string& text, const std::string& source,
                                                std::string& error);
};
