#include "platform/framework/HTTPSocket.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>

namespace {

// A web server on the loopback address, in this thread: it answers while the
// socket under test runs the event loop. Each path has its own behaviour.
class LoopbackServer {
 public:
  LoopbackServer() {
    mServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&mServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* client = mServer.nextPendingConnection()) {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, request] {
          *request += client->readAll();
          if (!request->contains("\r\n\r\n")) return;
          const QByteArray path = request->split(' ').value(1);
          answer(client, path);
        });
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2")
        .arg(mServer.serverPort())
        .arg(QString::fromLatin1(path));
  }
  bool listening() const { return mServer.isListening(); }

 private:
  static QByteArray reply(const QByteArray& status, const QByteArray& body,
                          bool withLength = true) {
    QByteArray r = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (withLength) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
  }
  void answer(QTcpSocket* client, const QByteArray& path) {
    if (path == "/silent") return;  // reads the request, never answers
    QByteArray out;
    if (path == "/cavo.txt") {
      out = reply("200 OK", "2.1\n");
    } else if (path == "/binary") {
      out = reply("200 OK", QByteArray("\x00\xff\xfe garbage \x01", 14));
    } else if (path == "/garbage") {
      out = QByteArray("\x16\x03\x01 this is not HTTP at all\r\n\r\n", 31);
    } else if (path == "/huge") {
      out = reply("200 OK", QByteArray(200000, 'x'));
    } else if (path == "/huge-unannounced") {
      out = reply("200 OK", QByteArray(200000, 'x'), false);
    } else {
      out = reply("404 Not Found", "Not Found");
    }
    client->write(out);
    client->disconnectFromHost();
  }
  QTcpServer mServer;
};

}  // namespace

TEST(HTTPSocket, EveryAnswerOfALoopbackServerIsAClearResult) {
  LoopbackServer server;
  ASSERT_TRUE(server.listening());
  struct Case {
    const char* path;
    int error;
    int status;
    QByteArray body;
  };
  const Case cases[] = {
      {"/cavo.txt", fw::HTTPSocket::NoError, 200, "2.1\n"},
      {"/binary", fw::HTTPSocket::NoError, 200, QByteArray("\x00\xff\xfe garbage \x01", 14)},
      {"/nothing-here", fw::HTTPSocket::HTTPStatusError, 404, ""},
      // No status line before the server closes: Qt reports the closed connection.
      {"/garbage", fw::HTTPSocket::ConnectionFailed, 0, ""},
      {"/huge", fw::HTTPSocket::BodyTooLarge, 200, ""},
      {"/huge-unannounced", fw::HTTPSocket::BodyTooLarge, 200, ""},
      {"/silent", fw::HTTPSocket::TimedOut, 0, ""},
  };
  fw::HTTPSocket socket;
  socket.setMaximumBodySize(64 * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const fw::HTTPSocket::Response r = socket.SendRequest(server.url(c.path), 500);
    EXPECT_EQ(r.error, c.error) << r.errorMessage.toStdString();
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.ok(), r.errorMessage.isEmpty());
  }
}

TEST(HTTPSocket, AddressesThatAreNotWebAddressesOrCannotConnectFailWithoutARequest) {
  LoopbackServer plain;
  ASSERT_TRUE(plain.listening());
  // A port that was free a moment ago: nothing listens there now.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  struct Case {
    QString url;
    int error;
  };
  const Case cases[] = {
      {"file:///etc/passwd", fw::HTTPSocket::InvalidAddress},
      {"ftp://127.0.0.1/x", fw::HTTPSocket::InvalidAddress},
      {"", fw::HTTPSocket::InvalidAddress},
      {"http://", fw::HTTPSocket::InvalidAddress},
      {QStringLiteral("127.0.0.1:%1/cavo.txt").arg(closedPort), fw::HTTPSocket::ConnectionFailed},
      // https is TLS, never plain text: the handshake with a plain HTTP server
      // never ends.
      {QStringLiteral("https") + plain.url("/cavo.txt").mid(4), fw::HTTPSocket::TimedOut},
  };
  fw::HTTPSocket socket;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const fw::HTTPSocket::Response r = socket.SendRequest(c.url, 500);
    EXPECT_EQ(r.error, c.error) << r.errorMessage.toStdString();
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(r.errorMessage.isEmpty());
  }
}

TEST(HTTPSocket, GetGivesTheBodyOfASuccessAndOtherwiseEmptyTextAndTheErrorEvent) {
  LoopbackServer server;
  ASSERT_TRUE(server.listening());
  fw::HTTPSocket socket;
  socket.setYield(true);
  std::vector<int> errors;
  socket.Error = [&](int code) { errors.push_back(code); };

  // Without a scheme the address is taken as plain HTTP.
  const QString withoutScheme = server.url("/cavo.txt").mid(7);
  EXPECT_EQ(socket.Get(withoutScheme, 5), QStringLiteral("2.1\n"));
  EXPECT_EQ(socket.HTTPStatusCode(), 200);
  EXPECT_TRUE(errors.empty());

  // A 404 page is not the version file: no text, so no "up to date" from it.
  EXPECT_EQ(socket.Get(server.url("/missing"), 5), QString());
  EXPECT_EQ(socket.HTTPStatusCode(), 404);
  EXPECT_EQ(errors, std::vector<int>{fw::HTTPSocket::HTTPStatusError});
}
