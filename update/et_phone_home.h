#pragma once

#include <QUrl>

// Asks the maker's server for the current version and, when it is newer than ours, shows the new-version window
// modally. Returns after the request has ended and after that window has closed. Does nothing but name the menu
// item while checks are turned off.
void ETPhoneHome();

// Where the version file is fetched from; the built-in address unless a test has pointed it elsewhere.
QUrl versionFileUrl();
void setVersionFileUrl(const QUrl &url);
