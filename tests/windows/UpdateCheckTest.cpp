// The update check: what it makes of a version file, and the window against a
// scripted server on the loopback address (makersWebServer points there).
#include "LoopbackServer.h"
#include "WaitFor.h"

#include "app/general.h"
#include "platform/system/ShowURL.h"
#include "testDialogs.h"
#include "windows/frmUpdate.h"
#include "windows/makersWebServer.h"
#include "windows/updateCheck.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <cstdio>

namespace {

const QString kFailed = updateCheck::kFailed;
const QString kUpToDate = updateCheck::kUpToDate;
// The body is appended unaltered, so an expected message also fixes the blanks and line breaks
// that are shown.
QString available(const QString& v) { return QString(updateCheck::kUpdateAvailable) + v; }

}  // namespace

// Calls the judgement directly, without window or network. The body is turned into a decimal
// number and compared with the running version's, and the message carries the body as text: "2.09"
// is more than 2.0, "1.10" is 1.1 and is not.
TEST(UpdateCheck, TheNumberAtTheStartOfTheBodyCountsAndANewerBodyIsShownAsItCame) {
  struct Case {
    QByteArray body;
    QString message;
  };
  // The last two rows mark a border: a lone line break is a body that reads as 0 and so counts as
  // up to date, while no body at all counts as a failed check.
  const Case cases[] = {
      {"2.1", available("2.1")},
      {"2.1\n", available("2.1\n")},  // shown with its line break
      {"  2.1\r\n", available("  2.1\r\n")},
      {"9.9\ntext", available("9.9\ntext")},  // the text after the number is ignored
      {"2.1 beta", available("2.1 beta")},
      {"10", available("10")},  // numbers, not texts
      {"2.01", available("2.01")},
      {"2.0.1", kUpToDate},  // read as 2.0
      {"2.0", kUpToDate},
      {"2", kUpToDate},
      {"02.00", kUpToDate},
      {"1.9", kUpToDate},
      {"1.99.99", kUpToDate},
      {"2.09", available("2.09")},
      {"1.10", kUpToDate},  // a decimal number: 1.1, not "one point ten"
      {"-3", kUpToDate},
      {"<html><body>2.1</body></html>", kUpToDate},  // not a number: 0
      {"v2.1", kUpToDate},
      {"\n2.1", kUpToDate},
      {"\n", kUpToDate},
      {"\xff\xfe garbage", kUpToDate},
      {"", kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.toStdString());
    fw::HTTPSocket::Response response;
    response.statusCode = 200;
    response.body = c.body;
    EXPECT_EQ(updateCheck::judge(response, "2.0").message, c.message);
  }
  // Reading stops at the first character that does not continue the number, so "2.0.1" ends before
  // its second dot. Without a digit the result is 0.
  EXPECT_EQ(updateCheck::parseVersion("2.0.1"), 2.0);
  EXPECT_EQ(updateCheck::parseVersion("9.9\ntext"), 9.9);
  EXPECT_EQ(updateCheck::parseVersion(".5"), 0.5);
  EXPECT_EQ(updateCheck::parseVersion("."), 0);
  EXPECT_EQ(updateCheck::parseVersion("abc"), 0);
  // The running version reads the same way.
  fw::HTTPSocket::Response newer;
  // "1.9.9" is read as 1.9 and "2.0.1" as 2.0, so this is an update, although the same body
  // against "2.0" is not.
  newer.statusCode = 200;
  newer.body = "2.0.1";
  EXPECT_EQ(updateCheck::judge(newer, "1.9.9").message, available("2.0.1"));
  fw::HTTPSocket::Response failed;
  // The error is decisive even though the body would announce a newer version.
  failed.error = fw::HTTPSocket::HTTPStatusError;
  failed.body = "2.1";
  EXPECT_EQ(updateCheck::judge(failed, "2.0").message, kFailed);
}

class UpdateWindow : public ::testing::Test {
 protected:
  // The running version is fixed at 2.0, so the expected messages do not depend on the program's
  // real one. The server is a member and already listens here, so its port is known.
  void SetUp() override {
    general::strVersion = "2.0";
    makersWebServer::setAddress(server.address());
  }
  // The window is closed and destroyed before the address goes back. The empty address restores
  // the default, which a later test relies on.
  void TearDown() override {
    if (frmUpdate* w = frmUpdate::existing()) w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    makersWebServer::setAddress(QString());
    testDialogs::installDefaultOpener();
  }
  // Opens the window and runs its check now, as its timer would.
  frmUpdate& check() {
    // Fire() replaces the wait of two seconds. The event loop runs while the check is under way,
    // which lets the server on the same thread answer, and the message can be read as soon as this
    // returns.
    frmUpdate& w = frmUpdate::instance();
    w.Show();
    w.Timer1.Fire();
    return w;
  }
  LoopbackServer server;
};

