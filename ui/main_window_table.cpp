// The main window's controls, row for row as the form is designed.
#include "main_window_table.h"

#include "main_window_ids.h"

namespace pelmora {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
// The rows refer to these two fonts by address, so they must live as long as the table does: kBold
// for btn_ExtractImages, kAboutLink for lbl_About.
const FontChoice kBold{L"Segoe UI", 24, true, kDefaultColor};
const FontChoice kAboutLink{L"Segoe UI", 22, false, kBlue};

// Anchor sets for the rows: kLTR for the edits and the group box, kTR for the "..." buttons and
// the unit lists at their right, kRB for btn_ExtractImages and lbl_About, kLB for
// chk_AllwaysOnTop.
constexpr unsigned kLTR = kLeft | kTop | kRight;
constexpr unsigned kTR = kTop | kRight;
constexpr unsigned kRB = kRight | kBottom;
constexpr unsigned kLB = kLeft | kBottom;
// Parent value of the controls that sit directly on the form. Control identifiers start at 100, so
// 0 cannot be mistaken for one of them.
constexpr int kForm = 0;
// Rows with this parent are placed relative to the group box: chk_jpg at 225, 68 in a group at 66,
// 208 lies at 291, 276 on the form. The type boxes start disabled because chk_AllImageFormat
// starts checked.
constexpr int kGroup = grp_ExtractFilter;
// For the labels. The other rows are numbered per parent, 0 to 8 on the form and 0 to 17 in the
// group, so a control added in the middle shifts the numbers after it only within its own parent.
constexpr int kNoTab = -1;

const wchar_t kTargetButtonHint[] =
    L"加按 Ctrl 时，将获取到当前已经打开的文件夹路径\r\n支持以下文件夹管理器：\r\n\u3000\u3000资源管理器 Explorer\r\n"
    L"\u3000\u3000TotalCommander / DirectoryOpus\r\n\u3000\u3000XYplorer / Xplorer2 / FreeCommander";
// One entry per line. Counted from zero, the selected value 2 in both list rows is MB. ComboText
// hands the entry's text to the filter, so renaming a unit here also changes what the job
// receives.
const wchar_t kUnits[] = L"Byte\nKB\nMB\nGB";
// Shows the three forms that kRangeHelpHint explains, with the same numbers; a change of the
// syntax concerns both texts.
const wchar_t kRangeCue[] = L"1-5, 10-, 20+";

// id, name, kind, parent, x, y, w, h, anchors, tab, text, cue, hint, state, selected, font
const ControlRow kControls[] = {
    {lbl_SourceFile, "lbl_SourceFile", Kind::Label, kForm, 64, 32, 214, 32, kLeftTop, kNoTab, L"待处理的Office文件", nullptr, nullptr, kNormal, 0, nullptr},
    {edt_SourceFile, "edt_SourceFile", Kind::Edit, kForm, 290, 29, 795, 40, kLTR, 0, L"", L"可把文件拖拽到这里", L"", kNormal, 0, nullptr},
    {btn_SourceFile, "btn_SourceFile", Kind::Button, kForm, 1088, 29, 65, 40, kTR, 1, L"...", nullptr, L"加按 Ctrl 时，将获取到当前打开的 Office 文件路径", kNormal, 0, nullptr},
    {lbl_FolderPathImgSaved, "lbl_FolderPathImgSaved", Kind::Label, kForm, 128, 84, 150, 32, kLeftTop, kNoTab, L"把图片提取到", nullptr, nullptr, kNormal, 0, nullptr},
    {edt_FolderPathImgExtract, "edt_FolderPathImgExtract", Kind::Edit, kForm, 290, 81, 795, 40, kLTR, 2, L"", L"可把文件夹拖拽到这里", L"", kNormal, 0, nullptr},
    {btn_FolderPathImgExtract, "btn_FolderPathImgExtract", Kind::Button, kForm, 1088, 81, 65, 40, kTR, 3, L"...", nullptr, kTargetButtonHint, kNormal, 0, nullptr},
    {chk_FolderSavedSameAsSourceFileName, "chk_FolderSavedSameAsSourceFileName", Kind::CheckBox, kForm, 290, 133, 447, 34, kLeftTop, 4, L"提取到与Office文件同名的文件夹下", nullptr, nullptr, kNormal, 0, nullptr},
    {chk_CheckFreeSpaceBeforeImgExtract, "chk_CheckFreeSpaceBeforeImgExtract", Kind::CheckBox, kForm, 813, 133, 287, 34, kLeftTop, 5, L"提取前检测剩余空间", nullptr, nullptr, kChecked, 0, nullptr},
    {grp_ExtractFilter, "grp_ExtractFilter", Kind::GroupBox, kForm, 66, 208, 1089, 353, kLTR, 6, L"提取以下图片", nullptr, nullptr, kNormal, 0, nullptr},
    {lbl_ImgTypes, "lbl_ImgTypes", Kind::Label, kGroup, 55, 68, 125, 32, kLeftTop, kNoTab, L"图片类型：", nullptr, nullptr, kNormal, 0, nullptr},
    {chk_jpg, "chk_jpg", Kind::CheckBox, kGroup, 225, 68, 110, 34, kLeftTop, 0, L"jpeg", nullptr, L"包含 *.jpg、*.jpeg、*.jpe 和 *.jfif 四种类型", kDisabled, 0, nullptr},
    {chk_png, "chk_png", Kind::CheckBox, kGroup, 356, 68, 110, 34, kLeftTop, 1, L"png", nullptr, nullptr, kDisabled, 0, nullptr},
    {chk_tif, "chk_tif", Kind::CheckBox, kGroup, 486, 68, 110, 34, kLeftTop, 2, L"tiff", nullptr, L"含 *.tif 和 *.tiff 两种类型", kDisabled, 0, nullptr},
    {chk_bmp, "chk_bmp", Kind::CheckBox, kGroup, 617, 68, 110, 34, kLeftTop, 3, L"bmp", nullptr, nullptr, kDisabled, 0, nullptr},
    {chk_gif, "chk_gif", Kind::CheckBox, kGroup, 747, 68, 110, 34, kLeftTop, 4, L"gif", nullptr, nullptr, kDisabled, 0, nullptr},
    {chk_ico, "chk_ico", Kind::CheckBox, kGroup, 878, 68, 110, 34, kLeftTop, 5, L"Ico", nullptr, nullptr, kDisabled, 0, nullptr},
    {chk_wmf, "chk_wmf", Kind::CheckBox, kGroup, 225, 114, 110, 34, kLeftTop, 6, L"wmf", nullptr, L"Windows 图元文件", kDisabled, 0, nullptr},
    {chk_emf, "chk_emf", Kind::CheckBox, kGroup, 356, 114, 110, 34, kLeftTop, 7, L"emf", nullptr, L"Windows 增强型图元文件", kDisabled, 0, nullptr},
    {chk_wmz, "chk_wmz", Kind::CheckBox, kGroup, 486, 114, 110, 34, kLeftTop, 8, L"wmz", nullptr, L"Windows 图元文件的压缩格式", kDisabled, 0, nullptr},
    {chk_emz, "chk_emz", Kind::CheckBox, kGroup, 617, 114, 110, 34, kLeftTop, 9, L"emz", nullptr, L"Windows 增强型图元文件的压缩格式", kDisabled, 0, nullptr},
    {chk_svg, "chk_svg", Kind::CheckBox, kGroup, 747, 114, 110, 34, kLeftTop, 10, L"svg", nullptr, L"可缩放的向量图形", kDisabled, 0, nullptr},
    {chk_heif, "chk_heif", Kind::CheckBox, kGroup, 878, 114, 110, 34, kLeftTop, 11, L"heif", nullptr, L"高效率图像文件格式", kDisabled, 0, nullptr},
    {chk_WebP, "chk_WebP", Kind::CheckBox, kGroup, 225, 160, 110, 34, kLeftTop, 12, L"webp", nullptr, nullptr, kDisabled, 0, nullptr},
    {chk_AllImageFormat, "chk_AllImageFormat", Kind::CheckBox, kGroup, 356, 160, 379, 34, kLeftTop, 13, L"所有图片类型（含音频视频）", nullptr, nullptr, kChecked, 0, nullptr},
    {lbl_ImgFileSize, "lbl_ImgFileSize", Kind::Label, kGroup, 55, 222, 105, 32, kLeftTop, kNoTab, L"图片大小:", nullptr, nullptr, kNormal, 0, nullptr},
    {edt_FileSizeRange1, "edt_FileSizeRange1", Kind::Edit, kGroup, 184, 219, 776, 40, kLTR, 14, L"", kRangeCue, nullptr, kNormal, 0, nullptr},
    {cbb_FilesSizeUnit1, "cbb_FilesSizeUnit1", Kind::DropList, kGroup, 963, 219, 100, 40, kTR, 15, kUnits, nullptr, nullptr, kNormal, 2, nullptr},
    {lbl_OrImgFileSize, "lbl_OrImgFileSize", Kind::Label, kGroup, 147, 274, 25, 32, kLeftTop, kNoTab, L"或", nullptr, nullptr, kNormal, 0, nullptr},
    {edt_FileSizeRange2, "edt_FileSizeRange2", Kind::Edit, kGroup, 184, 271, 776, 40, kLTR, 16, L"", kRangeCue, nullptr, kNormal, 0, nullptr},
    {cbb_FilesSizeUnit2, "cbb_FilesSizeUnit2", Kind::DropList, kGroup, 963, 271, 100, 40, kTR, 17, kUnits, nullptr, nullptr, kNormal, 2, nullptr},
    {btn_ExtractImages, "btn_ExtractImages", Kind::Button, kForm, 552, 605, 150, 50, kRB, 7, L"导出图片", nullptr, L"注意：同名文件将被覆盖！！！", kNormal, 0, &kBold},
    {chk_AllwaysOnTop, "chk_AllwaysOnTop", Kind::CheckBox, kForm, 28, 640, 149, 34, kLB, 8, L"窗口置顶", nullptr, nullptr, kChecked, 0, nullptr},
    {lbl_About, "lbl_About", Kind::Label, kForm, 1149, 642, 46, 30, kRB, kNoTab, L"关于", nullptr, nullptr, kNormal, 0, &kAboutLink},
};

// The row count comes from the array, so a new row needs no change here. The size leaves a margin
// around the outermost controls: lbl_About ends at 1149 + 46 = 1195 of 1222, chk_AllwaysOnTop at
// 640 + 34 = 674 of 695.
const FormTable kForm_{1222, 695, {L"Segoe UI", 24, false, kDefaultColor}, kControls, sizeof kControls / sizeof kControls[0]};

}  // namespace

// Hands out the one static table, so the reference stays valid while the program runs.
const FormTable& MainWindowForm() { return kForm_; }

// A const at namespace scope is private to its source file unless declared extern first; the
// included header does that, so other files can link to this text. By its rules, a size of 7 meets
// "1-5, 10-" through the second range.
const wchar_t kRangeHelpHint[] =
    L"1-5      表示 1 到 5 之间（含起止点）\r10-      表示 ≤10\r20+      表示 ≥20\r\r支持小数\r多个范围之间用逗号分隔\r满足其中一个条件即可";

}  // namespace pelmora
