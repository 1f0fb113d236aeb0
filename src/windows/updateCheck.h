#pragma once

#include "platform/framework/HTTPSocket.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the update check makes of the version file: the pure part of the
// update-check window. The file's body must be one version number, digits
// and dots ("2.1", "10", "2.0.1"), white space around it allowed; anything
// else (a web page, garbage, an empty body) counts as a failed check, so no
// text from the server is ever shown but such a number.
namespace updateCheck {

// Fired once this long after the window opens.
inline constexpr int kDelayMs = 2000;
// The request's time-out.
inline constexpr int kTimeoutSeconds = 10;
// A version file is a few bytes; anything longer is not one.
inline constexpr qint64 kMaximumBodySize = 1024;

inline constexpr const char* kChecking = "Checking for updates...";
inline constexpr const char* kUpdateAvailable = "There is an update available.  Updated version: ";
inline constexpr const char* kUpToDate = "Your software is up to date.";
inline constexpr const char* kFailed =
    "There was an error downloading the update information. Please try again later.";

// The version number of a body, or nothing when the body is not exactly one.
std::optional<QString> parseVersion(const QByteArray& body);

// Compares two version numbers part by part as whole numbers (missing parts
// count as 0: "2" equals "2.0", "2.10" is newer than "2.9", "10" than "2.0").
// Negative, zero or positive as a is older, equal or newer.
int compareVersions(const QString& a, const QString& b);

enum class Outcome { UpdateAvailable, UpToDate, Failed };
struct Result {
  Outcome outcome = Outcome::Failed;
  QString message;
};

// The outcome of one request against the running version.
Result judge(const fw::HTTPSocket::Response& response, const QString& runningVersion);

}  // namespace updateCheck
