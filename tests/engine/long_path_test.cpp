// Paths past MAX_PATH on Windows. Without the system-wide long-path switch,
// Windows refuses a plain path of MAX_PATH characters or more in every file
// call; Wine never refuses one, so a job there would pass whatever form the
// engine used. This test stands between the engine and kernel32 instead, by
// the program's own import table: it records the exact path every file call
// is handed and fails a plain one that is too long, as Windows would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "fs/paths.h"
#include "job/job.h"
#include "documents/office_file.h"
#include "text/text.h"

namespace pelmora {
namespace {

using test::TempDir;
using Names = std::vector<std::u16string>;

// What the guarded calls were handed, and whether they bite.
struct Guard {
  bool on = false;
  std::vector<std::wstring> paths;
  int refused = 0;
};
Guard g_guard;

// Records the path; true when Windows without the switch would refuse it.
bool Refuse(const wchar_t* path, size_t limit = MAX_PATH) {
  if (!g_guard.on || !path) return false;
  const std::wstring p(path);
  g_guard.paths.push_back(p);
  if (p.compare(0, 4, L"\\\\?\\") == 0 || p.size() < limit) return false;
  ++g_guard.refused;
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return true;
}

decltype(&CreateFileW) g_createFile;
decltype(&CreateDirectoryW) g_createDirectory;
decltype(&GetFileAttributesW) g_getAttributes;
decltype(&SetFileAttributesW) g_setAttributes;
decltype(&DeleteFileW) g_deleteFile;
decltype(&MoveFileExW) g_moveFile;
decltype(&GetDiskFreeSpaceExW) g_freeSpace;
decltype(&GetVolumePathNameW) g_volumePath;

HANDLE WINAPI GuardedCreateFile(LPCWSTR p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD c, DWORD f, HANDLE t) {
  return Refuse(p) ? INVALID_HANDLE_VALUE : g_createFile(p, a, s, sa, c, f, t);
}
// A folder's plain path must leave room for an 8.3 name in it.
BOOL WINAPI GuardedCreateDirectory(LPCWSTR p, LPSECURITY_ATTRIBUTES sa) {
  return Refuse(p, MAX_PATH - 12) ? FALSE : g_createDirectory(p, sa);
}
DWORD WINAPI GuardedGetAttributes(LPCWSTR p) { return Refuse(p) ? INVALID_FILE_ATTRIBUTES : g_getAttributes(p); }
BOOL WINAPI GuardedSetAttributes(LPCWSTR p, DWORD a) { return Refuse(p) ? FALSE : g_setAttributes(p, a); }
BOOL WINAPI GuardedDeleteFile(LPCWSTR p) { return Refuse(p) ? FALSE : g_deleteFile(p); }
BOOL WINAPI GuardedMoveFile(LPCWSTR from, LPCWSTR to, DWORD f) {
  const bool refuseFrom = Refuse(from), refuseTo = Refuse(to);
  return refuseFrom || refuseTo ? FALSE : g_moveFile(from, to, f);
}
BOOL WINAPI GuardedFreeSpace(LPCWSTR p, PULARGE_INTEGER a, PULARGE_INTEGER t, PULARGE_INTEGER f) {
  return Refuse(p) ? FALSE : g_freeSpace(p, a, t, f);
}
BOOL WINAPI GuardedVolumePath(LPCWSTR p, LPWSTR v, DWORD n) { return Refuse(p) ? FALSE : g_volumePath(p, v, n); }

// Points this program's import of kernel32's function at replacement.
bool Redirect(const char* function, void* replacement, void** original) {
  BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    if (_stricmp(reinterpret_cast<char*>(base + imp->Name), "kernel32.dll") != 0 || !imp->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) return false;
      *original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

template <typename F>
bool Redirect(const char* function, F replacement, F* original) {
  if (*original) return true;  // once per process
  return Redirect(function, reinterpret_cast<void*>(replacement), reinterpret_cast<void**>(original));
}

bool GuardFileCalls() {
  return Redirect("CreateFileW", &GuardedCreateFile, &g_createFile) &&
         Redirect("CreateDirectoryW", &GuardedCreateDirectory, &g_createDirectory) &&
         Redirect("GetFileAttributesW", &GuardedGetAttributes, &g_getAttributes) &&
         Redirect("SetFileAttributesW", &GuardedSetAttributes, &g_setAttributes) &&
         Redirect("DeleteFileW", &GuardedDeleteFile, &g_deleteFile) &&
         Redirect("MoveFileExW", &GuardedMoveFile, &g_moveFile) &&
         Redirect("GetDiskFreeSpaceExW", &GuardedFreeSpace, &g_freeSpace) &&
         Redirect("GetVolumePathNameW", &GuardedVolumePath, &g_volumePath);
}

// The guard is on for one scope: the fixtures around it use plain paths.
struct Guarded {
  Guarded() {
    g_guard = Guard();
    g_guard.on = true;
  }
  ~Guarded() { g_guard.on = false; }
};

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::wstring Extended(const std::u16string& s) { return L"\\\\?\\" + std::wstring(Wide(s)); }
bool Recorded(const std::wstring& path) {
  for (const std::wstring& p : g_guard.paths)
    if (p == path) return true;
  return false;
}

// A folder below dir whose path is over 300 characters, made by the test.
std::u16string DeepFolder(const TempDir& dir) {
  std::u16string deep = dir.path();
  while (deep.size() <= 300) deep = JoinPath(deep, u"很深的文件夹-" + std::u16string(40, u'd'));
  ForceDirectories(deep);
  return deep;
}

TEST(LongPaths, TheGuardRefusesPlainLongPathsAsWindowsDoes) {
  ASSERT_TRUE(GuardFileCalls()) << "kernel32's file calls are not in the import table";
  TempDir dir;
  const std::u16string doc = JoinPath(DeepFolder(dir), u"report.docx");
  test::WriteBytes(doc, test::BuildZip({{"word/media/a.png", "a"}}));
  Guarded guard;
  EXPECT_EQ(CreateFileW(Wide(doc), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileAttributesW(Wide(doc)), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(g_guard.refused, 2);
  // The same file in the extended form opens.
  HANDLE h = CreateFileW(Extended(doc).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// A whole job whose document and target folder paths are each over 300
// characters: the document check, the archive, the free space, the target
// folder with its parents, the temporary files, the moves and the attributes
// all get the extended form, so nothing is refused.
TEST(LongPaths, EveryFileCallOfAWholeJobGetsTheExtendedForm) {
  ASSERT_TRUE(GuardFileCalls());
  TempDir dir;
  const std::u16string deep = DeepFolder(dir);
  const std::u16string doc = JoinPath(deep, u"report.docx");
  test::ZipItem fromDos{"word/media/b.png", "bb"};  // its attributes are set after the move
  fromDos.madeByHost = 0;
  fromDos.externalAttributes = FILE_ATTRIBUTE_ARCHIVE;
  test::WriteBytes(doc, test::BuildZip({{"word/media/a.png", "aaa"}, fromDos, {"word/document.xml", "<w/>"}}));
  const struct {
    const char* what;
    std::u16string target;  // as typed
    std::u16string folder;  // where the pictures land
  } cases[] = {
      {"target typed in full, missing with its parents",
       JoinPath(JoinPath(deep, u"新的图片"), u"2024") + u"\\", JoinPath(JoinPath(deep, u"新的图片"), u"2024")},
      {"target with forward slashes and ..", deep + u"/x/../pictures", JoinPath(deep, u"pictures")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.target.size(), 300u);
    test::RecordingHost host;
    JobInput in;
    in.sourceText = doc;
    in.targetText = c.target;
    in.startTick = TickCountMs();
    JobResult result;
    {
      Guarded guard;
      ASSERT_TRUE(IsOfficeFile(doc));
      result = RunExtractionJob(in, host);
      EXPECT_EQ(g_guard.refused, 0);
      for (const std::wstring& p : g_guard.paths)
        EXPECT_TRUE(p.size() < MAX_PATH - 12 || p.compare(0, 4, L"\\\\?\\") == 0) << std::string(p.begin(), p.end());
      // The exact forms: the document, the folder made and a picture written.
      EXPECT_TRUE(Recorded(Extended(doc)));
      EXPECT_TRUE(Recorded(Extended(c.folder)));
      EXPECT_TRUE(Recorded(Extended(JoinPath(c.folder, u"a.png"))));
    }
    EXPECT_EQ(result.outcome, JobOutcome::Done);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(test::ListFolder(c.folder), (Names{u"a.png", u"b.png"}));
    EXPECT_EQ(test::ReadBytes(JoinPath(c.folder, u"a.png")), "aaa");
  }
}

// The shell opens a long folder by its short form, which it can parse.
TEST(LongPaths, TheShellIsGivenAFormItCanOpen) {
  TempDir dir;
  const std::u16string deep = DeepFolder(dir);
  const std::u16string shellForm = ShellPath(deep);
  EXPECT_LT(shellForm.size(), static_cast<size_t>(MAX_PATH)) << U16ToUtf8(shellForm);
  EXPECT_NE(shellForm.compare(0, 4, u"\\\\?\\"), 0) << U16ToUtf8(shellForm);
  EXPECT_TRUE(DirectoryExists(shellForm)) << U16ToUtf8(shellForm);
  // A short path is handed over as it is, in full.
  EXPECT_EQ(ShellPath(dir.path()), dir.path());
}

}  // namespace
}  // namespace pelmora
