#include "nutools/EventDisplayBase/Canvas.h"

#include "nutools/EventDisplayBase/DisplayWindow.h"

namespace evdb {

Canvas::Canvas(TGMainFrame* mf, bool embed)
    : fFrame(mf),
      fLayout(new TGLayoutHints(kLHintsTop | kLHintsLeft | kLHintsExpandX | kLHintsExpandY)),
      fEmbCanvas(nullptr),
      fCanvas(nullptr) {
  const unsigned w = mf ? mf->GetWidth() : 700;
  const unsigned h = mf && mf->GetHeight() > kBarHeight ? mf->GetHeight() - kBarHeight : 500;
  if (!embed) return;
  gPad = nullptr;  // the window's canvas is a top-level pad
  fEmbCanvas = new TRootEmbeddedCanvas("tcanvas", mf, w, h);
  fCanvas = fEmbCanvas->GetCanvas();
  if (mf) mf->AddFrame(fEmbCanvas, fLayout);
  fCanvas->cd();
}

Canvas::~Canvas() {
  if (fFrame && fEmbCanvas) fFrame->RemoveFrame(fEmbCanvas);
  delete fEmbCanvas;
  delete fLayout;
}

void Canvas::Print(const char* file) {
  if (fCanvas && file) fCanvas->Print(file, "");
}

// ---- the window registry ----------------------------------------------------------------

namespace {
std::vector<DisplayWindow::Type>& TypeList() {
  static std::vector<DisplayWindow::Type> types;
  return types;
}
std::vector<DisplayWindow::Type>& ClassList() {
  static std::vector<DisplayWindow::Type> classes;
  return classes;
}
std::vector<std::unique_ptr<DisplayWindow>>& WindowList() {
  static std::vector<std::unique_ptr<DisplayWindow>> windows;
  return windows;
}
}  // namespace

void DisplayWindow::Register(const std::string& name, const std::string& description, unsigned height,
                             unsigned width, CanvasCreator_t creator) {
  for (Type& t : TypeList())
    if (t.name == name) {
      t = {name, description, height, width, creator};
      return;
    }
  TypeList().push_back({name, description, height, width, creator});
}

void DisplayWindow::RegisterClass(const std::string& name, CanvasCreator_t creator) {
  for (Type& t : ClassList())
    if (t.name == name) {
      t.creator = creator;
      return;
    }
  ClassList().push_back({name, name, 840, 1260, creator});
}

const std::vector<DisplayWindow::Type>& DisplayWindow::Classes() { return ClassList(); }

bool DisplayWindow::OpenWindow(int type) {
  const bool isClass = type >= kClassTypeBase && type - kClassTypeBase < static_cast<int>(ClassList().size());
  if (!isClass && (type < 0 || type >= static_cast<int>(TypeList().size()))) return false;
  for (auto& w : WindowList())
    if (w->TypeIndex() == type) {
      w->Draw();
      return true;
    }
  // The window joins the list only once its creator has succeeded.
  auto window =
      std::make_unique<DisplayWindow>(type, isClass ? ClassList()[type - kClassTypeBase] : TypeList()[type]);
  WindowList().push_back(std::move(window));
  WindowList().back()->Draw();
  return true;
}

bool DisplayWindow::OpenWindow(const std::string& name) {
  for (size_t i = 0; i < TypeList().size(); ++i)
    if (TypeList()[i].name == name) return OpenWindow(static_cast<int>(i));
  for (size_t i = 0; i < ClassList().size(); ++i)
    if (ClassList()[i].name == name) return OpenWindow(kClassTypeBase + static_cast<int>(i));
  return false;
}

void DisplayWindow::DrawAll(const char* opt) {
  for (auto& w : WindowList()) w->Draw(opt);
}

void DisplayWindow::Reset() {
  // Newest first: later windows may use what earlier ones set up.
  while (!WindowList().empty()) WindowList().pop_back();
  TypeList().clear();
}

const std::vector<DisplayWindow::Type>& DisplayWindow::Types() { return TypeList(); }
const std::vector<std::unique_ptr<DisplayWindow>>& DisplayWindow::Windows() { return WindowList(); }

DisplayWindow::DisplayWindow(int type, const Type& desc)
    : fType(type), fName(desc.name), fMain(std::make_unique<TGMainFrame>(nullptr, desc.width, desc.height)) {
  fMain->SetWindowName(desc.description.c_str());
  fCanvas.reset(desc.creator(fMain.get()));
  fMain->MapSubwindows();
  fMain->MapWindow();
}

DisplayWindow::~DisplayWindow() {
  // The canvas (and its frames) go before the main frame that lists them.
  fCanvas.reset();
}

void DisplayWindow::Draw(const char* opt) {
  if (fCanvas) fCanvas->Draw(opt);
}

}  // namespace evdb
