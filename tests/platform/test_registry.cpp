// The read-only registry store.
#include "platform/win_paths.h"
#include "platform/win_registry.h"
#include "platform_test.h"

namespace {

// The store has InstallDir under both roots with different texts, so a lookup that mixed up the
// roots or keys would return the wrong one.
class Registry : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // One value for each form the tests read: text, number, bytes, an empty text, a name with an
    // escaped quote and the "@" default. Lines end in CR LF and a comment comes first, so the
    // reader must cope with both.
    WriteHost(Home() + "/registry.txt",
              "; encoder software\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info]\r\n"
              "\"InstallDir\"=sz:C:\\Program Files\\KQ 200\r\n"
              "\"Count\"=dword:000004d2\r\n"
              "\"Blob\"=hex:0a,FF\r\n"
              "\"Empty\"=sz:\r\n"
              "\"Quo\\\"te\"=sz:q\r\n"
              "@=sz:default\r\n"
              "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
              "\"InstallDir\"=sz:elsewhere\r\n");
  }
  // Opens, queries and closes as the program's lookup does.
  static long Lookup(win::HKEY root, const std::string& key, const std::string& name, uint32_t* type,
                     std::string* sz, uint32_t* dword = nullptr) {
    // Zero until a key is opened, so the close below gets a defined value even after a failed
    // open. The close result is dropped, and rc keeps the result of the open or the query.
    win::HKEY h = 0;
    long rc = win::RegOpenKeyA(root, key, &h);
    if (rc == win::ERROR_SUCCESS) rc = win::RegQueryValueExA(h, name, type, sz, dword);
    win::RegCloseKey(h);
    return rc;
  }
};

TEST_F(Registry, TypedValuesIgnoringCase) {
  const std::string key = "SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info";
  uint32_t type = 0, dword = 0;
  std::string sz;
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "InstallDir", &type, &sz), win::ERROR_SUCCESS);
  EXPECT_EQ(type, win::REG_SZ);
  EXPECT_EQ(sz, "C:\\Program Files\\KQ 200");
  // Other case, a doubled separator and a trailing one must still lead to the same key.
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, "software\\QUORM technologies, inc.\\kq-200/300\\\\install info\\",
                   "INSTALLDIR", &type, &sz),
            win::ERROR_SUCCESS);
  EXPECT_EQ(sz, "C:\\Program Files\\KQ 200");
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "Count", &type, &sz, &dword), win::ERROR_SUCCESS);
  EXPECT_EQ(type, win::REG_DWORD);
  // Hexadecimal 4d2 is 4 * 256 + 13 * 16 + 2 = 1234.
  EXPECT_EQ(dword, 1234u);
  // The number is also delivered as its four bytes, lowest first. The length is given because a
  // plain literal would end at the first zero byte.
  EXPECT_EQ(sz, std::string("\xd2\x04\0\0", 4));
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "Blob", &type, &sz), win::ERROR_SUCCESS);
  EXPECT_EQ(type, win::REG_BINARY);
  EXPECT_EQ(sz, "\x0a\xff");
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "Empty", &type, &sz), win::ERROR_SUCCESS);
  // sz still holds the two bytes of Blob, so an empty value has to clear it.
  EXPECT_EQ(sz, "");
  // The backslash in the store only escapes the quote and is not part of the name.
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "Quo\"te", &type, &sz), win::ERROR_SUCCESS);
  // An empty name asks for the key's default value, written "@" in the store.
  ASSERT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "", &type, &sz), win::ERROR_SUCCESS);
  EXPECT_EQ(sz, "default");
  ASSERT_EQ(Lookup(win::HKEY_CURRENT_USER, "Software\\Other", "InstallDir", &type, &sz), win::ERROR_SUCCESS);
  EXPECT_EQ(sz, "elsewhere");
}

TEST_F(Registry, MissingKeysValuesAndHandles) {
  uint32_t type;
  std::string sz;
  const std::string key = "SOFTWARE\\Quorm Technologies, Inc.\\KQ-200/300\\Install Info";
  EXPECT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "Nothing", &type, &sz), win::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quorm Technologies, Inc.\\KQ-200", "InstallDir", &type, &sz),
            win::ERROR_FILE_NOT_FOUND);  // "/" is part of the key's name
  EXPECT_EQ(Lookup(win::HKEY_CURRENT_USER, key, "InstallDir", &type, &sz), win::ERROR_FILE_NOT_FOUND);
  // A parent key exists, and opens to its child.
  win::HKEY parent = 0, child = 0;
  // SOFTWARE has no line of its own in the store and exists only as the start of a longer key. The
  // child path is then read relative to the parent's handle.
  ASSERT_EQ(win::RegOpenKeyA(win::HKEY_LOCAL_MACHINE, "SOFTWARE", &parent), win::ERROR_SUCCESS);
  ASSERT_EQ(win::RegOpenKeyA(parent, "Quorm Technologies, Inc.\\KQ-200/300\\Install Info", &child), win::ERROR_SUCCESS);
  EXPECT_EQ(win::RegQueryValueExA(child, "InstallDir", &type, &sz, nullptr), win::ERROR_SUCCESS);
  EXPECT_EQ(win::RegCloseKey(child), win::ERROR_SUCCESS);
  // A closed handle is no longer valid, for a second close or for a query.
  EXPECT_EQ(win::RegCloseKey(child), win::ERROR_INVALID_HANDLE);
  EXPECT_NE(win::RegQueryValueExA(child, "InstallDir", &type, &sz, nullptr), win::ERROR_SUCCESS);
  win::RegCloseKey(parent);
  // No store at all: nothing is found, nothing fails hard.
  std::filesystem::remove(Home() + "/registry.txt");
  // The same lookup worked while the file was there, so contents read earlier must not go on
  // answering.
  EXPECT_EQ(Lookup(win::HKEY_LOCAL_MACHINE, key, "InstallDir", &type, &sz), win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
