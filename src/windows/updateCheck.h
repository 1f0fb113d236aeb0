#pragma once

#include "platform/framework/HTTPSocket.h"

#include <QByteArray>
#include <QString>

// What the update check makes of the version file: the pure part of the
// update-check window. The file's body begins with the newest version as a
// decimal number ("2.1", "10"); that number is compared with the running
// version's, and a newer one is shown with the body as it came. A body that
// does not begin with a number (a web page) counts as 0, so it reads as up to
// date; an empty body, a failed request, a status other than 2xx or a body
// longer than kMaximumBodySize is a failed check.
namespace updateCheck {

// Fired once this long after the window opens.
inline constexpr int kDelayMs = 2000;
// The request's time-out.
inline constexpr int kTimeoutSeconds = 10;
// A version file is a few bytes; anything longer is not one, and is never shown.
inline constexpr qint64 kMaximumBodySize = 1024;

inline constexpr const char* kChecking = "Checking for updates...";
inline constexpr const char* kUpdateAvailable = "There is an update available.  Updated version: ";
inline constexpr const char* kUpToDate = "Your software is up to date.";
inline constexpr const char* kFailed =
    "There was an error downloading the update information. Please try again later.";

// The decimal number at the start of a text, after any blanks; whatever
// follows it is ignored ("2.0.1" reads 2.0, "2.1\ntext" 2.1). A text that does
// not begin with a number reads 0.
double parseVersion(const QString& text);

enum class Outcome { UpdateAvailable, UpToDate, Failed };
struct Result {
  Outcome outcome = Outcome::Failed;
  QString message;
};

// The outcome of one request against the running version.
Result judge(const fw::HTTPSocket::Response& response, const QString& runningVersion);

}  // namespace updateCheck
