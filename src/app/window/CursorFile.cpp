/*
 * Turns the bytes of a Windows .cur file into a QImage and a hot spot. Reader bounds-checks every
 * little-endian read and throws tsl::Error through bad() when the data runs short. readCursorFile
 * walks the picture directory, picks the widest entry, and either hands a PNG payload to Qt or
 * decodes it with readBitmap. loadCursorFile reads a file from disk and wraps the result in a
 * QCursor.
 */
#include "app/window/CursorFile.h"

#include "common/ErrorReport.h"

#include <QFile>
#include <QtEndian>

#include <vector>

namespace tsl {

namespace {

[[noreturn]] void bad(const char* what) {
    throw Error(QStringLiteral("Invalid cursor file: ") + QString::fromLatin1(what));
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}
    // Every read goes through this check, so an offset or size outside the buffer raises
    // "truncated" instead of reading past the end.
    void need(qsizetype offset, qsizetype size) const {
        if (offset < 0 || size < 0 || offset + size > bytes_.size()) {
            bad("truncated");
        }
    }
    quint8 u8(qsizetype at) const {
        need(at, 1);
        return static_cast<quint8>(bytes_[at]);
    }
    quint16 u16(qsizetype at) const {
        need(at, 2);
        return qFromLittleEndian<quint16>(bytes_.constData() + at);
    }
    quint32 u32(qsizetype at) const {
        need(at, 4);
        return qFromLittleEndian<quint32>(bytes_.constData() + at);
    }
    qint32 i32(qsizetype at) const { return static_cast<qint32>(u32(at)); }
    const QByteArray& bytes() const { return bytes_; }

private:
    // Only a reference is held, so the QByteArray must outlive the Reader; readCursorFile keeps
    // both in its own scope.
    const QByteArray& bytes_;
};

bool bit(const Reader& r, qsizetype rowStart, int x) {
    // Bits are read most significant first. For example, x = 10 reads byte 1 and shifts it right
    // by 5.
    return (r.u8(rowStart + x / 8) >> (7 - x % 8)) & 1;
}

// A device-independent bitmap: colour rows then the 1-bit transparency mask, both
// bottom-up, the header's height counting both.
QImage readBitmap(const Reader& r, qsizetype at) {
    const quint32 headerSize = r.u32(at);
    const qint32 width = r.i32(at + 4);
    // The stored height counts the colour rows and the mask rows, so the picture is half of it.
    // For example, a stored 64 gives 32 rows.
    const qint32 height = r.i32(at + 8) / 2;
    const int bpp = r.u16(at + 14);
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 256 || height > 256) {
        bad("bad size");
    }
    if (r.u32(at + 16) != 0) {
        bad("compressed");
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
        bad("bad colour depth");
    }
    qsizetype pos = at + headerSize;
    std::vector<QRgb> palette;
    if (bpp <= 8) {
        // A colour count of 0, or one larger than the depth allows, means the full palette. For
        // example, 4 bpp gives 16 entries of four bytes, read as blue, green, red.
        quint32 colours = r.u32(at + 32);
        if (colours == 0 || colours > (1u << bpp)) {
            colours = 1u << bpp;
        }
        for (quint32 i = 0; i < colours; ++i, pos += 4) {
            palette.push_back(qRgb(r.u8(pos + 2), r.u8(pos + 1), r.u8(pos)));
        }
    }
    // Rows are padded to whole 4-byte words. Width 20 at 4 bpp is 80 bits, rounded up to 96 bits,
    // so 12 bytes; the 1-bit mask row for the same width is 4 bytes.
    const qsizetype stride = ((qsizetype(width) * bpp + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype(width) + 31) / 32) * 4;
    const qsizetype maskStart = pos + stride * height;
    // The whole pixel and mask area is checked once here, before the per-pixel reads below.
    r.need(pos, stride * height + maskStride * height);

    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so image row 0 comes from the last stored row.
        const qsizetype row = pos + stride * (height - 1 - y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            if (bpp == 32) {
                const qsizetype p = row + x * 4;
                c = qRgba(r.u8(p + 2), r.u8(p + 1), r.u8(p), r.u8(p + 3));
                // Any non-zero alpha means the picture carries its own transparency, and the mask
                // is then not applied.
                anyAlpha = anyAlpha || qAlpha(c) != 0;
            } else if (bpp == 24) {
                const qsizetype p = row + x * 3;
                c = qRgb(r.u8(p + 2), r.u8(p + 1), r.u8(p));
            } else {
                const int perByte = 8 / bpp;
                // Pixels are packed from the high bits. At 4 bpp, x = 2 uses shift 4 of byte 1 and
                // x = 3 uses shift 0.
                const int shift = 8 - bpp * (x % perByte + 1);
                const int index = (r.u8(row + x / perByte) >> shift) & ((1 << bpp) - 1);
                if (static_cast<size_t>(index) >= palette.size()) {
                    bad("colour index outside the palette");
                }
                c = palette[static_cast<size_t>(index)];
            }
            line[x] = c;
        }
    }
    // Without alpha, a set mask bit makes the pixel fully transparent, and a clear bit makes its
    // colour fully opaque.
    if (!anyAlpha) {
        for (int y = 0; y < height; ++y) {
            const qsizetype maskRow = maskStart + maskStride * (height - 1 - y);
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                line[x] = bit(r, maskRow, x) ? qRgba(0, 0, 0, 0) : (line[x] | 0xff000000u);
            }
        }
    }
    return image;
}

}  // namespace

CursorPicture readCursorFile(const QByteArray& bytes) {
    const Reader r(bytes);
    // The header must start with a 0 word followed by type 2.
    if (r.u16(0) != 0 || r.u16(2) != 2) {
        bad("not a cursor");
    }
    const int count = r.u16(4);
    if (count == 0) {
        bad("no picture");
    }
    // The largest picture wins.
    qsizetype best = -1;
    int bestWidth = -1;
    for (int i = 0; i < count; ++i) {
        // Directory entries are 16 bytes each after a 6-byte header, and a width byte of 0 means
        // 256. On equal widths the first entry stays, because only a larger width replaces it.
        const qsizetype entry = 6 + 16 * i;
        const int width = r.u8(entry) == 0 ? 256 : r.u8(entry);
        if (width > bestWidth) {
            bestWidth = width;
            best = entry;
        }
    }
    CursorPicture picture;
    picture.hotSpot = QPoint(r.u16(best + 4), r.u16(best + 6));
    const qsizetype size = r.u32(best + 8);
    const qsizetype offset = r.u32(best + 12);
    // The picture's byte range is checked before either the PNG path or the bitmap path reads it.
    r.need(offset, size);
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.mid(offset, 8) == pngSignature) {
        picture.image = QImage::fromData(bytes.mid(offset, size), "PNG");
        if (picture.image.isNull()) {
            bad("unreadable picture");
        }
    } else {
        picture.image = readBitmap(r, offset);
    }
    // The hot spot must lie inside the chosen image. For example, x = 32 in a 32-pixel-wide
    // picture is refused.
    if (!QRect(QPoint(0, 0), picture.image.size()).contains(picture.hotSpot)) {
        bad("hot spot outside the picture");
    }
    return picture;
}

QCursor loadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened becomes an Error carrying the path and Qt's reason.
        throw Error(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") +
                    file.errorString());
    }
    const CursorPicture picture = readCursorFile(file.readAll());
    return QCursor(QPixmap::fromImage(picture.image), picture.hotSpot.x(), picture.hotSpot.y());
}

}  // namespace tsl
