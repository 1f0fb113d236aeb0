#include "platform/framework/HTTPSocket.h"

#include "platform/framework/WaitUntil.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace fw {

namespace {

// Why a request that brought no status gave nothing.
int errorFor(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::NoError:  // finished without an HTTP status line
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
      return HTTPSocket::ProtocolError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      return HTTPSocket::TimedOut;
    default:
      return HTTPSocket::ConnectionFailed;
  }
}

}  // namespace

HTTPSocket::HTTPSocket() = default;
HTTPSocket::~HTTPSocket() = default;

HTTPSocket::Response HTTPSocket::SendRequest(const QString& address, int timeoutMs) {
  Response response;
  const QString withScheme =
      address.contains(QLatin1String("://")) ? address : QStringLiteral("http://") + address;
  const QUrl url(withScheme, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    response.error = InvalidAddress;
    response.errorMessage = QStringLiteral("Not an http or https address: \"%1\"").arg(address);
    mLast = response;
    return response;
  }
  if (!mManager) {
    mManager = std::make_unique<QNetworkAccessManager>();
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  QPointer<QNetworkReply> reply = mManager->get(request);

  bool tooLarge = false;
  const auto overLimit = [&](qint64 total) {
    if (total > mMaximumBodySize && !tooLarge) {
      tooLarge = true;
      reply->abort();
    }
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) overLimit(length.toLongLong());
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply,
                   [&] { overLimit(reply->bytesAvailable()); });

  const bool finished =
      waitUntil([&] { return reply->isFinished(); }, QDeadlineTimer(std::max(0, timeoutMs)),
                mYield ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  if (!finished) {
    reply->abort();
  }
  response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (tooLarge) {
    response.error = BodyTooLarge;
    response.errorMessage =
        QStringLiteral("The answer is larger than %1 bytes").arg(mMaximumBodySize);
  } else if (!finished) {
    response.error = TimedOut;
    response.errorMessage = QStringLiteral("No answer within %1 ms").arg(timeoutMs);
  } else if (response.statusCode != 0 && (response.statusCode < 200 || response.statusCode > 299)) {
    // 404, 500, …: an answer, but not the document.
    response.error = HTTPStatusError;
    response.errorMessage = QStringLiteral("HTTP status %1").arg(response.statusCode);
  } else if (reply->error() != QNetworkReply::NoError || response.statusCode == 0) {
    response.error = errorFor(reply->error());
    response.errorMessage = reply->errorString();
  } else {
    response.body = reply->readAll();
    if (response.body.size() > mMaximumBodySize) {
      response =
          Response{BodyTooLarge,
                   response.statusCode,
                   {},
                   QStringLiteral("The answer is larger than %1 bytes").arg(mMaximumBodySize)};
    }
  }
  reply->disconnect();
  reply->deleteLater();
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
