// Control identifiers of the main window, shared with the programs that
// drive it in tests.
#pragma once

namespace pelmora {

// The window class of the main window, for finding it from outside.
constexpr wchar_t kMainWindowClass[] = L"PelmoraMainWindow";

enum MainControl : int {
  lbl_SourceFile = 100,
  edt_SourceFile,
  btn_SourceFile,
  lbl_FolderPathImgSaved,
  edt_FolderPathImgExtract,
  btn_FolderPathImgExtract,
  chk_FolderSavedSameAsSourceFileName,
  chk_CheckFreeSpaceBeforeImgExtract,
  grp_ExtractFilter,
  lbl_ImgTypes,
  // The thirteen type boxes, in the order of the grid.
  chk_jpg,
  chk_png,
  chk_tif,
  chk_bmp,
  chk_gif,
  chk_ico,
  chk_wmf,
  chk_emf,
  chk_wmz,
  chk_emz,
  chk_svg,
  chk_heif,
  chk_WebP,
  chk_AllImageFormat,
  lbl_ImgFileSize,
  edt_FileSizeRange1,
  cbb_FilesSizeUnit1,
  lbl_OrImgFileSize,
  edt_FileSizeRange2,
  cbb_FilesSizeUnit2,
  btn_ExtractImages,
  chk_AllwaysOnTop,
  lbl_About,
};

// The items of the pop-up menu that an ambiguous drop opens.
enum MainMenuItem : int {
  mni_AsOfficeFileToExtract = 200,
  mni_AsFolderSaveImgs,
};

constexpr int kTypeBoxFirst = chk_jpg;
constexpr int kTypeBoxLast = chk_WebP;

}  // namespace pelmora
