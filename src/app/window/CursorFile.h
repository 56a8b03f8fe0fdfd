#pragma once

#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>

namespace tsl {

// One picture of a Windows cursor file (.cur): the image with its transparency and the
// hot spot. Qt reads icons but not cursors, so the few bytes of the format are read here.
struct CursorPicture {
    QImage image;
    QPoint hotSpot;
};

// The largest picture of a .cur file's bytes. Throws tsl::Error when they are not one.
CursorPicture readCursorFile(const QByteArray& bytes);

// The cursor of the file at path. Throws tsl::Error when it cannot be read.
QCursor loadCursorFile(const QString& path);

}  // namespace tsl
