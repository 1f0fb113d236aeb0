#pragma once

#include <QString>

class QWidget;

// The maker's web server: one setting, its base address (scheme, host and an
// optional port, no path), from which the version file and the six web
// pages are addressed. The default names a reserved example host, so a
// program built without a real one neither reaches nor names a third
// party's server; CANTAVO_MAKER_SITE in the environment replaces it at the
// first use (packagers point it at the real server, tests at a loopback one).
//
// The version file is fetched from the base address itself (its scheme
// included); the pages keep their fixed schemes and take only the host and
// port, except that a site named with plain http gives every page http (such a
// site has no https). GUI thread only.
namespace makersWebServer {

inline constexpr const char* kDefaultAddress = "https://www.cantavo.example";

// The base address in use ("https://www.cantavo.example", "http://127.0.0.1:8080").
QString address();
// Replaces the base address; an empty text restores the default.
void setAddress(const QString& address);

// The version file "/cavo.txt".
QString versionFileURL();

// The pages opened in the default web browser.
enum class Page {
  updates,           // "https://…/cantavo-updates", the update check's link
  product,           // "http://…/cantavo", the about window's link
  playlistImporter,  // "https://…/cantavo-playlist-importer", the store-edition notice
  soundstretchHelp,  // "http://…/soundstretch-help", the export window's help
  exportComponent,   // "http://…/download-export-component", the export-component prompt
  help,              // "https://…/cantavo-2-help", the Help menu's page
};
QString pageURL(Page page);

// Opens page in the default web browser. When no browser takes it, a message
// over parent gives its address instead, so the user still learns where it is;
// `what` names it there ("page", "help page"). A failure the desktop reports only
// after a while (its opener found no browser) brings the message then, over the
// active window.
void showPage(Page page, const QString& what, QWidget* parent);

}  // namespace makersWebServer
