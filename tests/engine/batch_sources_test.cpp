// Where a batch's documents come from: one file named twice is one document
// (by the file system's file id, not by the text), and a folder listing that
// breaks off midway is that folder's error, not a shorter list.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "documents/folder_documents.h"
#include "fixtures.h"
#include "fs/file_id.h"
#include "fs/listings.h"
#include "fs/paths.h"
#include "text/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace pelmora {
namespace {

using test::TempDir;
using Paths = std::vector<std::u16string>;

std::u16string Under(const std::u16string& folder, const std::u16string& relative) {
  std::u16string path = folder;
  for (char16_t c : u"/" + relative) path += c == u'/' ? kPathSeparator : c;
  return path;
}

// Makes link as a hard link to (or, when symbolic, a symbolic link to)
// target; false where the system refuses.
bool MakeLink(const std::u16string& target, const std::u16string& at, bool symbolic) {
#ifdef _WIN32
  const auto w = [](const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); };
  if (symbolic) return CreateSymbolicLinkW(w(at), w(target), 0x2 /* unprivileged create */) != 0;
  return CreateHardLinkW(w(at), w(target), nullptr) != 0;
#else
  const std::string t = U16ToUtf8(target), l = U16ToUtf8(at);
  return (symbolic ? symlink(t.c_str(), l.c_str()) : link(t.c_str(), l.c_str())) == 0;
#endif
}

