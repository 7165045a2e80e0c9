// A form described as a table of controls, one row per control, read like
// the form's design: name, kind, place at 192 dpi, anchors, tab order, text,
// cue text, hint and start state. One routine creates any such table, scales
// it to the window's dpi and lays it out again by the anchors.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace pelmora {

enum class Kind {
  Label,          // static text; takes clicks, so the form under it is not dragged
  PlainLabel,     // static text that lets clicks through to the form
  Edit,           // single-line edit
  Button,
  DefaultButton,
  CheckBox,
  GroupBox,
  DropList,       // drop-down list without free text; items in `text`, one a line
  Frame,          // no window of its own: only places the controls inside it
};

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };
constexpr unsigned kLeftTop = kLeft | kTop;

enum StartState : unsigned { kNormal = 0, kChecked = 1, kDisabled = 2 };

// "No colour of its own" (the value comctl32 calls CLR_DEFAULT).
constexpr COLORREF kDefaultColor = 0xFF000000;

struct FontChoice {
  const wchar_t* face;
  int height;          // pixels at 192 dpi
  bool bold;
  COLORREF color;      // kDefaultColor: the system's text colour
};

struct ControlRow {
  int id;
  const char* name;
  Kind kind;
  int parent;          // id of the group box or frame it sits in, 0 for the form
  int x, y, w, h;      // at 192 dpi, relative to the parent
  unsigned anchors;
  int tabOrder;        // -1: not a tab stop; rows are listed in tab order
  const wchar_t* text;
  const wchar_t* cue;
  const wchar_t* hint;
  unsigned state;
  int selected;        // drop-down lists: the item selected at start
  const FontChoice* font;  // null: the form's font
};

struct FormTable {
  int clientW, clientH;  // at 192 dpi
  FontChoice font;
  const ControlRow* controls;
  size_t count;
};

// The live controls of one form.
class ControlSet {
 public:
  ~ControlSet();
  void Create(HWND form, const FormTable& table);
  // New fonts and places for a new dpi.
  void ApplyDpi(UINT dpi);
  // Places every control by its anchors in the form's current client area.
  void Layout();

  HWND Get(int id) const;
  const ControlRow* Row(int id) const;
  const ControlRow* RowOf(HWND control) const;
  const FormTable& Form() const { return *form_; }
  UINT Dpi() const { return dpi_; }

  // Text colour for WM_CTLCOLORSTATIC; kDefaultColor when the control has none.
  COLORREF TextColor(HWND control) const;
  void SetTextColor(int id, COLORREF color);
  // The control's font with the link look (italic, underlined) or without.
  void SetLinkLook(int id, bool on);
  HFONT FontOf(int id) const;

 private:
  struct Live {
    const ControlRow* row;
    HWND hwnd;
    COLORREF color;
    bool linkLook;
  };
  HFONT FontFor(const FontChoice& f, bool linkLook);
  int LabelWidth(const Live& l, int designed) const;
  void FreeFonts();
  RECT DesignRect(const ControlRow& s) const;  // scaled, relative to its parent
  RECT PlaceNow(const ControlRow& s) const;     // form client coordinates
  Live* Find(int id);
  const Live* Find(int id) const;

  HWND form_hwnd_ = nullptr;
  const FormTable* form_ = nullptr;
  UINT dpi_ = 96;
  std::vector<Live> live_;
  std::map<std::wstring, HFONT> fonts_;
};

}  // namespace pelmora
