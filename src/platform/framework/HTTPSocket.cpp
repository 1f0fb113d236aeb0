#include "platform/framework/HTTPSocket.h"

#include "platform/framework/HttpModule.h"
#include "platform/framework/WaitUntil.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>

namespace fw {

namespace {

// The status line and headers of one answer, at most.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// A chunk-size line (with any extensions) or a trailer line, at most.
constexpr qsizetype kMaxLineBytes = 4 * 1024;
// What is taken from the socket at a time, and what Qt may hold for us.
constexpr qint64 kReadPiece = 64 * 1024;
constexpr int kMaxRedirects = 5;

// One HTTP/1.1 answer read as its bytes arrive. The body is counted as it
// comes, chunk by chunk, and the read fails as soon as it would pass the
// cap, so no more than the cap is ever held. Framing that cannot be read
// one way only (a chunk size that is no hex number, a Content-Length that is
// no number, too long, negative, or given twice with different values) fails
// the read: a body cut short or run together must never pass as the answer.
class AnswerReader {
 public:
  explicit AnswerReader(qint64 cap) : mCap(cap) {}

  enum class State { Head, ChunkSize, ChunkData, ChunkEnd, Trailers, Length, UntilClose, Done };

  // Takes the next bytes of the connection.
  void feed(const QByteArray& bytes) {
    if (failed() || mState == State::Done) return;
    mPending += bytes;
    while (!failed() && mState != State::Done && step()) {
    }
  }
  // The peer closed the connection: the end of a body read until then.
  void closed() {
    if (failed() || mState == State::Done) return;
    if (mState == State::UntilClose) {
      mState = State::Done;
    } else if (mState == State::Head && mPending.isEmpty() && mStatus == 0) {
      fail(HTTPSocket::ConnectionFailed, QStringLiteral("The server closed the connection"));
    } else if (mState == State::Head) {
      fail(HTTPSocket::ProtocolError, QStringLiteral("The answer is not HTTP"));
    } else {
      fail(HTTPSocket::ConnectionFailed,
           QStringLiteral("The connection closed before the whole answer arrived"));
    }
  }

