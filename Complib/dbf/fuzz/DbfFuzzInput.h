// The layout of the dBase fuzz target's inputs, shared with the program that makes its seeds:
// three parts, the first two preceded by their length (4 bytes, little endian): the table
// "t.dbf", the memo file "t.dbt" and an index.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Splits an input into its three parts (missing parts are empty).
inline void splitInput(const uint8_t* data, size_t size, QByteArray parts[3]) {
    size_t pos = 0;
    for (int i = 0; i < 2; ++i) {
        if (size - pos < 4) return;
        uint32_t n;
        std::memcpy(&n, data + pos, 4);
        pos += 4;
        n = uint32_t(std::min<size_t>(n, size - pos));
        parts[i] = QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(n));
        pos += n;
    }
    parts[2] = QByteArray(reinterpret_cast<const char*>(data + pos), qsizetype(size - pos));
}

inline QByteArray joinInput(const QByteArray& dbf, const QByteArray& dbt, const QByteArray& index) {
    QByteArray out;
    for (const QByteArray* part : {&dbf, &dbt}) {
        uint32_t n = uint32_t(part->size());
        out.append(reinterpret_cast<const char*>(&n), 4);
        out.append(*part);
    }
    return out + index;
}
