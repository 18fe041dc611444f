/*
 * Builds the row of slice controls and links it to the slice navigator, which holds the current
 * slice and the full-event mode. Clicks and the Return key reach the slots by name; Previous(),
 * Next() and GoTo() only pass the request on, while Enable() also calls Update() to rewrite the
 * texts and to enable or grey out the controls.
 */
#include "EventDisplay/SliceButtonBar.h"

#include <cstdio>
#include <cstdlib>

#include "EventDisplayServices/SliceNavigator.h"
#include "TGWidgets.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

// These slot names must match the strings given to Connect() in the constructor.
TQSLOT(evd::SliceButtonBar, "Previous()", [](evd::SliceButtonBar& b, const TQArgs&) { b.Previous(); });
TQSLOT(evd::SliceButtonBar, "Next()", [](evd::SliceButtonBar& b, const TQArgs&) { b.Next(); });
TQSLOT(evd::SliceButtonBar, "GoTo()", [](evd::SliceButtonBar& b, const TQArgs&) { b.GoTo(); });
TQSLOT(evd::SliceButtonBar, "Enable()", [](evd::SliceButtonBar& b, const TQArgs&) { b.Enable(); });

namespace evd {

SliceButtonBar::SliceButtonBar(const TGWindow* parent)
    : TGCompositeFrame(parent, 60, 20, kHorizontalFrame | kSunkenFrame, GetDefaultFrameBackground()) {
  art::ServiceHandle<evd::SliceNavigator> nav;
  // The destructor deletes all seven hints, so each slot of fHints has to be filled here.
  fHints[0] = new TGLayoutHints(kLHintsLeft | kLHintsCenterY, 0, 0, 5, 1);
  fSlicesLabel = new TGLabel(this, "Slices: ");
  AddFrame(fSlicesLabel, fHints[0]);

  fHints[1] = new TGLayoutHints(kLHintsLeft | kLHintsTop, 2, 0, 2, 2);
  fPrevButton = new TGTextButton(this, "<< Previous", 50);
  fPrevButton->SetToolTipText("Go to previous slice", 400);
  fPrevButton->Connect("Clicked()", "evd::SliceButtonBar", this, "Previous()");
  AddFrame(fPrevButton, fHints[1]);

  fHints[2] = new TGLayoutHints(kLHintsLeft | kLHintsTop, 2, 0, 2, 2);
  fNextButton = new TGTextButton(this, "Next >>", 50);
  fNextButton->SetToolTipText("Go to next slice", 400);
  fNextButton->Connect("Clicked()", "evd::SliceButtonBar", this, "Next()");
  AddFrame(fNextButton, fHints[2]);

  fHints[3] = new TGLayoutHints(kLHintsLeft | kLHintsCenterY, 2, 0, 2, 2);
  fEnableButton = new TGCheckButton(this, "Slice-by-slice", 0);
  fEnableButton->Connect("Clicked()", "evd::SliceButtonBar", this, "Enable()");
  // Set from the navigator before Enable() runs below, because Enable() writes the button's state
  // back; otherwise opening the bar could change the mode. kFALSE keeps the change from emitting a
  // signal.
  fEnableButton->SetState(nav->FullEventMode() ? kButtonUp : kButtonDown, kFALSE);
  AddFrame(fEnableButton, fHints[3]);

  // Widgets hinted to the right are packed from the right edge inwards, so they are added in
  // reverse: the row reads "[Slice]=", the entry, then the total.
  fHints[4] = new TGLayoutHints(kLHintsRight | kLHintsCenterY, 0, 0, 5, 1);
  fNSlicesLabel = new TGLabel(this, " / 1 ");
  AddFrame(fNSlicesLabel, fHints[4]);

  fHints[5] = new TGLayoutHints(kLHintsRight | kLHintsTop, 2, 0, 2, 2);
  fSliceTextEntry = new TGTextEntry(this, new TGTextBuffer(128), -1);
  fSliceTextEntry->ChangeBackground(TGFrame::GetWhitePixel());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", nav->CurrentSlice());
  fSliceTextEntry->SetText(buf, kFALSE);
  fSliceTextEntry->Connect("ReturnPressed()", "evd::SliceButtonBar", this, "GoTo()");
  fSliceTextEntry->Resize(50, 20);
  AddFrame(fSliceTextEntry, fHints[5]);

  fHints[6] = new TGLayoutHints(kLHintsRight | kLHintsCenterY, 2, 0, 2, 2);
  fGotoLabel = new TGLabel(this, "[Slice]=");
  AddFrame(fGotoLabel, fHints[6]);

  // Has to come last, since Update() uses the entry, the total label and both buttons.
  Enable();
}

SliceButtonBar::~SliceButtonBar() {
  delete fPrevButton;
  delete fNextButton;
  delete fEnableButton;
  delete fSliceTextEntry;
  delete fNSlicesLabel;
  delete fSlicesLabel;
  delete fGotoLabel;
  for (TGLayoutHints* h : fHints) delete h;
}

void SliceButtonBar::Previous() { art::ServiceHandle<evd::SliceNavigator>()->Previous(); }
void SliceButtonBar::Next() { art::ServiceHandle<evd::SliceNavigator>()->Next(); }

void SliceButtonBar::GoTo() {
  // atoi() gives 0 for text that does not start with a number.
  art::ServiceHandle<evd::SliceNavigator>()->SetCurrentSlice(std::atoi(fSliceTextEntry->GetText()));
}

// Button up means the whole event, button down slice by slice.
void SliceButtonBar::Enable() {
  art::ServiceHandle<evd::SliceNavigator>()->SetFullEventMode(fEnableButton->GetState() == kButtonUp);
  Update();
}

void SliceButtonBar::Update() {
  art::ServiceHandle<evd::SliceNavigator> nav;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", nav->CurrentSlice());
  fSliceTextEntry->SetText(buf, kTRUE);
  std::snprintf(buf, sizeof buf, " / %d ", nav->MaxSlice());
  fNSlicesLabel->SetText(buf);
  // The numbers come from the navigator, but the enabled state follows the check button.
  const bool enabled = fEnableButton->GetState() != kButtonUp;
  fSliceTextEntry->SetEnabled(enabled);
  fPrevButton->SetEnabled(enabled);
  fNextButton->SetEnabled(enabled);
  // Comes after the number was written above, so that "N/A" replaces it in full-event mode.
  if (!enabled) fSliceTextEntry->SetText("N/A", kTRUE);
}

}  // namespace evd
