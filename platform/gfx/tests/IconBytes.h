// Icon files made byte by byte: the image headers, a 16 x 16 4-bit and a 32 x 32 32-bit image,
// and the file that holds them (for the icon tests and the icon reader's fuzz seeds).
#pragma once

#include "ByteBuilder.h"

#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

inline QByteArray iconInfoHeader(int w, int h, int bpp) {
    QByteArray b;
    put32(b, 40);
    put32(b, w);
    put32(b, 2 * h); // pixels and mask
    put16(b, 1);
    put16(b, bpp);
    for (int i = 0; i < 6; ++i)
        put32(b, 0);
    return b;
}

// A 16 x 16 4-bit image: red on the left half, blue on the right, the top row transparent
// through the AND mask.
inline QByteArray image16() {
    QByteArray b = iconInfoHeader(16, 16, 4);
    for (int i = 0; i < 16; ++i) { // the VGA palette, index 9 red and 12 blue
        const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                  0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                  0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        b.append(char(vga[i] & 0xFF));
        b.append(char((vga[i] >> 8) & 0xFF));
        b.append(char((vga[i] >> 16) & 0xFF));
        b.append(char(0));
    }
    for (int row = 0; row < 16; ++row) // 8 bytes a row, no padding needed
        for (int x = 0; x < 8; ++x)
            b.append(char(x < 4 ? 0x99 : 0xCC));
    for (int row = 0; row < 16; ++row) { // AND mask rows, bottom-up, 4 bytes each
        bool top = row == 15;
        b.append(char(top ? 0xFF : 0));
        b.append(char(top ? 0xFF : 0));
        b.append(char(0));
        b.append(char(0));
    }
    return b;
}

// A 32 x 32 32-bit image with alpha: green, the left column fully transparent.
inline QByteArray image32() {
    QByteArray b = iconInfoHeader(32, 32, 32);
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 32; ++x) {
            b.append(char(0));
            b.append(char(0xFF));
            b.append(char(0));
            b.append(char(x == 0 ? 0 : 0xFF));
        }
    b.append(QByteArray(32 * 4, '\0'));
    return b;
}

inline QByteArray iconFile(const std::vector<std::pair<int, QByteArray>>& images) {
    QByteArray head;
    put16(head, 0);
    put16(head, 1);
    put16(head, int(images.size()));
    int offset = 6 + 16 * int(images.size());
    QByteArray body;
    for (const auto& [size, data] : images) {
        head.append(char(size));
        head.append(char(size));
        head.append(char(0));
        head.append(char(0));
        put16(head, 1);
        put16(head, 0);
        put32(head, data.size());
        put32(head, offset);
        offset += int(data.size());
        body += data;
    }
    return head + body;
}
