#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A file name is bytes; ours are QStrings. These turn one into the other without loss, in any
// locale: valid UTF-8 is decoded as such, and every byte of a sequence that is not valid UTF-8
// becomes the lone surrogate U+DC00 + byte (0x80..0xFF), which turns back into that byte.
// (The same mapping as Python's "surrogateescape", so a JSON consumer can get the bytes back.)
namespace tsl {

QString decodeFileName(const QByteArray& bytes);
QByteArray encodeFileName(const QString& name);

// True when name holds a byte that was not valid UTF-8.
bool hasUndecodedBytes(const QString& name);

// A file URL of path (absolute, or taken from the current folder) that names its bytes exactly:
// every byte outside the unreserved set and "/" is percent-encoded.
QString fileUrlOfPath(const QString& path);

// The local path a file URL names, byte for byte (QUrl::toLocalFile loses bytes that are not
// UTF-8); empty for a URL that is not a local file.
QString localPathOfUrl(const QUrl& url);

// The name with every undecoded byte shown as \xHH and every control character escaped as
// ls -b does (\n, \x1b...), so that no name can act on a terminal (for messages meant for
// people).
QString printableFileName(const QString& name);
// The same for a message of ours with names in it, whose own line breaks stay.
QString printableMessage(const QString& text);

}  // namespace tsl
