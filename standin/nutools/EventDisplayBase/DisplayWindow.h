// evdb::DisplayWindow: the registry of window types and the open windows. A window type is a
// name, a description, a size and a creator that fills a new main frame; OpenWindow makes one
// and draws it, DrawAll redraws every open window (after each event).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nutools/EventDisplayBase/Canvas.h"

namespace evdb {

using CanvasCreator_t = Canvas* (*)(TGMainFrame* mf);

class DisplayWindow {
 public:
  struct Type {
    std::string name, description;
    unsigned height, width;
    CanvasCreator_t creator;
  };

  /// Registers a type (type numbers count from 0 in registration order); registering a
  /// name again replaces that type's entry. Sizes are height then width, in pixels.
  static void Register(const std::string& name, const std::string& description, unsigned height, unsigned width,
                       CanvasCreator_t creator);
  /// Opens a window of registered type `type` (an open one is drawn again instead); returns
  /// false for an unknown type. The creator's exception passes to the caller.
  static bool OpenWindow(int type);
  /// Makes a window class known by name without offering it as a window type (a list window
  /// opened from the page's menu). Its windows get type numbers from kClassTypeBase up.
  static void RegisterClass(const std::string& name, CanvasCreator_t creator);
  static const std::vector<Type>& Classes();
  static constexpr int kClassTypeBase = 1000;
  /// Opens the type (or else the class) registered under `name`; false when there is none.
  static bool OpenWindow(const std::string& name);
  /// Redraws every open window.
  static void DrawAll(const char* opt = nullptr);
  /// Closes every window and forgets the registered types (the end of the job).
  static void Reset();

  static const std::vector<Type>& Types();
  static const std::vector<std::unique_ptr<DisplayWindow>>& Windows();

  DisplayWindow(int type, const Type& desc);
  ~DisplayWindow();
  int TypeIndex() const { return fType; }
  const std::string& Name() const { return fName; }
  TGMainFrame* MainFrame() const { return fMain.get(); }
  Canvas* GetCanvas() const { return fCanvas.get(); }
  void Draw(const char* opt = nullptr);

 private:
  int fType;
  std::string fName;
  std::unique_ptr<TGMainFrame> fMain;
  std::unique_ptr<Canvas> fCanvas;
};

}  // namespace evdb