TEST_F(UpdateWindow, EachAnswerOfTheServerGivesItsMessageWithTheLinkOrOK) {
  struct Case {
    const char* name;
    LoopbackServer::Answer answer;
    QString message;
  };
  // Two MiB of nines would read as a far newer version, so the expected failure must come from the
  // size of the answer.
  const QByteArray huge(2 * 1024 * 1024, '9');
  const Case cases[] = {
      {"newer", {LoopbackServer::ok("2.1")}, available("2.1")},
      {"newer with a line break", {LoopbackServer::ok("2.1\n")}, available("2.1\n")},
      {"newer then text", {LoopbackServer::ok("9.9\ntext")}, available("9.9\ntext")},
      {"ten", {LoopbackServer::ok("10")}, available("10")},
      {"same", {LoopbackServer::ok("2.0")}, kUpToDate},
      {"older", {LoopbackServer::ok("1.9")}, kUpToDate},
      {"patch", {LoopbackServer::ok("2.0.1")}, kUpToDate},
      {"html", {LoopbackServer::ok("<!DOCTYPE html><html>2.1</html>", "text/html")}, kUpToDate},
      {"404", {LoopbackServer::status(404, "2.1")}, kFailed},
      {"500", {LoopbackServer::status(500, "")}, kFailed},
      {"garbage", {"\x01\x02 not http at all\r\n\r\n"}, kFailed},
      {"empty", {LoopbackServer::ok("")}, kFailed},
      {"huge", {LoopbackServer::ok(huge)}, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must precede the check, because the server copies its answer when a connection comes in.
    server.setAnswer(c.answer);
    frmUpdate& w = check();
    EXPECT_EQ(w.StaticText1.Text(), c.message);
    // The link and the OK button exclude each other: the link appears for an update and the button
    // for the other two messages.
    const bool link = c.message.startsWith("There is an update");
    EXPECT_EQ(w.StaticText2.Visible(), link);
    EXPECT_EQ(w.PushButton1.Visible(), !link);
    std::printf("update check, %-24s -> \"%s\"%s\n", c.name,
                w.StaticText1.Text().toUtf8().replace("\n", "\\n").constData(),
                link ? " [link]" : " [OK]");
    // Closing and deleting the window here gives the next case a new one, with nothing left over
    // from this message.
    w.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // (The network layer may try a broken connection again.)
  EXPECT_GE(server.requests().size(), 13);
  // Both sides count the same list, so one request for another path would make them differ,
  // however often a connection was tried.
  EXPECT_EQ(server.requests().filter("/cavo.txt").size(), server.requests().size());
}

TEST_F(UpdateWindow, AClosedPortAndASilentServerFailWithinTheTimeOut) {
  {
    // Listens just long enough to be given a free port. Its destructor closes the port, while the
    // address text lives on in the setting.
    LoopbackServer closed;
    const QString address = closed.address();
    makersWebServer::setAddress(address);
  }  // nothing listens there any more
  EXPECT_EQ(check().StaticText1.Text(), kFailed);
  frmUpdate::existing()->Close();

  makersWebServer::setAddress(server.address());
  // The connection is accepted and nothing is ever sent, so only the time-out can end the check.
  server.setAnswer({{}, 0, true});
  QElapsedTimer clock;
  clock.start();
  frmUpdate& w = check();
  EXPECT_EQ(w.StaticText1.Text(), kFailed);
  EXPECT_TRUE(w.PushButton1.Visible());
  // Shows that the failure came from waiting and not from an immediate error. The 100 ms allow for
  // timers that fire a little early.
  EXPECT_GE(clock.elapsed(), updateCheck::kTimeoutSeconds * 1000 - 100);
}

TEST_F(UpdateWindow, ClosingDuringTheRequestDropsTheLateResult) {
  // The times are staggered: the close comes after 100 ms, the answer after 800 ms, so the request
  // is under way when the window goes.
  server.setAnswer({LoopbackServer::ok("2.1"), 800});
  frmUpdate& w = frmUpdate::instance();
  w.Show();
  // The user closes the window while the request waits.
  QTimer::singleShot(100, [] {
    if (frmUpdate* open = frmUpdate::existing()) open->Close();
  });
  w.Timer1.Fire();
  EXPECT_TRUE(w.IsClosed());
  // The closed window can still be read because its deletion is deferred. The events sent below
  // destroy it, and w must not be used after that.
  EXPECT_EQ(w.StaticText1.Text(), updateCheck::kChecking);
  EXPECT_FALSE(w.StaticText2.Visible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmUpdate::existing(), nullptr);
  // The answer arrives after the close and touches nothing.
  waitFor([] { return false; }, 1000);
  // The wait of 1000 ms goes past the answer's 800 ms, so a late result would have shown itself by
  // now.
  EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateWindow, ClosingBeforeTheDelayMakesNoRequest) {
  server.setAnswer({LoopbackServer::ok("2.1")});
  frmUpdate& w = frmUpdate::instance();
  w.Show();
  EXPECT_TRUE(w.Timer1.IsRunning());
  EXPECT_EQ(w.Timer1.Period(), 2000);
  w.Close();
  // The condition is never true, so the full time passes: the timer's delay and half a second
  // more, in which a timer left running would have fired.
  waitFor([] { return false; }, updateCheck::kDelayMs + 500);
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateWindow, TheLinkOpensTheUpdatesPageAndClosesTheWindow) {
  // A list, so that a page opened twice would fail the comparison too.
  QStringList opened;
  sys::setDesktopOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  server.setAnswer({LoopbackServer::ok("3.0")});
  frmUpdate& w = check();
  ASSERT_TRUE(w.StaticText2.Visible());
  ASSERT_TRUE(w.StaticText2_MouseDown(1, 1));
  w.StaticText2_MouseUp(500, 500);  // released anywhere
  // The test's site is named with plain http: so is the page.
  EXPECT_EQ(opened,
            QStringList{"http://127.0.0.1:" + QString::number(server.port()) + "/cantavo-updates"});
  EXPECT_TRUE(w.IsClosed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The next opening checks afresh.
  EXPECT_EQ(check().StaticText1.Text(), available("3.0"));
  // One request for each of the two checks: the first result is not kept for the second window.
  EXPECT_EQ(server.requests().size(), 2);
}

TEST(MakersWebServer, OneSettingAddressesTheVersionFileAndEveryPage) {
  // Holds only while no address is set, which is why the tests that set one put back the empty
  // string.
  EXPECT_EQ(makersWebServer::address(), makersWebServer::kDefaultAddress);
  EXPECT_FALSE(QUrl(makersWebServer::address()).host().isEmpty());
  // The top-level name "example" is reserved, so the default address cannot lead to a real site.
  EXPECT_TRUE(QUrl(makersWebServer::address()).host().endsWith(".example"));
  using P = makersWebServer::Page;
  // A site named with https: each page keeps its own scheme.
  makersWebServer::setAddress("https://127.0.0.1:8123/");
  // The address was given with a slash at its end, and the result still has a single one before
  // the file's name.
  EXPECT_EQ(makersWebServer::versionFileURL(), "https://127.0.0.1:8123/cavo.txt");
  EXPECT_EQ(makersWebServer::pageURL(P::updates), "https://127.0.0.1:8123/cantavo-updates");
  EXPECT_EQ(makersWebServer::pageURL(P::product), "http://127.0.0.1:8123/cantavo");
  EXPECT_EQ(makersWebServer::pageURL(P::playlistImporter),
            "https://127.0.0.1:8123/cantavo-playlist-importer");
  EXPECT_EQ(makersWebServer::pageURL(P::soundstretchHelp),
            "http://127.0.0.1:8123/soundstretch-help");
  EXPECT_EQ(makersWebServer::pageURL(P::exportComponent),
            "http://127.0.0.1:8123/download-export-component");
  EXPECT_EQ(makersWebServer::pageURL(P::help), "https://127.0.0.1:8123/cantavo-2-help");
  // One named with plain http has no https: every page keeps http.
  makersWebServer::setAddress("http://127.0.0.1:8123/");
  EXPECT_EQ(makersWebServer::versionFileURL(), "http://127.0.0.1:8123/cavo.txt");
  EXPECT_EQ(makersWebServer::pageURL(P::updates), "http://127.0.0.1:8123/cantavo-updates");
  EXPECT_EQ(makersWebServer::pageURL(P::product), "http://127.0.0.1:8123/cantavo");
  EXPECT_EQ(makersWebServer::pageURL(P::playlistImporter),
            "http://127.0.0.1:8123/cantavo-playlist-importer");
  EXPECT_EQ(makersWebServer::pageURL(P::help), "http://127.0.0.1:8123/cantavo-2-help");
  makersWebServer::setAddress(QString());
  // With the empty address the pages are built from the default site again, not from the one used
  // last.
  EXPECT_EQ(makersWebServer::pageURL(P::product), "http://www.cantavo.example/cantavo");
}
