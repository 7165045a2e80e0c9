// The About box: name, version, build date, what the program does, and a
// link to the author's forum.
#pragma once
#include <memory>

#include "control_table.h"
#include "window_base.h"

namespace pelmora {

enum AboutControl : int {
  lbl_AppName = 300,
  lbl_AppVer,
  lbl_AppFunction,
  grp_AppMainFunc,
  lab_Introduction,
  pnl_Author,
  lbl_Author,
  lbl_TolvikLink,
  lbl_CompileDay,
  bbt_OK = IDOK,
};

constexpr wchar_t kAboutBoxClass[] = L"PelmoraAboutBox";

class AboutBox : public WindowBase {
 public:
  AboutBox();
  ~AboutBox() override;

  // Shows the box modal to owner and returns when it is closed. The window
  // exists only while the box is up (under Wine a window that owns another
  // one cannot stay on top); what it should remember lives in this object.
  void ShowModal(HWND owner);
  bool IsShowing() const { return h_ != nullptr; }
  HWND Control(int id) const;
  bool LinkVisited() const { return linkVisited_; }

  void lbl_TolvikLinkClick();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void FormCreate();
  void FormShow();

  HWND owner_ = nullptr;
  std::unique_ptr<ControlSet> controls_;
  bool closed_ = false;
  bool linkVisited_ = false;
};

// The forum page the link opens.
extern const wchar_t kForumAddress[];

}  // namespace pelmora
