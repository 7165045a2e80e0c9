// The version text read from files built with other version resources.
#include <windows.h>

#include <gtest/gtest.h>

#include "test_process.h"
#include "version_text.h"

namespace pelmora::test {
namespace {

std::wstring BesideTest(const wchar_t* name) { return pelmora_test::TestProgramFolder() + name; }

struct VersionCase {
  const wchar_t* file;  // beside the test program; null: the test program itself
  const wchar_t* fileVersion;
  const wchar_t* versionText;
};

const VersionCase kCases[] = {
    {nullptr, L"1.0.0.0", L"1.0"},
    {L"version_2_15_3_7.dll", L"2.15.3.7", L"2.15"},
    {L"version_none.dll", L"", L"1.0"},
    {L"no_such_file.dll", L"", L"1.0"},
};

TEST(VersionText, ComesFromTheFilesVersionResource) {
  for (const VersionCase& c : kCases) {
    std::wstring path = c.file ? BesideTest(c.file) : BesideTest(L"window_tests.exe");
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(GetFileVersionText(path), c.fileVersion);
    EXPECT_EQ(GetVersionTextOf(path), c.versionText);
  }
  EXPECT_EQ(GetAppVersionText(), L"1.0");
}

}  // namespace
}  // namespace pelmora::test
