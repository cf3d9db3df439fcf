#pragma once

#include <QByteArray>
#include <QString>

// A path written as cp -v writes it in a UTF-8 locale: one shell word in '...', with $'\n' and the like for bytes
// that are not printable and "..." for a name with a single quote and nothing else special. Empty where cp's choice is
// not mirrored here (a single quote beside bytes that need escapes or beside ! $ ` \ "), for the caller to do without.
QString cpQuoted(const QByteArray &path);

// The line cp -v prints for an item it copies: 'SOURCE' -> 'DESTINATION'; empty where either path is not mirrored.
QString cpCopiedLine(const QByteArray &source, const QByteArray &destination);
