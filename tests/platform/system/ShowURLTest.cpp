/*
 * Checks which addresses and files reach the desktop opener and which are refused before it. The
 * fixture swaps in an opener that records the URL in `opened` and reports success, so nothing is
 * really launched, and puts the default test opener back afterwards.
 */
#include "platform/system/ShowURL.h"

#include "testDialogs.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

class ShowURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::setDesktopOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
  }
  void TearDown() override { testDialogs::installDefaultOpener(); }
  QStringList opened;
};

}  // namespace

TEST_F(ShowURLTest, OnlyWebAndMailAddressesAreOpened) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.com/cantavo-updates", true},
      {"http://example.com/soundstretch-help", true},
      {"mailto:someone@example.com", true},
      {"", false},
      {"example.com/cantavo", false},  // no scheme
      {"https://", false},             // no host
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http://exa mple.com/", false},  // not a valid URL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The fixture is shared by the whole loop, so the list is emptied per case: a refusal has to
    // leave it empty as well as return false.
    opened.clear();
    EXPECT_EQ(sys::ShowURL(QString::fromUtf8(c.url)), c.opens);
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
  }
}

TEST_F(ShowURLTest, LaunchOpensAnExistingFileByItsFileURL) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.filePath("a b.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(sys::Launch(fw::FolderItem(dir.filePath("a b.txt"))));
  EXPECT_FALSE(sys::Launch(fw::FolderItem(dir.filePath("missing"))));
  EXPECT_FALSE(sys::Launch(fw::FolderItem()));
  ASSERT_EQ(opened.size(), 1);
  // The space in the name has to survive the trip to a URL string and back.
  EXPECT_EQ(QUrl(opened[0]).toLocalFile(), dir.filePath("a b.txt"));
}