  bool failed() const { return mError != HTTPSocket::NoError; }
  bool headRead() const { return mState != State::Head; }
  bool done() const { return mState == State::Done; }
  int error() const { return mError; }
  const QString& message() const { return mMessage; }
  int status() const { return mStatus; }
  const QByteArray& body() const { return mBody; }
  // The value of a header (the first of that name), empty when none.
  QByteArray header(const QByteArray& name) const {
    for (const auto& [n, v] : mHeaders) {
      if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
  }

 private:
  void fail(int code, const QString& message) {
    if (failed()) return;
    mError = code;
    mMessage = message;
    mBody.clear();
  }
  void tooLarge() {
    fail(HTTPSocket::BodyTooLarge, QStringLiteral("The answer is larger than %1 bytes").arg(mCap));
  }
  void malformed(const QString& what) {
    fail(HTTPSocket::ProtocolError, QStringLiteral("Malformed answer: %1").arg(what));
  }

  // One line from the pending bytes without its end (LF or CRLF), or nothing
  // when it has not ended yet. A line longer than `most` fails the read.
  std::optional<QByteArray> takeLine(qsizetype most, const QString& what) {
    const qsizetype end = mPending.indexOf('\n');
    if (end < 0) {
      if (mPending.size() > most) malformed(what + QStringLiteral(" too long"));
      return std::nullopt;
    }
    if (end > most) {
      malformed(what + QStringLiteral(" too long"));
      return std::nullopt;
    }
    QByteArray line = mPending.left(end);
    mPending.remove(0, end + 1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
  }

  // Adds body bytes, counted against the cap.
  bool addBody(QByteArrayView bytes) {
    if (mBody.size() + bytes.size() > mCap) {
      tooLarge();
      return false;
    }
    mBody.append(bytes);
    return true;
  }

  // Advances by one step; false when more bytes are needed.
  bool step() {
    switch (mState) {
      case State::Head:
        return readHead();
      case State::ChunkSize: {
        const std::optional<QByteArray> line =
            takeLine(kMaxLineBytes, QStringLiteral("chunk size"));
        if (!line) return false;
        // The size, then any extensions after ";".
        const qsizetype extensions = line->indexOf(';');
        const QByteArray digits = (extensions < 0 ? *line : line->left(extensions)).trimmed();
        bool ok = false;
        const qint64 size = digits.toLongLong(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 15 || digits.startsWith('-') ||
            digits.startsWith('+') || digits.toLower().startsWith("0x")) {
          malformed(QStringLiteral("chunk size \"%1\"").arg(QString::fromLatin1(digits.left(32))));
          return false;
        }
        if (size == 0) {
          mState = State::Trailers;
        } else if (mBody.size() + size > mCap) {
          tooLarge();
          return false;
        } else {
          mRemaining = size;
          mState = State::ChunkData;
        }
        return true;
      }
      case State::ChunkData:
      case State::Length: {
        const qint64 n = std::min<qint64>(mRemaining, mPending.size());
        if (n == 0 && mRemaining > 0) return false;
        if (!addBody(QByteArrayView(mPending).first(n))) return false;
        mPending.remove(0, n);
        mRemaining -= n;
        if (mRemaining > 0) return false;
        mState = mState == State::Length ? State::Done : State::ChunkEnd;
        return true;
      }
      case State::ChunkEnd: {
        const std::optional<QByteArray> line = takeLine(2, QStringLiteral("chunk end"));
        if (!line) return false;
        if (!line->isEmpty()) {
          malformed(QStringLiteral("a chunk longer than its size"));
          return false;
        }
        mState = State::ChunkSize;
        return true;
      }
      case State::Trailers: {
        const std::optional<QByteArray> line = takeLine(kMaxLineBytes, QStringLiteral("trailer"));
        if (!line) return false;
        mHeadBytes += line->size();
        if (mHeadBytes > kMaxHeadBytes) {
          malformed(QStringLiteral("trailers too long"));
          return false;
        }
        if (line->isEmpty()) mState = State::Done;
        return true;
      }
      case State::UntilClose: {
        if (mPending.isEmpty()) return false;
        if (!addBody(mPending)) return false;
        mPending.clear();
        return false;
      }
      case State::Done:
        return false;
    }
    return false;
  }

  // The status line and the headers, then how the body is framed.
  bool readHead() {
    const std::optional<QByteArray> line = takeLine(kMaxHeadBytes, QStringLiteral("head"));
    if (!line) return false;
    mHeadBytes += line->size() + 2;
    if (mHeadBytes > kMaxHeadBytes) {
      malformed(QStringLiteral("head too long"));
      return false;
    }
    if (mStatus == 0) {
      // "HTTP/1.1 200 OK"
      const QList<QByteArray> parts = line->split(' ');
      bool ok = false;
      const int status = parts.value(1).toInt(&ok);
      if (parts.size() < 2 || !(parts[0] == "HTTP/1.1" || parts[0] == "HTTP/1.0") || !ok ||
          parts[1].size() != 3 || status < 100) {
        fail(HTTPSocket::ProtocolError, QStringLiteral("The answer is not HTTP"));
        return false;
      }
      mStatus = status;
      return true;
    }
    if (!line->isEmpty()) {
      const qsizetype colon = line->indexOf(':');
      const QByteArray name = line->left(colon);
      if (colon <= 0 || name.contains(' ') || name.contains('\t')) {
        malformed(QStringLiteral("header line"));
        return false;
      }
      mHeaders.append({name, line->mid(colon + 1).trimmed()});
      return true;
    }
    // The end of the head.
    if (mStatus < 200) {
      if (mStatus == 101) {
        malformed(QStringLiteral("protocol switch"));
        return false;
      }
      // An interim answer ("100 Continue"): the real one follows.
      mStatus = 0;
      mHeaders.clear();
      return true;
    }
    return chooseFraming();
  }

  bool chooseFraming() {
    // Every Content-Length value, also several in one header: one number.
    std::optional<qint64> length;
    for (const auto& [name, value] : mHeaders) {
      if (name.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
      for (const QByteArray& item : value.split(',')) {
        const QByteArray digits = item.trimmed();
        bool allDigits = !digits.isEmpty() && digits.size() <= 18;
        for (const char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
        if (!allDigits) {
          malformed(
              QStringLiteral("Content-Length \"%1\"").arg(QString::fromLatin1(value.left(32))));
          return false;
        }
        const qint64 n = digits.toLongLong();
        if (length && *length != n) {
          malformed(QStringLiteral("two different Content-Length values"));
          return false;
        }
        length = n;
      }
    }
    const QByteArray coding = header("Transfer-Encoding").trimmed().toLower();
    if (mStatus == 204 || mStatus == 304) {
      mState = State::Done;
    } else if (!coding.isEmpty()) {
      // Asked for nothing else: chunked is the only coding taken.
      if (coding != "chunked") {
        malformed(QStringLiteral("Transfer-Encoding \"%1\"").arg(QString::fromLatin1(coding)));
        return false;
      }
      mState = State::ChunkSize;
    } else if (length) {
      if (*length > mCap) {
        tooLarge();
        return false;
      }
      mRemaining = *length;
      mState = *length == 0 ? State::Done : State::Length;
    } else {
      mState = State::UntilClose;
    }
    return true;
  }

  qint64 mCap;
  State mState = State::Head;
  QByteArray mPending;
  qsizetype mHeadBytes = 0;
  int mStatus = 0;
  QList<std::pair<QByteArray, QByteArray>> mHeaders;
  qint64 mRemaining = 0;
  QByteArray mBody;
  int mError = HTTPSocket::NoError;
  QString mMessage;
};

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request line and headers of a GET of url.
QByteArray requestFor(const QUrl& url) {
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() != -1) host += ':' + QByteArray::number(url.port());
  return "GET " + target + " HTTP/1.1\r\nHost: " + host +
         "\r\nUser-Agent: Cantavo\r\nAccept: */*\r\nConnection: close\r\n\r\n";
}

}  // namespace

HTTPSocket::HTTPSocket() = default;
HTTPSocket::~HTTPSocket() = default;

HTTPSocket::Response HTTPSocket::SendRequest(const QString& address, int timeoutMs) {
  Response response;
  const QString withScheme =
      address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address;
  QUrl url(withScheme, QUrl::StrictMode);
  const auto webAddress = [](const QUrl& u) {
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
  };
  if (!webAddress(url)) {
    response.error = InvalidAddress;
    response.errorMessage = QStringLiteral("Not an http or https address: \"%1\"").arg(address);
    mLast = response;
    return response;
  }
  // The sockets are in the network module, opened on the first request.
  QString moduleError;
  const CantavoHttpApi* net = http::openModule(&moduleError);
  if (!net) {
    response = Response{ConnectionFailed, 0, {}, moduleError};
    mLast = response;
    return response;
  }

  const QDeadlineTimer deadline(std::max(0, timeoutMs));
  const QEventLoop::ProcessEventsFlags flags =
      mYield ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;

  for (int redirects = 0;; ++redirects) {
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (tls && !net->supportsTls()) {
      response = Response{ConnectionFailed, 0, {}, QStringLiteral("TLS is not available")};
      break;
    }
    AnswerReader reader(mMaximumBodySize);
    QString socketError;
    bool disconnected = false;
    void* connection = nullptr;
    const auto drain = [&] {
      while (net->bytesAvailable(connection) > 0 && !reader.failed() && !reader.done()) {
        QByteArray piece(std::min(net->bytesAvailable(connection), kReadPiece), Qt::Uninitialized);
        const qint64 n = net->read(connection, piece.data(), piece.size());
        if (n <= 0) break;
        piece.truncate(n);
        reader.feed(piece);
      }
    };
    // The connection's events, by a context and plain functions (the module is called in C).
    struct Events {
      std::function<void()> readyRead, disconnected;
      std::function<void(const char*)> error;
    } events{[&] { drain(); },
             [&] {
               drain();
               disconnected = true;
               reader.closed();
             },
             [&](const char* message) {
               if (socketError.isEmpty()) socketError = QString::fromUtf8(message);
             }};
    const CantavoHttpCallbacks callbacks{
        &events, [](void* e) { static_cast<Events*>(e)->readyRead(); },
        [](void* e) { static_cast<Events*>(e)->disconnected(); },
        [](void* e, const char* message) { static_cast<Events*>(e)->error(message); }};
    connection = net->create(tls ? 1 : 0, kReadPiece, &callbacks);
    const QByteArray request = requestFor(url);
    const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
    net->start(connection, url.host().toUtf8().constData(), port, request.constData(),
               static_cast<std::size_t>(request.size()));
    // Until the answer is whole, or cannot be read, or the connection failed;
    // a redirect needs only the head.
    const bool ended = waitUntil(
        [&] {
          return reader.failed() || reader.done() || !socketError.isEmpty() || disconnected ||
                 (reader.headRead() && isRedirect(reader.status()));
        },
        deadline, flags);
    net->close(connection);

    response = Response{};
    response.statusCode = reader.status();
    if (reader.failed()) {
      response.error = reader.error();
      response.errorMessage = reader.message();
    } else if (!ended) {
      response.error = TimedOut;
      response.errorMessage = QStringLiteral("No answer within %1 ms").arg(timeoutMs);
    } else if (isRedirect(reader.status()) && !reader.header("Location").isEmpty()) {
      const QUrl next = url.resolved(QUrl(QString::fromUtf8(reader.header("Location"))));
      if (!webAddress(next)) {
        response = Response{
            ConnectionFailed, reader.status(), {}, QStringLiteral("Redirected to no web address")};
      } else if (tls && next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        response = Response{
            ConnectionFailed, reader.status(), {}, QStringLiteral("Redirected from https to http")};
      } else if (redirects >= kMaxRedirects) {
        response =
            Response{ConnectionFailed, reader.status(), {}, QStringLiteral("Too many redirects")};
      } else {
        url = next;
        continue;
      }
    } else if (!reader.done()) {
      response.error = ConnectionFailed;
      response.errorMessage = socketError.isEmpty()
                                  ? QStringLiteral("The connection closed before an answer")
                                  : socketError;
    } else if (response.statusCode < 200 || response.statusCode > 299) {
      // 404, 500, …: an answer, but not the document.
      response.error = HTTPStatusError;
      response.errorMessage = QStringLiteral("HTTP status %1").arg(response.statusCode);
    } else {
      response.body = reader.body();
    }
    break;
  }
  mLast = response;
  return response;
}

QString HTTPSocket::Get(const QString& url, int timeoutSeconds) {
  const Response response = SendRequest(url, timeoutSeconds * 1000);
  if (!response.ok()) {
    if (Error) Error(response.error);
    return QString();
  }
  return QString::fromUtf8(response.body);
}

}  // namespace fw
