#pragma once

#include "platform/framework/FolderItem.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace sys {

// Opening an address in the default web browser, or a file in the desktop's
// default application for it. GUI thread only.

// Hands the address to the desktop's opener (xdg-open); false, nothing opened,
// for an address that is not an absolute http, https or mailto URL, or when the
// desktop has no opener. The opener's start is not the page opened: when it
// ends reporting that no browser took the page (xdg-open's "no method
// available"), `failed` runs later from the event loop. An opener still running
// after some seconds has handed the page to a browser, and counts as done.
bool ShowURL(const QString& url, std::function<void()> failed = {});
// Refuses a Nil item or one that does not exist (QDesktopServices opens it).
bool Launch(const fw::FolderItem& file);

// Tests see what would be opened instead of starting a browser: while an
// opener is set, it receives the URL in place of the desktop. An empty opener
// restores the desktop.
using DesktopOpener = std::function<bool(const QUrl& url)>;
void setDesktopOpener(DesktopOpener opener);

}  // namespace sys
