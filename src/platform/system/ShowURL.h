#pragma once

#include "platform/framework/FolderItem.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace sys {

// Opening an address in the default web browser, or a file in the desktop's
// default application for it (QDesktopServices). The program never looks at
// the outcome of opening a page; the result only says whether it was handed
// to the desktop. GUI thread only.

// Refuses (false, nothing opened) an address that is not an absolute http,
// https or mailto URL.
bool ShowURL(const QString& url);
// Refuses a Nil item or one that does not exist.
bool Launch(const fw::FolderItem& file);

// Tests see what would be opened instead of starting a browser: while an
// opener is set, it receives the URL in place of the desktop. An empty opener
// restores the desktop.
using DesktopOpener = std::function<bool(const QUrl& url)>;
void setDesktopOpener(DesktopOpener opener);

}  // namespace sys
