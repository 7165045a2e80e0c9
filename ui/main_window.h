// The main window: two path fields, the type and size filters, the button
// that starts the extraction and the stay-on-top switch.
#pragma once
#include <memory>

#include "control_table.h"
#include "job.h"
#include "tooltips.h"
#include "window_base.h"

namespace pelmora {

class AboutBox;

class MainWindow : public WindowBase {
 public:
  MainWindow();
  ~MainWindow() override;

  // Creates the window (hidden) with every control in its start state.
  // quitOnClose: closing the window ends the message loop.
  bool Create(bool quitOnClose);
  void Show(int showCommand);

  HWND Control(int id) const { return controls_.Get(id); }
  const ControlSet& Controls() const { return controls_; }
  const Tooltips& Hints() const { return tips_; }
  AboutBox* About() const { return about_.get(); }
  bool JobRunning() const { return jobRunning_; }
  // Where the free-space check asks; tests stand in for the disk here.
  void SetFreeSpaceQueries(const FreeSpaceQueries& q) { freeSpace_ = q; }

  // Handlers, named after the control and the event.
  void btn_ExtractImagesClick();
  void chk_AllImageFormatClick();
  void chk_FolderSavedSameAsSourceFileNameClick();
  void chk_AllwaysOnTopClick();
  void lbl_AboutClick();
  void ShowEditFullTextHint(HWND edit);

  // A modal message box inside the stay-on-top bracket.
  int Box(const std::wstring& text, const std::wstring& caption, UINT flags);
  // After a refused job: both controls back, stay-on-top again, and the
  // pointer and the keyboard on the field to fix (edit may be null).
  void RestoreAndFocusEdit(HWND edit);
  // Processes the messages waiting for this thread, as the main loop would.
  void PumpMessages();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void FormCreate();
  void FormActivate();
  void OnCommand(int id, int code);
  void ClosingStep();
  void StartWindowDrag();
  LRESULT OnColorStatic(HDC dc, HWND control);

  ControlSet controls_;
  Tooltips tips_;
  std::unique_ptr<AboutBox> about_;
  bool quitOnClose_ = false;
  bool jobRunning_ = false;
  bool closeAfterJob_ = false;
  FreeSpaceQueries freeSpace_;
};

}  // namespace pelmora
