// The job's refusal boxes as the user must see them, written out here so
// that a change anywhere on their way to the screen shows.
#pragma once
#include <windows.h>

namespace pelmora::test {

struct ExpectedBox {
  const wchar_t* text;
  const wchar_t* caption;
  UINT flags;
};

const ExpectedBox kSourceEmpty{L"尚未指定待处理的 Office 文件\r请前往指定", L"未指定待处理文件", MB_OK | MB_ICONERROR};
const ExpectedBox kSourceMissing{L"当前待处理的文件不存在\r请重新指定待处理的 Office 文件", L"文件不存在",
                                 MB_OK | MB_ICONWARNING};
const ExpectedBox kWrongExtension{L"当前待处理的文件不是受支持的文档\r支持 Office、WPS 和 OpenDocument 文档\r不能作为待处理的 Office 文件",
                                  L"不受支持的文件", MB_OK | MB_ICONWARNING};
const ExpectedBox kNotOfficeFile{
    L"当前待处理的文件不是真正的 Office、WPS 或 OpenDocument 文档\r或者正被其它程序使用\r不能作为待处理的 Office 文件",
    L"不受支持的文件", MB_OK | MB_ICONWARNING};
// Followed directly by the source path.
const ExpectedBox kNotArchive{L"以下待处理的文件不是真正的 Office 文件\r或者正被其它程序使用中\r请重新设置待处理的 Office 文件\r\r",
                              L"不受支持的文件", MB_OK | MB_ICONINFORMATION};
// A folder as the source stands for its documents; one without any says so.
const ExpectedBox kFolderWithoutDocuments{L"文件夹及其子文件夹中没有受支持的文档\r支持 Office、WPS 和 OpenDocument 文档",
                                          L"提取文件夹", MB_OK | MB_ICONWARNING};
const ExpectedBox kTargetEmpty{L"尚未指图片的保存路径\r请前往指定", L"未指定保存路径", MB_OK | MB_ICONERROR};

}  // namespace pelmora::test
