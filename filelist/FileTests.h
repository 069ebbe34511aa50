#pragma once
#include <QByteArray>
#include <QString>

// The attribute bits a file list compares as whole values. System (4) is never set here, so the
// hidden system folders (22, 1046) that a scan passes over do not occur on Linux.
namespace Attribute {
inline constexpr int ReadOnly = 1;      // the owner's write bit is not set
inline constexpr int Hidden = 2;        // the name starts with '.'
inline constexpr int System = 4;        // never
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;      // every regular file
inline constexpr int ReparsePoint = 1024;  // a symbolic link
}  // namespace Attribute

// True when the text holds a code point below 32, from 127 to 159, '?' or U+FFFD (what a byte
// that is not UTF-8 turns into).
bool HasOddCharacters(const QString &text);

// True only for a regular file, or a link to one, that can be opened. It is opened without
// reading and without blocking, so a FIFO, a device or a socket is never an existing file and
// never hangs the caller.
bool IsExistingFile(const QString &path);
bool IsExistingFileAt(const QByteArray &path);

// The attribute value of path (links followed for everything but the link bit itself). The mode
// is read, not access(), which says yes to root for every file. Fails with a description when the
// path cannot be read.
int AttributeValue(const QString &path);

// True for "/" (also written "//" and so on): the root always passes the folder test.
bool IsRootFolder(const QString &path);