// The system's 8.3 name of path, or empty when it gives none.
std::u16string ShortName(const std::u16string& path) {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetShortPathNameW(reinterpret_cast<const wchar_t*>(path.c_str()), buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::u16string shortPath(reinterpret_cast<const char16_t*>(buffer), n);
  return shortPath == path ? std::u16string() : shortPath;
#else
  (void)path;
  return {};
#endif
}

#ifdef _WIN32
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::u16string UpperCase(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}
#endif

TEST(FirstMentions, OneFileByAnyNameIsMentionedOnce) {
  TempDir dir;
  const std::u16string in = dir / u"in";
  ForceDirectories(in);
  const std::u16string a = Under(in, u"a.docx"), b = Under(in, u"b.docx");
  const std::u16string longName = Under(in, u"a rather long document name.docx");
  for (const std::u16string& p : {a, b, longName}) test::WriteBytes(p, "document " + U16ToUtf8(p));
  const bool hard = MakeLink(a, Under(in, u"hard.docx"), false);
  bool symbolic = MakeLink(a, Under(in, u"symbolic.docx"), true);
#ifdef _WIN32
  // Wine 8 makes the link but cannot open it, so it has no id (and is kept).
  if (symbolic && UnderWine()) {
    const std::optional<FileId> link = FileIdOf(Under(in, u"symbolic.docx")), target = FileIdOf(a);
    std::cout << "Wine: symbolic link id " << (link ? std::to_string(link->index) : "none") << ", target's "
              << (target ? std::to_string(target->index) : "none") << "\n";
    symbolic = false;
  }
#endif
  const std::u16string shortName = ShortName(longName);
  const std::u16string missing = Under(in, u"missing.docx");

  const struct {
    const char* what;
    bool runs;  // the system can make the case here
    Paths paths;
    std::vector<bool> first;
  } cases[] = {
      {"the same path twice", true, {a, a}, {true, false}},
      {"through \".\"", true, {a, Under(in, u"./a.docx")}, {true, false}},
      {"through a folder and \"..\"", true, {Under(in, u"../in/a.docx"), a}, {true, false}},
      {"two files, then the first again", true, {b, a, b}, {true, true, false}},
#ifdef _WIN32
      {"another case, where names ignore case", true, {a, UpperCase(a)}, {true, false}},
#endif
      {"a hard link", hard, {a, Under(in, u"hard.docx")}, {true, false}},
      {"a symbolic link first keeps its place", symbolic, {Under(in, u"symbolic.docx"), b, a}, {true, true, false}},
      {"the 8.3 name", !shortName.empty(), {longName, shortName}, {true, false}},
      {"a file whose id cannot be read is kept every time", true, {missing, a, missing}, {true, true, true}},
  };
  for (const auto& c : cases) {
    if (!c.runs) {
      std::cout << "not made on this system: " << c.what << "\n";
      continue;
    }
    EXPECT_EQ(FirstMentions(c.paths), c.first) << c.what;
  }
  EXPECT_TRUE(FileIdOf(in).has_value()) << "a folder has an id too";
}

// ---- listings that break off ------------------------------------------------

struct Fault {
  std::u16string folder;  // the listing of this folder fails ...
  size_t after = 0;       // ... at the read after this many entries
  int code = 0;
};
Fault fault;

int InjectFault(const std::u16string& folder, size_t entriesRead) {
  return folder == fault.folder && entriesRead == fault.after ? fault.code : 0;
}

#ifdef _WIN32
constexpr int kReadError = ERROR_NETNAME_DELETED;  // a network share gone midway
#else
constexpr int kReadError = EIO;
#endif

TEST(ListFiles, AListingThatBreaksOffIsThatFoldersError) {
  TempDir dir;
  const std::u16string in = dir / u"in", sub = Under(dir / u"in", u"sub");
  ForceDirectories(sub);
  for (const char16_t* name : {u"in/x.docx", u"in/y.docx", u"in/sub/z.docx", u"in/sub/w.docx"})
    test::WriteBytes(Under(dir.path(), name), "d");
  const Paths all = {Under(in, u"sub/w.docx"), Under(in, u"sub/z.docx"), Under(in, u"x.docx"), Under(in, u"y.docx")};

  struct Case {
    const char* what;
    Fault fault;
    bool recursive;
    bool complete;
    Paths unreadable;
  };
  const std::vector<Case> cases = {
      {"no fault: every file", {u"", 0, 0}, true, true, {}},
      {"the top folder fails after one entry", {in, 1, kReadError}, true, false, {in}},
      {"the top folder fails after three entries", {in, 3, kReadError}, true, false, {in}},
      {"a sub-folder fails after one entry", {sub, 1, kReadError}, true, false, {sub}},
      {"a sub-folder not walked cannot fail", {sub, 1, kReadError}, false, true, {}},
#ifdef _WIN32
      {"ERROR_NO_MORE_FILES is the list's end", {sub, 1, ERROR_NO_MORE_FILES}, true, true, {}},
      {"access denied midway is an error too", {in, 2, ERROR_ACCESS_DENIED}, true, false, {in}},
#else
      {"EACCES midway is an error too", {in, 2, EACCES}, true, false, {in}},
#endif
  };
  for (const auto& c : cases) {
    fault = c.fault;
    SetListingFaultForTests(c.fault.code ? InjectFault : nullptr);
    Paths files, unreadable;
    const bool complete = ListFiles(in, c.recursive, &files, &unreadable);
    SetListingFaultForTests(nullptr);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(complete, c.complete) << c.what;
    EXPECT_EQ(unreadable, c.unreadable) << c.what;
    // What was read before the break stays; nothing is made up.
    for (const std::u16string& f : files) EXPECT_NE(std::find(all.begin(), all.end(), f), all.end()) << c.what;
    if (c.fault.code == 0) {
      EXPECT_EQ(files, all) << c.what;
    }
    if (!c.recursive) {
      EXPECT_EQ(files, (Paths{Under(in, u"x.docx"), Under(in, u"y.docx")})) << c.what;
    }
    // A broken sub-folder costs only its own files.
    if (!c.unreadable.empty() && c.unreadable[0] == sub) {
      EXPECT_NE(std::find(files.begin(), files.end(), Under(in, u"x.docx")), files.end()) << c.what;
      EXPECT_NE(std::find(files.begin(), files.end(), Under(in, u"y.docx")), files.end()) << c.what;
    }
  }

  // The documents' listing passes the broken folder on.
  fault = {sub, 1, kReadError};
  SetListingFaultForTests(InjectFault);
  Paths documents, unreadable;
  EXPECT_FALSE(ListFolderDocuments(in, true, &documents, &unreadable));
  SetListingFaultForTests(nullptr);
  EXPECT_EQ(unreadable, Paths{sub});
}

#ifndef _WIN32
TEST(ListFiles, ALinkedFolderIsNotEntered) {
  TempDir dir;
  const std::u16string in = dir / u"in";
  ForceDirectories(Under(in, u"sub"));
  test::WriteBytes(Under(in, u"sub/z.docx"), "d");
  ASSERT_TRUE(MakeLink(Under(in, u"sub"), Under(in, u"linked"), true));
  ASSERT_TRUE(MakeLink(in, Under(in, u"sub/loop"), true));
  Paths files;
  EXPECT_TRUE(ListFiles(in, true, &files));
  EXPECT_EQ(files, Paths{Under(in, u"sub/z.docx")});
}
#endif

}  // namespace
}  // namespace pelmora
