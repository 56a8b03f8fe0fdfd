/*
 * Checks the cursor-file reader against a hand-built one-bit cursor, the shipped hand cursor,
 * malformed inputs and a missing file. oneBitCursor writes the bytes in little-endian order: the
 * file header, one directory entry, then a bitmap header, palette, colour rows and mask rows. Each
 * field can therefore be varied to trigger one rejection at a time.
 */
#include "app/window/CursorFile.h"

#include "WindowFixture.h"

#include "common/ErrorReport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tsl {
namespace {

void put16(QByteArray& b, quint16 v) {
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}
void put32(QByteArray& b, quint32 v) {
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

// An 8x8 one-bit cursor: palette black/white; row 0 (top) shows white at x=0, black at x=1,
// and the mask makes x=2 transparent. Hot spot (3, 5).
QByteArray oneBitCursor(quint16 type = 2, quint16 hotX = 3, quint16 hotY = 5) {
    QByteArray image;
    // The bitmap header holds its own size 40, width 8 and height 16, then one plane, one bit per
    // pixel and six zero fields. The height counts the colour rows plus the mask rows.
    put32(image, 40);
    put32(image, 8);
    put32(image, 16);
    put16(image, 1);
    put16(image, 1);
    for (int i = 0; i < 6; ++i) {
        put32(image, 0);
    }
    put32(image, 0x00000000);       // black
    put32(image, 0x00ffffff);       // white
    for (int y = 7; y >= 0; --y) {  // colour rows, bottom-up, 4 bytes each
        // Rows of a one-bit picture are padded to four bytes. 0x80 sets the leftmost bit of the
        // top row, giving palette index 1 (white) at x=0 and index 0 (black) at x=1.
        put32(image, y == 0 ? 0x80 : 0);
    }
    for (int y = 7; y >= 0; --y) {  // mask rows
        // In the mask, 0x20 is the third bit from the left, so x=2 of the top row becomes
        // transparent.
        put32(image, y == 0 ? 0x20 : 0);
    }
    QByteArray file;
    put16(file, 0);
    put16(file, type);
    put16(file, 1);
    file.append(char(8)).append(char(8)).append(char(0)).append(char(0));
    put16(file, hotX);
    put16(file, hotY);
    put32(file, static_cast<quint32>(image.size()));
    // The picture starts at offset 22: the 6-byte file header plus one 16-byte directory entry.
    put32(file, 22);
    return file + image;
}

TEST(CursorFile, ReadsAOneBitCursorWithMaskAndHotSpot) {
    const CursorPicture p = readCursorFile(oneBitCursor());
    EXPECT_EQ(p.image.size(), QSize(8, 8));
    EXPECT_EQ(p.hotSpot, QPoint(3, 5));
    EXPECT_EQ(p.image.pixel(0, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(p.image.pixel(1, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(p.image.pixel(2, 0)), 0);
    EXPECT_EQ(p.image.pixel(0, 7), qRgba(0, 0, 0, 255));
}

TEST(CursorFile, ReadsOurShippedHandCursor) {
    QFile f(test::shippedFile("HAND-M.CUR"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const CursorPicture p = readCursorFile(f.readAll());
    EXPECT_EQ(p.image.size(), QSize(32, 32));
    EXPECT_EQ(p.hotSpot, QPoint(7, 0));
    EXPECT_GT(qAlpha(p.image.pixel(7, 0)), 0);    // the fingertip is drawn
    EXPECT_EQ(qAlpha(p.image.pixel(31, 31)), 0);  // the corner is clear
}

TEST(CursorFile, RejectsWhatIsNotACursor) {
    const QByteArray good = oneBitCursor();
    const struct {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"icon, not cursor", oneBitCursor(1)},
        {"truncated picture", good.left(good.size() - 10)},
        {"header only", good.left(6)},
        {"hot spot outside", oneBitCursor(2, 8, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(readCursorFile(c.bytes), Error) << c.label;
    }
}

TEST(CursorFile, MissingFileThrows) {
    EXPECT_THROW(loadCursorFile("/nonexistent/HAND-M.CUR"), Error);
}

}  // namespace
}  // namespace tsl
