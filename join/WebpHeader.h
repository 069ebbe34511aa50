#pragma once
#include <QString>

// What the start of a file says about it as a WebP picture, read without decoding it.
struct WebpHeader
{
    int width = 0;
    int height = 0;
    QString problem;  // why it cannot be decoded to one picture; empty for a still WebP
    bool ok() const { return problem.isEmpty(); }
};

// Reads only the first few KB of a regular file (more only when its header needs it).
WebpHeader ReadWebpHeader(const QString &path);
