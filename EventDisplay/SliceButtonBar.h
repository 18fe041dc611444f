// evd::SliceButtonBar: the controls above the projections: whole event or slice by slice,
// previous/next slice, and the slice number. A front end to the slice navigator.
#pragma once

#include "EventDisplay/QSender.h"
#include "TGFrame.h"

class TGTextButton;
class TGCheckButton;
class TGTextEntry;
class TGLabel;

namespace evd {

class SliceButtonBar : public TGCompositeFrame {
  EVD_FORWARD_SENDER("evd::SliceButtonBar")

 public:
  explicit SliceButtonBar(const TGWindow* parent);
  ~SliceButtonBar() override;

  void Previous();
  void Next();
  void GoTo();
  void Enable();
  /// Refreshes the texts and the enabled state from the navigator.
  void Update();

  TGTextButton* PrevButton() const { return fPrevButton; }
  TGTextButton* NextButton() const { return fNextButton; }
  TGCheckButton* EnableButton() const { return fEnableButton; }
  TGTextEntry* SliceTextEntry() const { return fSliceTextEntry; }
  TGLabel* NSlicesLabel() const { return fNSlicesLabel; }

 private:
  TQObjSender fQObject;
  TGTextButton* fPrevButton;
  TGTextButton* fNextButton;
  TGCheckButton* fEnableButton;
  TGTextEntry* fSliceTextEntry;
  TGLabel* fNSlicesLabel;
  // The labels and hints not kept by name are owned here all the same.
  TGLabel* fSlicesLabel;
  TGLabel* fGotoLabel;
  TGLayoutHints* fHints[7];
};

}  // namespace evd
